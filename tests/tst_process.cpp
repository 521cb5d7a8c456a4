// Starting a detached process: what the started program inherits from us, and how a failure
// to start it comes back; finding processes that run.
#include "os/Process.h"
#include "os/RunningProcesses.h"
#include "support/Namespaces.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <optional>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes, bool executable) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    if (executable)
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0755) == 0);
}

QByteArray WaitForFile(const QString& path, int ms) {
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(path) && t.elapsed() < ms)
        QThread::msleep(10);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Link(int fd) {
    char buf[256];
    const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), buf, sizeof buf);
    return n > 0 ? QByteArray(buf, int(n)) : QByteArray();
}

} // namespace

class TstProcess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void cleanup() {
        // Nothing is left for us to reap.
        errno = 0;
        QCOMPARE(::waitpid(-1, nullptr, WNOHANG), -1);
        QCOMPARE(errno, ECHILD);
    }
    void startedProgramIsDetached();
    void failures_data();
    void failures();
    void findProgram();
    void offline_data();
    void offline();
    void offlineChild();
    void offlineSkipsWhereRefused();
    void hiddenFiles();
    void runningProcesses();
    void watchedExit_data();
    void watchedExit();

private:
    QTemporaryDir dir_;
};

void TstProcess::startedProgramIsDetached() {
    const QString report = dir_.filePath("report");
    const QString script = dir_.filePath("probe.sh");
    // Reports its descriptors, signal state, session and arguments, then stays a while.
    WriteFile(script,
              "#!/bin/sh\n"
              "r=''\n"
              "for fd in /proc/$$/fd/*; do r=\"$r$(basename $fd)=$(readlink $fd)\n\"; done\n"
              "r=\"$r$(grep -E '^Sig(Blk|Ign):' /proc/$$/status)\n\"\n"
              "r=\"${r}sid=$(cut -d' ' -f6 /proc/$$/stat)\n\"\n"
              "for a in \"$@\"; do r=\"${r}arg=$a\n\"; done\n"
              "r=\"${r}env=$VELMORA_PROBE\n\"\n"
              "printf '%s' \"$r\" > '" + report.toUtf8() + ".part'\n"
              "mv '" + report.toUtf8() + ".part' '" + report.toUtf8() + "'\n"
              "sleep 3\n",
              true);

    // A descriptor of ours without close-on-exec, a pipe the caller waits on, a signal we
    // ignore and one we block: none of them may reach the program.
    int leaked[2];
    QVERIFY(::pipe(leaked) == 0);
    const QByteArray leakedLink = Link(leaked[1]);
    struct sigaction ignore = {}, oldUsr1 = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGUSR1, &ignore, &oldUsr1);
    sigset_t usr2, oldMask;
    sigemptyset(&usr2);
    sigaddset(&usr2, SIGUSR2);
    ::pthread_sigmask(SIG_BLOCK, &usr2, &oldMask);

    const QByteArrayList env{"VELMORA_PROBE=given", "PATH=/usr/bin:/bin"};
    const DetachedStart started =
        StartDetached(QFile::encodeName(script), {"probe", "one arg", "--two", "$(three)"}, &env);

    ::sigaction(SIGUSR1, &oldUsr1, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    QCOMPARE(started.error, 0);
    QVERIFY(started.pid > 0);

    // The program runs on (it sleeps), yet the caller's pipe already reads as closed.
    ::close(leaked[1]);
    char byte;
    QCOMPARE(::read(leaked[0], &byte, 1), ssize_t(0));
    ::close(leaked[0]);

    const QString out = QString::fromUtf8(WaitForFile(report, 5000));
    QVERIFY2(!out.isEmpty(), "the program did not run");
    QVERIFY2(out.contains("0=/dev/null\n") && out.contains("1=/dev/null\n") && out.contains("2=/dev/null\n"),
             qPrintable(out));
    QVERIFY2(!out.contains(QString::fromUtf8(leakedLink)), qPrintable(out));
    QVERIFY2(out.contains(QRegularExpression("SigBlk:\\s+0+\n")), qPrintable(out));
    // Signals 32 and 33 are the C library's own: no program can reset them through it (each
    // program's C library takes them at its start), so they pass on as they came, ignored under make.
    const QRegularExpressionMatch ignored = QRegularExpression("SigIgn:\\s+([0-9a-f]+)\n").match(out);
    QVERIFY2(ignored.hasMatch(), qPrintable(out));
    const quint64 libcOwn = (quint64(1) << 31) | (quint64(1) << 32);
    QVERIFY2((ignored.captured(1).toULongLong(nullptr, 16) & ~libcOwn) == 0, qPrintable(out));
    const QRegularExpressionMatch sid = QRegularExpression("sid=(\\d+)").match(out);
    QVERIFY(sid.hasMatch());
    QVERIFY(sid.captured(1).toInt() != ::getsid(0));
    QVERIFY2(out.contains("arg=one arg\narg=--two\narg=$(three)\n"), qPrintable(out));
    QVERIFY2(out.contains("env=given\n"), qPrintable(out));
    ::kill(started.pid, SIGTERM);
}

