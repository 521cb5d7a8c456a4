// The print command over the whole list, against the recording office and answering boxes.
#include "support/FakeBoxes.h"
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"
#include "support/WindowlessRun.h"

#include "inputs/IniFile.h"
#include "office/OfficeCall.h"
#include "ui/widgets/Gauge.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpinEdit.h"
#include "ui/widgets/Timer.h"
#include "printing/Pacing.h"
#include "printing/PrintRun.h"

#include <QLineEdit>
#include <QTimer>

namespace {

QStringList Opens(const FakeOfficeLog& log) {
    QStringList out;
    for (const QString& c : log.calls)
        if (c.startsWith(QStringLiteral("Replace:")))
            out << c.mid(QStringLiteral("Replace:@1->").size());
    return out;
}

// Ends each timed wait at once: the tick is posted when the greeting is printed.
void TickAfterEachPrint(FakeOfficeLog& log, TForm1& form) {
    log.onCall = [&form](const QString& call) {
        if (call == QStringLiteral("PrintOut"))
            QTimer::singleShot(0, form.Timer1, [&form] { form.Timer1->Fire(); });
    };
}

struct RunFixture : FormFixture {
    FakeBoxes boxes;
    TForm1& Prepare(const QString& list, int mode) {
        TForm1& f = Create();
        f.Edit1->setText(MakeTemplate());
        f.Memo1->SetText(list);
        f.RadioGroup1->SetItemIndex(mode);
        boxes.shown.clear();
        office.calls.clear();
        return f;
    }
};

} // namespace

class TstPrintRun : public QObject {
    Q_OBJECT
private slots:
    void percentRoundsHalfToEven_data();
    void percentRoundsHalfToEven();
    void runWithoutWindow_data();
    void runWithoutWindow();
    void eightNamesWithTimer();
    void blankAndTabLines();
    void secondNameWithoutMarker();
    void userPacingBoxes();
    void emptyEditorDoesNothing();
    void oneBlankLine();
    void endStepsAfterFailedStart();
    void declinedConfirmation();
    void templatePathChecks_data();
    void templatePathChecks();
    void errorInTheMiddleRunsEndSteps();
    void errorInEndStepIsTheOneShown();
    void stopRun_data();
    void stopRun();
    void placeKept_data();
    void placeKept();
    void closingDuringWait();
    void closingDuringOfficeCall();
    void editorEmptiedDuringWait();
    void pageChangeDuringWaitDoesNotStrand();
    void twoRunsInARow();
};

void TstPrintRun::percentRoundsHalfToEven_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("percent");
    QTest::newRow("1/8") << 1 << 8 << 12;
    QTest::newRow("3/8") << 3 << 8 << 38;
    QTest::newRow("5/8") << 5 << 8 << 62;
    QTest::newRow("7/8") << 7 << 8 << 88;
    QTest::newRow("1/3") << 1 << 3 << 33;
    QTest::newRow("2/3") << 2 << 3 << 67;
    QTest::newRow("1/200") << 1 << 200 << 0; // 0.5 -> 0
    QTest::newRow("3/200") << 3 << 200 << 2; // 1.5 -> 2
}

void TstPrintRun::percentRoundsHalfToEven() {
    QFETCH(int, index);
    QFETCH(int, lines);
    QFETCH(int, percent);
    QCOMPARE(PrintRun::Percent(index, lines), percent);
}

