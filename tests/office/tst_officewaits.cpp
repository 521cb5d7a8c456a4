// Waiting for the office and the printer without freezing the window: the clipboard served while
// the office shows, a hung office or scheduler ended within its bound, input held back until a
// call returns, a close request carried out after it, and a full queue waited out.
#include "office/OfficeFixture.h"
#include "support/FakeBoxes.h"
#include "support/VelmoraTest.h"

#include "app/Form1.h"
#include "office/Failure.h"
#include "util/Exceptions.h"
#include "os/ExePath.h"
#include "ui/WaitWindow.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/SpeedButton.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpinEdit.h"
#include "ui/widgets/TabbedNotebook.h"

#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>

using namespace officetest;
using namespace std::chrono_literals;

namespace {

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Points the program (and an office it starts from now on) at another print scheduler.
class SchedulerSwitch {
public:
    explicit SchedulerSwitch(const QByteArray& server) : old_(qgetenv("CUPS_SERVER")) { qputenv("CUPS_SERVER", server); }
    ~SchedulerSwitch() { qputenv("CUPS_SERVER", old_); }

private:
    QByteArray old_;
};

bool RunSmall(const QStringList& args, QString* out = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), qEnvironmentVariable("VELMORA_TEST_SMALL_SERVER"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(args.first(), args.mid(1));
    if (!p.waitForFinished(30000))
        return false;
    if (out)
        *out = QString::fromLocal8Bit(p.readAll());
    return p.exitCode() == 0;
}

// Job ids of the small scheduler's queue that have not finished.
QStringList SmallJobs() {
    QString out;
    RunSmall({QStringLiteral("lpstat"), QStringLiteral("-o")}, &out);
    QStringList ids;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts))
        ids << line.section(' ', 0, 0);
    return ids;
}

// Fills the small scheduler up to its limit with held jobs.
void FillSmallQueue() {
    const QString queue = qEnvironmentVariable("VELMORA_TEST_QUEUE");
    while (SmallJobs().size() < 3)
        QVERIFY(RunSmall({QStringLiteral("lp"), QStringLiteral("-d"), queue, QStringLiteral("-H"),
                          QStringLiteral("indefinite"), QStringLiteral("/etc/hostname")}));
}

void EmptySmallQueue() { RunSmall({QStringLiteral("cancel"), QStringLiteral("-a")}); }

} // namespace