// Started offline, the program has a network namespace of its own, as the user who started
// it: root makes one directly, an ordinary user inside a user namespace of its own.
void TstProcess::offline_data() {
    QTest::addColumn<bool>("ordinaryUser");
    QTest::newRow("as we are") << false;
    QTest::newRow("an ordinary user") << true;
}

namespace {

QByteArray OwnNamespace() {
    char target[128];
    const ssize_t n = ::readlink("/proc/self/ns/net", target, sizeof target);
    return n > 0 ? QByteArray(target, int(n)) : QByteArray();
}

// Starts a probe offline that writes its network namespace and ids into `report`; returns
// whether StartDetached said it is offline, "error N" when it failed.
QByteArray StartProbe(const QString& report) {
    const QByteArray script = "readlink /proc/self/ns/net > '" + QFile::encodeName(report) + ".part'; id -u >> '" +
                              QFile::encodeName(report) + ".part'; id -g >> '" + QFile::encodeName(report) +
                              ".part'; mv '" + QFile::encodeName(report) + ".part' '" + QFile::encodeName(report) + "'";
    StartOptions options;
    options.offline = true;
    const DetachedStart started = StartDetached("/bin/sh", {"sh", "-c", script}, nullptr, options);
    if (started.error)
        return "error " + QByteArray::number(started.error);
    return started.offline ? "offline" : "online";
}

} // namespace

void TstProcess::offline() {
    QFETCH(bool, ordinaryUser);
    const QString shared = dir_.filePath(QStringLiteral("offline-%1").arg(ordinaryUser));
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0777) == 0);
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0711);
    const QString report = shared + QStringLiteral("/report");
    QByteArray said;
    QByteArray uid = QByteArray::number(::getuid()), gid = QByteArray::number(::getgid());
    if (!ordinaryUser) {
        if (const QString refused = OfflineRefusal(); !refused.isEmpty())
            QSKIP(qPrintable(refused));
        said = StartProbe(report);
    } else {
        if (::getuid() != 0)
            QSKIP("we are an ordinary user already: the row above is this one");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_OFFLINE_REPORT"), report);
        child.setProcessEnvironment(env);
        child.start(QStringLiteral("setpriv"), {"--reuid=65534", "--regid=65534", "--clear-groups",
                                                QCoreApplication::applicationFilePath(), "offlineChild"});
        QVERIFY(child.waitForFinished(30000));
        const QByteArray out = child.readAllStandardOutput();
        if (const qsizetype refused = out.indexOf("refused: "); refused >= 0)
            QSKIP(out.mid(refused + 9, out.indexOf('\n', refused) - refused - 9).constData());
        const qsizetype at = out.indexOf("said: ");
        QVERIFY2(at >= 0, out.constData());
        said = out.mid(at + 6, out.indexOf('\n', at) - at - 6);
        uid = gid = "65534";
    }
    QCOMPARE(said, QByteArray("offline"));
    const QByteArrayList lines = WaitForFile(report, 5000).split('\n');
    QVERIFY2(lines.size() >= 3, lines.join('|').constData());
    QVERIFY(lines[0].startsWith("net:["));
    QVERIFY(lines[0] != OwnNamespace());
    QCOMPARE(lines[1], uid); // still who started it
    QCOMPARE(lines[2], gid);
}

