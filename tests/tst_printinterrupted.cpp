// A print run broken into: stopped from the print button or a box's "Прервать", the window closed
// during a wait or an office call, the page changed during a wait.
#include "support/PrintRunFixture.h"
#include "support/VelmoraTest.h"

#include "files/IniFile.h"
#include "files/RunPlaceStore.h"
#include "printing/RunPlace.h"
#include "office/OfficeCall.h"
#include "ui/widgets/Gauge.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpinEdit.h"
#include "ui/widgets/Timer.h"

#include <QTimer>

class TstPrintInterrupted : public QObject {
    Q_OBJECT
private slots:
    void stopRun_data();
    void stopRun();
    void closingDuringWait();
    void closingDuringOfficeCall();
    void pageChangeDuringWaitDoesNotStrand();
};

void TstPrintInterrupted::stopRun_data() {
    QTest::addColumn<int>("pacing");
    QTest::addColumn<QList<bool>>("confirms");  // answers to "Печатаем ?", then to "Прервать печать ?"
    QTest::addColumn<QList<bool>>("stops");     // answers to the boxes with "Прервать", in turn
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("gauge");             // -1: hidden at the end
    QTest::addColumn<int>("place");             // the line kept to go on from
    const QString a = "По окончанию печати для : \"A\" нажмите кнопку Ok";
    const QString b = "По окончанию печати для : \"B\" нажмите кнопку Ok";
    const QString c = "По окончанию печати для : \"C\" нажмите кнопку Ok";
    // With the timer the print button is pressed during the wait after A.
    QTest::newRow("timer, stopped after A") << 1 << QList<bool>{true, true} << QList<bool>{}
                                            << QStringList{"A"} << QStringList{"Печать прервана"} << 0 << 2;
    QTest::newRow("timer, stop declined") << 1 << QList<bool>{true, false} << QList<bool>{}
                                          << QStringList{"A", "B", "C"} << QStringList{"Список исчерпан"} << -1 << 0;
    QTest::newRow("OK box, stopped after B") << 0 << QList<bool>{} << QList<bool>{false, true}
                                             << QStringList{"A", "B"} << QStringList{a, b, "Печать прервана"} << 33
                                             << 3;
    QTest::newRow("OK box, stopped after the last") << 0 << QList<bool>{} << QList<bool>{false, false, true}
                                                    << QStringList{"A", "B", "C"}
                                                    << QStringList{a, b, c, "Печать прервана"} << 67 << 0;
}

// A stop ends the run after the name in hand: the end steps, then "Печать прервана"; the gauge
// stays as after an error, and the list goes.
void TstPrintInterrupted::stopRun() {
    QFETCH(int, pacing);
    QFETCH(QList<bool>, confirms);
    QFETCH(QList<bool>, stops);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, messages);
    QFETCH(int, gauge);
    QFETCH(int, place);
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("A\r\nB\r\nC"), pacing);
    fx.boxes.confirmAnswers = confirms;
    fx.boxes.stopAnswers = stops;
    bool pressed = false;
    fx.office.onCall = [&](const QString& call) {
        if (call != QStringLiteral("PrintOut"))
            return;
        QTimer::singleShot(0, f.Timer1, [&] {
            if (!pressed && f.RadioGroup1->ItemIndex() == 1) {
                pressed = true;
                f.SpeedButton4Click(); // during the wait
            }
            f.Timer1->Fire();
        });
    };
    bool endStepsFirst = false;
    fx.boxes.onShow = [&](const QString&, const QString& text) {
        if (text == QStringLiteral("Печать прервана"))
            endStepsFirst = fx.office.calls.last() == QStringLiteral("Visible=0") && f.ListBox1->isHidden();
    };
    f.SpeedButton4Click();
    QCOMPARE(Opens(fx.office), printed);
    QCOMPARE(fx.office.calls.count(QStringLiteral("PrintOut")), printed.size());
    QCOMPARE(fx.boxes.Texts("message"), messages);
    const QStringList asked = pacing == 1 ? QStringList{"Печатаем ?", "Прервать печать ?"} : QStringList{"Печатаем ?"};
    QCOMPARE(fx.boxes.Texts("confirm"), asked);
    // Every box after a name had "Прервать", and only those.
    QCOMPARE(fx.boxes.stoppable.size(), pacing == 0 ? printed.size() : 0);
    if (messages.last() == QStringLiteral("Печать прервана"))
        QVERIFY(endStepsFirst);
    QCOMPARE(fx.office.calls.count(QStringLiteral("Visible=0")), 1);
    QVERIFY(f.ListBox1->isHidden());
    QCOMPARE(f.Gauge1->isHidden(), gauge < 0);
    if (gauge >= 0)
        QCOMPARE(f.Gauge1->Progress(), gauge);
    QVERIFY(!f.Timer1->Enabled());
    QVERIFY(!f.PrintRunInProgress());
    QCOMPARE(RunPlaceStore(fx.Ini()).PlaceOf(ListFingerprint({"A", "B", "C"})), place);
}

