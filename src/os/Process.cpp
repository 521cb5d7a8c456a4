#include "os/Process.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// What the children tell the parent through the pipe.
struct Note {
    int kind;  // kPid, kError, kExit or kOffline
    int value; // the started process id, an errno value, or a wait status
};
constexpr int kPid = 1;
constexpr int kError = 2;
constexpr int kExit = 3;
constexpr int kOffline = 4; // the program runs without a network

int g_watches = 0; // the calling threads' watches in progress

// Only async-signal-safe calls from here until exec.
void Tell(int fd, int kind, int value) {
    const Note note{kind, value};
    ssize_t r = ::write(fd, &note, sizeof note);
    (void)r;
}

// What a child needs to write its user namespace's maps, made before fork.
struct OwnMaps {
    char uid[32];
    char gid[32];
};

// The namespaces a child leaves ours for (see StartOptions), made before fork.
struct Isolation {
    OwnMaps maps;
    bool network = false;
    char* const* hidden = nullptr; // paths covered in a mount namespace of its own; null-terminated
    int Flags() const { return (network ? CLONE_NEWNET : 0) | (hidden && *hidden ? CLONE_NEWNS : 0); }
};

bool WriteAll(const char* path, const char* text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t length = 0;
    while (text[length])
        ++length;
    const bool ok = ::write(fd, text, length) == ssize_t(length);
    return ::close(fd) == 0 && ok;
}

bool EnterOwnUserNamespace(const OwnMaps& maps, int flags) {
    return ::unshare(CLONE_NEWUSER | flags) == 0 && WriteAll("/proc/self/setgroups", "deny") &&
           WriteAll("/proc/self/uid_map", maps.uid) && WriteAll("/proc/self/gid_map", maps.gid);
}

// Covers each hidden path in our own mount namespace: an empty file bound over it (a socket
// there then takes no connection). Nothing reaches the namespace we came from: our mounts are
// made private first, and without that nothing is bound.
void Cover(char* const* hidden) {
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return;
    for (char* const* path = hidden; *path; ++path)
        ::mount("/dev/null", *path, nullptr, MS_BIND, nullptr);
}

// The namespaces of its own that `isolation` asks for: directly when we may, else in a user
// namespace of our own in which we are who we were (no other user, no group changes). True when
// it has them.
bool Isolate(int fd, const Isolation& isolation) {
    const int flags = isolation.Flags();
    if (::unshare(flags) != 0) {
        // A user namespace whose maps are refused (as where a security module takes its powers)
        // cannot be left again: try it in a child first.
        const pid_t probe = ::fork();
        if (probe == 0)
            ::_exit(EnterOwnUserNamespace(isolation.maps, flags) ? 0 : 1);
        if (probe < 0)
            return false;
        int status = 0;
        while (::waitpid(probe, &status, 0) < 0)
            if (errno != EINTR)
                return false;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return false;
        if (!EnterOwnUserNamespace(isolation.maps, flags)) {
            Tell(fd, kError, errno ? errno : EPERM);
            ::_exit(127);
        }
    }
    if (flags & CLONE_NEWNS)
        Cover(isolation.hidden);
    return true;
}

// "ID ID 1": the id maps to itself, and nothing else is mapped.
void SelfMap(char* out, unsigned id) {
    char digits[16];
    int n = 0;
    do {
        digits[n++] = char('0' + id % 10);
        id /= 10;
    } while (id);
    char* p = out;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = n - 1; i >= 0; --i)
            *p++ = digits[i];
        *p++ = ' ';
    }
    *p++ = '1';
    *p = 0;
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

[[noreturn]] void RunGrandchild(int fd, const char* program, char* const* argv, char* const* envp, long openMax,
                               const Isolation* isolation) {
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
    if (isolation && isolation->Flags() != 0 && Isolate(fd, *isolation) && isolation->network)
        Tell(fd, kOffline, 1);
    CloseOnExecFromThree(openMax);
    ::execve(program, argv, envp);
    Tell(fd, kError, errno);
    ::_exit(127);
}

bool ReadNote(int fd, Note& note);

