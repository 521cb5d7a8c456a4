#pragma once
// The processes running on this machine, as /proc shows them.
#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <sys/types.h>

// Whether the process runs: it exists and has not ended (a zombie only waits to be reaped).
bool ProcessRunning(pid_t pid);

// This user's processes, this one aside, that have `argument` among their arguments.
QList<pid_t> OwnProcessesWithArgument(const QByteArray& argument);

struct RunningProcess {
    pid_t pid = 0;
    uid_t uid = 0;
    QByteArrayList arguments; // argv, argv[0] first; empty when it cannot be read
};

// Every user's processes, this one aside (zombies too: ask ProcessRunning).
QList<RunningProcess> RunningProcesses();

// The value of `name` in the environment the process started with; empty when it is not set
// or cannot be read (another user's process).
QByteArray ProcessEnvironmentValue(pid_t pid, const QByteArray& name);

// The paths of the Unix sockets the process holds that are bound to a file (abstract ones and
// those without a name left out); empty when they cannot be read (another user's process).
QByteArrayList ProcessSocketPaths(pid_t pid);
