#pragma once
// Whether the system lets this process have a network namespace of its own, the way a start
// with StartOptions::offline makes one, and a filter that refuses it, as a container's does: for
// the tests that need the namespaces to skip, with the reason, where the system says no (a chroot,
// a build daemon, a container, user namespaces switched off).
#include <QString>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace namespaces_detail {

// Only async-signal-safe calls: it runs between fork and _exit.
inline bool WriteText(const char* path, const char* text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t length = ssize_t(std::strlen(text));
    const bool ok = ::write(fd, text, size_t(length)) == length;
    return ::close(fd) == 0 && ok;
}

// The exit code of the probe: 0 allowed; 100 + errno when the namespace itself is refused; 200 +
// errno when its maps are.
[[noreturn]] inline void Probe(const char* uidMap, const char* gidMap) {
    if (::unshare(CLONE_NEWNET) == 0)
        ::_exit(0);
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        ::_exit(100 + (errno < 100 ? errno : 99));
    if (!WriteText("/proc/self/setgroups", "deny") || !WriteText("/proc/self/uid_map", uidMap) ||
        !WriteText("/proc/self/gid_map", gidMap))
        ::_exit(200 + (errno < 55 ? errno : 55));
    ::_exit(0);
}

} // namespace namespaces_detail

// Empty when this process may leave the network (directly, or inside a user namespace of its own
// in which it stays who it is); else why not, in words for a test's skip.
inline QString OfflineRefusal() {
    const QByteArray uidMap = QByteArray::number(::getuid()) + ' ' + QByteArray::number(::getuid()) + " 1";
    const QByteArray gidMap = QByteArray::number(::getgid()) + ' ' + QByteArray::number(::getgid()) + " 1";
    const pid_t child = ::fork();
    if (child == 0)
        namespaces_detail::Probe(uidMap.constData(), gidMap.constData());
    if (child < 0)
        return QStringLiteral("no process for the probe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return QStringLiteral("the probe was lost");
    if (!WIFEXITED(status))
        return QStringLiteral("the probe ended on signal %1").arg(WTERMSIG(status));
    const int code = WEXITSTATUS(status);
    if (code == 0)
        return {};
    const QString why = QString::fromLocal8Bit(std::strerror(code % 100));
    if (code >= 200)
        return QStringLiteral("the system refuses the maps of a user namespace of our own (%1)").arg(why);
    return QStringLiteral("the system refuses this user a user namespace (unshare: %1), as in a chroot, a "
                          "container or with user namespaces switched off")
        .arg(why);
}

// Puts a filter on this process and all it starts from now on under which unshare fails with
// EPERM, as a container's does. For a child about to exec (a QProcess's child modifier); false,
// errno set, where no filter can be put in place.
inline bool RefuseUnshare() {
#if defined(__x86_64__)
    constexpr unsigned arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned arch = AUDIT_ARCH_AARCH64;
#elif defined(__i386__)
    constexpr unsigned arch = AUDIT_ARCH_I386;
#else
    constexpr unsigned arch = 0; // no filter written for this machine
#endif
    if (arch == 0) {
        errno = ENOSYS;
        return false;
    }
    struct sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW), // another machine's calls: as ever
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_unshare, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
