// The print command over the names of the list: the gauge and the highlighted line for each name,
// the box or the timer between names, blank lines, a list changed during the wait, a second run.
#include "support/PrintRunFixture.h"
#include "support/VelmoraTest.h"

#include "ui/widgets/Gauge.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/Timer.h"

#include <QRegularExpression>
#include <QTimer>

namespace {

// Ends each timed wait at once: the tick is posted when the greeting is printed.
void TickAfterEachPrint(FakeOfficeLog& log, TForm1& form) {
    // The form is captured by reference, so it has to outlive the print runs made with this
    // handler. The tick is posted, not fired here: PrintOut comes before the wait it should end,
    // and a zero timer runs once events are served again, which is during that wait.
    log.onCall = [&form](const QString& call) {
        if (call == QStringLiteral("PrintOut"))
            QTimer::singleShot(0, form.Timer1, [&form] { form.Timer1->Fire(); });
    };
}

} // namespace

// Drives the print command through the real form with a fake office and fake boxes. Handlers on
// the fakes sample the gauge and the list in mid-run, since both are hidden again by the time the
// click returns.
class TstPrintList : public QObject {
    Q_OBJECT
private slots:
    void eightNamesWithTimer();
    void blankAndTabLines();
    void userPacingBoxes();
    void oneBlankLine();
    void editorEmptiedDuringWait();
    void twoRunsInARow();
};

void TstPrintList::eightNamesWithTimer() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH"), 1);
    QList<int> gauge;
    fx.office.onCall = [&](const QString& call) {
        if (call == QStringLiteral("Open"))
            gauge << f.Gauge1->Progress();
        if (call == QStringLiteral("PrintOut"))
            QTimer::singleShot(0, f.Timer1, [&f] { f.Timer1->Fire(); });
    };
    // Starts at a value the gauge is not expected to show, so the check for 100 also fails if the
    // closing box does not come up at all.
    int gaugeAtEnd = -1;
    bool listShownAtEnd = false;
    // The gauge and the list have to be sampled while the last box is up: at that moment the gauge
    // stands at 100 and the list is still shown, and both are hidden before the click returns.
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

void TstPrintList::blankAndTabLines() {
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
    // It separates two empty columns: the first, which "@1" stands for and which names the
    // person, is empty.
    QCOMPARE(Opens(fx.office), (QStringList{"A", "", "B"}));
    QCOMPARE(gauge, (QList<int>{0, 60, 80}));
    QCOMPARE(selected, (QList<int>{0, 3, 4}));
    QCOMPARE(fx.boxes.Texts("message"),
             (QStringList{"По окончанию печати для : \"A\" нажмите кнопку Ok",
                          "По окончанию печати для : \"\" нажмите кнопку Ok",
                          "По окончанию печати для : \"B\" нажмите кнопку Ok", "Список исчерпан"}));
}

// Office calls and box texts go into one list, as two separate logs could not show that the box
// for a name comes after its own PrintOut and before the next one.
void TstPrintList::userPacingBoxes() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("Анна Петровна\r\nБорис"), 0);
    QStringList order;
    fx.office.onCall = [&](const QString& call) { order << call; };
    fx.boxes.onShow = [&](const QString&, const QString& text) { order << text; };
    f.SpeedButton4Click();
    // The filter drops the other office calls and also the opening question, which begins with
    // "Пе" and so does not match "По".
    QCOMPARE(order.filter(QRegularExpression("^(PrintOut|По|Список)")),
             (QStringList{"PrintOut", "По окончанию печати для : \"Анна Петровна\" нажмите кнопку Ok", "PrintOut",
                          "По окончанию печати для : \"Борис\" нажмите кнопку Ok", "Список исчерпан"}));
}

// Spaces alone still count as a list: the question is asked and the run goes to its end. An editor
// with no text at all gets neither question nor run.
void TstPrintList::oneBlankLine() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("   "), 0);
    f.SpeedButton4Click();
    QCOMPARE(fx.boxes.shown, (QStringList{"confirm: Печатаем ?", "message: Список исчерпан"}));
    // Hiding a word processor that is not running is nothing to do: no office is started for it.
    QCOMPARE(fx.office.calls, (QStringList{"Visible=0"}));
}

// The run works on the lines it took at its start. Clearing the editor in the wait after A changes
// neither the names still to come nor the divisor of the percentage, which stays 4: 0, 25, 50, 75.
void TstPrintList::editorEmptiedDuringWait() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("A\r\nB\r\nC\r\nD"), 1);
    QList<int> gauge;
    fx.office.onCall = [&](const QString& call) {
        if (call == QStringLiteral("Open"))
            gauge << f.Gauge1->Progress();
        // The editor is cleared before the tick, so the run is still waiting when its source text
        // disappears.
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

// The second run must begin afresh. The first one left the gauge at 100 and two lines in the list,
// so a gauge of 0 at the first Open and an item count of 1 show that both were reset; a list
// merely added to would hold three.
void TstPrintList::twoRunsInARow() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("A\r\nB"), 1);
    TickAfterEachPrint(fx.office, f);
    f.SpeedButton4Click();
    f.Memo1->SetText(QStringLiteral("C"));
    QList<int> gauge;
    // Emptied so that the opens counted below belong to the second run alone.
    fx.office.calls.clear();
    // This replaces the handler set for the first run, so it has to post the tick itself or the
    // wait after C would last its full delay.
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

VELMORA_TEST_MAIN(TstPrintList)
#include "tst_printlist.moc"
