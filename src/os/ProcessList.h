#pragma once
// The processes running on this machine as /proc shows them: who runs them, with which
// arguments, and whether one is still alive.
#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <sys/types.h>

struct RunningProcess {
    pid_t pid = 0;
    uid_t uid = 0;
    QByteArrayList arguments; // argv, argv[0] first; empty when it cannot be read
};

// Every process but this one (zombies included: ask ProcessAlive).
QList<RunningProcess> RunningProcesses();

// Running, not ended and not a zombie waiting to be reaped.
bool ProcessAlive(pid_t pid);

// The value of `name` in the environment the process started with; empty when it is not set
// or cannot be read (another user's process).
QByteArray ProcessEnvironmentValue(pid_t pid, const QByteArray& name);
