// The pacing settings: the seconds field's normalisation and when it happens.
#include "support/FakeBoxes.h"
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpinEdit.h"
#include "ui/widgets/TabbedNotebook.h"
#include "ui/widgets/Timer.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>

// Drives the form through its pacing controls and checks that the seconds field, DelaySeconds and
// the interval of Timer1 agree afterwards. The field may hold odd text while it is edited;
// ApplyDelaySettings turns it into a number and writes that back. The tests call it directly,
// choose the other radio item or change the page, and show that a click on the item already chosen
// leaves the text alone.
class TstPacing : public QObject {
    Q_OBJECT
private slots:
    void applyDelaySettings_data();
    void applyDelaySettings();
    void choiceShowsAndHidesField();
    void clickOnSelectedItemRunsNothing();
    void ninetyNineThenUserPacing();
    void emptiedFieldAndPageChange();
    void pageChangeStopsTimerBeforeSwitch();
};

void TstPacing::applyDelaySettings_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("shown");
    QTest::newRow("7") << "7" << 7 << "7";
    QTest::newRow("07") << "07" << 7 << "7";
    // Numbers are held between 1 and 60: 0 and -5 rise to 1, 99 falls to 60.
    QTest::newRow("0") << "0" << 1 << "1";
    QTest::newRow("-5") << "-5" << 1 << "1";
    QTest::newRow("99") << "99" << 60 << "60";
    // Text without a number falls back to 3, not to the lower bound.
    QTest::newRow("empty") << "" << 3 << "3";
    QTest::newRow("-") << "-" << 3 << "3";
    QTest::newRow("+") << "+" << 3 << "3";
    QTest::newRow(",") << "," << 3 << "3";
    // A lone stop does not fall back to 3 as a lone comma does; it ends at 1.
    QTest::newRow(".") << "." << 1 << "1";
    QTest::newRow("1.") << "1." << 1 << "1";
}

void TstPacing::applyDelaySettings() {
    QFETCH(QString, text);
    QFETCH(int, seconds);
    QFETCH(QString, shown);
    FormFixture fx;
    TForm1& f = fx.Create();
    f.RadioGroup1->SetItemIndex(1);
    // Stopped first, so that the last check can tell whether ApplyDelaySettings starts the timer.
    f.Timer1->SetEnabled(false);
    f.SpinEdit1->SetText(text);
    f.ApplyDelaySettings();
    QCOMPARE(f.DelaySeconds, seconds);
    QCOMPARE(f.SpinEdit1->Text(), shown);
    QCOMPARE(f.Timer1->Interval(), seconds * 1000);
    QCOMPARE(f.DelayMode, 1);
    QVERIFY(!f.Timer1->Enabled()); // never started by the synchronisation
}

void TstPacing::choiceShowsAndHidesField() {
    FormFixture fx;
    TForm1& f = fx.Create();
    // The form is not shown in this test, so isVisible() would be false for its widgets whatever
    // their own state; isHidden() tells what was set on the field itself.
    QVERIFY(f.SpinEdit1->isHidden());
    f.SpinEdit1->SetText(QStringLiteral("5"));
    f.RadioGroup1->Button(1)->click();
    QVERIFY(!f.SpinEdit1->isHidden());
    QCOMPARE(f.DelayMode, 1);
    QCOMPARE(f.DelaySeconds, 5);
    f.RadioGroup1->Button(0)->click();
    QVERIFY(f.SpinEdit1->isHidden());
    QVERIFY(!f.Edit2->isHidden());
    QCOMPARE(f.DelayMode, 0);
}

void TstPacing::clickOnSelectedItemRunsNothing() {
    FormFixture fx;
    TForm1& f = fx.Create();
    f.RadioGroup1->Button(1)->click();
    f.SpinEdit1->SetText(QString());
    f.RadioGroup1->Button(1)->click();
    // Still empty: had the second click run the normalisation, the field would now show 3.
    QCOMPARE(f.SpinEdit1->Text(), QString());
}

void TstPacing::ninetyNineThenUserPacing() {
    FormFixture fx;
    TForm1& f = fx.Create();
    f.RadioGroup1->Button(1)->click();
    f.SpinEdit1->SetText(QStringLiteral("99"));
    // Leaving item 1 hides the field but still takes in its text, so 99 becomes 60 both in the
    // hidden field and in DelaySeconds.
    f.RadioGroup1->Button(0)->click();
    QVERIFY(f.SpinEdit1->isHidden());
    QCOMPARE(f.SpinEdit1->Text(), QStringLiteral("60"));
    QCOMPARE(f.DelaySeconds, 60);
}

void TstPacing::emptiedFieldAndPageChange() {
    FormFixture fx;
    TForm1& f = fx.Create();
    f.show();
    // The clicks below go to positions on the tab bar, so the window has to be laid out and on
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QTabBar* bar = f.TN1->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QCOMPARE(f.TN1->currentIndex(), 1);
    f.RadioGroup1->Button(1)->click();
    f.SpinEdit1->SetText(QString());
    // No radio item is clicked after the field was emptied, so the page change alone has to bring
    // it back to 3.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QCOMPARE(f.TN1->currentIndex(), 0);
    QCOMPARE(f.SpinEdit1->Text(), QStringLiteral("3"));
    QCOMPARE(f.DelaySeconds, 3);
}

void TstPacing::pageChangeStopsTimerBeforeSwitch() {
    FormFixture fx;
    TForm1& f = fx.Create();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.RadioGroup1->SetItemIndex(1);
    f.SpinEdit1->SetText(QStringLiteral("45"));
    f.Timer1->SetEnabled(true);
    QTabBar* bar = f.TN1->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QVERIFY(!f.Timer1->Enabled());
    QCOMPARE(f.DelaySeconds, 45);
    // The page change that stops the timer also takes in the field: 45 seconds become 45000 ms.
    QCOMPARE(f.Timer1->Interval(), 45000);
}

VELMORA_TEST_MAIN(TstPacing)
#include "tst_pacing.moc"
