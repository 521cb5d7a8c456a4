// A print scheduler that does not answer, and a queue at its limit: the run waits within its
// bounds, the window painting meanwhile, and a clear error when the wait gives up.
#include "office/OfficeFixture.h"
#include "support/FakeBoxes.h"
#include "support/OfficeWaits.h"
#include "support/PaintCounter.h"
#include "support/SmallScheduler.h"
#include "support/VelmoraTest.h"

#include "app/Form1.h"
#include "office/Failure.h"
#include "office/OfficeCall.h"
#include "util/Exceptions.h"
#include "ui/WaitWindow.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpinEdit.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <cerrno>
#include <csignal>

using namespace officetest;
using namespace std::chrono_literals;

class TstOfficeScheduler : public QObject, OfficeWaitsFixture {
    Q_OBJECT

    // One greeting through the layer, as the merge makes it.
    void PrintGreeting(IOfficeServer& server, const QString& name) {
        officetest::PrintGreeting(server, template_, dir_.path() + QStringLiteral("/~~Tmp.doc"), name);
    }

    QString PrintError(IOfficeServer& server, const QString& name) {
        try {
            PrintGreeting(server, name);
        } catch (const EOleException& e) {
            return e.Message();
        }
        return {};
    }

private slots:
    void initTestCase() { Prepare(); }

    // A scheduler that does not answer gives a clear error within its own short bound.
    void stoppedScheduler() {
        SchedulerSwitch small(qgetenv("VELMORA_TEST_SMALL_SERVER"));
        auto server = CreateLibreOfficeServer(Short());
        server->Connect(); // it reads its printers while the scheduler still answers
        const pid_t scheduler = pid_t(qEnvironmentVariableIntValue("VELMORA_TEST_SMALL_PID"));
        QVERIFY(scheduler > 0);
        const int stopped = ::kill(scheduler, SIGSTOP);
        if (stopped != 0 && errno == EPERM)
            QSKIP("the small scheduler is root's, which an ordinary user's run (through sudo) cannot stop");
        QCOMPARE(stopped, 0);
        QElapsedTimer t;
        t.start();
        const QString error = PrintError(*server, QStringLiteral("Иванов"));
        const qint64 ms = t.elapsed();
        ::kill(scheduler, SIGCONT);
        QCOMPARE(error, office::FailureText(office::Failure::SchedulerNoAnswer, {.bound = 2s}));
        QVERIFY2(ms < 2000 + 3000, qPrintable(QString::number(ms)));
    }

    // A queue at the scheduler's limit refuses the job: the run waits, the window painting
    // meanwhile, and prints once a job leaves; with no job leaving, a bounded, clear error.
    void fullQueue_data() {
        QTest::addColumn<bool>("drains");
        QTest::newRow("a job leaves") << true;
        QTest::newRow("never drains") << false;
    }

    void fullQueue() {
        QFETCH(bool, drains);
        SchedulerSwitch small(qgetenv("VELMORA_TEST_SMALL_SERVER"));
        EmptySmallQueue();
        OfficeBounds bounds = Short();
        bounds.fullQueue = drains ? 60s : 3s;
        FakeBoxes boxes;
        TForm1 form(CreateLibreOfficeServer(bounds));
        form.Edit1->setText(template_);
        form.Memo1->SetText(QStringLiteral("Ждущий Очереди"));
        form.RadioGroup1->SetItemIndex(1);
        form.SpinEdit1->SetValue(1);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.WordApplication1.Connect();
        FillSmallQueue();
        const QStringList held = SmallJobs();
        QCOMPARE(held.size(), 3);

        PaintCounter painted;
        form.ListBox1->viewport()->installEventFilter(&painted);
        int highlighted = -2;
        QElapsedTimer t;
        // Looked at once the wait for room is under way, however long the steps before it took;
        // a job leaves no sooner than 2 s into the run, and only during that wait.
        const QString waitingForRoom =
            QStringLiteral("Очередь принтера %1 заполнена, ожидание…").arg(qEnvironmentVariable("VELMORA_TEST_QUEUE"));
        bool cancelled = false;
        QTimer duringWait;
        QObject::connect(&duringWait, &QTimer::timeout, &form, [&] {
            const auto* wait = form.findChild<WaitWindow*>();
            if (!OfficeCallInFlight() || !wait || wait->Text() != waitingForRoom)
                return;
            if (highlighted == -2) {
                highlighted = form.ListBox1->ItemIndex();
                form.ListBox1->viewport()->update();
            }
            if (drains && !cancelled && t.elapsed() >= 2000) {
                cancelled = true;
                RunSmall({QStringLiteral("cancel"), held.first()});
            }
        });
        duringWait.start(20);
        t.start();
        QString error;
        int kind = -1;
        QString printer;
        try {
            form.SpeedButton4Click();
        } catch (const office::OfficeError& e) {
            error = e.Message();
            kind = int(e.Kind());
            printer = e.Facts().printer;
        }
        const qint64 ms = t.elapsed();
        duringWait.stop();
        EmptySmallQueue();
        QCOMPARE(highlighted, 0);
        QVERIFY(painted.paints > 0);
        if (drains) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY2(ms >= 2000, qPrintable(QString::number(ms)));
            QCOMPARE(boxes.Texts("message").last(), QStringLiteral("Список исчерпан"));
        } else {
            QVERIFY2(kind == int(office::Failure::QueueFull), qPrintable(error));
            QCOMPARE(printer, qEnvironmentVariable("VELMORA_TEST_QUEUE"));
            QVERIFY2(error.contains(printer), qPrintable(error));
            QVERIFY2(ms >= 3000 && ms < 3000 + 5000, qPrintable(QString::number(ms)));
            QVERIFY(form.ListBox1->isHidden());
        }
        form.close();
    }
};

VELMORA_TEST_MAIN(TstOfficeScheduler)
#include "tst_officescheduler.moc"