void TstProcess::offlineChild() {
    const QString report = qEnvironmentVariable("VELMORA_OFFLINE_REPORT");
    if (report.isEmpty())
        QSKIP("runs as the ordinary user of offline()");
    if (const QString refused = OfflineRefusal(); !refused.isEmpty())
        std::printf("refused: %s\n", refused.toLocal8Bit().constData());
    else
        std::printf("said: %s\n", StartProbe(report).constData());
    std::fflush(stdout);
}

// Where the system refuses the namespaces (here a filter on unshare, as a container's; a chroot
// and user namespaces switched off refuse them the same way), the offline test skips with the
// reason instead of failing, so that a package build in a chroot passes.
void TstProcess::offlineSkipsWhereRefused() {
    QProcess child;
    child.setChildProcessModifier([] {
        if (!RefuseUnshare())
            ::_exit(77);
    });
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"offline"});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray out = child.readAll();
    if (child.exitCode() == 77 && !out.contains("Totals"))
        QSKIP("no filter on unshare can be put in place here");
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, out.constData());
    QVERIFY2(!out.contains("FAIL!"), out.constData());
    QVERIFY2(out.contains("SKIP   : TstProcess::offline(as we are) the system refuses this user a user namespace "
                          "(unshare: Operation not permitted)"),
             out.constData());
    // As root, the ordinary user's row runs its child under the same filter, and skips as well.
    QVERIFY2(out.contains("SKIP   : TstProcess::offline(an ordinary user) "), out.constData());
    QVERIFY2(out.contains(" 0 failed, 2 skipped"), out.constData()); // both rows
}

// A hidden file reads empty for the program, in a mount namespace of its own beside its network
// namespace; for us it stays as it is.
void TstProcess::hiddenFiles() {
    if (const QString refused = OfflineRefusal(); !refused.isEmpty())
        QSKIP(qPrintable(refused));
    const QString secret = dir_.filePath(QStringLiteral("secret"));
    const QString shown = dir_.filePath(QStringLiteral("shown"));
    WriteFile(secret, "the scheduler's socket stands here", false);
    WriteFile(shown, "a file it may read", false);
    const QString report = dir_.filePath(QStringLiteral("hidden-report"));
    const QByteArray script = "cat '" + QFile::encodeName(secret) + "' '" + QFile::encodeName(shown) + "' > '" +
                              QFile::encodeName(report) + ".part'; mv '" + QFile::encodeName(report) + ".part' '" +
                              QFile::encodeName(report) + "'";
    StartOptions options;
    options.offline = true;
    options.hidden = {QFile::encodeName(secret)};
    const DetachedStart started = StartDetached("/bin/sh", {"sh", "-c", script}, nullptr, options);
    QCOMPARE(started.error, 0);
    QVERIFY(started.offline);
    QCOMPARE(WaitForFile(report, 10000), QByteArray("a file it may read"));
    QFile ours(secret);
    QVERIFY(ours.open(QIODevice::ReadOnly));
    QCOMPARE(ours.readAll(), QByteArray("the scheduler's socket stands here"));
}

void TstProcess::failures_data() {
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<bool>("executable");
    QTest::addColumn<int>("error");
    QTest::newRow("missing") << QByteArray() << false << ENOENT;
    QTest::newRow("not executable") << QByteArray("#!/bin/sh\n") << false << EACCES;
    QTest::newRow("unknown format") << QByteArray("\x7f" "ELF\x01junk") << true << ENOEXEC;
    QTest::newRow("missing interpreter") << QByteArray("#!/no/such/shell\n") << true << ENOENT;
}

void TstProcess::failures() {
    QFETCH(QByteArray, content);
    QFETCH(bool, executable);
    QFETCH(int, error);
    const QString program = dir_.filePath(QStringLiteral("prog-%1").arg(QTest::currentDataTag()));
    if (!content.isEmpty())
        WriteFile(program, content, executable);
    const DetachedStart started = StartDetached(QFile::encodeName(program), {"prog"});
    QCOMPARE(started.error, error);
}

// A watched start returns at once; how the program ended comes later from the event loop,
// and afterwards nothing is left for us to reap.
void TstProcess::watchedExit_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("signal");
    QTest::newRow("exits 0") << QByteArray("exit 0\n") << true << 0 << 0;
    QTest::newRow("exits 3 after a while") << QByteArray("sleep 0.3\nexit 3\n") << true << 3 << 0;
    QTest::newRow("killed") << QByteArray("kill -9 $$\n") << true << 0 << SIGKILL;
    QTest::newRow("outlives the watch") << QByteArray("exec sleep 60\n") << false << 0 << 0;
}

