#include "inputs/Launcher.h"

#include "ui/MessageBoxes.h"
#include "os/Process.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

const QString kOpener = QStringLiteral("xdg-open");
constexpr int kStarted = 33;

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

bool IsStartForm(const QString& commandLine) {
    return commandLine.size() >= 8 && commandLine.startsWith(QLatin1String("start \""), Qt::CaseInsensitive) &&
           commandLine.endsWith(u'"');
}

// Starts the program of a word list (a name or a path first, then its arguments) and returns
// the result code. The opener's document must exist; a relative one is made absolute so that
// the opener can never take it for an option or an address.
int StartWords(QStringList words) {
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
    const DetachedStart started = StartDetached(program, args);
    return started.error == 0 ? kStarted : CodeOf(started.error);
}

bool Report(bool report, int code, const QString& commandLine) {
    if (code >= 32)
        return true;
    if (!report)
        return false;
    MessageBeep(16);
    MessageBoxes().LaunchError(QStringLiteral("ОШИБКА ЗАПУСКА : ") + commandLine + QStringLiteral("  (КодОшибки=") +
                               QString::number(code) + u')');
    return false;
}

} // namespace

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
    return Report(report, StartWords({kOpener, path}), QStringLiteral("start \"") + path + u'"');
}

bool RunCommand(bool report, const QString& commandLine, quint16 /*showState*/) {
    return Report(report, StartCommandLine(commandLine), commandLine);
}
