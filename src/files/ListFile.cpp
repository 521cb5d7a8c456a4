#include "files/ListFile.h"

#include "os/ReplaceFile.h"
#include "util/Exceptions.h"
#include "util/Cp1251.h"
#include "util/Text.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

[[noreturn]] void CannotOpen(const QString& path) {
    throw EFOpenError(QStringLiteral("Cannot open file %1").arg(path));
}

[[noreturn]] void TooLong() { throw EOutOfResources(QStringLiteral("Text exceeds memo capacity")); }

// What a failed write came to; the file keeps its old text either way.
QString WriteFailure(const QString& path, const FileWrite& written) {
    const QString cause = written.NoSpace() ? QStringLiteral("на диске не хватает места")
                                            : QStringLiteral("ошибка записи (%1)").arg(QString::fromLocal8Bit(std::strerror(written.error)));
    return QStringLiteral("Список не сохранён в «%1»: %2. В файле остался прежний текст.").arg(path, cause);
}

// Longest line text quoted in a message.
constexpr qsizetype kQuotedLine = 100;

constexpr QByteArrayView kBom("\xEF\xBB\xBF");

// Bytes that decode as UTF-8 and encode back to themselves.
bool RoundTripsAsUtf8(QByteArrayView bytes) { return QString::fromUtf8(bytes).toUtf8() == bytes; }

bool IsAscii(QByteArrayView bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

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

QString ListFileText(QByteArrayView bytes, ListEncoding* encoding) {
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes = bytes.first(zero);
    const QByteArray normalised = NormaliseLineBreaks(bytes);
    ListEncoding read = ListEncoding::Windows1251;
    QString text;
    // Plain ASCII reads the same either way and stays Windows-1251.
    const bool bom = normalised.startsWith(kBom);
    const QByteArrayView body = QByteArrayView(normalised).sliced(bom ? kBom.size() : 0);
    if ((bom || !IsAscii(body)) && RoundTripsAsUtf8(body)) {
        read = bom ? ListEncoding::Utf8WithBom : ListEncoding::Utf8;
        text = QString::fromUtf8(body);
    } else {
        text = DecodeCp1251(normalised);
    }
    if (encoding)
        *encoding = read;
    return text;
}

QByteArray ListFileBytes(const QString& text, ListEncoding encoding) {
    qsizetype bad = -1;
    QByteArray bytes;
    if (encoding == ListEncoding::Windows1251) {
        bytes = EncodeCp1251(text, &bad);
    } else {
        bad = FirstLoneSurrogate(text);
        if (bad < 0)
            bytes = (encoding == ListEncoding::Utf8WithBom ? kBom.toByteArray() : QByteArray()) + text.toUtf8();
    }
    if (bad < 0)
        return bytes;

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
                                        "которого нет в кодировке %4")
                             .arg(QString::number(lineNo), line, CharacterName(text, bad),
                                  encoding == ListEncoding::Windows1251 ? QStringLiteral("Windows-1251")
                                                                        : QStringLiteral("UTF-8")));
}

QString LoadListFile(const QString& path, qsizetype capacity, ListEncoding* encoding) {
    const QFileInfo info(path);
    if (!info.isFile()) // a folder, a pipe or a device is no list file
        CannotOpen(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        CannotOpen(path);

    // Checked before reading, so that a huge file is never taken into memory.
    if (file.size() > capacity)
        TooLong();
    QByteArray bytes;
    while (true) {
        const QByteArray chunk = file.read(qint64(1) << 20);
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        if (bytes.size() > capacity)
            TooLong();
    }
    if (file.error() != QFileDevice::NoError)
        CannotOpen(path);
    file.close();

    ListEncoding read = ListEncoding::Windows1251;
    QString text = ListFileText(bytes, &read);
    if (text.size() > capacity)
        TooLong();
    if (encoding)
        *encoding = read;
    return text;
}

void SaveListFile(const QString& path, const QString& text, ListEncoding encoding) {
    const QByteArray bytes = ListFileBytes(text, encoding);
    const FileWrite written = ReplaceFileContent(path, bytes);
    switch (written.result) {
    case ReplaceFileResult::Ok:
        return;
    case ReplaceFileResult::CannotCreate:
    case ReplaceFileResult::RenameFailed:
    case ReplaceFileResult::Exists:
        throw EFCreateError(QStringLiteral("Cannot create file %1").arg(path));
    case ReplaceFileResult::WriteFailed:
        throw EWriteError(QStringLiteral("Stream write error\n") + WriteFailure(path, written));
    }
}