void TstProcess::watchedExit() {
    QFETCH(QByteArray, script);
    QFETCH(bool, ended);
    QFETCH(int, status);
    QFETCH(int, signal);
    const QString program = dir_.filePath(QStringLiteral("watched-%1").arg(QTest::currentDataTag()).replace(u' ', u'-'));
    WriteFile(program, "#!/bin/sh\n" + script, true);
    std::optional<WatchedExit> heard;
    QElapsedTimer t;
    t.start();
    // A watch much longer than the scripts that end take, much shorter than the one that does not.
    const DetachedStart started = StartWatched(QFile::encodeName(program), {"prog"}, std::chrono::milliseconds(1500),
                                               [&](const WatchedExit& exit) { heard = exit; });
    QCOMPARE(started.error, 0);
    QVERIFY(started.pid > 0);
    QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed()))); // not held for the program
    QCOMPARE(WatchesInProgress(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(heard.has_value(), 10000);
    QCOMPARE(heard->ended, ended);
    QCOMPARE(heard->status, status);
    QCOMPARE(heard->signal, signal);
    QCOMPARE(heard->Failed(), status != 0 || signal != 0);
    QCOMPARE(WatchesInProgress(), 0);
    if (!ended)
        QCOMPARE(::kill(started.pid, SIGKILL), 0); // still ours, no longer watched
    // A program that cannot be run is told by the start itself; nothing is watched.
    const DetachedStart failed = StartWatched("/nonexistent/prog", {"prog"}, std::chrono::milliseconds(1500),
                                              [&](const WatchedExit&) { QFAIL("watched a failed start"); });
    QCOMPARE(failed.error, ENOENT);
    QCOMPARE(WatchesInProgress(), 0);
}

void TstProcess::findProgram() {
    const QString bin = dir_.filePath("bin");
    QVERIFY(QDir().mkpath(bin));
    WriteFile(bin + "/runnable", "#!/bin/sh\n", true);
    WriteFile(bin + "/plain", "#!/bin/sh\n", false);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", ":" + QFile::encodeName(bin) + ":/usr/bin");
    QByteArray found;
    QCOMPARE(FindProgram("runnable", found), 0);
    QCOMPARE(found, QFile::encodeName(bin) + "/runnable");
    QCOMPARE(FindProgram("plain", found), EACCES);
    QCOMPARE(FindProgram("absent-here", found), ENOENT);
    QCOMPARE(FindProgram("", found), ENOENT);
    // An empty PATH entry is not the current folder.
    const QString here = dir_.filePath("here");
    QVERIFY(QDir().mkpath(here));
    WriteFile(here + "/onlyhere", "#!/bin/sh\n", true);
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(here));
    QCOMPARE(FindProgram("onlyhere", found), ENOENT);
    QDir::setCurrent(oldCwd);
    qputenv("PATH", oldPath);
    QCOMPARE(FindProgram(QFile::encodeName(bin) + "/plain", found), 0); // a path is taken as given
}

void TstProcess::runningProcesses() {
    QVERIFY(ProcessRunning(getpid()));
    // A child whose arguments no other process has: sleep adds its arguments up.
    const QByteArray mark = "0.000" + QByteArray::number(getpid());
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sleep", "sleep", "60", mark.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    QVERIFY(child > 0);
    QTRY_COMPARE_WITH_TIMEOUT(OwnProcessesWithArgument(mark), QList<pid_t>{child}, 30000);
    QVERIFY(ProcessRunning(child));
    ::kill(child, SIGKILL);
    // Ended, but not yet reaped: it no longer runs.
    QTRY_VERIFY_WITH_TIMEOUT(!ProcessRunning(child), 30000);
    QCOMPARE(::waitpid(child, nullptr, 0), child);
    QVERIFY(!ProcessRunning(child));
    QVERIFY(OwnProcessesWithArgument(mark).isEmpty());
}

QTEST_GUILESS_MAIN(TstProcess)
#include "tst_process.moc"
