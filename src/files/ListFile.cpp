#include "files/ListFile.h"

#include "os/ReplaceFile.h"
#include "util/Exceptions.h"
#include "util/Cp1251.h"
#include "util/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString Number(qint64 n) { return QLocale(QLocale::Russian).toString(n); }

// Why a list file cannot be read, in words the user can act on.
QString UnreadableCause(const QString& path, int readError) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return QStringLiteral("такого файла нет. Проверьте имя файла и папку");
        return SystemError(errno);
    }
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("это папка, а не файл. Выберите файл списка");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("это не обычный файл (канал или устройство). Выберите файл списка");
    if (::access(name.constData(), R_OK) != 0)
        return QStringLiteral("нет права читать этот файл. Попросите его владельца открыть доступ или "
                              "скопируйте список в свою папку");
    if (readError != 0)
        return QStringLiteral("ошибка чтения (%1). Проверьте диск и попробуйте ещё раз").arg(SystemError(readError));
    return QStringLiteral("файл не читается. Попробуйте ещё раз");
}

[[noreturn]] void CannotOpen(const QString& path, int readError = 0) {
    throw EFOpenError(QStringLiteral("Cannot open file %1\nСписок не открыт: %2").arg(path, UnreadableCause(path, readError)));
}

const QString kTooLong = QStringLiteral("Text exceeds memo capacity");
const QString kSplitIt = QStringLiteral("Разделите список на несколько файлов поменьше");

// The file is larger than any text the editor takes in its encoding.
[[noreturn]] void FileTooLarge(const QString& path, qint64 size, qint64 limit) {
    throw EOutOfResources(kTooLong + QStringLiteral("\nСписок не открыт: файл «%1» занимает %2, а список "
                                                    "вмещает не больше %3. ")
                                         .arg(path, SizeText(size), SizeText(limit)) +
                          kSplitIt);
}

[[noreturn]] void TextTooLong(const QString& path, qint64 size, qint64 characters, qsizetype capacity) {
    throw EOutOfResources(kTooLong + QStringLiteral("\nСписок не открыт: текст файла «%1» (%2) вместе с "
                                                    "переводами строк — %3 знаков, а список вмещает не "
                                                    "больше %4. ")
                                         .arg(path, SizeText(size), Number(characters), Number(capacity)) +
                          kSplitIt);
}

// Why the file could not be made or replaced, and what to do.
QString CreateCause(const QString& path, const FileWrite& written) {
    switch (written.error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("нет права писать в этот файл или в его папку. Сохраните список в другую "
                              "папку, например в свою папку документов");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("папки «%1» нет. Выберите существующую папку").arg(QFileInfo(path).path());
    case EISDIR:
        return QStringLiteral("на этом месте папка. Выберите другое имя файла");
    case EROFS:
        return QStringLiteral("диск открыт только для чтения. Сохраните список в другую папку");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("на диске не хватает места. Освободите место или сохраните список на другой диск");
    case 0:
        if (QFileInfo(path).isDir())
            return QStringLiteral("на этом месте папка. Выберите другое имя файла");
        return QStringLiteral("файл не удаётся заменить. Сохраните список под другим именем");
    default:
        return QStringLiteral("%1. Сохраните список под другим именем или в другую папку").arg(SystemError(written.error));
    }
}

// What a failed write came to; the file keeps its old text either way.
QString WriteFailure(const QString& path, const FileWrite& written) {
    const QString cause = written.NoSpace() ? QStringLiteral("на диске не хватает места")
                                            : QStringLiteral("ошибка записи (%1)").arg(SystemError(written.error));
    return QStringLiteral("Список не сохранён в «%1»: %2. В файле остался прежний текст. %3")
        .arg(path, cause,
             written.NoSpace() ? QStringLiteral("Освободите место на диске и сохраните список ещё раз")
                               : QStringLiteral("Сохраните список ещё раз или в другую папку"));
}

// Longest line text quoted in a message.
constexpr qsizetype kQuotedLine = 100;

constexpr QByteArrayView kBom("\xEF\xBB\xBF");
constexpr QByteArrayView kBomLE("\xFF\xFE");
constexpr QByteArrayView kBomBE("\xFE\xFF");

