#pragma once
// The program's command line: a list file to open at start-up, --help (-h) and --version, "--"
// before a list file whose name begins with '-'. Read before the window system is touched, so
// that these work without a display.
#include <QString>
#include <QStringList>

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QString listFile; // absolute; empty when none was given
    QString error;    // what to tell on standard error for Action::Error
};

// args without the program's own name; relative list files are taken from currentDir.
CommandLine ParseCommandLine(const QStringList& args, const QString& currentDir);

// The texts for standard output, each ending with a line break.
QString HelpText();
QString VersionText();

// Exit statuses besides 0.
inline constexpr int kExitNoDisplay = 1;
inline constexpr int kExitOutputFailed = 1; // the help or version text could not be written
inline constexpr int kExitUsage = 2;
