#pragma once
// The processes running on this machine, as /proc shows them.
#include <QByteArray>
#include <QList>
#include <sys/types.h>

// Whether the process runs: it exists and has not ended (a zombie only waits to be reaped).
bool ProcessRunning(pid_t pid);

// This user's processes, this one aside, that have `argument` among their arguments.
QList<pid_t> OwnProcessesWithArgument(const QByteArray& argument);
