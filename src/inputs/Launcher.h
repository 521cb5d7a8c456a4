#pragma once
// Starting a program or opening a document in its associated program, with the system's
// result convention: 32 or more means started, less is an error code (2: file not found,
// 3: path not found, 5: access denied, 8: out of memory, 11: bad program format, 31: other).
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <chrono>

// Runs the command line "start \"<path>\"". True when it was started.
bool OpenDocument(bool report, const QString& path, quint16 showState);

// Runs a command line; on failure with report, beeps and shows the launch error box with the
// command line and the code. showState has no meaning here and is ignored. With report, a
// started program is watched for a few seconds without holding the window: when it ends with a
// failure meanwhile (xdg-open finding no program for the file), the same beep and box follow
// (code 2: no such file, 5: access denied, 31: no program for the file's type or another failure).
bool RunCommand(bool report, const QString& commandLine, quint16 showState);

// The program and arguments a command line stands for. `start "<anything>"` opens <anything>
// (all of it, quotes and all, as one argument) with xdg-open; other command lines are split at
// blanks outside double quotes, and a first word "start" stands for xdg-open. No shell.
QStringList CommandArguments(const QString& commandLine);

// How long a started program is watched for a failure (RunCommand, OpenDocument): five seconds,
// unless a test set a shorter watch; zero restores the five seconds.
std::chrono::milliseconds LaunchWatch();
void SetLaunchWatchForTesting(std::chrono::milliseconds watch);

// Starts a command line detached (no shell, standard streams on /dev/null, nothing left to
// reap) and returns the result code.
int StartCommandLine(const QString& commandLine);
