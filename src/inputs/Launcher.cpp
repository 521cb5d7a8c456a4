#include "inputs/Launcher.h"

#include "platform/MessageBoxes.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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

// The program file for a name: as given when it holds a '/', else the first match on PATH.
// Returns an errno value when there is none.
int FindProgram(const QByteArray& name, QByteArray& found) {
    struct stat st;
    if (name.contains('/')) {
        found = name;
        return ::stat(name.constData(), &st) == 0 ? 0 : errno;
    }
    const char* path = ::getenv("PATH");
    const QByteArray dirs = path ? QByteArray(path) : QByteArray("/usr/local/bin:/usr/bin:/bin");
    int error = ENOENT;
    for (const QByteArray& dir : dirs.split(':')) {
        if (dir.isEmpty())
            continue; // never the current folder by accident
        const QByteArray candidate = dir + '/' + name;
        if (::stat(candidate.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::access(candidate.constData(), X_OK) == 0) {
            found = candidate;
            return 0;
        }
        error = EACCES;
    }
    return error;
}

bool ReadAll(int fd, void* buf, size_t size, size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(buf) + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        got += size_t(n);
    }
    return true;
}

void Report(int fd, int error) {
    // Only async-signal-safe calls after fork.
    ssize_t r = ::write(fd, &error, sizeof error);
    (void)r;
}

// Double fork: the intermediate child is reaped here, the program itself is adopted by init.
// exec's errno comes back through a close-on-exec pipe: no bytes means the exec worked.
int Spawn(const QByteArray& program, const QByteArrayList& args) {
    std::vector<char*> argv;
    for (const QByteArray& a : args)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return CodeOf(errno);

    const pid_t child = ::fork();
    if (child < 0) {
        const int e = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return CodeOf(e);
    }
    if (child == 0) {
        ::close(fds[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            Report(fds[1], errno);
            ::_exit(1);
        }
        if (grandchild > 0)
            ::_exit(0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction dfl = {};
        dfl.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig)
            ::sigaction(sig, &dfl, nullptr);
        const int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull > 0) {
            ::dup2(devnull, 0);
            ::close(devnull);
        }
        ::execve(program.constData(), argv.data(), environ);
        Report(fds[1], errno);
        ::_exit(127);
    }

    ::close(fds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    size_t got = 0;
    const bool ok = ReadAll(fds[0], &error, sizeof error, got);
    ::close(fds[0]);
    if (ok && got == 0)
        return kStarted;
    if (got == sizeof error)
        return CodeOf(error);
    return 31;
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

int StartCommandLine(const QString& commandLine) {
    QStringList words = CommandArguments(commandLine);
    if (words.isEmpty())
        return 2;
    if (words.front() == kOpener) {
        // The document must exist; a relative name is made absolute so that the opener can
        // never take it for an option or an address.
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
    return Spawn(program, args);
}

bool OpenDocument(bool report, const QString& path, quint16 showState) {
    return RunCommand(report, QStringLiteral("start \"") + path + u'"', showState);
}

bool RunCommand(bool report, const QString& commandLine, quint16 /*showState*/) {
    const int code = StartCommandLine(commandLine);
    if (code >= 32)
        return true;
    if (!report)
        return false;
    MessageBeep(16);
    MessageBoxes().LaunchError(QStringLiteral("ОШИБКА ЗАПУСКА : ") + commandLine + QStringLiteral("  (КодОшибки=") +
                               QString::number(code) + u')');
    return false;
}