void TstPrintInterrupted::closingDuringWait() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("A\r\nB\r\nC"), 1);
    f.show();
    fx.office.onCall = [&](const QString& call) {
        if (call == QStringLiteral("PrintOut"))
            QTimer::singleShot(0, &f, [&f] { f.close(); });
    };
    f.SpeedButton4Click();
    QVERIFY(!f.isVisible());
    QCOMPARE(Opens(fx.office), (QStringList{"A"}));
    // The end steps ran while the office was still connected, then the connection was released.
    const int hide = fx.office.calls.indexOf(QStringLiteral("Visible=0"));
    QVERIFY(hide >= 0);
    QCOMPARE(fx.office.calls.indexOf(QStringLiteral("Disconnect")), hide + 1);
    QCOMPARE(fx.office.calls.count(QStringLiteral("Visible=0")), 1);
    QVERIFY(fx.boxes.Texts("message").isEmpty());
    QVERIFY(f.ListBox1->isHidden());
    QVERIFY(fx.ReadIni().contains("Mode=1"));
    QVERIFY(!f.PrintRunInProgress());
}

// A close request while the window thread waits for the office is carried out once the
// program is out of its office calls: that name's merge ends, then the closing steps run in
// their order, and no further name follows.
void TstPrintInterrupted::closingDuringOfficeCall() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("A\r\nB\r\nC"), 1);
    f.show();
    bool openDuringCall = false;
    fx.office.onCall = [&](const QString& call) {
        if (call != QStringLiteral("SaveAs") || Opens(fx.office).size() != 1)
            return;
        OfficeCallScope inFlight; // as the office layer waits, serving events
        f.close();
        QCoreApplication::processEvents();
        openDuringCall = f.isVisible();
    };
    f.SpeedButton4Click();
    QVERIFY(openDuringCall);
    QVERIFY(!f.isVisible());
    QCOMPARE(Opens(fx.office), (QStringList{"A"}));
    QStringList tail = fx.office.calls.mid(fx.office.calls.indexOf(QStringLiteral("PrintOut")));
    QCOMPARE(tail, (QStringList{"PrintOut", "Close", "Visible=0", "Disconnect", "EndOffice"}));
    QVERIFY(f.ListBox1->isHidden());
    QVERIFY(fx.ReadIni().contains("Mode=1"));
    QVERIFY(!f.PrintRunInProgress());
}

void TstPrintInterrupted::pageChangeDuringWaitDoesNotStrand() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("A"), 1);
    f.SpinEdit1->SetValue(1);
    bool changed = false;
    bool rescued = false;
    fx.office.onCall = [&](const QString& call) {
        if (call != QStringLiteral("PrintOut"))
            return;
        QTimer::singleShot(10, &f, [&] {
            bool allow = false;
            f.TN1Change(1, allow); // disables the timer the wait depends on
            changed = true;
        });
    };
    // Only a stranded wait would need this.
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        rescued = true;
        f.Timer1->Fire();
    });
    rescue.start(20000);
    f.SpeedButton4Click();
    QVERIFY(changed);
    QVERIFY(!rescued);
    QCOMPARE(fx.boxes.Texts("message"), (QStringList{"Список исчерпан"}));
}

VELMORA_TEST_MAIN(TstPrintInterrupted)
#include "tst_printinterrupted.moc"
