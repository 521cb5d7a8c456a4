// A hung office costs its bound, not the program: the window paints and holds input back until the
// call returns, a close request is carried out after it, and the next run prints on a fresh office.
#include "office/OfficeFixture.h"
#include "support/FakeBoxes.h"
#include "support/OfficeWaits.h"
#include "support/PaintCounter.h"
#include "support/VelmoraTest.h"

#include "app/Form1.h"
#include "office/Failure.h"
#include "util/Exceptions.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpinEdit.h"
#include "ui/widgets/TabbedNotebook.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTimer>

#include <csignal>
#include <memory>

using namespace officetest;
using namespace std::chrono_literals;

class TstOfficeHung : public QObject, OfficeWaitsFixture {
    Q_OBJECT

private slots:
    void initTestCase() { Prepare(); }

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
};

VELMORA_TEST_MAIN(TstOfficeHung)
#include "tst_officehung.moc"
