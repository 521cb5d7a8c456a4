// A print run that fails: a name whose template lacks the marker, an office that does not start,
// an error in the middle of the list or in the end steps; what stays on the window, and the next run.
#include "support/PrintRunFixture.h"
#include "support/VelmoraTest.h"

#include "ui/MessageBoxes.h"
#include "ui/widgets/Gauge.h"
#include "ui/widgets/ListBox.h"
#include "util/Exceptions.h"

class TstPrintFailures : public QObject {
    Q_OBJECT
private slots:
    void secondNameWithoutMarker();
    void endStepsAfterFailedStart();
    void errorInTheMiddleRunsEndSteps();
    void errorInEndStepIsTheOneShown();
};

void TstPrintFailures::secondNameWithoutMarker() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("Иванов\r\nПетров\r\nСидоров"), 0);
    fx.office.missingFor = {QStringLiteral("Петров")};
    int gaugeAtAbort = -1;
    fx.boxes.onShow = [&](const QString&, const QString& text) {
        if (text == QStringLiteral("Печать прекращена ввиду ошибок"))
            gaugeAtAbort = f.Gauge1->Progress();
    };
    f.SpeedButton4Click();
    QCOMPARE(Opens(fx.office), (QStringList{"Иванов", "Петров"}));
    QCOMPARE(fx.boxes.Texts("message"),
             (QStringList{"По окончанию печати для : \"Иванов\" нажмите кнопку Ok",
                          "Для : Петров  Вхождение : @1 не найдено в шаблоне", "Печать прекращена ввиду ошибок"}));
    QCOMPARE(gaugeAtAbort, 33); // not set to 100
    QCOMPARE(fx.office.calls.count(QStringLiteral("PrintOut")), 1);
    QVERIFY(f.Gauge1->isHidden());
    QVERIFY(f.ListBox1->isHidden());
}

void TstPrintFailures::endStepsAfterFailedStart() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("A\r\nB"), 0);
    fx.office.failAt = QStringLiteral("Connect");
    QString message;
    try {
        f.SpeedButton4Click();
    } catch (const EOleException& e) {
        message = e.Message();
    }
    // One start, one message: the end steps try no second start.
    QCOMPARE(message, QStringLiteral("Fake failure in Connect"));
    QCOMPARE(fx.office.calls, (QStringList{"Connect", "Visible=0"}));
    QCOMPARE(fx.boxes.shown, (QStringList{"confirm: Печатаем ?"}));
    QVERIFY(f.ListBox1->isHidden());
    // Printing again starts the office again.
    fx.office.failAt.clear();
    fx.office.calls.clear();
    f.SpeedButton4Click();
    QCOMPARE(fx.office.calls.first(), QStringLiteral("Connect"));
    QCOMPARE(Opens(fx.office), (QStringList{"A", "B"}));
}

void TstPrintFailures::errorInTheMiddleRunsEndSteps() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("A\r\nB\r\nC"), 0);
    fx.office.failAt = QStringLiteral("PrintOut");
    fx.office.failAfter = 1;
    bool raised = false;
    try {
        f.SpeedButton4Click();
    } catch (const EOleException&) {
        raised = true;
    }
    QVERIFY(raised);
    QCOMPARE(Opens(fx.office), (QStringList{"A", "B"}));
    QCOMPARE(fx.office.openDocuments, 0); // the failed document was closed
    QCOMPARE(fx.office.calls.last(), QStringLiteral("Visible=0"));
    QCOMPARE(fx.boxes.Texts("message"), (QStringList{"По окончанию печати для : \"A\" нажмите кнопку Ok"}));
    QVERIFY(f.ListBox1->isHidden());
    QVERIFY(!f.Gauge1->isHidden()); // keeps its last percentage
    QCOMPARE(f.Gauge1->Progress(), 33);
    QVERIFY(!f.PrintRunInProgress());

    // The next run works, and may go on with the name that failed.
    fx.office.failAt.clear();
    fx.office.calls.clear();
    fx.boxes.shown.clear();
    fx.boxes.choiceAnswers = {IMessageBoxes::Choice::No};
    f.SpeedButton4Click();
    QCOMPARE(fx.boxes.Texts("choice"), QStringList{"Продолжить печать с «B» (строка 2) ?"});
    QCOMPARE(Opens(fx.office), (QStringList{"A", "B", "C"}));
}

void TstPrintFailures::errorInEndStepIsTheOneShown() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("A"), 0);
    fx.office.failAt = QStringLiteral("SetVisible");
    QString message;
    try {
        f.SpeedButton4Click();
    } catch (const EOleException& e) {
        message = e.Message();
    }
    QCOMPARE(message, QStringLiteral("Fake failure in SetVisible"));
    QVERIFY(!f.ListBox1->isHidden()); // stays over the editor until a later run hides it
}

VELMORA_TEST_MAIN(TstPrintFailures)
#include "tst_printfailures.moc"
