#include "office/LockFiles.h"

#include "os/RunningProcesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

namespace office {

namespace {

QString HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

QString CleanLocal(const QString& path) { return path.isEmpty() ? QString() : QDir::cleanPath(path); }

QString ProfileOfUrl(const QString& url) { return CleanLocal(QUrl::fromEncoded(url.toUtf8()).toLocalFile()); }

// The profile an office process runs on: the one its arguments name, else its user's default.
QString ProfileOfProcess(const RunningProcess& p) {
    static const QByteArray option = "-env:UserInstallation=";
    for (const QByteArray& arg : p.arguments)
        if (arg.startsWith(option))
            return ProfileOfUrl(QString::fromUtf8(arg.mid(option.size())));
    QString config = QString::fromLocal8Bit(ProcessEnvironmentValue(p.pid, "XDG_CONFIG_HOME"));
    if (!QDir::isAbsolutePath(config)) {
        QString home = QString::fromLocal8Bit(ProcessEnvironmentValue(p.pid, "HOME"));
        if (home.isEmpty())
            if (const passwd* pw = ::getpwuid(p.uid); pw && pw->pw_dir)
                home = QString::fromLocal8Bit(pw->pw_dir);
        config = home + QStringLiteral("/.config");
    }
    return CleanLocal(config + QStringLiteral("/libreoffice/4"));
}

bool IsOffice(const RunningProcess& p) {
    return !p.arguments.isEmpty() && QFileInfo(QFile::decodeName(p.arguments.first())).fileName() == u"soffice.bin";
}

// A work file of the office: "lu" and letters or digits, ".tmp".
const QRegularExpression& WorkFileName() {
    static const QRegularExpression re(QStringLiteral("^lu[0-9A-Za-z_]+\\.tmp$"));
    return re;
}

} // namespace

QString LockFileOf(const QString& document) {
    const QFileInfo info(document);
    return info.path() + QStringLiteral("/.~lock.") + info.fileName() + u'#';
}

LockOwner ParseLock(const QByteArray& content) {
    // Fields are separated by ',' and the entry ends with ';'; a backslash takes the next
    // character as it is.
    QStringList fields;
    QString field;
    const QString text = QString::fromUtf8(content);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < text.size()) {
            field += text.at(++i);
        } else if (c == u',' || c == u';') {
            fields << field;
            field.clear();
            if (c == u';')
                break;
        } else {
            field += c;
        }
    }
    LockOwner owner;
    if (fields.size() > 1)
        owner.user = fields[1];
    if (fields.size() > 2)
        owner.host = fields[2];
    if (fields.size() > 4)
        owner.profile = ProfileOfUrl(fields[4]);
    return owner;
}

bool OfficeRunsOnProfile(const QString& profileFolder) {
    const QString wanted = CleanLocal(profileFolder);
    if (wanted.isEmpty())
        return false;
    for (const RunningProcess& p : RunningProcesses())
        if (IsOffice(p) && ProfileOfProcess(p) == wanted && ProcessRunning(p.pid))
            return true;
    return false;
}

LockState ClearStaleLock(const QString& document, const QString& ourProfile, LockOwner* owner) {
    const QString lock = LockFileOf(document);
    QFile file(lock);
    if (!file.exists())
        return LockState::None;
    const LockOwner holder = file.open(QIODevice::ReadOnly) ? ParseLock(file.read(4096)) : LockOwner();
    file.close();
    // An office on another machine cannot write here now that the file is ours again; an office
    // of this machine holds it only while it runs.
    if (holder.host == HostName() && OfficeRunsOnProfile(holder.profile)) {
        if (!ourProfile.isEmpty() && holder.profile == CleanLocal(ourProfile))
            return LockState::Ours;
        if (owner)
            *owner = holder;
        return LockState::HeldLive;
    }
    QFile::remove(lock);
    return LockState::None;
}

QStringList OfficeWorkFiles(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(WorkFileName());
}

void RemoveWriteLeftovers(const QString& document, const QStringList& before, const QString& ourProfile) noexcept {
    try {
        const QString folder = QFileInfo(document).path();
        for (const QString& name : OfficeWorkFiles(folder))
            if (!before.contains(name))
                QFile::remove(folder + u'/' + name);
        switch (ClearStaleLock(document, ourProfile)) {
        case LockState::HeldLive:
            return; // the document is open in another office: it stays as it is
        case LockState::Ours:
            QFile::remove(LockFileOf(document)); // the write it was made for is over
            break;
        case LockState::None:
            break;
        }
        QFile::remove(document);
    } catch (...) {
    }
}

void RemoveTemporaryDocument(const QString& document) noexcept {
    try {
        QFile::remove(document);
        ClearStaleLock(document, QString());
        const QString folder = QFileInfo(document).path();
        for (const QString& name : OfficeWorkFiles(folder))
            QFile::remove(folder + u'/' + name);
    } catch (...) {
    }
}

} // namespace office
