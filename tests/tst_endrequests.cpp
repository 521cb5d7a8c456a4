// SIGTERM and SIGINT reach the window thread and close the main window as its close box does.
#include "support/FakeBoxes.h"
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "app/Program.h"
#include "os/EndRequests.h"
#include "ui/MessageBoxes.h"
#include "office/OfficeCall.h"
#include "ui/widgets/Memo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <csignal>

namespace {

void (*Disposition(int sig))(int) {
    struct sigaction now {};
    ::sigaction(sig, nullptr, &now);
    return now.sa_handler;
}

} // namespace

class TstEndRequests : public QObject {
    Q_OBJECT
private slots:
    void signalReachesWindowThread_data();
    void signalReachesWindowThread();
    void closesWithBoxOpen();
    void stopsTimedWaitOfRun();
    void duringAnOfficeCall();
    void unwritableSettingsAskNothing();
};

void TstEndRequests::signalReachesWindowThread_data() {
    QTest::addColumn<int>("sig");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void TstEndRequests::signalReachesWindowThread() {
    QFETCH(int, sig);
    ::signal(sig, SIG_IGN); // what was there before comes back afterwards
    {
        int calls = 0;
        QThread* thread = nullptr;
        std::optional<EndRequest> kind;
        EndRequests requests([&](EndRequest request) {
            ++calls;
            thread = QThread::currentThread();
            kind = request;
            return true;
        });
        ::raise(sig);
        QTRY_COMPARE(calls, 1);
        QCOMPARE(thread, QCoreApplication::instance()->thread());
        QVERIFY(kind == EndRequest::Signal); // nobody there to be asked
        // A second signal of the kind would end a program that no longer answers.
        QVERIFY(Disposition(sig) == SIG_DFL);
        QTest::qWait(50);
        QCOMPARE(calls, 1);
    }
    QVERIFY(Disposition(sig) == SIG_IGN);
    ::signal(sig, SIG_DFL);
}

void TstEndRequests::closesWithBoxOpen() {
    FormFixture fx;
    TForm1& f = fx.Create();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    EndRequests requests([&f](EndRequest request) { return CloseForEndRequest(f, request); });
    QTimer::singleShot(100, [] { ::raise(SIGTERM); });
    // Should the request leave the box open, the test closes it itself rather than hang.
    QTimer::singleShot(5000, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    QElapsedTimer t;
    t.start();
    ShowMessage(QStringLiteral("Список исчерпан")); // the real box, closed by the request
    QVERIFY(t.elapsed() < 4000);
    QVERIFY(!f.isVisible());
    QVERIFY(fx.ReadIni().contains("[DELAY]\r\nMode=0\r\nTime=1\r\n"));
}

void TstEndRequests::stopsTimedWaitOfRun() {
    FormFixture fx;
    FakeBoxes boxes;
    fx.WriteIni("[ANY]\r\nEtalon=" + fx.MakeTemplate().toUtf8() + "\r\n[DELAY]\r\nMode=1\r\nTime=30\r\n");
    TForm1& f = fx.Create();
    f.Memo1->SetText(QStringLiteral("Анна\r\nБорис"));
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    EndRequests requests([&f](EndRequest request) { return CloseForEndRequest(f, request); });
    QTimer::singleShot(200, [] { ::raise(SIGTERM); });
    QElapsedTimer t;
    t.start();
    f.SpeedButton4Click();
    QVERIFY(t.elapsed() < 10000); // not the 30 s of the wait
    QVERIFY(!f.PrintRunInProgress());
    QVERIFY(!f.isVisible());
    QCOMPARE(fx.office.calls.filter("SaveAs:").size(), 1);
    QCOMPARE(boxes.Texts("message"), QStringList{}); // no end-of-run message after a close
    QVERIFY(fx.ReadIni().contains("[DELAY]\r\nMode=1\r\nTime=30\r\n"));
    QVERIFY(fx.office.calls.contains("Disconnect"));
}

// The request comes while the window thread waits for the office: it is carried out after the
// call, and the box that the run shows next closes with the window.
void TstEndRequests::duringAnOfficeCall() {
    // The run's own boxes are the real ones; only its confirmation answers itself.
    struct ConfirmingBoxes final : IMessageBoxes {
        void ShowMessage(const QString& text) override { QtMessageBoxes().ShowMessage(text); }
        bool Confirm(const QString&) override { return true; }
        void LaunchError(const QString& text) override { QtMessageBoxes().LaunchError(text); }
        void ShowException(const QString& text) override { QtMessageBoxes().ShowException(text); }
        void Beep(unsigned type) override { QtMessageBoxes().Beep(type); }
    } boxes;
    SetMessageBoxes(&boxes);
    FormFixture fx;
    fx.WriteIni("[ANY]\r\nEtalon=" + fx.MakeTemplate().toUtf8() + "\r\n[DELAY]\r\nMode=0\r\nTime=1\r\n");
    TForm1& f = fx.Create();
    f.Memo1->SetText(QStringLiteral("Анна\r\nБорис"));
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    EndRequests requests([&f](EndRequest request) { return CloseForEndRequest(f, request); });
    bool openAfterSignal = false;
    fx.office.onCall = [&](const QString& call) {
        if (call != QStringLiteral("SaveAs") || fx.office.calls.filter("SaveAs:").size() != 1)
            return;
        OfficeCallScope inFlight; // the window thread waits for the office here
        ::raise(SIGTERM);
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        openAfterSignal = f.isVisible();
    };
    QTimer::singleShot(5000, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    QElapsedTimer t;
    t.start();
    f.SpeedButton4Click();
    SetMessageBoxes(nullptr);
    QVERIFY(openAfterSignal);
    QVERIFY2(t.elapsed() < 4000, "the box after the call stayed open");
    QVERIFY(!f.isVisible());
    QVERIFY(!f.PrintRunInProgress());
    QCOMPARE(fx.office.calls.filter("SaveAs:").size(), 1);
    QVERIFY(fx.office.calls.contains("EndOffice"));
}

// A settings file that cannot be written (a folder in its place, for root as well): a signal's
// close ends the program without a box nobody would answer.
void TstEndRequests::unwritableSettingsAskNothing() {
    FormFixture fx;
    FakeBoxes boxes;
    QVERIFY(QDir().mkdir(fx.Ini()));
    TForm1& f = fx.Create();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    EndRequests requests([&f](EndRequest request) { return CloseForEndRequest(f, request); });
    ::raise(SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(!f.isVisible(), 10000);
    QVERIFY(boxes.shown.isEmpty());
    // The close box still tells of it.
    fx.form.reset();
    FakeBoxes asked;
    TForm1& g = fx.Create();
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QVERIFY(g.close());
    QCOMPARE(asked.Texts("error").size(), 1);
}

VELMORA_TEST_MAIN(TstEndRequests)
#include "tst_endrequests.moc"
