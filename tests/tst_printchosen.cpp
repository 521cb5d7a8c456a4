// Printing the chosen lines: a selection that touches some of the lines to print, not all, is
// offered after "Печатаем ?"; Yes prints only those lines and keeps no carry-on place, No the
// whole list, Cancel nothing. Notes ('#' lines) are never printed nor counted.
#include "support/MergedNames.h"
#include "support/PrintRunFixture.h"
#include "support/VelmoraTest.h"
#include "support/WindowlessRun.h"

#include "printing/PrintRun.h"
#include "printing/RunPlace.h"
#include "ui/widgets/Memo.h"

#include <QTextBlock>

namespace {

using Choice = IMessageBoxes::Choice;
using Lines = std::optional<std::pair<int, int>>;

QString Question(int n) { return QStringLiteral("Печатать только выделенные строки (%1) ?").arg(n); }

// The percentages the gauge showed, in order.
QList<int> Gauge(const QStringList& log) {
    QList<int> out;
    for (const QString& entry : log)
        if (entry.startsWith(QStringLiteral("progress ")) && entry != QStringLiteral("progress shown") &&
            entry != QStringLiteral("progress hidden"))
            out << entry.mid(9).toInt();
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Lines)

class TstPrintChosen : public QObject {
    Q_OBJECT
private slots:
    void chosenLines_data();
    void chosenLines();
    void earlierPlaceStays();
    void notesNeitherPrintedNorCounted_data();
    void notesNeitherPrintedNorCounted();
    void selectionInTheEditor_data();
    void selectionInTheEditor();
    void fromTheWindow();
};

void TstPrintChosen::chosenLines_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<Lines>("selection");
    QTest::addColumn<int>("answer");  // Choice, when asked
    QTest::addColumn<int>("asked");   // N in the question; 0 not asked
    QTest::addColumn<QStringList>("merged");
    QTest::addColumn<bool>("placeKept");
    QTest::addColumn<QList<int>>("gauge");
    const QStringList four{"A", "B", "C", "D"};
    QTest::newRow("part, Yes") << four << Lines{{1, 2}} << int(Choice::Yes) << 2 << QStringList{"B", "C"} << false
                               << QList<int>{0, 0, 50, 100};
    QTest::newRow("part, No") << four << Lines{{1, 2}} << int(Choice::No) << 2 << four << true
                              << QList<int>{0, 0, 25, 50, 75, 100};
    QTest::newRow("part, Cancel") << four << Lines{{1, 2}} << int(Choice::Cancel) << 2 << QStringList{} << false
                                  << QList<int>{};
    QTest::newRow("one line") << four << Lines{{3, 3}} << int(Choice::Yes) << 1 << QStringList{"D"} << false
                              << QList<int>{0, 0, 100};
    QTest::newRow("all lines: not asked") << four << Lines{{0, 3}} << int(Choice::Yes) << 0 << four << true
                                          << QList<int>{0, 0, 25, 50, 75, 100};
    QTest::newRow("no selection: not asked") << four << Lines{} << int(Choice::Yes) << 0 << four << true
                                             << QList<int>{0, 0, 25, 50, 75, 100};
    QTest::newRow("blank lines alone: not asked") << QStringList{"A", " ", "", "B"} << Lines{{1, 2}} << int(Choice::Yes)
                                                  << 0 << QStringList{"A", "B"} << true << QList<int>{0, 0, 25, 50, 75, 100};
    QTest::newRow("blank lines in it") << QStringList{"A", "", "B", "C"} << Lines{{0, 2}} << int(Choice::Yes) << 2
                                       << QStringList{"A", "B"} << false << QList<int>{0, 0, 33, 67, 100};
    QTest::newRow("all names, blank lines aside: not asked")
        << QStringList{"", "A", "B", ""} << Lines{{1, 2}} << int(Choice::Yes) << 0 << QStringList{"A", "B"} << true
        << QList<int>{0, 0, 25, 50, 75, 100};
    QTest::newRow("notes do not count") << QStringList{"#Фамилия", "A", "B", "C"} << Lines{{0, 1}} << int(Choice::Yes) << 1
                                        << QStringList{"A"} << false << QList<int>{0, 0, 0, 100};
    QTest::newRow("all names but the note: not asked")
        << QStringList{"#Фамилия", "A", "B"} << Lines{{1, 2}} << int(Choice::Yes) << 0 << QStringList{"A", "B"} << true
        << QList<int>{0, 0, 0, 50, 100};
    QTest::newRow("past the end") << four << Lines{{2, 9}} << int(Choice::Yes) << 2 << QStringList{"C", "D"} << false
                                  << QList<int>{0, 0, 50, 100};
}

void TstPrintChosen::chosenLines() {
    QFETCH(QStringList, lines);
    QFETCH(Lines, selection);
    QFETCH(int, answer);
    QFETCH(int, asked);
    QFETCH(QStringList, merged);
    QFETCH(bool, placeKept);
    QFETCH(QList<int>, gauge);
    WindowlessRun r;
    r.view.editor = lines;
    r.view.pacing = 1;
    r.view.selection = selection;
    r.boxes.choiceAnswers = {Choice(answer)};
    r.run.Execute();
    // Asked after "Печатаем ?", before anything is printed.
    QCOMPARE(r.boxes.Texts("choice"), asked ? QStringList{Question(asked)} : QStringList{});
    if (asked)
        QCOMPARE(r.boxes.shown.mid(0, 2), (QStringList{"confirm: Печатаем ?", "choice: " + Question(asked)}));
    QCOMPARE(Opens(r.office), merged);
    // Cancelled, not even the printer was asked about.
    QCOMPARE(r.office.printerChecks, asked && answer == int(Choice::Cancel) ? 0 : 1);
    QCOMPARE(!r.view.keptLines.isEmpty(), placeKept);
    QCOMPARE(Gauge(r.view.log), gauge);
    QCOMPARE(r.boxes.Texts("message"), merged.isEmpty() ? QStringList{} : QStringList{"Список исчерпан"});
}

