#include "files/KeptList.h"

#include "files/ListFile.h"
#include "os/Folders.h"
#include "os/ReplaceFile.h"
#include "util/Exceptions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstring>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral("unsaved-list-");

// A little more than the editor ever holds, in UTF-16.
constexpr qint64 kMostBytes = qint64(2) * 64 * 1024 * 1024 + 2;

} // namespace

void KeepList(const QString& folder, const QString& text) {
    MakeOwnFolder(folder);
    const QByteArray bytes = ListFileBytes(text, ListFormat(ListEncoding::Utf16LE, LineBreak::CrLf));
    // Named by the time it was kept, so that the first kept sorts first.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmsszzz"));
    for (int n = 0; n < 100; ++n) {
        const QString path = QDir(folder).filePath(QStringLiteral("%1%2-%3-%4.txt").arg(kPrefix, stamp).arg(::getpid()).arg(n));
        const FileWrite written = CreateFileContent(path, bytes, 0600);
        if (written.Ok())
            return;
        if (written.result != ReplaceFileResult::Exists)
            throw Exception(QStringLiteral("Не удаётся сохранить несохранённый список в «%1»: %2")
                                .arg(path, QString::fromLocal8Bit(std::strerror(written.error))));
    }
    throw Exception(QStringLiteral("Не удаётся сохранить несохранённый список в папке «%1»").arg(folder));
}

std::optional<KeptList> FindKeptList(const QString& folder) {
    const QStringList names =
        QDir(folder).entryList({kPrefix + u'*'}, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        if (file.size() > kMostBytes || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            continue;
        return KeptList{path, ReadListBytes(bytes).text};
    }
    return std::nullopt;
}

void RemoveKeptList(const KeptList& kept) { QFile::remove(kept.path); }
