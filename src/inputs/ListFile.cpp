#include "inputs/ListFile.h"

#include "os/ReplaceFile.h"
#include "util/Exceptions.h"
#include "util/Cp1251.h"

#include <QFile>
#include <QFileInfo>

namespace {

[[noreturn]] void CannotOpen(const QString& path) {
    throw EFOpenError(QStringLiteral("Cannot open file %1").arg(path));
}

[[noreturn]] void TooLong() { throw EOutOfResources(QStringLiteral("Text exceeds memo capacity")); }

// Longest line text quoted in a message.
constexpr qsizetype kQuotedLine = 100;

} // namespace

QByteArray NormaliseLineBreaks(QByteArrayView bytes) {
    QByteArray out;
    // Room for one added byte in sixteen; a file with more lone breaks only makes the array grow.
    out.reserve(bytes.size() + bytes.size() / 16 + 2);
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        // The LF of a CR LF pair is consumed here, otherwise it would count as a lone LF and
        // double the break: "a\r\nb" stays four bytes, "a\rb" becomes four.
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

QString ListFileText(QByteArrayView bytes) {
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes = bytes.first(zero);
    return DecodeCp1251(NormaliseLineBreaks(bytes));
}

QByteArray ListFileBytes(const QString& text) {
    qsizetype bad = -1;
    QByteArray bytes = EncodeCp1251(text, &bad);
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

    char32_t code = text.at(bad).unicode();
    qsizetype len = 1;
    if (text.at(bad).isHighSurrogate() && bad + 1 < text.size() && text.at(bad + 1).isLowSurrogate()) {
        code = QChar::surrogateToUcs4(text.at(bad), text.at(bad + 1));
        len = 2;
    }
    throw EEncodingError(
        QStringLiteral("Список не сохранён: строка %1 «%2» содержит знак «%3» (U+%4), "
                       "которого нет в кодировке Windows-1251")
            .arg(QString::number(lineNo), line, text.mid(bad, len),
                 QString::number(quint32(code), 16).toUpper().rightJustified(4, u'0')));
}

QString LoadListFile(const QString& path, qsizetype capacity) {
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

    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const QByteArray normalised = NormaliseLineBreaks(bytes);
    if (normalised.size() > capacity) // one byte is one character
        TooLong();
    return DecodeCp1251(normalised);
}

void SaveListFile(const QString& path, const QString& text) {
    const QByteArray bytes = ListFileBytes(text);
    switch (ReplaceFileContent(path, bytes)) {
    case ReplaceFileResult::Ok:
        return;
    case ReplaceFileResult::CannotCreate:
    case ReplaceFileResult::RenameFailed:
        throw EFCreateError(QStringLiteral("Cannot create file %1").arg(path));
    case ReplaceFileResult::WriteFailed:
        throw EWriteError(QStringLiteral("Stream write error"));
    }
}