// The text of UTF-8 bytes, a byte-order mark at their start kept as a character: it is text of
// the file's when the mark proper has been taken off already.
QString DecodeUtf8(QByteArrayView bytes) {
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    return decode(bytes);
}

// Bytes that decode as UTF-8 and encode back to themselves.
bool RoundTripsAsUtf8(QByteArrayView bytes) { return DecodeUtf8(bytes).toUtf8() == bytes; }

bool IsAscii(QByteArrayView bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Code units as they stand, a lone surrogate included, so that every UTF-16 file reads back.
QString DecodeUtf16(QByteArrayView body, bool bigEndian) {
    QString text(body.size() / 2, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i + 1 < body.size(); i += 2) {
        const auto a = static_cast<unsigned char>(body[i]), b = static_cast<unsigned char>(body[i + 1]);
        *out++ = QChar(bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a));
    }
    return text;
}

QByteArray EncodeUtf16(QStringView text, bool bigEndian) {
    QByteArray bytes((bigEndian ? kBomBE : kBomLE).toByteArray());
    bytes.reserve(bytes.size() + text.size() * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
    return bytes;
}

// The file's first line break; CR LF when it has none.
LineBreak FirstBreak(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            return LineBreak::Lf;
        if (text[i] == u'\r')
            return i + 1 < text.size() && text[i + 1] == u'\n' ? LineBreak::CrLf : LineBreak::Cr;
    }
    return LineBreak::CrLf;
}

// The editor's form: every break CR LF, every zero a space (the first one's line noted).
QString EditorText(QStringView text, int* zeroLine) {
    QString out;
    out.reserve(text.size() + text.size() / 16 + 2);
    int line = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            out += QStringLiteral("\r\n");
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            ++line;
        } else if (c.isNull()) {
            out += u' ';
            if (*zeroLine == 0)
                *zeroLine = line;
        } else {
            out += c;
        }
    }
    return out;
}

// The editor's breaks (CR LF, or a lone CR or LF) written as the file's.
QString WithBreaks(const QString& text, LineBreak lineBreak) {
    const QString mark = lineBreak == LineBreak::CrLf ? QStringLiteral("\r\n")
                         : lineBreak == LineBreak::Lf ? QStringLiteral("\n")
                                                      : QStringLiteral("\r");
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            out += mark;
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

[[noreturn]] void NoEncodingHolds(const QString& text, qsizetype bad) {
    // Name the line that holds the character, counted as the editor shows lines.
    qsizetype lineStart = 0;
    int lineNo = 1;
    for (qsizetype i = 0; i < bad; ++i) {
        const QChar c = text.at(i);
        if (c == u'\n' || (c == u'\r' && (i + 1 >= text.size() || text.at(i + 1) != u'\n'))) {
            ++lineNo;
            lineStart = i + 1;
        }
    }
    qsizetype lineEnd = lineStart;
    while (lineEnd < text.size() && text.at(lineEnd) != u'\r' && text.at(lineEnd) != u'\n')
        ++lineEnd;
    QString line = text.mid(lineStart, lineEnd - lineStart);
    if (line.size() > kQuotedLine)
        line = line.left(kQuotedLine) + QStringLiteral("…");
    throw EEncodingError(QStringLiteral("Список не сохранён: строка %1 «%2» содержит знак %3, "
                                        "которого нет в кодировке UTF-8")
                             .arg(QString::number(lineNo), line, CharacterName(text, bad)));
}

} // namespace

QString SizeText(qint64 bytes) {
    const QLocale ru(QLocale::Russian);
    if (bytes < 1024)
        return QStringLiteral("%1 байт").arg(bytes);
    // The bytes exactly, and a size to picture: a limit and a file just over it differ by a byte.
    static const char* const units[] = {"КБ", "МБ", "ГБ", "ТБ"};
    double value = double(bytes);
    int unit = -1;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return QStringLiteral("%1 байт (%2 %3)").arg(ru.toString(bytes), ru.toString(value, 'f', 1), QString::fromUtf8(units[unit]));
}

bool IsNoteLine(QStringView line) {
    for (const QChar c : line) {
        if (c != u' ')
            return c == u'#';
    }
    return false;
}

