#include "office/LockFiles.h"

#include "os/RunningProcesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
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
    constexpr QByteArrayView option("-env:UserInstallation=");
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

// A work file of the office: "lu" and letters or digits, ".tmp". (Without a static object: this
// also runs at exit, when those made during the run are gone.)
bool IsWorkFileName(const QString& name) {
    if (name.size() <= 6 || !name.startsWith(u"lu") || !name.endsWith(u".tmp"))
        return false;
    for (qsizetype i = 2; i < name.size() - 4; ++i) {
        const char16_t c = name[i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'))
            return false;
    }
    return true;
}

// What stands at a path, the path itself looked at (a link is not followed).
enum class Entry { None, File, Link, Other };

Entry EntryAt(const QString& path) {
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Entry::None;
    return S_ISLNK(st.st_mode) ? Entry::Link : S_ISREG(st.st_mode) ? Entry::File : Entry::Other;
}

// The start of a lock file, read without following a link and without waiting on a pipe.
QByteArray LockContent(const QString& lock) {
    const int fd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return {};
    QByteArray content;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        content.resize(4096);
        ssize_t n;
        do
            n = ::read(fd, content.data(), size_t(content.size()));
        while (n < 0 && errno == EINTR);
        content.resize(n > 0 ? n : 0);
    }
    ::close(fd);
    return content;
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
    switch (EntryAt(lock)) {
    case Entry::None:
        return LockState::None;
    case Entry::Link:
        // No office makes its lock a link: one planted there would have it write through it.
        QFile::remove(lock);
        return LockState::None;
    case Entry::File:
    case Entry::Other:
        break;
    }
    const LockOwner holder = ParseLock(LockContent(lock));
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

void RemoveLinksAt(const QString& document) noexcept {
    try {
        for (const QString& path : {document, LockFileOf(document)})
            if (EntryAt(path) == Entry::Link)
                QFile::remove(path); // the link itself, never what it points to
    } catch (...) {
    }
}

QStringList OfficeWorkFiles(const QString& folder) {
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (IsWorkFileName(name))
            names << name;
    return names;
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

void RemoveTemporaryDocument(const QString& document, bool alone) noexcept {
    try {
        QFile::remove(document);
        ClearStaleLock(document, QString());
        if (!alone)
            return;
        const QString folder = QFileInfo(document).path();
        for (const QString& name : OfficeWorkFiles(folder))
            QFile::remove(folder + u'/' + name);
    } catch (...) {
    }
}

} // namespace office
