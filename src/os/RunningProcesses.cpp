#include "os/RunningProcesses.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// An empty result can mean that the file is empty, unreadable or gone; the callers treat these
// alike.
QByteArray ProcFile(pid_t pid, const char* what) {
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(what)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

bool ProcessRunning(pid_t pid) {
    // "pid (name) S ...": the name may hold anything, the state follows its last ')'.
    const QByteArray line = ProcFile(pid, "stat");
    // For "7 (a) b) S 1" the last ')' is at index 7 and the state at 9.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line.at(close + 2) != 'Z';
}

QList<RunningProcess> RunningProcesses() {
    QList<RunningProcess> list;
    const pid_t self = getpid();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const pid_t pid = pid_t(entry.toLongLong(&ok));
        if (!ok || pid == self)
            continue;
        struct stat st;
        if (::stat(QByteArray("/proc/" + entry.toLatin1()).constData(), &st) != 0)
            continue; // it ended meanwhile
        RunningProcess p;
        p.pid = pid;
        p.uid = st.st_uid;
        QByteArray cmdline = ProcFile(pid, "cmdline");
        // Only one NUL goes: "a\0\0" keeps its empty second argument, while "a\0" does not gain
        // one.
        if (cmdline.endsWith('\0'))
            cmdline.chop(1);
        // Splitting an empty array would give one empty argument instead of none.
        if (!cmdline.isEmpty())
            p.arguments = cmdline.split('\0');
        list << p;
    }
    return list;
}

QList<pid_t> OwnProcessesWithArgument(const QByteArray& argument) {
    QList<pid_t> pids;
    const uid_t me = getuid();
    for (const RunningProcess& p : RunningProcesses())
        if (p.uid == me && p.arguments.contains(argument))
            pids << p.pid;
    return pids;
}

QByteArray ProcessEnvironmentValue(pid_t pid, const QByteArray& name) {
    // The '=' keeps HOME from matching HOMEPAGE=x.
    const QByteArray prefix = name + '=';
    for (const QByteArray& entry : ProcFile(pid, "environ").split('\0'))
        if (entry.startsWith(prefix))
            return entry.mid(prefix.size());
    return {};
}

QByteArrayList ProcessSocketPaths(pid_t pid) {
    // Its descriptors name their sockets by inode; the socket table of its network namespace
    // (which may not be ours) gives each inode its path.
    QSet<QByteArray> inodes;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char link[64];
        const ssize_t n = ::readlink(QFile::encodeName(fds + u'/' + fd).constData(), link, sizeof link);
        const QByteArray target(link, n > 0 ? n : 0);
        if (target.startsWith("socket:[") && target.endsWith(']'))
            inodes.insert(target.mid(8, target.size() - 9));
    }
    QByteArrayList paths;
    if (inodes.isEmpty())
        return paths;
    // "Num RefCount Protocol Flags Type St Inode Path", a header first; a path may hold spaces.
    const QList<QByteArray> lines = ProcFile(pid, "net/unix").split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        QByteArrayList fields;
        qsizetype at = 0;
        while (fields.size() < 7 && at < line.size()) {
            while (at < line.size() && line[at] == ' ')
                ++at;
            const qsizetype end = line.indexOf(' ', at);
            fields << line.mid(at, end < 0 ? -1 : end - at);
            at = end < 0 ? line.size() : end + 1;
        }
        const QByteArray path = line.mid(at);
        if (fields.size() == 7 && inodes.contains(fields[6]) && path.startsWith('/') && !paths.contains(path))
            paths << path;
    }
    return paths;
}
