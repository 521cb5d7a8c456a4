// The office worker and the wait for its calls, with timed stand-in tasks and no office: errors
// come back to the caller, a call past its bound gives the worker up for a fresh one, a call done
// wakes its waiter at once, a worker given up drops the calls queued behind its stuck one, and
// keeps its objects on its own thread until it ends, at the latest when the program exits.
#include "office/OfficeCall.h"
#include "office/Worker.h"
#include "util/Exceptions.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;
using office::ExitAtOnceIfWorkerStuck;
using office::JoinAbandonedWorkers;
using office::Kept;
using office::OfficeWorker;
using office::WorkerObjects;

namespace {

using Clock = std::chrono::steady_clock;

// Holds a stand-in call until the test lets it go (or a minute has passed, so that a failing test
// still ends).
class Gate {
public:
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void Pass() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 60s, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Objects a call keeps on the worker, each noting when it is let go of and on which thread.
using Releases = std::vector<std::pair<int, std::thread::id>>;
struct Noted {
    std::shared_ptr<Releases> releases;
    int id;
    ~Noted() { releases->emplace_back(id, std::this_thread::get_id()); }
};

// What the child of exitWithAWorkerInItsCall shows when the static destructors run.
struct SaysWhenDestroyed {
    ~SaysWhenDestroyed() {
        std::printf("static destructors ran\n");
        std::fflush(stdout);
    }
};

} // namespace

class TstOfficeWorker : public QObject {
    Q_OBJECT
private slots:
    void errorOnTheWorkerReachesTheCaller_data();
    void errorOnTheWorkerReachesTheCaller();
    void timedOutCallGivesUpTheWorker();
    void callDoneWakesTheWaiterAtOnce_data();
    void callDoneWakesTheWaiterAtOnce();
    void abandonDropsTheQueuedCalls();
    void postedTaskRunsUnwaited();
    void stopLetsGoOfTheObjectsOnTheWorker();
    void exitWithAWorkerInItsCall_data();
    void exitWithAWorkerInItsCall();
    void child();
};

void TstOfficeWorker::errorOnTheWorkerReachesTheCaller_data() {
    QTest::addColumn<bool>("withResult"); // through Call, else through Run
    QTest::addColumn<bool>("officeError"); // an EOleException, else another exception
    QTest::newRow("Run, office error") << false << true;
    QTest::newRow("Call, office error") << true << true;
    QTest::newRow("Call, other error") << true << false;
}

void TstOfficeWorker::errorOnTheWorkerReachesTheCaller() {
    QFETCH(bool, withResult);
    QFETCH(bool, officeError);
    OfficeWorker worker;
    std::thread::id ranOn;
    auto fail = [&](WorkerObjects&) -> int {
        ranOn = std::this_thread::get_id();
        if (officeError)
            throw EOleException(QStringLiteral("The document is locked"), 0x80030021u);
        throw std::runtime_error("out of room");
    };
    const auto deadline = Clock::now() + 30s;
    QString caught;
    try {
        if (withResult)
            worker.Call<int>(fail, deadline);
        else
            worker.Run(fail, deadline);
    } catch (const EOleException& e) {
        caught = QStringLiteral("%1 %2").arg(e.Message()).arg(e.ErrorCode(), 8, 16);
    } catch (const std::exception& e) {
        caught = QString::fromUtf8(e.what());
    }
    QCOMPARE(caught, officeError ? QStringLiteral("The document is locked 80030021") : QStringLiteral("out of room"));
    QVERIFY(ranOn != std::thread::id());
    QVERIFY(ranOn != std::this_thread::get_id());
    // The worker goes on with the next call.
    QCOMPARE(worker.Call<int>([](WorkerObjects&) { return 42; }, Clock::now() + 30s), std::optional<int>(42));
}

void TstOfficeWorker::timedOutCallGivesUpTheWorker() {
    OfficeWorker worker;
    auto releases = std::make_shared<Releases>();
    const auto kept = worker.Call<Kept<Noted>>(
        [releases](WorkerObjects& objects) { return objects.Keep(std::make_shared<Noted>(releases, 1)); },
        Clock::now() + 30s);
    QVERIFY(kept && *kept);

    Gate gate;
    std::thread::id stuckOn;
    QVERIFY(!worker.Run(
        [&](WorkerObjects&) {
            stuckOn = std::this_thread::get_id();
            gate.Pass();
        },
        Clock::now() + 200ms));

    // The next call runs on a fresh worker, which keeps nothing of the one given up.
    std::thread::id nextOn;
    bool found = true;
    QVERIFY(worker.Run(
        [&](WorkerObjects& objects) {
            nextOn = std::this_thread::get_id();
            found = objects.Find(*kept) != nullptr;
        },
        Clock::now() + 30s));
    QVERIFY(!found);

    // The worker given up lets go of its objects on its own thread, once its call returns.
    gate.Open();
    QVERIFY(JoinAbandonedWorkers(30s));
    QVERIFY(nextOn != stuckOn);
    QCOMPARE(*releases, (Releases{{1, stuckOn}}));
}

void TstOfficeWorker::callDoneWakesTheWaiterAtOnce_data() {
    QTest::addColumn<bool>("windowThread"); // the waiter serves the event loop meanwhile
    QTest::newRow("window thread") << true;
    QTest::newRow("another thread") << false;
}

void TstOfficeWorker::callDoneWakesTheWaiterAtOnce() {
    QFETCH(bool, windowThread);
    // Without a window nothing else wakes the waiter (no busy cursor is due): were the call's
    // wake-up lost, the wait would last to its deadline and still say done.
    OfficeWorker worker;
    bool done = false;
    Clock::duration left{};
    auto wait = [&] {
        const auto deadline = Clock::now() + 300ms + 30s;
        done = worker.Run([](WorkerObjects&) { std::this_thread::sleep_for(300ms); }, deadline);
        left = deadline - Clock::now();
    };
    if (windowThread) {
        wait();
    } else {
        std::thread other(wait);
        other.join();
    }
    QVERIFY(done);
    QVERIFY2(left > 15s, qPrintable(QStringLiteral("woken %1 ms before the deadline")
                                        .arg(std::chrono::duration_cast<std::chrono::milliseconds>(left).count())));
}

// A posted task (a question whose answer it hands on itself) runs on the worker while the caller
// goes on at once; its error goes nowhere, and the calls after it wait their turn.
void TstOfficeWorker::postedTaskRunsUnwaited() {
    OfficeWorker worker;
    Gate gate;
    std::atomic<bool> ran{false};
    std::thread::id ranOn;
    const auto before = Clock::now();
    worker.Post([&](WorkerObjects&) {
        gate.Pass();
        ranOn = std::this_thread::get_id();
        ran = true;
        throw std::runtime_error("nobody hears of it");
    });
    QVERIFY(Clock::now() - before < 10s);
    QVERIFY(!ran);
    gate.Open();
    QCOMPARE(worker.Call<bool>([&](WorkerObjects&) { return ran.load(); }, Clock::now() + 30s),
             std::optional<bool>(true));
    QVERIFY(ranOn != std::this_thread::get_id());
}

void TstOfficeWorker::abandonDropsTheQueuedCalls() {
    OfficeWorker worker;
    Gate gate;
    bool queuedRan = false;
    std::optional<bool> queuedDone;
    Clock::duration queuedLeft{};
    // While the first call waits, a timer makes a second one, which queues behind it; while that
    // one waits, the worker is given up.
    QTimer::singleShot(50, [&] {
        QTimer::singleShot(100, [&] {
            worker.Abandon();
            gate.Open();
        });
        const auto deadline = Clock::now() + 30s;
        queuedDone = worker.Run([&](WorkerObjects&) { queuedRan = true; }, deadline);
        queuedLeft = deadline - Clock::now();
    });
    const bool firstDone = worker.Run([&](WorkerObjects&) { gate.Pass(); }, Clock::now() + 60s);
    QVERIFY(firstDone); // it was under way when the worker was given up, and finished in time
    QVERIFY(queuedDone.has_value());
    QVERIFY(!*queuedDone);
    QVERIFY(queuedLeft > 15s); // told at once that it will not run
    QVERIFY(JoinAbandonedWorkers(30s));
    QVERIFY(!queuedRan);
}

void TstOfficeWorker::stopLetsGoOfTheObjectsOnTheWorker() {
    OfficeWorker worker;
    auto releases = std::make_shared<Releases>();
    std::thread::id workerThread;
    Kept<Noted> document;
    QVERIFY(worker.Run(
        [&](WorkerObjects& objects) {
            workerThread = std::this_thread::get_id();
            objects.Keep(std::make_shared<Noted>(releases, 1));            // a connection
            document = objects.Keep(std::make_shared<Noted>(releases, 2)); // a document of it
        },
        Clock::now() + 30s));
    QVERIFY(releases->empty());
    QVERIFY(worker.Stop(30s));
    QCOMPARE(*releases, (Releases{{2, workerThread}, {1, workerThread}}));
    // A call after the stop starts a fresh worker, which keeps nothing of the last one.
    bool found = true;
    QVERIFY(worker.Run([&](WorkerObjects& objects) { found = objects.Find(document) != nullptr; }, Clock::now() + 30s));
    QVERIFY(!found);
}

void TstOfficeWorker::exitWithAWorkerInItsCall_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("staticsDestroyed");
    QTest::newRow("returns in time") << "returns" << true;
    QTest::newRow("never returns") << "stuck" << false;
    // A static a library builds on first use after the worker was given up is destroyed before
    // the exit's hook runs: the end of main looks first.
    QTest::newRow("never returns, a static built later, the end of main") << "stuck-late" << false;
}

