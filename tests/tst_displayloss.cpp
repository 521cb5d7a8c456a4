// The window system gone (the X server or the Wayland compositor): Qt says so and ends the
// program at once. The program's own ending runs first, then it ends with status 1; no other
// message of Qt ends anything.
#include "ui/Display.h"
#include "support/Files.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

class TstDisplayLoss : public QObject {
    Q_OBJECT
private slots:
    void endingRunsFirst_data();
    void endingRunsFirst();
};

void TstDisplayLoss::endingRunsFirst_data() {
    QTest::addColumn<int>("type");   // QtMsgType of Qt's message
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ended"); // the program's ending ran, then status 1
    QTest::addColumn<int>("status"); // else the exit status, or -signal
    const int warning = int(QtWarningMsg), fatal = int(QtFatalMsg);
    QTest::newRow("the X server gone") << warning << "The X11 connection broke (error 1). Did the X11 server die?"
                                       << true << 1;
    QTest::newRow("the X server refuses a request")
        << warning << "The X11 connection broke (error 2). Did the X11 server die?" << true << 1;
    QTest::newRow("the Wayland compositor gone")
        << fatal << "The Wayland connection broke. Did the Wayland compositor die?" << true << 1;
    QTest::newRow("a Wayland protocol error") << fatal << "The Wayland connection experienced a fatal error: Protocol error"
                                              << true << 1;
    QTest::newRow("another warning") << warning << "QXcbConnection: XCB error: 3 (BadWindow)" << false << 0;
    QTest::newRow("another fatal message") << fatal << "Something else went wrong" << false << -SIGABRT;
}

// Each case in a child process of its own, which Qt's message ends or not.
void TstDisplayLoss::endingRunsFirst() {
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(bool, ended);
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString marker = dir.filePath("ended");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::signal(SIGABRT, SIG_DFL);
        const struct rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore); // an abort here leaves no core file behind
        ::close(STDERR_FILENO); // Qt's words are not this test's
        qInstallMessageHandler(nullptr); // as in the program: not the test's handler, which reports and stops
        {
            const DisplayLossWatch watch([&marker] { WriteBytes(marker, "ended"); });
            const QByteArray bytes = text.toUtf8();
            if (type == int(QtFatalMsg))
                qFatal("%s", bytes.constData());
            else
                qWarning("%s", bytes.constData());
        }
        std::_Exit(0); // the message ended nothing
    }
    int wstatus = 0;
    QCOMPARE(::waitpid(child, &wstatus, 0), child);
    const int got = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : WIFSIGNALED(wstatus) ? -WTERMSIG(wstatus) : 999;
    QCOMPARE(got, status);
    QCOMPARE(QFile::exists(marker), ended);
}

QTEST_GUILESS_MAIN(TstDisplayLoss)
#include "tst_displayloss.moc"
