#include "os/InstanceLock.h"

#include "os/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxNumbers = 32;

} // namespace

InstanceLock::InstanceLock(const QString& folder) {
    if (folder.isEmpty())
        return;
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (!QDir().mkpath(QFileInfo(clean).path()))
        return;
    ::mkdir(QFile::encodeName(clean).constData(), 0700); // ours alone, like the other folders there
    for (int n = 1; n <= kMaxNumbers; ++n) {
        const QByteArray name = QFile::encodeName(folder + QStringLiteral("/window-%1").arg(n));
        // Close-on-exec: the office and the editor started from here must not hold our number.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            number_ = n;
            return;
        }
        ::close(fd);
    }
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

QString InstanceLockFolder() {
    // Without a usable runtime folder nothing is written for this: a copy run beside its files leaves the
    // user's folders alone, and stands where the first would.
    const FolderEnvironment env = CurrentFolderEnvironment();
    if (UsableRuntimeFolder(env.runtimeDir))
        return QDir::cleanPath(env.runtimeDir + QStringLiteral("/velmora"));
    return {};
}
