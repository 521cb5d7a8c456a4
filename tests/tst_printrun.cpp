// The print run on its own, through the view it tells: the percentages it shows, what the window
// is told in turn, and the place kept to go on from.
#include "support/MergedNames.h"
#include "support/VelmoraTest.h"
#include "support/WindowlessRun.h"

#include "printing/PrintRun.h"
#include "printing/RunPlace.h"
#include "util/Exceptions.h"

#include <QRegularExpression>
#include <QTimer>

class TstPrintRun : public QObject {
    Q_OBJECT
private slots:
    void percentRoundsHalfToEven_data();
    void percentRoundsHalfToEven();
    void runWithoutWindow_data();
    void runWithoutWindow();
    void placeKept_data();
    void placeKept();
    void stopDuringRepaint_data();
    void stopDuringRepaint();
    void placeThatCannotBeKeptAskedFirst_data();
    void placeThatCannotBeKeptAskedFirst();
};

// Ties decide between rounding rules: 12.5 and 62.5 must go down to 12 and 62, where rounding
// halves up would give 13 and 63, while 37.5 and 87.5 go up to 38 and 88. The thirds are no ties
// and go to the nearest whole number.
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

// Each row gives the full sequence the view must see. The merged column lists the names whose
// template was opened, which includes a name that then fails for want of its marker.
void TstPrintRun::runWithoutWindow_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("pacing");
    QTest::addColumn<QString>("missing"); // a name whose template lacks the marker
    QTest::addColumn<QStringList>("merged");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("messages");
    // Common opening of every row. The "progress 0" in it is the reset before the list is shown;
    // the rows then have a second one, for the line at index 0.
    const QStringList head{"progress shown", "progress 0", "list shown"};
    // The blank line still moves the gauge to 33 and takes highlight 1, but is absent from the
    // merged names. B is therefore at index 2 of 3 and gets 67, not 50.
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
    // B is opened before its marker is found missing, so it counts as merged, while C is not
    // reached. The gauge is hidden straight from 33, without the "progress 100" of a run that got
    // to the end.
    QTest::newRow("marker missing ends the run")
        << QStringList{"A", "B", "C"} << 1 << "B" << QStringList{"A", "B"}
        << head + QStringList{"progress 0", "highlight 0", "progress 33", "highlight 1", "progress hidden",
                              "list hidden"}
        << QStringList{"Для : B  Вхождение : @1 не найдено в шаблоне", "Печать прекращена ввиду ошибок"};
}

// The checks after Execute hold for every row, the one with the missing marker included: the
// office is hidden as the last call, the run no longer counts as running and the timer is off.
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

// Compares the whole history of kept lines, not just the last one, so a place stored too late or
// too often shows up as well.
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
        // Counts the names printed before the failing one, skipping blank lines because they make
        // no PrintOut call. For "A", " ", "B", "C" failing at B, the two lines before it leave one
        // name, so the first PrintOut passes and the second raises.
        r.office.failAfter = int(lines.mid(0, lines.indexOf(fails)).filter(QRegularExpression("\\S")).size());
    }
    // Before a name is begun, the place is that name: a program ended in its merge prints it again.
    QStringList placeAtOpen;
    // Samples the kept place as each template opens. The line counts from 1, hence the - 1; if the
    // place were still 0, value() would give an empty string and the comparison at the end would
    // fail instead of reading out of range.
    r.office.onCall = [&](const QString& call) {
        if (call == QStringLiteral("Open"))
            placeAtOpen << r.view.runList.value(r.view.place.line - 1);
    };
    try {
        r.run.Execute();
    } catch (const EOleException&) {
        // An exception is accepted just in rows that ask for a failing print; in another row it
        // fails the test.
        QVERIFY(!fails.isEmpty());
    }
    QCOMPARE(r.view.keptLines, kept);
    // The place is stored together with a fingerprint of the list, blank lines included, which
    // ties the line number to the list it was counted in.
    QCOMPARE(r.view.place.list, ListFingerprint(lines));
    QStringList begun;
    // The names really begun are read back from the Replace calls, so "Replace:@1->B" gives "B".
    // They must match the places sampled at Open one for one, including the name whose print or
    // marker then fails.
    for (const QString& c : r.office.calls)
        if (c.startsWith(QStringLiteral("Replace:")))
            begun << c.mid(QStringLiteral("Replace:@1->").size());
    QCOMPARE(placeAtOpen, begun);
}