class TstOfficeWaits : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString template_;

    OfficeBounds Short() const {
        OfficeBounds b;
        b.start = 5s;
        b.call = 4s;
        b.printerCheck = 2s;
        b.fullQueue = 30s;
        return b;
    }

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
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("VELMORA_TEST_SMALL_SERVER") || qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs scripts/with-office-env.sh");
        if (!qEnvironmentVariableIsEmpty("VELMORA_CLIPBOARD_READER"))
            return;
        SetExecutablePathForTesting(dir_.path() + QStringLiteral("/velmora"));
        template_ = dir_.path() + QStringLiteral("/Поздравление.fodt");
        WriteBytes(template_, FlatOdf(QStringLiteral("<text:p>Дорогой @1!</text:p>")));
    }

    // Another program asks for our clipboard while we wait for a hung office: it is answered
    // at once, not when the call gives up.
    void clipboardServedDuringCall() {
        FakeBoxes boxes;
        OfficeBounds bounds = Short();
        bounds.call = 3s;
        TForm1 form(CreateLibreOfficeServer(bounds));
        IOfficeServer& server = form.WordApplication1.Server();
        form.Memo1->SetText(QStringLiteral("Иванов Иван"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Memo1->selectAll();
        form.Memo1->copy();
        QVERIFY(QGuiApplication::clipboard()->ownsClipboard());
        server.Connect();
        SignalOffice(server, SIGSTOP);
        QElapsedTimer t;
        t.start();
        qint64 answeredAt = -1;
        QProcess reader;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_CLIPBOARD_READER"), QStringLiteral("1"));
        reader.setProcessEnvironment(env);
        QObject::connect(&reader, &QProcess::finished, [&] { answeredAt = t.elapsed(); });
        QTimer::singleShot(300, &form, [&] {
            reader.start(QCoreApplication::applicationFilePath(), {QStringLiteral("clipboardReader")});
        });
        QVERIFY_THROWS_EXCEPTION(EOleException, server.Open(template_));
        const qint64 callEnded = t.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 15000);
        const QString out = QString::fromUtf8(reader.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("clipboard: Иванов Иван")), qPrintable(out));
        QVERIFY2(answeredAt >= 0 && answeredAt < callEnded,
                 qPrintable(QStringLiteral("answered at %1 ms, the call ended at %2 ms").arg(answeredAt).arg(callEnded)));
        form.close();
    }

    void clipboardReader() {
        if (qEnvironmentVariableIsEmpty("VELMORA_CLIPBOARD_READER"))
            QSKIP("runs in the child of clipboardServedDuringCall");
        std::printf("clipboard: %s\n", qPrintable(QGuiApplication::clipboard()->text()));
        std::fflush(stdout);
    }

    // With the office's window kept visible while we own the clipboard, a name's run takes no
    // longer than it should (the office once sat out its clipboard timeout for every name).
    void clipboardServedWhileOfficeShows() {
        FakeBoxes boxes;
        TForm1 form;
        form.Edit1->setText(template_);
        form.Memo1->SetText(QStringLiteral("Иванов Иван"));
        form.RadioGroup1->SetItemIndex(0);
        form.CheckBox1->setChecked(true);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.WordApplication1.Connect(); // started before the clock runs
        form.Memo1->selectAll();
        form.Memo1->copy(); // Ctrl+C in the list editor: we own the clipboard
        QVERIFY(QGuiApplication::clipboard()->ownsClipboard());
        QElapsedTimer t;
        t.start();
        form.SpeedButton4Click();
        const qint64 ms = t.elapsed();
        QCOMPARE(boxes.Texts("message").last(), QStringLiteral("Список исчерпан"));
        QVERIFY2(ms < 5000, qPrintable(QStringLiteral("a run of one name took %1 ms").arg(ms)));
        form.close();
    }

    // A stopped office costs the bound, not the program: the error names what hung, the window
    // paints meanwhile, the run's end steps run, and the next run prints on a fresh office.
    void hungOffice_data() {
        QTest::addColumn<bool>("beforeConnecting");
        QTest::newRow("between two names") << false;
        QTest::newRow("before the connection") << true;
    }

    void hungOffice() {
        QFETCH(bool, beforeConnecting);
        FakeBoxes boxes;
        TForm1 form(CreateLibreOfficeServer(Short()));
        IOfficeServer& server = form.WordApplication1.Server();
        form.Edit1->setText(template_);
        form.Memo1->SetText(QStringLiteral("Первый\r\nВторой"));
        form.RadioGroup1->SetItemIndex(0);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        PaintCounter painted;
        form.installEventFilter(&painted);
        QList<qint64> hung;
        QElapsedTimer sinceStop;
        auto stop = [&] {
            hung = OfficePids(server);
            SignalOffice(server, SIGSTOP);
            sinceStop.start();
            painted.paints = 0;
            QTimer::singleShot(500, &form, [&form] { form.update(); });
        };
        if (beforeConnecting) {
            server.Connect();
            server.Disconnect(); // the office runs on, we are not connected
            stop();
        } else {
            boxes.onShow = [&](const QString&, const QString& text) {
                if (text.contains(QStringLiteral("Первый")))
                    stop(); // between the first name's greeting and the second's
            };
        }
        QString error;
        int kind = -1;
        office::Operation operation{};
        try {
            form.SpeedButton4Click();
        } catch (const office::OfficeError& e) {
            error = e.Message();
            kind = int(e.Kind());
            operation = e.Facts().operation;
        }
        const qint64 waited = sinceStop.elapsed();
        QVERIFY2(!hung.isEmpty(), "the office was never stopped");
        QVERIFY2(kind == int(office::Failure::OfficeHung), qPrintable(error));
        QVERIFY2(operation == (beforeConnecting ? office::Operation::Starting : office::Operation::Opening), qPrintable(error));
        QVERIFY2(waited < (beforeConnecting ? 5000 : 4000) + 3000, qPrintable(QString::number(waited)));
        QVERIFY(painted.paints > 0);
        QVERIFY(form.ListBox1->isHidden()); // the end steps ran
        for (qint64 pid : hung)
            QVERIFY(!ProcessRunning(pid_t(pid)));

        boxes.onShow = nullptr;
        boxes.shown.clear();
        const QStringList before = Pdfs();
        form.Memo1->SetText(QStringLiteral("Третий"));
        form.SpeedButton4Click();
        QCOMPARE(boxes.Texts("message").last(), QStringLiteral("Список исчерпан"));
        for (qint64 pid : OfficePids(server))
            QVERIFY(!hung.contains(pid));
        WaitForQueue();
        QCOMPARE(Pdfs().size(), before.size() + 1);
        form.close();
    }

    // A click on the window while the office hangs waits until the call returns; then it counts.
    void inputHeldDuringCall() {
        FakeBoxes boxes;
        OfficeBounds bounds = Short();
        bounds.call = 2s;
        TForm1 form(CreateLibreOfficeServer(bounds));
        IOfficeServer& server = form.WordApplication1.Server();
        form.TN1->SetPageIndex(1);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        server.Connect();
        const QPoint at = form.CheckBox1->mapToGlobal(QPoint(6, form.CheckBox1->height() / 2));
        SignalOffice(server, SIGSTOP);
        bool checkedMeanwhile = true;
        QTimer::singleShot(300, &form, [&] {
            Run(QStringLiteral("xdotool"), {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        });
        QTimer::singleShot(1200, &form, [&] { checkedMeanwhile = form.CheckBox1->isChecked(); });
        QVERIFY_THROWS_EXCEPTION(EOleException, server.Open(template_));
        QVERIFY(!checkedMeanwhile);
        QTRY_VERIFY_WITH_TIMEOUT(form.CheckBox1->isChecked(), 3000);
        form.close();
    }

    // Closing during an office call (here the office stops for a second) closes the window once
    // the call returns: the name in hand is printed, no further name, the office is ended.
    void closeDuringCall() {
        FakeBoxes boxes;
        auto form = std::make_unique<TForm1>(CreateLibreOfficeServer(Short()));
        IOfficeServer& server = form->WordApplication1.Server();
        form->Edit1->setText(template_);
        form->Memo1->SetText(QStringLiteral("Один\r\nДва\r\nТри"));
        form->RadioGroup1->SetItemIndex(1);
        form->SpinEdit1->SetValue(1);
        form->show();
        server.Connect();
        QString profile = office::ProfileFolder(server);
        bool openWhileStopped = false;
        boxes.onShow = [&](const QString& kind, const QString&) {
            if (kind != QStringLiteral("confirm"))
                return;
            SignalOffice(server, SIGSTOP);
            QTimer::singleShot(300, form.get(), [&] {
                form->close();
                openWhileStopped = form->isVisible();
            });
            QTimer::singleShot(1500, form.get(), [&] { SignalOffice(server, SIGCONT); });
        };
        const QStringList before = Pdfs();
        form->SpeedButton4Click();
        QVERIFY(openWhileStopped);
        QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 5000);
        QVERIFY(form->ListBox1->isHidden());
        QVERIFY(boxes.Texts("error").isEmpty());
        QVERIFY(office::ProcessesOnProfile(profile).isEmpty());
        QVERIFY(!QFile::exists(dir_.path() + QStringLiteral("/~~Tmp.doc")));
        WaitForQueue();
        QCOMPARE(Pdfs().size(), before.size() + 1);
    }

    // A long wait shows what it waits for; "Прервать", pressed with Enter as the window opens
    // with the keyboard on it, ends the wait within a second: our hung office is ended (or the
    // wait for room given up) and the run takes its end steps. "Закрыть программу" clicked
    // while the input was still held is carried out once the wait has ended.
    void waitWindowEndsTheWait_data() {
        QTest::addColumn<bool>("fullQueue");
        QTest::newRow("stopped office") << false;
        QTest::newRow("full queue") << true;
    }

    void waitWindowEndsTheWait() {
        QFETCH(bool, fullQueue);
        SchedulerSwitch small(fullQueue ? qgetenv("VELMORA_TEST_SMALL_SERVER") : qgetenv("CUPS_SERVER"));
        if (fullQueue)
            EmptySmallQueue();
        OfficeBounds bounds = Short();
        bounds.call = 60s;
        bounds.fullQueue = 120s;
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
        if (fullQueue)
            FillSmallQueue();
        else
            SignalOffice(server, SIGSTOP);
        const QPoint closeButton = form->SpeedButton6->mapToGlobal(form->SpeedButton6->rect().center());

        QElapsedTimer t;
        t.start();
        qint64 shownAt = -1, pressedAt = -1;
        QString text, seconds;
        bool stillOpenAfterClick = false;
        QTimer::singleShot(1000, form.get(), [&] {
            Run(QStringLiteral("xdotool"), {"mousemove", QString::number(closeButton.x()), QString::number(closeButton.y()),
                                            "click", "1"});
            QTimer::singleShot(300, form.get(), [&] { stillOpenAfterClick = form->isVisible(); });
        });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, form.get(), [&] {
            auto* wait = form->findChild<WaitWindow*>();
            if (shownAt >= 0 || !wait || !wait->isVisible())
                return;
            shownAt = t.elapsed();
            text = wait->Text();
            QTimer::singleShot(1200, form.get(), [&, wait] {
                seconds = wait->SecondsText();
                pressedAt = t.elapsed();
                Run(QStringLiteral("xdotool"), {"key", "Return"});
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
        if (fullQueue)
            EmptySmallQueue();

        qInfo("wait window at %lld ms; Прервать pressed at %lld ms, the wait over at %lld ms", shownAt, pressedAt, endedAt);
        const QString queue = qEnvironmentVariable("VELMORA_TEST_QUEUE");
        QVERIFY2(shownAt >= 2900 && shownAt < 6000, qPrintable(QString::number(shownAt)));
        QCOMPARE(text, fullQueue ? QStringLiteral("Очередь принтера %1 заполнена, ожидание…").arg(queue)
                                 : QStringLiteral("Ожидание ответа текстового процессора…"));
        QVERIFY2(seconds.startsWith(QStringLiteral("Прошло ")), qPrintable(seconds));
        QVERIFY2(kind == int(fullQueue ? office::Failure::QueueWaitEnded : office::Failure::OfficeWaitEnded),
                 qPrintable(error));
        QVERIFY2(pressedAt > 0 && endedAt - pressedAt < 1000 + 500,
                 qPrintable(QStringLiteral("pressed at %1 ms, ended at %2 ms").arg(pressedAt).arg(endedAt)));
        QVERIFY(form->ListBox1->isHidden()); // the end steps ran
        if (!fullQueue)
            for (qint64 pid : office)
                QVERIFY(!ProcessRunning(pid_t(pid)));
        QVERIFY(stillOpenAfterClick);
        QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 5000); // the close asked for meanwhile
    }

    // A scheduler that does not answer gives a clear error within its own short bound.
    void stoppedScheduler() {
        SchedulerSwitch small(qgetenv("VELMORA_TEST_SMALL_SERVER"));
        auto server = CreateLibreOfficeServer(Short());
        server->Connect(); // it reads its printers while the scheduler still answers
        const pid_t scheduler = pid_t(qEnvironmentVariableIntValue("VELMORA_TEST_SMALL_PID"));
        QVERIFY(scheduler > 0);
        ::kill(scheduler, SIGSTOP);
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
        QTimer::singleShot(1000, &form, [&] {
            highlighted = form.ListBox1->ItemIndex();
            form.ListBox1->viewport()->update();
        });
        if (drains)
            QTimer::singleShot(2000, &form, [&] { RunSmall({QStringLiteral("cancel"), held.first()}); });
        QElapsedTimer t;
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

VELMORA_TEST_MAIN(TstOfficeWaits)
#include "tst_officewaits.moc"