void TstPrintRun::runWithoutWindow_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("pacing");
    QTest::addColumn<QString>("missing"); // a name whose template lacks the marker
    QTest::addColumn<QStringList>("merged");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("messages");
    const QStringList head{"progress shown", "progress 0", "list shown"};
    QTest::newRow("timer, a blank line skipped")
        << QStringList{"A", "  ", "B"} << 1 << QString() << QStringList{"A", "B"}
        << head + QStringList{"progress 0", "highlight 0", "progress 33", "highlight 1", "progress 67", "highlight 2",
                              "progress 100", "progress hidden", "list hidden"}
        << QStringList{"Список исчерпан"};
    QTest::newRow("user's OK")
        << QStringList{"A", "B"} << 0 << QString() << QStringList{"A", "B"}
        << head + QStringList{"progress 0", "highlight 0", "progress 50", "highlight 1", "progress 100",
                              "progress hidden", "list hidden"}
        << QStringList{"По окончанию печати для : \"A\" нажмите кнопку Ok",
                       "По окончанию печати для : \"B\" нажмите кнопку Ok", "Список исчерпан"};
    QTest::newRow("marker missing ends the run")
        << QStringList{"A", "B", "C"} << 1 << "B" << QStringList{"A", "B"}
        << head + QStringList{"progress 0", "highlight 0", "progress 33", "highlight 1", "progress hidden",
                              "list hidden"}
        << QStringList{"Для : B  Вхождение : @1 не найдено в шаблоне", "Печать прекращена ввиду ошибок"};
}

void TstPrintRun::runWithoutWindow() {
    QFETCH(QStringList, lines);
    QFETCH(int, pacing);
    QFETCH(QString, missing);
    QFETCH(QStringList, merged);
    QFETCH(QStringList, log);
    QFETCH(QStringList, messages);
    WindowlessRun r;
    r.view.editor = lines;
    r.view.pacing = pacing;
    if (!missing.isEmpty())
        r.office.missingFor = {missing};
    r.run.Execute();
    QCOMPARE(r.view.applied, 1);
    QCOMPARE(r.view.templateFileName, r.templateFile.fileName()); // trimmed
    QCOMPARE(Opens(r.office), merged);
    QCOMPARE(r.view.log, log);
    QCOMPARE(r.boxes.Texts("message"), messages);
    QCOMPARE(r.office.calls.last(), QStringLiteral("Visible=0"));
    QVERIFY(!r.run.Running());
    QVERIFY(!r.view.timer.Enabled());
}

void TstPrintRun::eightNamesWithTimer() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH"), 1);
    QList<int> gauge;
    fx.office.onCall = [&](const QString& call) {
        if (call == QStringLiteral("Open"))
            gauge << f.Gauge1->Progress();
        if (call == QStringLiteral("PrintOut"))
            QTimer::singleShot(0, f.Timer1, [&f] { f.Timer1->Fire(); });
    };
    int gaugeAtEnd = -1;
    bool listShownAtEnd = false;
    fx.boxes.onShow = [&](const QString&, const QString& text) {
        if (text == QStringLiteral("Список исчерпан")) {
            gaugeAtEnd = f.Gauge1->Progress();
            listShownAtEnd = !f.ListBox1->isHidden();
        }
    };
    f.SpeedButton4Click();
    QCOMPARE(gauge, (QList<int>{0, 12, 25, 38, 50, 62, 75, 88}));
    QCOMPARE(Opens(fx.office), (QStringList{"A", "B", "C", "D", "E", "F", "G", "H"}));
    QCOMPARE(fx.boxes.shown, (QStringList{"confirm: Печатаем ?", "message: Список исчерпан"}));
    QCOMPARE(gaugeAtEnd, 100);
    QVERIFY(listShownAtEnd);
    QVERIFY(f.Gauge1->isHidden());
    QVERIFY(f.ListBox1->isHidden());
    QCOMPARE(fx.office.calls.last(), QStringLiteral("Visible=0"));
    QVERIFY(!f.Timer1->Enabled());
}

void TstPrintRun::blankAndTabLines() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("  A  \r\n\r\n   \r\n\t\r\nB"), 0);
    QList<int> gauge, selected;
    fx.office.onCall = [&](const QString& call) {
        if (call == QStringLiteral("Open")) {
            gauge << f.Gauge1->Progress();
            selected << f.ListBox1->ItemIndex();
        }
    };
    f.SpeedButton4Click();
    // Blank lines count in the percentage but get neither a merge nor a wait; a tab is not blank.
    QCOMPARE(Opens(fx.office), (QStringList{"A", "\t", "B"}));
    QCOMPARE(gauge, (QList<int>{0, 60, 80}));
    QCOMPARE(selected, (QList<int>{0, 3, 4}));
    QCOMPARE(fx.boxes.Texts("message"),
             (QStringList{"По окончанию печати для : \"A\" нажмите кнопку Ok",
                          "По окончанию печати для : \"\t\" нажмите кнопку Ok",
                          "По окончанию печати для : \"B\" нажмите кнопку Ok", "Список исчерпан"}));
}