QByteArray NormaliseLineBreaks(QByteArrayView bytes) {
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 16 + 2);
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < n && bytes[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

ListText ReadListBytes(QByteArrayView bytes) {
    ListText read;
    QString decoded;
    // UTF-16 needs whole code units; an odd byte count is no UTF-16 file.
    const bool utf16 = bytes.size() % 2 == 0 && (bytes.startsWith(kBomLE) || bytes.startsWith(kBomBE));
    const bool bom = bytes.startsWith(kBom);
    const QByteArrayView body = bytes.sliced(bom ? kBom.size() : 0);
    if (utf16) {
        const bool big = bytes.startsWith(kBomBE);
        read.format.encoding = big ? ListEncoding::Utf16BE : ListEncoding::Utf16LE;
        decoded = DecodeUtf16(bytes.sliced(2), big);
    } else if ((bom || !IsAscii(body)) && RoundTripsAsUtf8(body)) {
        // Plain ASCII reads the same either way and stays Windows-1251.
        read.format.encoding = bom ? ListEncoding::Utf8WithBom : ListEncoding::Utf8;
        decoded = DecodeUtf8(body);
    } else {
        decoded = DecodeCp1251(bytes);
    }
    read.format.lineBreak = FirstBreak(decoded);
    read.text = EditorText(decoded, &read.zeroByteLine);
    return read;
}

ListText LoadListFile(const QString& path, qsizetype capacity) {
    const QFileInfo info(path);
    if (!info.isFile()) // a folder, a pipe or a device is no list file
        CannotOpen(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        CannotOpen(path);

    // Checked before reading, so that a huge file is never taken into memory. UTF-16 takes two
    // bytes a character.
    const qint64 size = file.size();
    const QByteArray head = file.peek(2);
    const bool utf16 = head == kBomLE.toByteArray() || head == kBomBE.toByteArray();
    const qint64 limit = utf16 ? 2 * qint64(capacity) + 2 : qint64(capacity);
    if (size > limit)
        FileTooLarge(path, size, limit);
    QByteArray bytes;
    while (true) {
        errno = 0;
        const QByteArray chunk = file.read(qint64(1) << 20);
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        if (bytes.size() > limit)
            FileTooLarge(path, bytes.size(), limit);
    }
    if (file.error() != QFileDevice::NoError)
        CannotOpen(path, errno);
    file.close();

    ListText read = ReadListBytes(bytes);
    if (read.text.size() > capacity)
        TextTooLong(path, bytes.size(), read.text.size(), capacity);
    return read;
}

ListFormat SavedFormat(const QString& text, ListFormat format) {
    if (format.encoding == ListEncoding::Windows1251) {
        qsizetype bad = -1;
        EncodeCp1251(text, &bad);
        if (bad >= 0)
            format.encoding = ListEncoding::Utf8; // read back as UTF-8: it holds a byte above 127
    }
    return format;
}

QByteArray ListFileBytes(const QString& text, ListFormat format) {
    format = SavedFormat(text, format);
    const QString written = WithBreaks(text, format.lineBreak);
    switch (format.encoding) {
    case ListEncoding::Windows1251:
        return EncodeCp1251(written);
    case ListEncoding::Utf16LE:
    case ListEncoding::Utf16BE:
        return EncodeUtf16(written, format.encoding == ListEncoding::Utf16BE);
    case ListEncoding::Utf8:
    case ListEncoding::Utf8WithBom:
        break;
    }
    if (const qsizetype bad = FirstLoneSurrogate(text); bad >= 0)
        NoEncodingHolds(text, bad);
    return (format.encoding == ListEncoding::Utf8WithBom ? kBom.toByteArray() : QByteArray()) + written.toUtf8();
}

ListFormat SaveListFile(const QString& path, const QString& text, ListFormat format) {
    const ListFormat saved = SavedFormat(text, format);
    const QByteArray bytes = ListFileBytes(text, saved);
    const FileWrite written = ReplaceFileContent(path, bytes);
    switch (written.result) {
    case ReplaceFileResult::Ok:
        return saved;
    case ReplaceFileResult::CannotCreate:
    case ReplaceFileResult::RenameFailed:
    case ReplaceFileResult::Exists:
        throw EFCreateError(QStringLiteral("Cannot create file %1\nСписок не сохранён: %2").arg(path, CreateCause(path, written)));
    case ReplaceFileResult::WriteFailed:
        break;
    }
    throw EWriteError(QStringLiteral("Stream write error\n") + WriteFailure(path, written));
}
