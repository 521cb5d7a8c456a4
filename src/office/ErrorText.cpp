// The text of an office failure, as the user reads it.
#include "office/LibreOffice.h"

#include "util/Exceptions.h"

#include <QUrl>

namespace office {

namespace {

QString TrimTail(QString s) {
    qsizetype n = s.size();
    while (n > 0) {
        const QChar c = s.at(n - 1);
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == QLatin1Char('.') || c.category() == QChar::Other_Control)
            --n;
        else
            break;
    }
    s.truncate(n);
    return s;
}

QString SystemText(std::uint32_t code) {
    switch (code) {
    case 0x80004005u: return QStringLiteral("Unspecified error");
    case 0x80004002u: return QStringLiteral("No such interface supported");
    case 0x80070057u: return QStringLiteral("The parameter is incorrect.");
    case 0x80010108u: return QStringLiteral("The object invoked has disconnected from its clients.");
    case 0x80080005u: return QStringLiteral("Server execution failed");
    case 0x80030103u: return QStringLiteral("Can't save.");
    case 0x800705B4u: return QStringLiteral("This operation returned because the timeout period expired.");
    default: return {};
    }
}

} // namespace

QString ErrorMessage(const QString& description, std::uint32_t code) {
    QString text = TrimTail(description);
    if (text.isEmpty())
        text = TrimTail(SystemText(code));
    if (text.isEmpty())
        text = QString::asprintf("OLE error %.8x", code);
    return text;
}

void Raise(const QString& description, std::uint32_t code) {
    throw EOleException(ErrorMessage(description, code), code);
}

QString NamePathInMessage(QString message, const QString& url, const QString& path) {
    message.replace(url, path);
    message.replace(QUrl::fromPercentEncoding(url.toUtf8()), path);
    return message;
}

} // namespace office
