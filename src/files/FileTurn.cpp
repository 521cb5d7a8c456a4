#include "files/FileTurn.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Another copy holds the file only for one write: longer than this it is stopped or hung.
constexpr auto kTurnBound = std::chrono::milliseconds(2000);
constexpr auto kTurnPoll = std::chrono::milliseconds(5);

} // namespace

FileTurn::FileTurn(const QString& path, int flags) {
    const QByteArray name = QFile::encodeName(path);
    const auto giveUp = std::chrono::steady_clock::now() + kTurnBound;
    for (;;) {
        fd_ = ::open(name.constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK); // a pipe there is not waited on
        if (fd_ < 0)
            return;
        struct stat st;
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        bool timedOut = false;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                timedOut = true;
                break;
            }
            if (std::chrono::steady_clock::now() >= giveUp) {
                timedOut = true;
                break;
            }
            std::this_thread::sleep_for(kTurnPoll);
        }
        if (timedOut)
            return; // the file is ours to write all the same; only the turn is not kept
        // Replaced while we waited: the lock is on a file nobody reads any more.
        struct stat now, named;
        if (::fstat(fd_, &now) == 0 && ::lstat(name.constData(), &named) == 0 && now.st_dev == named.st_dev &&
            now.st_ino == named.st_ino) {
            locked_ = true;
            return;
        }
        ::close(fd_);
        fd_ = -1;
        if (std::chrono::steady_clock::now() >= giveUp)
            return;
    }
}

FileTurn::~FileTurn() {
    if (fd_ >= 0)
        ::close(fd_); // lets the lock go
}
