// The window shown during a long wait for the office or for room in the printer's queue: what it
// says, "Прервать" ending the wait, and a close asked for meanwhile.
#include "office/OfficeFixture.h"
#include "support/FakeBoxes.h"
#include "support/OfficeWaits.h"
#include "support/SmallScheduler.h"
#include "support/VelmoraTest.h"

#include "app/Form1.h"
#include "office/Failure.h"
#include "office/OfficeCall.h"
#include "ui/WaitWindow.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpeedButton.h"
#include "ui/widgets/SpinEdit.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <csignal>
#include <memory>

using namespace officetest;
using namespace std::chrono_literals;

class TstOfficeWaitWindow : public QObject, OfficeWaitsFixture {
    Q_OBJECT

private slots:
    void initTestCase() { Prepare(); }

    // A long wait shows what it waits for; "Прервать", pressed with Enter as the window opens
    // with the keyboard on it, ends the wait within a second: our hung office is ended (or the
    // wait for room given up) and the run takes its end steps. "Закрыть программу" clicked
    // while the input was still held is carried out once the wait has ended.
    void waitWindowEndsTheWait_data() {
        QTest::addColumn<bool>("fullQueue");
        QTest::addColumn<bool>("stoppedService"); // the print service stopped instead of the office
        QTest::newRow("stopped office") << false << false;
        QTest::newRow("full queue") << true << false;
        QTest::newRow("stopped print service") << false << true;
    }

    void waitWindowEndsTheWait() {
        QFETCH(bool, fullQueue);
        QFETCH(bool, stoppedService);
        SchedulerSwitch small(fullQueue || stoppedService ? qgetenv("VELMORA_TEST_SMALL_SERVER") : qgetenv("CUPS_SERVER"));
        if (fullQueue)
            EmptySmallQueue();
        const pid_t scheduler = pid_t(qEnvironmentVariableIntValue("VELMORA_TEST_SMALL_PID"));
        OfficeBounds bounds = Short();
        bounds.call = 60s;
        bounds.fullQueue = 120s;
        bounds.printerCheck = 60s;
        FakeBoxes boxes;
        auto form = std::make_unique<TForm1>(CreateLibreOfficeServer(bounds));
        IOfficeServer& server = form->WordApplication1.Server();
        form->Edit1->setText(template_);
        form->Memo1->SetText(QStringLiteral("Первый\r\nВторой"));
        form->RadioGroup1->SetItemIndex(1);
        form->SpinEdit1->SetValue(1);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        server.Connect();
        const QList<qint64> office = OfficePids(server);
        struct Continue {
            pid_t stopped = 0;
            ~Continue() {
                if (stopped > 0)
                    ::kill(stopped, SIGCONT);
            }
        } service;
        if (fullQueue) {
            FillSmallQueue();
        } else if (stoppedService) {
            QVERIFY(scheduler > 0);
            ::kill(scheduler, SIGSTOP);
            service.stopped = scheduler;
        } else {
            SignalOffice(server, SIGSTOP);
        }
        const QPoint closeButton = form->SpeedButton6->mapToGlobal(form->SpeedButton6->rect().center());

        const QString queue = qEnvironmentVariable("VELMORA_TEST_QUEUE");
        // What the window says once the row's own wait has begun (the questions about the printer
        // before it are waits of their own).
        const QString waitedFor = stoppedService ? QStringLiteral("Ожидание ответа службы печати…")
                                  : fullQueue    ? QStringLiteral("Очередь принтера %1 заполнена, ожидание…").arg(queue)
                                                 : QStringLiteral("Ожидание ответа текстового процессора…");

        QElapsedTimer t;
        t.start();
        qint64 beganAt = -1, shownAt = -1, pressedAt = -1;
        QString text, seconds;
        bool stillOpenAfterClick = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, form.get(), [&] {
            auto* wait = form->findChild<WaitWindow*>();
            if (!wait)
                return;
            // The click goes in while that wait holds the input back, before its window is up,
            // however long the steps before it took on a busy machine.
            if (beganAt < 0 && OfficeCallInFlight() && !wait->isVisible() && wait->Text() == waitedFor) {
                beganAt = t.elapsed();
                Run(QStringLiteral("xdotool"), {"mousemove", QString::number(closeButton.x()),
                                                QString::number(closeButton.y()), "click", "1"});
                QTimer::singleShot(300, form.get(), [&] { stillOpenAfterClick = form->isVisible(); });
            }
            if (shownAt >= 0 || !wait->isVisible())
                return;
            shownAt = t.elapsed();
            text = wait->Text();
            QTimer::singleShot(1200, form.get(), [&, wait] {
                seconds = wait->SecondsText();
                Run(QStringLiteral("xdotool"), {"key", "Return"});
                // The key is sent; this thread, held up meanwhile, is to read it now. (How long the
                // tool took to start on a busy machine is no part of the wait's end.)
                pressedAt = t.elapsed();
            });
        });
        poll.start(20);
        int kind = -1;
        QString error;
        try {
            form->SpeedButton4Click();
        } catch (const office::OfficeError& e) {
            kind = int(e.Kind());
            error = e.Message();
        }
        const qint64 endedAt = t.elapsed();
        poll.stop();
        if (service.stopped > 0) {
            ::kill(service.stopped, SIGCONT);
            service.stopped = 0;
        }
        if (fullQueue)
            EmptySmallQueue();

        qInfo("the wait began by %lld ms, its window at %lld ms; Прервать pressed at %lld ms, the wait over at %lld ms",
              beganAt, shownAt, pressedAt, endedAt);
        qInfo("the error: %s", qPrintable(error));
        QVERIFY2(beganAt >= 0, "the row's wait never began");
        // Shown once the wait has lasted its three seconds, counted from its beginning.
        QVERIFY2(shownAt >= 2900 && shownAt - beganAt < 6000,
                 qPrintable(QStringLiteral("shown at %1 ms, the wait began by %2 ms").arg(shownAt).arg(beganAt)));
        if (stoppedService) {
            QCOMPARE(text, QStringLiteral("Ожидание ответа службы печати…"));
            QVERIFY2(kind == int(office::Failure::SchedulerWaitEnded), qPrintable(error));
        } else {
            QCOMPARE(text, fullQueue ? QStringLiteral("Очередь принтера %1 заполнена, ожидание…").arg(queue)
                                     : QStringLiteral("Ожидание ответа текстового процессора…"));
            QVERIFY2(kind == int(fullQueue ? office::Failure::QueueWaitEnded : office::Failure::OfficeWaitEnded),
                     qPrintable(error));
        }
        QVERIFY2(seconds.startsWith(QStringLiteral("Прошло ")), qPrintable(seconds));
        QVERIFY2(pressedAt > 0 && endedAt - pressedAt < 1000 + 500,
                 qPrintable(QStringLiteral("pressed at %1 ms, ended at %2 ms").arg(pressedAt).arg(endedAt)));
        QVERIFY(form->ListBox1->isHidden()); // the end steps ran
        if (!fullQueue && !stoppedService)
            for (qint64 pid : office)
                QVERIFY(!ProcessRunning(pid_t(pid)));
        if (stoppedService) // the office is not to blame: it runs on
            for (qint64 pid : office)
                QVERIFY(ProcessRunning(pid_t(pid)));
        QVERIFY(stillOpenAfterClick);
        QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 5000); // the close asked for meanwhile
    }
};

VELMORA_TEST_MAIN(TstOfficeWaitWindow)
#include "tst_officewaitwindow.moc"