long long NowMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// The middle child, in a session of its own: starts the program, tells the parent its id (or why
// it could not be run), watches it for `watchMs` when asked and tells how it ended, then goes,
// leaving a program still running to init. Only async-signal-safe calls here.
[[noreturn]] void RunMiddle(int fd, const char* program, char* const* argv, char* const* envp, long openMax,
                            long long watchMs, const Isolation* isolation) {
    ::setsid(); // a session of its own: our terminal's signals never reach it
    int exec[2];
    if (::pipe2(exec, O_CLOEXEC) != 0) {
        Tell(fd, kError, errno);
        ::_exit(1);
    }
    const pid_t grandchild = ::fork();
    if (grandchild < 0) {
        Tell(fd, kError, errno);
        ::_exit(1);
    }
    if (grandchild == 0) {
        ::close(exec[0]);
        RunGrandchild(exec[1], program, argv, envp, openMax, isolation);
    }
    ::close(exec[1]);
    // The pipe closes at a successful exec; before it, the program may say that it left the
    // network, and any other note is the exec's error.
    Note note;
    bool offlineNow = false;
    while (ReadNote(exec[0], note)) {
        if (note.kind == kOffline) {
            offlineNow = true;
            continue;
        }
        Tell(fd, kError, note.value);
        while (::waitpid(grandchild, nullptr, 0) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(exec[0]);
    if (offlineNow)
        Tell(fd, kOffline, 1);
    Tell(fd, kPid, grandchild);
    if (watchMs > 0) {
        const long long until = NowMs() + watchMs;
        for (;;) {
            int status = 0;
            if (::waitpid(grandchild, &status, WNOHANG) == grandchild) {
                Tell(fd, kExit, status);
                break;
            }
            if (NowMs() >= until)
                break;
            const timespec step{0, 20'000'000};
            ::nanosleep(&step, nullptr);
        }
    }
    ::_exit(0);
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

namespace {

// A started program, and while it is watched, the middle child and the pipe it tells through.
struct Started {
    DetachedStart result;
    pid_t middle = 0;
    int fd = -1;
};

void Reap(pid_t pid) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

Started Start(const QByteArray& program, const QByteArrayList& argv, const QByteArrayList* env, long long watchMs,
              const StartOptions& options) {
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
    Isolation isolation;
    SelfMap(isolation.maps.uid, ::getuid());
    SelfMap(isolation.maps.gid, ::getgid());
    isolation.network = options.offline;
    std::vector<char*> hidden;
    for (const QByteArray& path : options.hidden)
        hidden.push_back(const_cast<char*>(path.constData()));
    hidden.push_back(nullptr);
    isolation.hidden = hidden.data();
    long openMax = ::sysconf(_SC_OPEN_MAX);
    if (openMax < 0 || openMax > 65536)
        openMax = 65536;

    Started started;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        started.result.error = errno;
        return started;
    }

    // No handler of ours may run in a child before its signals are reset.
    sigset_t all, saved;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &saved);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        RunMiddle(fds[1], programCopy.constData(), args.data(), envp, openMax, watchMs, &isolation);
    }
    const int forkError = child < 0 ? errno : 0;
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        started.result.error = forkError;
        return started;
    }

    Note note;
    bool heard = false;
    while (ReadNote(fds[0], note)) {
        heard = true;
        if (note.kind == kOffline) {
            started.result.offline = true;
            continue;
        }
        if (note.kind == kPid)
            started.result.pid = note.value;
        else
            started.result.error = note.value;
        break;
    }
    if (!heard)
        started.result.error = ECHILD; // the middle child died before it could say anything
    if (started.result.error != 0 || watchMs <= 0) {
        ::close(fds[0]);
        Reap(child); // it goes at once
        return started;
    }
    started.middle = child;
    started.fd = fds[0];
    return started;
}

} // namespace

DetachedStart StartDetached(const QByteArray& program, const QByteArrayList& argv, const QByteArrayList* env,
                            const StartOptions& options) {
    return Start(program, argv, env, 0, options).result;
}

DetachedStart StartWatched(const QByteArray& program, const QByteArrayList& argv, std::chrono::milliseconds watch,
                           std::function<void(const WatchedExit&)> onEnd, const QByteArrayList* env) {
    const bool loop = QAbstractEventDispatcher::instance() != nullptr;
    const Started started = Start(program, argv, env, loop ? std::max<long long>(watch.count(), 1) : 0, {});
    if (started.fd < 0)
        return started.result;
    ++g_watches;
    // The middle child's last word comes when the program ends or the watch is over.
    auto* notifier = new QSocketNotifier(started.fd, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [notifier, fd = started.fd, middle = started.middle, onEnd = std::move(onEnd)] {
                         notifier->setEnabled(false);
                         WatchedExit exit;
                         Note note;
                         if (ReadNote(fd, note) && note.kind == kExit) {
                             exit.ended = true;
                             if (WIFEXITED(note.value))
                                 exit.status = WEXITSTATUS(note.value);
                             else if (WIFSIGNALED(note.value))
                                 exit.signal = WTERMSIG(note.value);
                         }
                         ::close(fd);
                         Reap(middle); // it goes right after its last word
                         --g_watches;
                         notifier->deleteLater();
                         // Inside Qt's event code: nothing may leave here.
                         try {
                             if (onEnd)
                                 onEnd(exit);
                         } catch (...) {
                         }
                     });
    return started.result;
}

int WatchesInProgress() { return g_watches; }
