/*
 * Answers questions about running processes from /proc, read afresh at each call with nothing kept
 * between calls. A file that cannot be read counts as empty, so a process that has ended or is
 * closed to us yields an empty or false answer, not an error.
 */
#include "os/ProcessList.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ReadProcFile(pid_t pid, const char* what) {
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(what)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

QList<RunningProcess> RunningProcesses() {
    QList<RunningProcess> list;
    const pid_t self = ::getpid();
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
        QByteArray cmdline = ReadProcFile(pid, "cmdline");
        // Each argument ends with a NUL: "a\0b\0" would split into three parts, the last one
        // empty.
        if (cmdline.endsWith('\0'))
            cmdline.chop(1);
        // Splitting nothing would still give one empty argument; kernel threads have none.
        if (!cmdline.isEmpty())
            p.arguments = cmdline.split('\0');
        list << p;
    }
    return list;
}

bool ProcessAlive(pid_t pid) {
    // "pid (name) S ...": a zombie has ended, it only waits to be reaped.
    const QByteArray line = ReadProcFile(pid, "stat");
    // The last ')' counts, as the name may hold one too: "7 (a) b) S".
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line.at(close + 2) != 'Z';
}

QByteArray ProcessEnvironmentValue(pid_t pid, const QByteArray& name) {
    // With the '=', PATH does not match "PATHS=x".
    const QByteArray prefix = name + '=';
    for (const QByteArray& entry : ReadProcFile(pid, "environ").split('\0'))
        if (entry.startsWith(prefix))
            return entry.mid(prefix.size());
    return {};
}