void TstPrintRun::secondNameWithoutMarker() {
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

void TstPrintRun::userPacingBoxes() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("Анна Петровна\r\nБорис"), 0);
    QStringList order;
    fx.office.onCall = [&](const QString& call) { order << call; };
    fx.boxes.onShow = [&](const QString&, const QString& text) { order << text; };
    f.SpeedButton4Click();
    QCOMPARE(order.filter(QRegularExpression("^(PrintOut|По|Список)")),
             (QStringList{"PrintOut", "По окончанию печати для : \"Анна Петровна\" нажмите кнопку Ok", "PrintOut",
                          "По окончанию печати для : \"Борис\" нажмите кнопку Ok", "Список исчерпан"}));
}

void TstPrintRun::emptyEditorDoesNothing() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QString(), 1);
    f.SpinEdit1->SetText(QStringLiteral("99"));
    f.Timer1->SetEnabled(true);
    f.SpeedButton4Click();
    QVERIFY(fx.boxes.shown.isEmpty());
    QVERIFY(fx.office.calls.isEmpty());
    QCOMPARE(f.SpinEdit1->Text(), QStringLiteral("99")); // not normalised
    QVERIFY(f.Timer1->Enabled());
}

void TstPrintRun::oneBlankLine() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("   "), 0);
    f.SpeedButton4Click();
    QCOMPARE(fx.boxes.shown, (QStringList{"confirm: Печатаем ?", "message: Список исчерпан"}));
    // Hiding a word processor that is not running is nothing to do: no office is started for it.
    QCOMPARE(fx.office.calls, (QStringList{"Visible=0"}));
}

void TstPrintRun::endStepsAfterFailedStart() {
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

void TstPrintRun::declinedConfirmation() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("A"), 1);
    f.SpinEdit1->SetText(QStringLiteral("99"));
    fx.boxes.confirmAnswers = {false};
    f.SpeedButton4Click();
    QCOMPARE(fx.boxes.shown, (QStringList{"confirm: Печатаем ?"}));
    QVERIFY(fx.office.calls.isEmpty());
    QCOMPARE(f.SpinEdit1->Text(), QStringLiteral("60"));
    QCOMPARE(f.DelaySeconds, 60);
    QVERIFY(!f.SpinEdit1->isHidden());
    QVERIFY(f.ListBox1->isHidden());
    QVERIFY(f.Gauge1->isHidden());
}

void TstPrintRun::templatePathChecks_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << "Файл документа-шаблона не задан !";
    QTest::newRow("spaces") << "   " << "Файл документа-шаблона не задан !";
    QTest::newRow("missing") << "/nonexistent/t.doc" << "Файл документа-шаблона не найден !";
    QTest::newRow("folder") << "/tmp" << "Файл документа-шаблона не найден !";
}

void TstPrintRun::templatePathChecks() {
    QFETCH(QString, path);
    QFETCH(QString, message);
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("A"), 0);
    f.Edit1->setText(path);
    f.SpeedButton4Click();
    QCOMPARE(fx.boxes.shown, (QStringList{"message: " + message}));
    QVERIFY(fx.office.calls.isEmpty());
}

