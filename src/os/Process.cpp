#include "os/Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// What the children tell the parent through the pipe.
struct Note {
    int kind;  // kPid or kError
    int value; // the started process id, or an errno value
};
constexpr int kPid = 1;
constexpr int kError = 2;

// Only async-signal-safe calls from here until exec.
void Tell(int fd, int kind, int value) {
    const Note note{kind, value};
    ssize_t r = ::write(fd, &note, sizeof note);
    (void)r;
}

// Every descriptor from 3 up closes at exec; the error pipe among them, once exec succeeds.
// `openMax` bounds the slow way, for kernels without close_range.
void CloseOnExecFromThree(long openMax) {
    if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    for (int fd = 3; fd < openMax; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0)
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

[[noreturn]] void RunGrandchild(int fd, const char* program, char* const* argv, char* const* envp, long openMax) {
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        ::sigaction(sig, &dfl, nullptr); // SIGKILL and SIGSTOP refuse; harmless
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    const int devnull = ::open("/dev/null", O_RDWR);
    if (devnull < 0) {
        Tell(fd, kError, errno);
        ::_exit(127);
    }
    for (int target = 0; target <= 2; ++target)
        if (devnull != target && ::dup2(devnull, target) < 0) {
            Tell(fd, kError, errno);
            ::_exit(127);
        }
    if (devnull > 2)
        ::close(devnull);
    CloseOnExecFromThree(openMax);
    ::execve(program, argv, envp);
    Tell(fd, kError, errno);
    ::_exit(127);
}

bool ReadNote(int fd, Note& note) {
    size_t got = 0;
    while (got < sizeof note) {
        const ssize_t n = ::read(fd, reinterpret_cast<char*>(&note) + got, sizeof note - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

} // namespace

int FindProgram(const QByteArray& name, QByteArray& found) {
    struct stat st;
    if (name.isEmpty())
        return ENOENT;
    if (name.contains('/')) {
        found = name;
        return ::stat(name.constData(), &st) == 0 ? 0 : errno;
    }
    const char* path = ::getenv("PATH");
    const QByteArray dirs = path ? QByteArray(path) : QByteArray("/usr/local/bin:/usr/bin:/bin");
    int error = ENOENT;
    for (const QByteArray& dir : dirs.split(':')) {
        if (dir.isEmpty())
            continue;
        const QByteArray candidate = dir + '/' + name;
        if (::stat(candidate.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::access(candidate.constData(), X_OK) == 0) {
            found = candidate;
            return 0;
        }
        error = EACCES;
    }
    return error;
}

DetachedStart StartDetached(const QByteArray& program, const QByteArrayList& argv, const QByteArrayList* env) {
    // Everything the children need is made before fork: after it, no allocation.
    std::vector<char*> args;
    for (const QByteArray& a : argv)
        args.push_back(const_cast<char*>(a.constData()));
    args.push_back(nullptr);
    std::vector<char*> envs;
    if (env) {
        for (const QByteArray& e : *env)
            envs.push_back(const_cast<char*>(e.constData()));
        envs.push_back(nullptr);
    }
    char* const* envp = env ? envs.data() : environ;
    const QByteArray programCopy = program; // keeps the bytes alive and unshared
    long openMax = ::sysconf(_SC_OPEN_MAX);
    if (openMax < 0 || openMax > 65536)
        openMax = 65536;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {errno, 0};

    // No handler of ours may run in a child before its signals are reset.
    sigset_t all, saved;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &saved);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        ::setsid(); // a session of its own: our terminal's signals never reach it
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            Tell(fds[1], kError, errno);
            ::_exit(1);
        }
        if (grandchild > 0) {
            Tell(fds[1], kPid, grandchild);
            ::_exit(0);
        }
        RunGrandchild(fds[1], programCopy.constData(), args.data(), envp, openMax);
    }
    const int forkError = child < 0 ? errno : 0;
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        return {forkError, 0};
    }

    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    DetachedStart result;
    bool heard = false;
    Note note;
    while (ReadNote(fds[0], note)) {
        heard = true;
        if (note.kind == kPid)
            result.pid = note.value;
        else if (note.kind == kError && result.error == 0)
            result.error = note.value;
    }
    ::close(fds[0]);
    if (!heard)
        result.error = ECHILD; // the middle child died before it could say anything
    return result;
}
