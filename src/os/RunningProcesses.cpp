/*
 * Answers questions about processes from /proc, read afresh on each call with nothing kept in
 * between. A process can end between two reads, so one that has gone gives empty data or is left
 * out of the list instead of raising an error.
 */
#include "os/RunningProcesses.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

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
