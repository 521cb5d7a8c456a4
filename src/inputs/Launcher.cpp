#include "inputs/Launcher.h"

#include "office/OfficeCall.h"
#include "os/Process.h"
#include "ui/Guard.h"
#include "ui/MessageBoxes.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <functional>

namespace {

const QString kOpener = QStringLiteral("xdg-open");
constexpr int kStarted = 33;
// A started program that fails within this long is told as a failed launch: xdg-open with no
// program for the file's type, or a program that gives up at once.
constexpr std::chrono::milliseconds kLaunchWatch{5000};
std::chrono::milliseconds g_launchWatch = kLaunchWatch;

int CodeOf(int error) {
    switch (error) {
    case ENOENT:
        return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return 3;
    case EACCES:
    case EPERM:
        return 5;
    case ENOMEM:
    case EAGAIN:
        return 8;
    case ENOEXEC:
        return 11;
    default:
        return 31;
    }
}

// The code of the launch error box for a program that ended with a failure: xdg-open's own
// statuses as the system's launch codes (no such file, access denied, no program associated
// with the file's type), anything else as "other".
int CodeOf(const WatchedExit& exit) {
    if (exit.signal == 0 && exit.status == 2)
        return 2;
    if (exit.signal == 0 && exit.status == 5)
        return 5;
    return 31;
}

void ShowLaunchError(int code, const QString& commandLine) {
    MessageBeep(16);
    MessageBoxes().LaunchError(QStringLiteral("ОШИБКА ЗАПУСКА : ") + commandLine + QStringLiteral("  (КодОшибки=") +
                               QString::number(code) + u')');
}

bool IsStartForm(const QString& commandLine) {
    return commandLine.size() >= 8 && commandLine.startsWith(QLatin1String("start \""), Qt::CaseInsensitive) &&
           commandLine.endsWith(u'"');
}

// Starts the program of a word list (a name or a path first, then its arguments) and returns
// the result code. The opener's document must exist; a relative one is made absolute so that
// the opener can never take it for an option or an address. With `failedLater`, the program is
// watched for a while, and a failure it ends with meanwhile is handed to it with its code.
int StartWords(QStringList words, std::function<void(int code)> failedLater = nullptr) {
    if (words.isEmpty())
        return 2;
    if (words.front() == kOpener) {
        for (qsizetype i = 1; i < words.size(); ++i) {
            if (words[i].contains(QChar(0)) || !QFileInfo::exists(words[i]))
                return 2;
            if (!words[i].startsWith(u'/'))
                words[i] = QDir::current().absoluteFilePath(words[i]);
        }
    }
    QByteArrayList args;
    for (const QString& w : words) {
        if (w.contains(QChar(0)))
            return 2;
        args << QFile::encodeName(w);
    }
    QByteArray program;
    if (const int error = FindProgram(args.front(), program))
        return CodeOf(error);
    DetachedStart started;
    if (failedLater)
        started = StartWatched(program, args, g_launchWatch, [failedLater](const WatchedExit& exit) {
            if (exit.Failed())
                failedLater(CodeOf(exit));
        });
    else
        started = StartDetached(program, args);
    return started.error == 0 ? kStarted : CodeOf(started.error);
}

// Tells a program's late failure with the launch error box, once no office call is in flight
// (the box must not open inside a wait for the office).
std::function<void(int)> TellLateFailure(bool report, const QString& commandLine) {
    if (!report)
        return nullptr;
    return [commandLine](int code) {
        AfterOfficeCall([commandLine, code] { RunGuarded([&] { ShowLaunchError(code, commandLine); }); });
    };
}

bool Report(bool report, int code, const QString& commandLine) {
    if (code >= 32)
        return true;
    if (!report)
        return false;
    ShowLaunchError(code, commandLine);
    return false;
}

} // namespace

std::chrono::milliseconds LaunchWatch() { return g_launchWatch; }

void SetLaunchWatchForTesting(std::chrono::milliseconds watch) {
    g_launchWatch = watch > std::chrono::milliseconds::zero() ? watch : kLaunchWatch;
}

QStringList CommandArguments(const QString& commandLine) {
    if (IsStartForm(commandLine))
        return {kOpener, commandLine.mid(7, commandLine.size() - 8)};

    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (QChar c : commandLine) {
        if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == u' ' || c == u'\t')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    if (!words.isEmpty() && words.front().compare(QLatin1String("start"), Qt::CaseInsensitive) == 0)
        words.front() = kOpener;
    return words;
}

int StartCommandLine(const QString& commandLine) { return StartWords(CommandArguments(commandLine)); }

bool OpenDocument(bool report, const QString& path, quint16 /*showState*/) {
    // The opener gets the path as its one argument; the command line is only the error text.
    const QString commandLine = QStringLiteral("start \"") + path + u'"';
    return Report(report, StartWords({kOpener, path}, TellLateFailure(report, commandLine)), commandLine);
}

bool RunCommand(bool report, const QString& commandLine, quint16 /*showState*/) {
    return Report(report, StartWords(CommandArguments(commandLine), TellLateFailure(report, commandLine)), commandLine);
}