void TstPrintChosen::earlierPlaceStays() {
    // A run broke off at C; printing B again on purpose neither offers to carry on nor moves the place.
    WindowlessRun r;
    r.view.editor = {"A", "B", "C", "D"};
    r.view.pacing = 1;
    r.view.place = {ListFingerprint(r.view.editor), 3};
    r.view.selection = {{1, 1}};
    r.boxes.choiceAnswers = {Choice::Yes};
    r.run.Execute();
    QCOMPARE(r.boxes.Texts("choice"), QStringList{Question(1)});
    QCOMPARE(Opens(r.office), QStringList{"B"});
    QCOMPARE(r.view.place.line, 3);
    QVERIFY(r.view.keptLines.isEmpty());
    // Declined, the whole list is offered to go on from C, as it is without a selection.
    r.office.calls.clear();
    r.boxes.Clear();
    r.boxes.choiceAnswers = {Choice::No, Choice::Yes};
    r.run.Execute();
    QCOMPARE(r.boxes.Texts("choice"), (QStringList{Question(1), "Продолжить печать с «C» (строка 3) ?"}));
    QCOMPARE(Opens(r.office), (QStringList{"C", "D"}));
}

void TstPrintChosen::notesNeitherPrintedNorCounted_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("merged");
    QTest::addColumn<QList<int>>("gauge");
    QTest::addColumn<QList<int>>("kept");
    QTest::newRow("heading note") << QStringList{"#Фамилия;Имя", "A", "B"} << QStringList{"A", "B"}
                                  << QList<int>{0, 0, 0, 50, 100} << QList<int>{2, 3, 0};
    QTest::newRow("notes between, indented") << QStringList{"A", "  # в отпуске", "B", "#", "C"}
                                             << QStringList{"A", "B", "C"} << QList<int>{0, 0, 33, 33, 67, 67, 100}
                                             << QList<int>{1, 3, 5, 0};
    QTest::newRow("only notes") << QStringList{"#a", "#b"} << QStringList{} << QList<int>{0, 0, 50, 100} << QList<int>{};
    QTest::newRow("a hash inside a name prints") << QStringList{"Иванов #2"} << QStringList{"Иванов #2"}
                                                 << QList<int>{0, 0, 100} << QList<int>{1, 0};
}

void TstPrintChosen::notesNeitherPrintedNorCounted() {
    QFETCH(QStringList, lines);
    QFETCH(QStringList, merged);
    QFETCH(QList<int>, gauge);
    QFETCH(QList<int>, kept);
    WindowlessRun r;
    r.view.editor = lines;
    r.view.pacing = 1;
    r.run.Execute();
    QCOMPARE(Opens(r.office), merged);
    QCOMPARE(Gauge(r.view.log), gauge);
    QCOMPARE(r.view.keptLines, kept);
}

void TstPrintChosen::selectionInTheEditor_data() {
    QTest::addColumn<int>("from"); // positions in "Анна\nБорис\n\nВера\nГлеб"
    QTest::addColumn<int>("to");
    QTest::addColumn<Lines>("lines");
    // Line starts: Анна 0, Борис 5, blank 11, Вера 12, Глеб 17.
    QTest::newRow("cursor only") << 7 << 7 << Lines{};
    QTest::newRow("inside one line") << 1 << 3 << Lines{{0, 0}};
    QTest::newRow("parts of two lines") << 2 << 7 << Lines{{0, 1}};
    QTest::newRow("backwards") << 7 << 2 << Lines{{0, 1}};
    QTest::newRow("whole lines, ending at the next line's start") << 5 << 12 << Lines{{1, 2}};
    QTest::newRow("into the next line by one character") << 5 << 13 << Lines{{1, 3}};
    QTest::newRow("a blank line alone") << 11 << 12 << Lines{{2, 2}};
    QTest::newRow("everything") << 0 << 21 << Lines{{0, 4}};
}

void TstPrintChosen::selectionInTheEditor() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(Lines, lines);
    TMemo memo;
    memo.SetText(QStringLiteral("Анна\r\nБорис\r\n\r\nВера\r\nГлеб"));
    QTextCursor cursor(memo.document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    memo.setTextCursor(cursor);
    QCOMPARE(memo.SelectedLines(), lines);
}

void TstPrintChosen::fromTheWindow() {
    // Lines picked with the keyboard in the editor: only they print.
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("Анна\r\nБорис\r\nВера\r\nГлеб"), 1);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.Memo1->setFocus();
    QTest::keyClick(f.Memo1, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(f.Memo1, Qt::Key_Down);
    QTest::keyClick(f.Memo1, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(f.Memo1, Qt::Key_Down, Qt::ShiftModifier);
    f.SpeedButton4Click();
    QCOMPARE(fx.boxes.Texts("choice"), QStringList{Question(2)});
    QCOMPARE(Opens(fx.office), (QStringList{"Борис", "Вера"}));
    QVERIFY(f.close());
}

VELMORA_TEST_MAIN(TstPrintChosen)
#include "tst_printchosen.moc"
