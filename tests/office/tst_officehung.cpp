// A hung office costs its bound, not the program: the window paints and holds input back until the
// call returns, a close request is carried out after it, and the next run prints on a fresh office.
#include "office/OfficeFixture.h"
#include "support/FakeBoxes.h"
#include "support/OfficeWaits.h"
#include "support/PaintCounter.h"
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
#include "ui/widgets/TabbedNotebook.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>

#include <rtl/ustring.hxx>
#include <typelib/typedescription.h>

#include <csignal>
#include <memory>

using namespace officetest;
using namespace std::chrono_literals;

class TstOfficeHung : public QObject, OfficeWaitsFixture {
    Q_OBJECT

    // Whether the UNO runtime has built the type through which a failed call's exception reaches
    // the thread that made the call (it builds it on first use, and two threads building it at
    // once can crash).
    static bool HandOverReady() {
        typelib_TypeDescription* type = nullptr;
        const rtl::OUString name("cppuhelper.detail.XExceptionThrower::rethrowException");
        typelib_typedescription_getByName(&type, name.pData);
        if (!type)
            return false;
        typelib_typedescription_release(type);
        return true;
    }

private slots:
    void initTestCase() {
        if (!qEnvironmentVariableIsEmpty("VELMORA_HUNG_CHILD")) {
            if (!OfficeWaitsEnvironment())
                QSKIP("needs scripts/with-office-env.sh");
            WriteTemplate();
            return;
        }
        Prepare();
    }

    // A stopped office ended while two threads are in a call to it (the load, and the watcher
    // that closes the office's boxes): both calls fail at the same moment, and the process lives
    // on. The first such failure of a process once crashed it now and then; the way it is told is
    // made ready when the office is first reached, so in a fresh process (a child of this test)
    // it is ready before any call.
    void stoppedOfficeEndedDuringTwoCalls() {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_HUNG_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("endedDuringTwoCallsInChild")});
        QVERIFY(child.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("PASS   : TstOfficeHung::endedDuringTwoCallsInChild()")), qPrintable(out));
    }

    void endedDuringTwoCallsInChild() {
        if (qEnvironmentVariableIsEmpty("VELMORA_HUNG_CHILD"))
            QSKIP("runs in the child of stoppedOfficeEndedDuringTwoCalls");
        QVERIFY2(!HandOverReady(), "not a fresh process: the test would show nothing");
        OfficeBounds bounds = Short();
        bounds.call = 2s;
        auto server = CreateLibreOfficeServer(bounds);
        server->Connect();
        QVERIFY(HandOverReady());
        SignalOffice(*server, SIGSTOP);
        QVERIFY_THROWS_EXCEPTION(EOleException, server->Open(template_)); // the watcher looks meanwhile
        server.reset(); // waits for both calls to fail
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
    // the call returns: the name in hand is printed, no further name, the office is ended. The
    // close comes once the office's call is under way, however long the steps before it took (a
    // close before it stops the run before its first name).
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
        QTimer closeDuringOfficeCall;
        QObject::connect(&closeDuringOfficeCall, &QTimer::timeout, form.get(), [&] {
            const auto* wait = form->findChild<WaitWindow*>();
            if (!OfficeCallInFlight() || !wait || wait->Text() != QStringLiteral("Ожидание ответа текстового процессора…"))
                return;
            closeDuringOfficeCall.stop();
            form->close();
            openWhileStopped = form->isVisible();
            QTimer::singleShot(1200, form.get(), [&] { SignalOffice(server, SIGCONT); });
        });
        boxes.onShow = [&](const QString& kind, const QString&) {
            if (kind != QStringLiteral("confirm"))
                return;
            SignalOffice(server, SIGSTOP);
            closeDuringOfficeCall.start(10);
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
};

VELMORA_TEST_MAIN(TstOfficeHung)
#include "tst_officehung.moc"
