#include "os/ReplaceFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file that a name finally stands for, following symbolic links (also dangling ones).
QByteArray FinalName(const QString& path) {
    QByteArray name = QFile::encodeName(path);
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return name;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(name.constData(), buf, sizeof buf - 1);
        if (n <= 0)
            return name;
        QByteArray target(buf, n);
        if (!target.startsWith('/')) {
            const qsizetype slash = name.lastIndexOf('/');
            target.prepend(slash >= 0 ? name.left(slash + 1) : QByteArray());
        }
        name = target;
    }
    return name;
}

bool WriteAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

void SyncFolder(const QByteArray& name) {
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : name.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // best effort: the rename is done either way
        ::close(fd);
    }
}

} // namespace

ReplaceFileResult ReplaceFileContent(const QString& path, QByteArrayView content) {
    const QByteArray target = FinalName(path);
    if (target.isEmpty())
        return ReplaceFileResult::CannotCreate;

    struct stat old;
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return ReplaceFileResult::CannotCreate; // a folder, device or pipe is never replaced
    if (exists && ::access(target.constData(), W_OK) != 0)
        return ReplaceFileResult::CannotCreate; // a read-only file stays read-only, as with a plain overwrite

    // A short name of its own, so that a target name near the length limit still works.
    const qsizetype slash = target.lastIndexOf('/');
    QByteArray temp = (slash >= 0 ? target.left(slash + 1) : QByteArray()) + ".~velmora-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return ReplaceFileResult::CannotCreate;

    // mkostemp makes the file private; give it the old file's owner and bits, or the usual bits
    // for a new file.
    mode_t mode;
    if (exists) {
        mode = old.st_mode & 07777;
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Only root may give a file away; anyone else keeps their own file as it is.
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);

    const bool written = WriteAll(fd, content.data(), content.size()) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temp.constData());
        return ReplaceFileResult::WriteFailed;
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        ::unlink(temp.constData());
        return ReplaceFileResult::RenameFailed;
    }
    SyncFolder(target);
    return ReplaceFileResult::Ok;
}
