#include "os/InstanceLock.h"

#include "os/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxNumbers = 32;

InstanceLock::Names WindowNames() {
    return {[](int n) { return QStringLiteral("window-%1").arg(n); }, true, false};
}

// The lock file of one number, opened in the folder without following a link; -1 when what
// stands there is no plain file of its own (a link, a pipe, a folder) or cannot be opened.
int OpenLockFile(int folder, const QByteArray& name) {
    // Close-on-exec: the office and the editor started from here must not hold our number.
    const int fd = ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the name in the folder still stands for the file that fd holds: a lock file removed
// by its last holder (and perhaps made anew) between our open and our lock is not the lock.
bool StillTheFile(int folder, const QByteArray& name, int fd) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

InstanceLock::InstanceLock(const QString& folder) : InstanceLock(folder, WindowNames()) {}

InstanceLock::InstanceLock(const QString& folder, Names names) {
    if (folder.isEmpty() || !names.name)
        return;
    Take(folder, names);
    if ((fd_ < 0 || name_.isEmpty()) && folderFd_ >= 0) {
        ::close(folderFd_);
        folderFd_ = -1;
    }
}

void InstanceLock::Take(const QString& folder, const Names& names) {
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (names.makeFolder) {
        if (!QDir().mkpath(QFileInfo(clean).path()))
            return;
        ::mkdir(QFile::encodeName(clean).constData(), 0700); // ours alone, like the other folders there
    }
    // The folder itself is not taken through a link either.
    folderFd_ = ::open(QFile::encodeName(clean).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (folderFd_ < 0)
        return;
    for (int n = 1; n <= kMaxNumbers; ++n) {
        const QByteArray name = QFile::encodeName(names.name(n));
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int fd = OpenLockFile(folderFd_, name);
            if (fd < 0)
                break; // no lock to be had on this number: the next one
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                break; // another copy holds it
            }
            if (StillTheFile(folderFd_, name, fd)) {
                fd_ = fd;
                number_ = n;
                if (names.removeAtEnd) {
                    name_ = name;
                    nameOf_ = names.name;
                }
                return;
            }
            ::close(fd); // its holder removed it as we came: try the name again
        }
    }
}

bool InstanceLock::OthersHeld() const {
    if (fd_ < 0 || folderFd_ < 0 || !nameOf_)
        return false;
    for (int n = 1; n <= kMaxNumbers; ++n) {
        if (n == number_)
            continue;
        const int fd = ::openat(folderFd_, QFile::encodeName(nameOf_(n)).constData(),
                                O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st;
        const bool held = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) != 0 &&
                          errno == EWOULDBLOCK;
        ::close(fd); // a lock we took here goes with it
        if (held)
            return true;
    }
    return false;
}

InstanceLock::~InstanceLock() {
    // Removed while still held, so that nobody takes the number on the file as it goes.
    if (fd_ >= 0 && folderFd_ >= 0 && !name_.isEmpty())
        ::unlinkat(folderFd_, name_.constData(), 0);
    if (fd_ >= 0)
        ::close(fd_);
    if (folderFd_ >= 0)
        ::close(folderFd_);
}

QString InstanceLockFolder() {
    // Without a usable runtime folder nothing is written for this: a copy run beside its files leaves the
    // user's folders alone, and stands where the first would.
    const FolderEnvironment env = CurrentFolderEnvironment();
    if (UsableRuntimeFolder(env.runtimeDir))
        return QDir::cleanPath(env.runtimeDir + QStringLiteral("/velmora"));
    return {};
}
