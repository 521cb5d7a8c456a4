// The clipboard we own is served while we wait: for another program asking during a hung office
// call, and for the office itself while its window shows.
#include "office/OfficeFixture.h"
#include "support/FakeBoxes.h"
#include "support/OfficeWaits.h"
#include "support/VelmoraTest.h"

#include "app/Form1.h"
#include "util/Exceptions.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"

#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>

#include <csignal>
#include <cstdio>

using namespace officetest;
using namespace std::chrono_literals;

class TstOfficeClipboard : public QObject, OfficeWaitsFixture {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!OfficeWaitsEnvironment())
            QSKIP("needs scripts/with-office-env.sh");
        if (!qEnvironmentVariableIsEmpty("VELMORA_CLIPBOARD_READER"))
            return;
        WriteTemplate();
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
};

VELMORA_TEST_MAIN(TstOfficeClipboard)
#include "tst_officeclipboard.moc"
