#include "files/IniInPlace.h"

#include "files/IniFile.h"
#include "util/Cp1251.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

bool SameFile(const struct stat& st, dev_t device, ino_t inode, off_t size, const timespec& modified) {
    return st.st_dev == device && st.st_ino == inode && st.st_size == size && st.st_mtim.tv_sec == modified.tv_sec &&
           st.st_mtim.tv_nsec == modified.tv_nsec;
}

bool ReadAll(int fd, off_t size, QByteArray& data) {
    data.resize(qsizetype(size));
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::pread(fd, data.data() + done, size_t(data.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

void IniValueInPlace::Write(const QString& value) {
    if (WriteInPlace(EncodeCp1251(value)))
        return;
    spot_.reset();
    WriteIniString(file_, section_, key_, value);
}

bool IniValueInPlace::WriteInPlace(const QByteArray& bytes) {
    // Never through a link: the whole write below puts the file in the link's place instead.
    Descriptor file{::open(QFile::encodeName(file_).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
    if (file.fd < 0)
        return false;
    struct stat st;
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (!spot_ || !SameFile(st, spot_->device, spot_->inode, spot_->size, spot_->modified)) {
        spot_.reset();
        QByteArray data;
        if (!ReadAll(file.fd, st.st_size, data))
            return false;
        const std::optional<IniValueSpan> span = FindIniValue(data, section_, key_);
        // A quoted value reads as what is inside the quotes: written the usual way instead.
        if (!span || span->length != bytes.size() ||
            (span->length > 0 && (data[span->offset] == '"' || data[span->offset] == '\'')))
            return false;
        spot_ = Spot{st.st_dev, st.st_ino, st.st_size, st.st_mtim, span->offset, span->length};
    }
    if (spot_->length != bytes.size())
        return false;
    if (::pwrite(file.fd, bytes.constData(), size_t(bytes.size()), off_t(spot_->offset)) != bytes.size() ||
        ::fstat(file.fd, &st) != 0) {
        spot_.reset();
        return false;
    }
    spot_->size = st.st_size;
    spot_->modified = st.st_mtim;
    return true;
}
