// Velmora's office among the user's programs: an instance of its own that the user's
// LibreOffice never meets, one per program, ended with the program, recreated when its profile
// is broken.
#include "OfficeFixture.h"

#include "util/Exceptions.h"
#include "office/Office.h"
#include "office/LibreOffice.h"
#include "os/RunningProcesses.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include <csignal>
#include <poll.h>
#include <unistd.h>

using namespace officetest;

namespace {

// The processes below `root` (its children, their children, ...), `root` included.
QList<qint64> ProcessTree(qint64 root) {
    QList<qint64> tree{root};
    for (qsizetype i = 0; i < tree.size(); ++i)
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toLongLong() == tree[i] && !tree.contains(entry.toLongLong()))
                tree << entry.toLongLong();
        }
    return tree;
}

// The office's pipes in /tmp, where they go whatever TMPDIR says.
QStringList OfficePipes() {
    return QDir(QStringLiteral("/tmp")).entryList({QStringLiteral("OSL_PIPE_*")}, QDir::System | QDir::Hidden);
}

qint64 WindowPid(const QString& window) {
    QString out;
    Run(QStringLiteral("xdotool"), {"getwindowpid", window}, &out);
    return out.trimmed().toLongLong();
}

} // namespace

class TestOfficeInstance : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString template_;

    // One greeting, as the merge makes it, printed into the test queue.
    void PrintGreeting(IOfficeServer& server, const QString& name) {
        officetest::PrintGreeting(server, template_, tmp_.path() + QStringLiteral("/~~Tmp.doc"), name);
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("VELMORA_TEST_QUEUE") || qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs scripts/with-office-env.sh");
        if (qEnvironmentVariable("VELMORA_INSTANCE_CHILD") != "")
            return;
        template_ = tmp_.path() + QStringLiteral("/Поздравление.fodt");
        WriteBytes(template_, FlatOdf(QStringLiteral("<text:p>Дорогой @1!</text:p>")));
    }

    // The user's own office runs on the user's profile before, during and after a print run:
    // the print goes through another process, and a document the user opens afterwards shows
    // in the user's office. Closing ends ours and leaves the user's running.
    void userOfficeStaysApart() {
        if (qEnvironmentVariable("VELMORA_INSTANCE_CHILD") != "")
            QSKIP("parent only");
        // Its work folder in ours, which goes with the test.
        QProcessEnvironment userEnv = QProcessEnvironment::systemEnvironment();
        userEnv.insert(QStringLiteral("TMPDIR"), tmp_.path());
        const QStringList pipesBefore = OfficePipes();
        QProcess user;
        user.setProcessEnvironment(userEnv);
        user.setProgram(QStringLiteral("/usr/lib/libreoffice/program/soffice"));
        user.setArguments({QStringLiteral("--norestore"), QStringLiteral("--nologo")});
        user.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        user.setStandardOutputFile(QProcess::nullDevice());
        user.start();
        QVERIFY(user.waitForStarted());
        QVERIFY2(WaitUntil([] { return !VisibleWindows(QStringLiteral("LibreOffice")).isEmpty(); }, 60000),
                 "the user's office did not show its start window");
        const QList<qint64> userPids = ProcessTree(user.processId());
        QVERIFY(userPids.size() >= 2); // the launcher and the office
        QStringList userPipes; // made as it started, before ours
        for (const QString& pipe : OfficePipes())
            if (!pipesBefore.contains(pipe))
                userPipes << pipe;

        auto server = CreateLibreOfficeServer();
        const QStringList before = Pdfs();
        PrintGreeting(*server, QStringLiteral("Иванов Иван"));
        const QList<qint64> ours = OfficePids(*server);
        QVERIFY(!ours.isEmpty());
        for (qint64 pid : ours)
            QVERIFY2(!userPids.contains(pid), "printed through the user's office");
        for (qint64 pid : userPids)
            QVERIFY(ProcessRunning(pid_t(pid)));
        WaitForQueue();
        QCOMPARE(Pdfs().size(), before.size() + 1);

        // Opened the user's way, as the file manager or the edit button would.
        const QString doc = tmp_.path() + QStringLiteral("/user-letter.fodt");
        WriteBytes(doc, FlatOdf(QStringLiteral("<text:p>Письмо</text:p>")));
        QProcess open;
        open.setProcessEnvironment(userEnv);
        open.start(QStringLiteral("/usr/lib/libreoffice/program/soffice"), {doc});
        QVERIFY(open.waitForFinished(60000));
        QStringList windows;
        QVERIFY2(WaitUntil([&] { return !(windows = VisibleWindows(QStringLiteral("user-letter"))).isEmpty(); }, 30000),
                 "the document did not show");
        if (const qint64 pid = WindowPid(windows.first()))
            QVERIFY2(userPids.contains(pid), "the document went to another office");

        server->Disconnect();
        server->EndOffice();
        QVERIFY(OfficePids(*server).isEmpty());
        for (qint64 pid : userPids)
            QVERIFY(ProcessRunning(pid_t(pid)));

        // The user's office is the user's to end, as a session's end does, so that it takes its
        // pipe with it; by force only when it does not go.
        for (qint64 pid : userPids)
            ::kill(pid_t(pid), SIGTERM);
        if (!WaitUntil([&] { return std::none_of(userPids.begin(), userPids.end(), [](qint64 pid) { return ProcessRunning(pid_t(pid)); }); }, 30000))
            for (qint64 pid : userPids)
                ::kill(pid_t(pid), SIGKILL);
        user.waitForFinished(10000);
        for (const QString& pipe : userPipes) // what it left behind; ours went with ours
            QFile::remove(QStringLiteral("/tmp/") + pipe);
    }

    // Two programs have an office each; ending one leaves the other printing.
    void eachProgramHasItsOwn() {
        if (qEnvironmentVariable("VELMORA_INSTANCE_CHILD") != "")
            QSKIP("parent only");
        auto first = CreateLibreOfficeServer();
        auto second = CreateLibreOfficeServer();
        first->Connect();
        second->Connect();
        QVERIFY(office::ProfileFolder(*first) != office::ProfileFolder(*second));
        const QList<qint64> firstPids = OfficePids(*first);
        for (qint64 pid : OfficePids(*second))
            QVERIFY(!firstPids.contains(pid));
        second->Disconnect();
        second->EndOffice();
        QVERIFY(OfficePids(*second).isEmpty());
        QCOMPARE(OfficePids(*first), firstPids);
        const QStringList before = Pdfs();
        PrintGreeting(*first, QStringLiteral("Второй"));
        WaitForQueue();
        QCOMPARE(Pdfs().size(), before.size() + 1);
    }

    // However the program ends, no office of its profile is left running: ended with it when it
    // returns or exits, and when it was killed, by the next program as soon as it starts.
    void nothingLeftRunning_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("returns") << "return";
        QTest::newRow("exits") << "exit";
        QTest::newRow("killed") << "kill";
    }

    void nothingLeftRunning() {
        if (qEnvironmentVariable("VELMORA_INSTANCE_CHILD") != "")
            QSKIP("parent only");
        QFETCH(QString, how);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_INSTANCE_CHILD"), how);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("child")});
        struct Reap {
            QProcess& p;
            ~Reap() {
                p.kill();
                p.waitForFinished(5000);
            }
        } reap{child};
        QString profile;
        while (profile.isEmpty() && (child.canReadLine() || child.waitForReadyRead(60000))) {
            const QString line = QString::fromUtf8(child.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("profile: ")))
                profile = line.mid(9);
        }
        QVERIFY2(profile.startsWith(office::CacheFolder()), qPrintable(profile));
        // The child goes on only once its office has been seen running.
        const QList<qint64> pids = office::ProcessesOnProfile(profile);
        child.closeWriteChannel();
        QVERIFY(!pids.isEmpty());
        if (how == "kill")
            child.kill();
        QVERIFY(child.waitForFinished(60000));
        if (how != "kill") {
            QCOMPARE(child.exitCode(), 0);
            QVERIFY(office::ProcessesOnProfile(profile).isEmpty());
            return;
        }
        QVERIFY(!office::ProcessesOnProfile(profile).isEmpty()); // left behind, still running

        // The next program ends it as it starts, before it is asked for anything.
        auto next = CreateLibreOfficeServer();
        QVERIFY(WaitUntil([&] { return std::none_of(pids.begin(), pids.end(), [](qint64 pid) { return ProcessRunning(pid_t(pid)); }); }, 30000));
        next->Connect();
        QCOMPARE(office::ProfileFolder(*next), profile); // slot 1 again
        next->Disconnect();
        next->EndOffice();
    }

    void child() {
        const QString how = qEnvironmentVariable("VELMORA_INSTANCE_CHILD");
        if (how.isEmpty())
            QSKIP("runs in the child of nothingLeftRunning");
        tmp_.remove(); // not needed here, and a child that exits or is killed would leave it
        auto server = CreateLibreOfficeServer();
        server->Connect();
        std::printf("profile: %s\n", qPrintable(office::ProfileFolder(*server)));
        std::fflush(stdout);
        // Until the parent has looked at the office's processes: it closes our input then.
        pollfd input{STDIN_FILENO, POLLIN, 0};
        ::poll(&input, 1, 120'000);
        if (how == "exit") {
            server.release(); // never destroyed: the exit alone must end the office
            std::exit(0);
        }
        if (how == "kill")
            QThread::sleep(120);
    }

    // A session of the office keeps its temporary files in its slot, and however it ends leaves
    // nothing in the temporary folders: not the work folder each session makes, not its pipes.
    void nothingLeftInTemporaryFolders_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("ended as the program closes") << "closed";
        QTest::newRow("stopped, then ended by force") << "stopped";
        QTest::newRow("killed from outside") << "killed";
    }

    void nothingLeftInTemporaryFolders() {
        if (qEnvironmentVariable("VELMORA_INSTANCE_CHILD") != "")
            QSKIP("parent only");
        QFETCH(QString, how);
        // The program's own temporary folder, which the office would take over.
        QTemporaryDir programTmp;
        QVERIFY(programTmp.isValid());
        struct Tmpdir {
            QByteArray before = qgetenv("TMPDIR");
            bool was = qEnvironmentVariableIsSet("TMPDIR");
            explicit Tmpdir(const QString& path) { qputenv("TMPDIR", QFile::encodeName(path)); }
            ~Tmpdir() {
                if (was)
                    qputenv("TMPDIR", before);
                else
                    qunsetenv("TMPDIR");
            }
        } tmpdir(programTmp.path());

        QByteArrayList pipes;
        QString officeTmp;
        {
            auto server = CreateLibreOfficeServer();
            PrintGreeting(*server, QStringLiteral("Временный Файл"));
            const QList<qint64> pids = OfficePids(*server);
            QVERIFY(!pids.isEmpty());
            officeTmp = QFileInfo(office::ProfileFolder(*server)).path() + QStringLiteral("/tmp");
            for (qint64 pid : pids) {
                QCOMPARE(QFile::decodeName(ProcessEnvironmentValue(pid_t(pid), "TMPDIR")), officeTmp);
                for (const QByteArray& path : ProcessSocketPaths(pid_t(pid)))
                    if (path.contains("/OSL_PIPE_") && !pipes.contains(path))
                        pipes << path;
            }
            QVERIFY2(!QDir(officeTmp).isEmpty(), "the office's work folder is in its slot");
            QVERIFY2(!pipes.isEmpty(), "the office listens on its pipes");
            if (how == "stopped") {
                for (qint64 pid : pids)
                    ::kill(pid_t(pid), SIGSTOP);
                server->EndOffice();
            } else if (how == "killed") {
                for (qint64 pid : pids)
                    ::kill(pid_t(pid), SIGKILL);
                QVERIFY(WaitUntil([&] { return std::none_of(pids.begin(), pids.end(), [](qint64 pid) { return ProcessRunning(pid_t(pid)); }); }, 30000));
            }
            WaitForQueue();
        }
        QCOMPARE(QDir(programTmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList{});
        QVERIFY2(!QFileInfo::exists(officeTmp), qPrintable(officeTmp));
        for (const QByteArray& pipe : pipes)
            QVERIFY2(!QFileInfo::exists(QFile::decodeName(pipe)), pipe.constData());
    }

    // A profile the office cannot use, or one left locked, is made anew instead of failing for ever.
    void brokenProfileIsRemade_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("user folder is a file") << "user-file";
        QTest::newRow("locked from another machine") << "foreign-lock";
        QTest::newRow("settings unreadable") << "garbage-settings";
        QTest::newRow("made by nobody") << "no-mark";
    }

    void brokenProfileIsRemade() {
        if (qEnvironmentVariable("VELMORA_INSTANCE_CHILD") != "")
            QSKIP("parent only");
        QFETCH(QString, damage);
        QString profile;
        {
            auto server = CreateLibreOfficeServer();
            server->Connect();
            profile = office::ProfileFolder(*server);
        }
        QVERIFY(office::ProcessesOnProfile(profile).isEmpty());
        const QString user = profile + QStringLiteral("/user");
        if (damage == "user-file") {
            QVERIFY(QDir(user).removeRecursively());
            WriteBytes(user, "not a folder");
        } else if (damage == "foreign-lock") {
            WriteBytes(profile + QStringLiteral("/.lock"),
                      "[Lockdata]\nUser=someone\nHost=elsewhere\nStamp=x\nTime=x\nIPCServer=true\n");
        } else if (damage == "garbage-settings") {
            WriteBytes(user + QStringLiteral("/registrymodifications.xcu"), "<<< not xml");
        } else {
            QVERIFY(QFile::remove(QFileInfo(profile).path() + QStringLiteral("/made")));
        }
        OfficeBounds bounds;
        bounds.start = std::chrono::seconds(20);
        auto server = CreateLibreOfficeServer(bounds);
        const QStringList before = Pdfs();
        PrintGreeting(*server, QStringLiteral("После поломки"));
        QCOMPARE(office::ProfileFolder(*server), profile);
        WaitForQueue();
        QCOMPARE(Pdfs().size(), before.size() + 1);
    }
};

QTEST_GUILESS_MAIN(TestOfficeInstance)
#include "tst_officeinstance.moc"
