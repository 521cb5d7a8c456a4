#include "office/Installation.h"

#include "os/Process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

namespace office {

QString OfficeProgramFolder() {
    QByteArray program = kOfficeProgram;
    if (::access(kOfficeProgram, X_OK) != 0 && FindProgram("soffice", program) != 0)
        return {};
    // The libraries lie beside the real program: without resolving a link such as
    // /usr/bin/soffice, the folder would come out as /usr/bin.
    const QString real = QFileInfo(QFile::decodeName(program)).canonicalFilePath();
    return real.isEmpty() ? QString() : QFileInfo(real).path();
}

QString MissingOfficeFile(const QString& programFolder, const QString& templatePath) {
    // No folder gives the same empty answer as nothing missing, so a caller must test for an
    // absent office itself.
    if (programFolder.isEmpty())
        return {};
    const QDir program(programFolder);
    // The word processor itself (package libreoffice-writer), then the filter of the format.
    QStringList needed{program.filePath(QStringLiteral("libswlo.so")),
                       QDir::cleanPath(program.filePath(QStringLiteral("../share/registry/writer.xcd")))};
    // Only the part after the last dot counts: "a.b.DOCX" gives "docx", while "odt" or no suffix
    // adds no filter.
    const QString suffix = QFileInfo(templatePath).suffix().toLower();
    if (suffix == u"doc" || suffix == u"dot")
        needed << program.filePath(QStringLiteral("libmswordlo.so"));
    else if (suffix == u"docx" || suffix == u"docm" || suffix == u"dotx" || suffix == u"dotm" || suffix == u"rtf")
        needed << program.filePath(QStringLiteral("libwriterfilterlo.so"));
    for (const QString& file : needed)
        if (!QFileInfo::exists(file))
            return file;
    return {};
}

QString MissingTableFile(const QString& programFolder, const QString& tablePath) {
    if (programFolder.isEmpty())
        return {};
    const QDir program(programFolder);
    QStringList needed{program.filePath(QStringLiteral("libsclo.so")),
                       QDir::cleanPath(program.filePath(QStringLiteral("../share/registry/calc.xcd")))};
    const QString suffix = QFileInfo(tablePath).suffix().toLower();
    if (suffix == u"xls" || suffix == u"xlsx")
        needed << program.filePath(QStringLiteral("libscfiltlo.so"));
    for (const QString& file : needed)
        if (!QFileInfo::exists(file))
            return file;
    return {};
}

} // namespace office
