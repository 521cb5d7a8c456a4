#include "os/ReplaceFile.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr const char* kAclName = "system.posix_acl_access";

FileWrite Failed(ReplaceFileResult result, int error, bool inPlace = false) { return {result, error, inPlace}; }

QByteArray FolderOf(const QByteArray& name) {
    const qsizetype slash = name.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : name.left(slash);
}

// A temporary name of its own beside the file, short so that a name near the length limit works.
QByteArray TemporaryBeside(const QByteArray& name) {
    const qsizetype slash = name.lastIndexOf('/');
    return (slash >= 0 ? name.left(slash + 1) : QByteArray()) + ".~velmora-XXXXXX";
}

// Writes everything at `offset`; false with errno set when it cannot.
bool WriteAllAt(int fd, const char* data, qsizetype size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

bool ReadAll(int fd, QByteArray& out) {
    out.clear();
    char buf[65536];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        out.append(buf, n);
        offset += n;
    }
}

void SyncFolder(const QByteArray& name) {
    const int fd = ::open(FolderOf(name).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // best effort: the rename is done either way
        ::close(fd);
    }
}

// Asked with the effective ids, which are the ones that count when the file is made.
bool FolderTakesNewFile(const QByteArray& name) {
    return ::faccessat(AT_FDCWD, FolderOf(name).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The file's access ACL as the system stores it; empty when it has none beyond its mode.
QByteArray AclOf(const QByteArray& name) {
    const ssize_t size = ::lgetxattr(name.constData(), kAclName, nullptr, 0);
    if (size <= 0)
        return {};
    QByteArray acl(size, '\0');
    const ssize_t n = ::lgetxattr(name.constData(), kAclName, acl.data(), size_t(acl.size()));
    return n > 0 ? acl.left(n) : QByteArray();
}

// Writes the content into the existing file: its inode, owner, mode, links and ACL stay. The
// room the new content needs is taken before anything is overwritten, and a failed write puts
// the old content back. Only the very file looked at (`seen`) is written: one put in its place
// meanwhile, a link above all, is left alone.
FileWrite WriteInPlace(const QByteArray& target, QByteArrayView content, const struct stat& seen) {
    const int fd = ::open(target.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return Failed(ReplaceFileResult::CannotCreate, errno, true);
    struct stat now;
    if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != seen.st_dev || now.st_ino != seen.st_ino) {
        ::close(fd);
        return Failed(ReplaceFileResult::CannotCreate, EAGAIN, true);
    }
    QByteArray old;
    if (!ReadAll(fd, old)) {
        const int error = errno;
        ::close(fd);
        return Failed(ReplaceFileResult::WriteFailed, error, true);
    }
    const off_t oldSize = off_t(old.size());
    const off_t newSize = off_t(content.size());
    if (newSize > oldSize) {
        if (const int error = ::posix_fallocate(fd, 0, newSize)) {
            ::ftruncate(fd, oldSize);
            ::close(fd);
            return Failed(ReplaceFileResult::WriteFailed, error, true);
        }
    }
    int error = 0;
    if (!WriteAllAt(fd, content.data(), content.size(), 0))
        error = errno;
    else if (newSize < oldSize && ::ftruncate(fd, newSize) != 0)
        error = errno;
    else if (::fsync(fd) != 0)
        error = errno;
    if (error) {
        // The old bytes fit where they were: their blocks are still the file's.
        WriteAllAt(fd, old.constData(), old.size(), 0);
        ::ftruncate(fd, oldSize);
        ::fsync(fd);
        ::close(fd);
        return Failed(ReplaceFileResult::WriteFailed, error, true);
    }
    if (::close(fd) != 0)
        return Failed(ReplaceFileResult::WriteFailed, errno, true);
    return {ReplaceFileResult::Ok, 0, true};
}

// Writes the content into a new temporary file beside `target`, flushed; its name is in `temp`.
FileWrite WriteTemporary(const QByteArray& target, QByteArrayView content, mode_t mode, const struct stat* old,
                         const QByteArray& acl, QByteArray& temp, int& fdOut) {
    temp = TemporaryBeside(target);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return Failed(ReplaceFileResult::CannotCreate, errno);
    if (old && ::fchown(fd, old->st_uid, old->st_gid) != 0) {
        // Only root may give a file away; anyone else keeps their own file as it is.
    }
    ::fchmod(fd, mode); // mkostemp makes the file private
    if (!acl.isEmpty() && ::fsetxattr(fd, kAclName, acl.constData(), size_t(acl.size()), 0) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.constData());
        return Failed(ReplaceFileResult::CannotCreate, error);
    }
    if (!WriteAllAt(fd, content.data(), content.size(), 0) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.constData());
        return Failed(ReplaceFileResult::WriteFailed, error);
    }
    fdOut = fd;
    return {};
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool FileWrite::NoSpace() const { return error == ENOSPC || error == EDQUOT; }

FileWrite ReplaceFileContent(const QString& path, QByteArrayView content) {
    const QByteArray target = QFile::encodeName(path);
    if (target.isEmpty())
        return Failed(ReplaceFileResult::CannotCreate, ENOENT);

    struct stat old;
    const bool found = ::lstat(target.constData(), &old) == 0;
    // A link is never written through (whoever may write its folder could have planted it to
    // make us overwrite any file of ours): the new file takes the link's place.
    const bool exists = found && !S_ISLNK(old.st_mode);
    if (exists && !S_ISREG(old.st_mode))
        return Failed(ReplaceFileResult::CannotCreate, S_ISDIR(old.st_mode) ? EISDIR : EINVAL); // a folder, device or pipe
    if (exists && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        return Failed(ReplaceFileResult::CannotCreate, errno); // a read-only file stays read-only
    // A rename would give the file to us, leave its other names with the old text, or is not
    // allowed in its folder.
    if (exists && (old.st_nlink > 1 || old.st_uid != ::geteuid() || !FolderTakesNewFile(target)))
        return WriteInPlace(target, content, old);

    const QByteArray acl = exists ? AclOf(target) : QByteArray();
    QByteArray temp;
    int fd = -1;
    const FileWrite written =
        WriteTemporary(target, content, exists ? old.st_mode & 07777 : NewFileMode(), exists ? &old : nullptr, acl, temp, fd);
    if (!written.Ok()) {
        // The folder turned out not to take a file, or the ACL could not be given to a new one.
        if (exists && written.result == ReplaceFileResult::CannotCreate)
            return WriteInPlace(target, content, old);
        return written;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return Failed(ReplaceFileResult::WriteFailed, error);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return Failed(ReplaceFileResult::RenameFailed, error);
    }
    SyncFolder(target);
    return {};
}

FileWrite CreateFileContent(const QString& path, QByteArrayView content, unsigned mode) {
    const QByteArray target = QFile::encodeName(path);
    struct stat st;
    if (::lstat(target.constData(), &st) == 0) // a dangling link counts: it is the user's
        return Failed(ReplaceFileResult::Exists, EEXIST);
    QByteArray temp;
    int fd = -1;
    const FileWrite written =
        WriteTemporary(target, content, mode ? mode_t(mode) & 07777 : NewFileMode(), nullptr, {}, temp, fd);
    if (!written.Ok())
        return written;
    int error = ::close(fd) != 0 ? errno : 0;
    // A link never replaces: whoever comes second finds the file there.
    if (!error && ::link(temp.constData(), target.constData()) != 0)
        error = errno;
    ::unlink(temp.constData());
    if (error == EEXIST)
        return Failed(ReplaceFileResult::Exists, error);
    if (error)
        return Failed(ReplaceFileResult::CannotCreate, error);
    SyncFolder(target);
    return {};
}

FileWrite PutFile(const QString& from, const QString& path, bool replace) {
    const QByteArray temp = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(path);
    int error = 0;
    if (replace) {
        if (::rename(temp.constData(), target.constData()) != 0)
            error = errno;
    } else if (::link(temp.constData(), target.constData()) != 0) {
        error = errno; // a link never replaces: whoever comes second finds the file there
    }
    ::unlink(temp.constData());
    if (error == EEXIST && !replace)
        return Failed(ReplaceFileResult::Exists, error);
    if (error)
        return Failed(ReplaceFileResult::RenameFailed, error);
    SyncFolder(target);
    return {};
}

FileWrite PutFileContent(const QString& path, QByteArrayView content) {
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp;
    int fd = -1;
    const FileWrite written = WriteTemporary(target, content, NewFileMode(), nullptr, {}, temp, fd);
    if (!written.Ok())
        return written;
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return Failed(ReplaceFileResult::WriteFailed, error);
    }
    return PutFile(QFile::decodeName(temp), path, true);
}