void TstOfficeWorker::exitWithAWorkerInItsCall() {
    if (!qEnvironmentVariable("VELMORA_WORKER_CHILD").isEmpty())
        QSKIP("parent only");
    QFETCH(QString, call);
    QFETCH(bool, staticsDestroyed);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_WORKER_CHILD"), call);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("child")});
    QVERIFY(child.waitForFinished(120'000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 7); // the status the program exits with
    QVERIFY2(out.contains(QStringLiteral("given up")), qPrintable(out));
    // A call that returns lets go of its objects on its thread before the exit goes on.
    QCOMPARE(out.contains(QStringLiteral("released on the worker")), staticsDestroyed);
    QCOMPARE(out.contains(QStringLiteral("static destructors ran")), staticsDestroyed);
    QVERIFY2(!out.contains(QStringLiteral("went on past the end of main")), qPrintable(out));
}

void TstOfficeWorker::child() {
    const QString call = qEnvironmentVariable("VELMORA_WORKER_CHILD");
    if (call.isEmpty())
        QSKIP("runs in the child of exitWithAWorkerInItsCall");
    if (call != QStringLiteral("stuck-late"))
        static SaysWhenDestroyed says;
    static Gate gate;
    static OfficeWorker worker; // never stopped: the exit alone deals with its thread
    static std::atomic<bool> released{false};
    struct Held {
        std::thread::id on;
        ~Held() {
            if (std::this_thread::get_id() == on)
                std::printf("released on the worker\n");
            released = true;
        }
    };
    const bool returns = call == QStringLiteral("returns");
    const bool builtLater = call == QStringLiteral("stuck-late");
    const bool done = worker.Run(
        [returns](WorkerObjects& objects) {
            auto held = std::make_shared<Held>();
            held->on = std::this_thread::get_id();
            objects.Keep(std::move(held));
            if (returns)
                gate.Pass();
            else
                std::this_thread::sleep_for(1h);
        },
        Clock::now() + 100ms);
    std::printf("%s\n", done ? "done" : "given up");
    std::fflush(stdout);
    // The call returns; its thread has only to end when the exit begins.
    gate.Open();
    if (returns)
        QTRY_VERIFY_WITH_TIMEOUT(released, 60000);
    if (builtLater) {
        static SaysWhenDestroyed says;
        ExitAtOnceIfWorkerStuck(7); // as main does
        std::printf("went on past the end of main\n");
    }
    std::exit(7);
}

QTEST_GUILESS_MAIN(TstOfficeWorker)
#include "tst_officeworker.moc"
