// The window thread waiting for an office call: what it serves meanwhile, when the wait ends,
// and a close request that arrives during the call.
#include "ui/Form.h"
#include "office/OfficeCall.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Stands in for the worker: says it is done after `after`, unless the test is over first (a call
// that outlives its wait is not waited out).
struct FakeCall {
    OfficeCallSignal signal;
    std::mutex mutex;
    std::condition_variable over;
    bool testOver = false;
    std::thread thread;
    explicit FakeCall(std::chrono::milliseconds after) {
        thread = std::thread([this, after] {
            std::unique_lock lock(mutex);
            if (!over.wait_for(lock, after, [this] { return testOver; }))
                signal.Done();
        });
    }
    ~FakeCall() {
        {
            std::lock_guard lock(mutex);
            testOver = true;
        }
        over.notify_one();
        thread.join();
    }
};

} // namespace

// Each wait runs against a FakeCall on a second thread while the test itself plays the window
// thread. Timers set before the wait look at the state from inside it, and the checks after it
// look at what is left behind.
class TstOfficeCall : public QObject {
    Q_OBJECT
private slots:
    void waitServesTimersAndPostedEvents();
    void waitEndsWhenDoneOrAtDeadline_data();
    void waitEndsWhenDoneOrAtDeadline();
    void busyCursorWhileTheCallIsNoticeable();
    void afterCallRunsAtOnceWhenIdle();
    void closeDuringCallIsCarriedOutAfterIt();
};

void TstOfficeCall::waitServesTimersAndPostedEvents() {
    // The call ends when the timer has run, so that only a timer served during the wait ends it in
    // time, however late a busy machine lets this thread run.
    OfficeCallSignal call;
    bool ticked = false, posted = false, inFlightSeen = false;
    QTimer::singleShot(50, [&] {
        ticked = true;
        inFlightSeen = OfficeCallInFlight();
        call.Done();
    });
    QMetaObject::invokeMethod(qApp, [&] { posted = true; }, Qt::QueuedConnection);
    OfficeCallScope inFlight;
    QVERIFY(OfficeCallInFlight());
    QVERIFY(WaitForOfficeCall(call, std::chrono::steady_clock::now() + 5s));
    QVERIFY(ticked);
    QVERIFY(posted);
    QVERIFY(inFlightSeen);
}

void TstOfficeCall::waitEndsWhenDoneOrAtDeadline_data() {
    QTest::addColumn<int>("doneAfterMs");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<bool>("done");
    QTest::newRow("done first") << 100 << 3000 << true;
    QTest::newRow("deadline first") << 1500 << 300 << false;
    // The signal may come before the wait has begun, and it must not be lost then.
    QTest::newRow("done at once") << 0 << 3000 << true;
}

void TstOfficeCall::waitEndsWhenDoneOrAtDeadline() {
    QFETCH(int, doneAfterMs);
    QFETCH(int, deadlineMs);
    QFETCH(bool, done);
    // Started before the clock, so the measured time can be slightly shorter than the sleep; the
    // 20 ms allowance in the last check covers that.
    FakeCall call{std::chrono::milliseconds(doneAfterMs)};
    QElapsedTimer t;
    t.start();
    QCOMPARE(WaitForOfficeCall(call.signal, std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs)),
             done);
    // Woken when the call is done, not at the next timer or the deadline.
    QVERIFY2(t.elapsed() < std::min(doneAfterMs, deadlineMs) + 1000, qPrintable(QString::number(t.elapsed())));
    QVERIFY(t.elapsed() >= std::min(doneAfterMs, deadlineMs) - 20);
}

void TstOfficeCall::busyCursorWhileTheCallIsNoticeable() {
    OfficeCallSignal call; // ends once the cursor has been looked at
    bool busyMeanwhile = false;
    QTimer::singleShot(int((kBusyCursorAfter + 200ms).count()), [&] {
        busyMeanwhile = QGuiApplication::overrideCursor() &&
                        QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        call.Done();
    });
    {
        OfficeCallScope inFlight;
        QVERIFY(WaitForOfficeCall(call, std::chrono::steady_clock::now() + 5s));
    }
    QVERIFY(busyMeanwhile);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TstOfficeCall::afterCallRunsAtOnceWhenIdle() {
    QVERIFY(!OfficeCallInFlight());
    int runs = 0;
    // With no call in flight the function runs inside AfterOfficeCall() itself, so `runs` is
    // already 1 on the next line.
    AfterOfficeCall([&] { ++runs; });
    QCOMPARE(runs, 1);
    {
        OfficeCallScope outer;
        {
            OfficeCallScope inner; // a call made while waiting for another
            AfterOfficeCall([&] { ++runs; });
        }
        QVERIFY(OfficeCallInFlight());
        // Gives queued work a chance to run too early: the end of the inner scope must not release
        // it while the outer one is open.
        QCoreApplication::processEvents();
        QCOMPARE(runs, 1); // still inside the outer call
    }
    QVERIFY(!OfficeCallInFlight());
    QCOMPARE(runs, 1); // queued behind the caller, not run inside it
    // Now the queued function gets its turn, and `runs` goes from 1 to 2.
    QCoreApplication::processEvents();
    QCOMPARE(runs, 2);
}

void TstOfficeCall::closeDuringCallIsCarriedOutAfterIt() {
    TForm form;
    QStringList steps;
    form.OnCloseQuery = [&](bool&) { steps << QStringLiteral("close query"); };
    form.show();
    {
        OfficeCallSignal call; // ends once the close has been asked for
        OfficeCallScope inFlight;
        QTimer::singleShot(50, &form, [&] {
            form.close(); // twice: carried out once
            form.close();
            steps << (form.isVisible() ? QStringLiteral("still open") : QStringLiteral("closed"));
            call.Done();
        });
        QVERIFY(WaitForOfficeCall(call, std::chrono::steady_clock::now() + 5s));
        steps << QStringLiteral("call returned");
    }
    QVERIFY(form.isVisible());
    QTRY_VERIFY(!form.isVisible());
    QCOMPARE(steps, (QStringList{"still open", "call returned", "close query"}));
}

QTEST_MAIN(TstOfficeCall)
#include "tst_officecall.moc"