void TstPrintRun::stopDuringRepaint_data() {
    QTest::addColumn<int>("pacing");
    QTest::addColumn<QString>("input"); // what comes while the gauge repaints before the second name
    QTest::addColumn<QStringList>("merged");
    QTest::addColumn<int>("place");     // the line kept to go on from
    QTest::newRow("timer, stop confirmed") << 1 << "stop" << QStringList{"A"} << 2;
    QTest::newRow("user's OK, stop confirmed") << 0 << "stop" << QStringList{"A"} << 2;
    QTest::newRow("timer, stop declined") << 1 << "stop declined" << QStringList{"A", "B", "C"} << 0;
    QTest::newRow("timer, window closed") << 1 << "close" << QStringList{"A"} << 2;
    QTest::newRow("user's OK, window closed") << 0 << "close" << QStringList{"A"} << 2;
}

// The print button pressed, or the window closed, while the gauge repaints for the next name:
// that name is not begun, and the run goes on from it next time.
void TstPrintRun::stopDuringRepaint() {
    QFETCH(int, pacing);
    QFETCH(QString, input);
    QFETCH(QStringList, merged);
    QFETCH(int, place);
    WindowlessRun r;
    r.view.editor = QStringList{"A", "B", "C"};
    r.view.pacing = pacing;
    r.boxes.confirmAnswers = {true, input != "stop declined"}; // "Печатаем ?", then "Прервать печать ?"
    bool sent = false;
    r.view.onProgress = [&](int percent) {
        if (percent != 33 || sent)
            return;
        sent = true;
        // Handled by the repaint's own turn of the event loop, before the name's merge.
        QTimer::singleShot(0, [&] {
            if (input == "close")
                r.run.StopForClose();
            else
                r.run.Execute();
        });
    };
    r.run.Execute();
    QVERIFY(sent);
    QCOMPARE(Opens(r.office), merged);
    QCOMPARE(r.view.place.line, place);
    QCOMPARE(r.view.place.list, ListFingerprint(r.view.editor));
    if (input == "stop") {
        QCOMPARE(r.boxes.Texts("confirm"), (QStringList{"Печатаем ?", "Прервать печать ?"}));
        QCOMPARE(r.boxes.Texts("message").last(), QStringLiteral("Печать прервана"));
    }
    if (merged.size() < 3)
        QVERIFY(!r.view.log.contains(QStringLiteral("highlight 1"))); // not even highlighted
    QCOMPARE(r.office.calls.last(), QStringLiteral("Visible=0"));
    QVERIFY(!r.run.Running());
    QVERIFY(!r.view.timer.Enabled());
}

// A settings file that takes no place is told before the first name: OK prints the list without
// a place to carry on from, Cancel prints nothing. A list of blank lines needs no place.
void TstPrintRun::placeThatCannotBeKeptAskedFirst_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QStringList>("merged");
    QTest::newRow("OK") << QStringList{" ", "A", "B"} << true << true << QStringList{"A", "B"};
    QTest::newRow("Cancel") << QStringList{"A", "B"} << false << true << QStringList{};
    QTest::newRow("no names") << QStringList{" ", ""} << false << false << QStringList{};
}

void TstPrintRun::placeThatCannotBeKeptAskedFirst() {
    QFETCH(QStringList, lines);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(QStringList, merged);
    WindowlessRun r;
    r.view.editor = lines;
    r.view.pacing = 1;
    r.view.placeWritable = false;
    r.boxes.confirmAnswers = {true, answer};
    r.run.Execute();
    QStringList confirms{"Печатаем ?"};
    if (asked)
        confirms << QStringLiteral("Не удаётся записать файл настроек «/cfg/Velmora.ini»: место печати не будет "
                                   "сохранено. Печатать ?");
    QCOMPARE(r.boxes.Texts("confirm"), confirms);
    QCOMPARE(Opens(r.office), merged);
    QVERIFY(r.view.keptLines.isEmpty());
    // A run declined shows nothing of itself.
    QCOMPARE(r.view.log.contains(QStringLiteral("list shown")), !asked || answer);
}

VELMORA_TEST_MAIN(TstPrintRun)
#include "tst_printrun.moc"