void TstPrintRun::errorInTheMiddleRunsEndSteps() {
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

void TstPrintRun::errorInEndStepIsTheOneShown() {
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

void TstPrintRun::stopRun_data() {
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
void TstPrintRun::stopRun() {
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
    QCOMPARE(ReadIniInteger(fx.Ini(), QStringLiteral("CONTINUE"), QStringLiteral("Line")), place);
}

void TstPrintRun::placeKept_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("fails");     // the name whose print raises
    QTest::addColumn<QString>("missing");   // the name whose template lacks the marker
    QTest::addColumn<QList<int>>("kept");   // every line kept, in order
    // Each name is kept as it is reached, and the next name once it is printed; blank lines are
    // passed over, and the end of the list keeps nothing.
    QTest::newRow("to the end") << QStringList{"A", " ", "B", "C"} << QString() << QString()
                                << QList<int>{1, 3, 4, 0};
    QTest::newRow("print fails at B") << QStringList{"A", " ", "B", "C"} << "B" << QString() << QList<int>{1, 3};
    QTest::newRow("marker missing at C") << QStringList{"A", "B", "C"} << QString() << "C" << QList<int>{1, 2, 3};
    QTest::newRow("blank lines at the end") << QStringList{"A", "", " "} << QString() << QString() << QList<int>{1, 0};
}

void TstPrintRun::placeKept() {
    QFETCH(QStringList, lines);
    QFETCH(QString, fails);
    QFETCH(QString, missing);
    QFETCH(QList<int>, kept);
    WindowlessRun r;
    r.view.editor = lines;
    r.view.pacing = 1;
    if (!missing.isEmpty())
        r.office.missingFor = {missing};
    if (!fails.isEmpty()) {
        r.office.failAt = QStringLiteral("PrintOut");
        r.office.failAfter = int(lines.mid(0, lines.indexOf(fails)).filter(QRegularExpression("\\S")).size());
    }
    // Before a name is begun, the place is that name: a program ended in its merge prints it again.
    QStringList placeAtOpen;
    r.office.onCall = [&](const QString& call) {
        if (call == QStringLiteral("Open"))
            placeAtOpen << r.view.runList.value(r.view.place.line - 1);
    };
    try {
        r.run.Execute();
    } catch (const EOleException&) {
        QVERIFY(!fails.isEmpty());
    }
    QCOMPARE(r.view.keptLines, kept);
    QCOMPARE(r.view.place.list, ListFingerprint(lines));
    QStringList begun;
    for (const QString& c : r.office.calls)
        if (c.startsWith(QStringLiteral("Replace:")))
            begun << c.mid(QStringLiteral("Replace:@1->").size());
    QCOMPARE(placeAtOpen, begun);
}

void TstPrintRun::closingDuringWait() {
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
void TstPrintRun::closingDuringOfficeCall() {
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

void TstPrintRun::editorEmptiedDuringWait() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("A\r\nB\r\nC\r\nD"), 1);
    QList<int> gauge;
    fx.office.onCall = [&](const QString& call) {
        if (call == QStringLiteral("Open"))
            gauge << f.Gauge1->Progress();
        if (call == QStringLiteral("PrintOut"))
            QTimer::singleShot(0, f.Timer1, [&f] {
                f.Memo1->clear();
                f.Timer1->Fire();
            });
    };
    f.SpeedButton4Click();
    QCOMPARE(Opens(fx.office), (QStringList{"A", "B", "C", "D"}));
    QCOMPARE(gauge, (QList<int>{0, 25, 50, 75}));
    QCOMPARE(fx.boxes.Texts("message"), (QStringList{"Список исчерпан"}));
    QVERIFY(fx.boxes.Texts("error").isEmpty());
}

void TstPrintRun::pageChangeDuringWaitDoesNotStrand() {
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

void TstPrintRun::twoRunsInARow() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("A\r\nB"), 1);
    TickAfterEachPrint(fx.office, f);
    f.SpeedButton4Click();
    f.Memo1->SetText(QStringLiteral("C"));
    QList<int> gauge;
    fx.office.calls.clear();
    fx.office.onCall = [&](const QString& call) {
        if (call == QStringLiteral("Open"))
            gauge << f.Gauge1->Progress();
        if (call == QStringLiteral("PrintOut"))
            QTimer::singleShot(0, f.Timer1, [&f] { f.Timer1->Fire(); });
    };
    f.SpeedButton4Click();
    QCOMPARE(Opens(fx.office), (QStringList{"C"}));
    QCOMPARE(gauge, (QList<int>{0}));
    QCOMPARE(f.ListBox1->ItemCount(), 1);
}

VELMORA_TEST_MAIN(TstPrintRun)
#include "tst_printrun.moc"
