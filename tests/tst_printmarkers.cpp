// The print run over a template with markers: each line's values merged, column 1 naming the
// person in every box and job, the lines that lack what the template asks for told in one box
// before anything prints, and a template with "@1" alone printed as it always was.
#include "support/MergedNames.h"
#include "support/PrintRunFixture.h"
#include "support/VelmoraTest.h"
#include "support/WindowlessRun.h"

#include "printing/PrintRun.h"
#include "ui/widgets/RadioGroup.h"
#include "util/Exceptions.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kHead = QStringLiteral("В строках списка не хватает данных для шаблона :");
const QString kTail = QStringLiteral("Пропустить эти строки и печатать остальные ?");

QString Box(const QStringList& lines) { return QStringList{kHead, lines.join(u'\n'), kTail}.join(u'\n'); }

QString Done(const QString& person) {
    return QStringLiteral("По окончанию печати для : \"") + person + QStringLiteral("\" нажмите кнопку Ok");
}

// Every box that comes up while it lives: caption, text and buttons recorded, OK pressed.
struct RealBoxes {
    struct Seen {
        QString caption, text;
        QStringList buttons;
        QString defaultButton;
    };
    QList<Seen> seen;
    QTimer timer;
    RealBoxes() {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            Seen s{box->windowTitle(), box->text(), {}, box->defaultButton() ? box->defaultButton()->text() : QString()};
            for (QAbstractButton* b : box->buttons())
                s.buttons << b->text();
            seen << s;
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("OK")) {
                    b->click();
                    break;
                }
        });
        timer.start();
    }
};

} // namespace

class TstPrintMarkers : public QObject {
    Q_OBJECT
private slots:
    void eachLineMerged_data();
    void eachLineMerged();
    void lackingLinesTold_data();
    void lackingLinesTold();
    void cancelPrintsNothing();
    void onlyTheLinesToPrintLookedAt_data();
    void onlyTheLinesToPrintLookedAt();
    void firstColumnAlonePrintedAsBefore_data();
    void firstColumnAlonePrintedAsBefore();
    void templateLosesItsMarkers();
    void placeKeptPastSkippedLines();
    void templateLookedAtOncePerRun();
    void searchFailureEndsTheRun();
    void interruptedWhileTheTemplateIsLookedAt_data();
    void interruptedWhileTheTemplateIsLookedAt();
    void closedWhileTheBoxIsUp();
    void boxAsTheUserSeesIt();
};

void TstPrintMarkers::eachLineMerged_data() {
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("merged");
    QTest::addColumn<QStringList>("persons"); // the job titles and the boxes after each name
    QTest::newRow("the form of address")
        << "@{Уважаемый|Уважаемая} @Имя @Отчество!"
        << QStringList{"Иванов Николай Петрович", "Петрова Ольга Николаевна"}
        << QStringList{"Уважаемый Николай Петрович!", "Уважаемая Ольга Николаевна!"}
        << QStringList{"Иванов Николай Петрович", "Петрова Ольга Николаевна"};
    QTest::newRow("columns by tab and by ';'")
        << "@Фамилия (@1), @2, @3; @{Дорогой|Дорогая} коллега"
        << QStringList{"Сидоров Пётр Ильич\tинженер\tцех 1", "Анна Сергеевна Орлова;\"бухгалтер; кассир\";ж"}
        << QStringList{"Сидоров (Сидоров Пётр Ильич), инженер, цех 1; Дорогой коллега",
                       "Орлова (Анна Сергеевна Орлова), бухгалтер; кассир, ж; Дорогая коллега"}
        << QStringList{"Сидоров Пётр Ильич", "Анна Сергеевна Орлова"};
    QTest::newRow("markers in any case, every one replaced")
        << "@имя @ИМЯ @Имя, @2 и @2"
        << QStringList{"Иван Петрович;x"} << QStringList{"Иван Иван Иван, x и x"} << QStringList{"Иван Петрович"};
    QTest::newRow("a sex column over initials")
        << "@{Уважаемый|Уважаемая} @1!" << QStringList{"Иванова А. Б.;жен"} << QStringList{"Уважаемая Иванова А. Б.!"}
        << QStringList{"Иванова А. Б."};
}

void TstPrintMarkers::eachLineMerged() {
    QFETCH(QString, templateText);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, merged);
    QFETCH(QStringList, persons);
    WindowlessRun r;
    r.office.templateText = templateText;
    r.view.editor = lines;
    r.run.Execute();
    QCOMPARE(r.office.merged, merged);
    QCOMPARE(r.office.jobTitles, persons);
    QVERIFY(Opens(r.office).isEmpty()); // no marker replaced by the call of old
    QStringList messages;
    for (const QString& p : persons)
        messages << Done(p);
    QCOMPARE(r.boxes.Texts("message"), messages + QStringList{"Список исчерпан"});
    QCOMPARE(r.boxes.Texts("confirm"), QStringList{"Печатаем ?"}); // every line has all it needs
}

void TstPrintMarkers::lackingLinesTold_data() {
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("printed"); // the persons printed after OK
    QTest::newRow("each kind of lack")
        << "@{Уважаемый|Уважаемая} @Имя @Отчество, @2!"
        << QStringList{"Иванов Николай Петрович;директор", "Иванов И. П.;инженер", "", "Ольга Николаевна",
                       "Петров Пётр Петрович;;", "John Smith;boss;м"}
        << Box({"строка 2 «Иванов И. П.;инженер»: нет @{Уважаемый|Уважаемая}, @Имя, @Отчество",
                "строка 4 «Ольга Николаевна»: нет @2", "строка 5 «Петров Пётр Петрович;;»: нет @2",
                "строка 6 «John Smith;boss;м»: нет @Имя, @Отчество"})
        << QStringList{"Иванов Николай Петрович"};
    QTest::newRow("the surname of two words, column 1 empty")
        << "@Фамилия @1" << QStringList{"Ольга Николаевна", ";x", "Орлова Ольга Николаевна"}
        << Box({"строка 1 «Ольга Николаевна»: нет @Фамилия", "строка 2 «;x»: нет @Фамилия, @1"})
        << QStringList{"Орлова Ольга Николаевна"};
    QStringList many;
    for (int i = 1; i <= 13; ++i)
        many << QStringLiteral("Имя%1").arg(i);
    QStringList told;
    for (int i = 1; i <= 10; ++i)
        told << QStringLiteral("строка %1 «Имя%1»: нет @Имя").arg(i);
    QTest::newRow("ten told, the rest counted")
        << "@Имя" << many << Box(told + QStringList{QStringLiteral("\u2026 и ещё 3")}) << QStringList{};
    const QString longLine = QStringLiteral("Иванов Иван;") + QStringLiteral("очень длинный текст ").repeated(5);
    QTest::newRow("a long line shortened")
        << "@Отчество" << QStringList{longLine}
        << Box({QStringLiteral("строка 1 «") + longLine.left(60) + QStringLiteral("\u2026»: нет @Отчество")}) << QStringList{};
}

void TstPrintMarkers::lackingLinesTold() {
    QFETCH(QString, templateText);
    QFETCH(QStringList, lines);
    QFETCH(QString, box);
    QFETCH(QStringList, printed);
    WindowlessRun r;
    r.office.templateText = templateText;
    r.view.editor = lines;
    r.run.Execute();
    // After "Печатаем ?", before anything prints.
    QCOMPARE(r.boxes.Texts("confirm"), (QStringList{"Печатаем ?", box}));
    QCOMPARE(r.boxes.shown.indexOf("confirm: " + box), 1);
    QCOMPARE(r.office.jobTitles, printed);
    QCOMPARE(r.boxes.Texts("message").last(), QStringLiteral("Список исчерпан"));
    // The lines left out are highlighted in turn as blank ones are, with no wait of their own.
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY(r.view.log.contains(QStringLiteral("highlight %1").arg(i)));
    QCOMPARE(r.boxes.Texts("message").size(), printed.size() + 1);
}

void TstPrintMarkers::cancelPrintsNothing() {
    WindowlessRun r;
    r.office.templateText = QStringLiteral("@Имя @Отчество");
    r.view.editor = {"Иванов Иван Иванович", "Петров П. П."};
    r.boxes.confirmAnswers = {true, false};
    r.run.Execute();
    QCOMPARE(r.boxes.Texts("confirm").last(), Box({"строка 2 «Петров П. П.»: нет @Имя, @Отчество"}));
    QVERIFY(r.office.jobTitles.isEmpty());
    QVERIFY(r.office.calls.filter(QStringLiteral("Open")).isEmpty());
    QVERIFY(r.boxes.Texts("message").isEmpty()); // neither a name's box nor an end message
    // Asked with the first name in hand: the list goes again, and the gauge with it.
    QCOMPARE(r.view.log, (QStringList{"progress shown", "progress 0", "list shown", "progress 0", "highlight 0",
                                      "progress hidden", "list hidden"}));
    QVERIFY(!r.run.Running());
}

// Notes, and the lines outside a chosen selection, are not printed: nor are they looked at.
void TstPrintMarkers::onlyTheLinesToPrintLookedAt_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("from"); // the selection's lines; -1 none
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("box"); // empty: none
    QTest::addColumn<QStringList>("printed");
    const QStringList lines{"# Отдел кадров", "Иванов И. И.", "Петров Пётр Петрович", "Сидоров С. С.", "Анна Ивановна"};
    QTest::newRow("a note") << QStringList{"# Отдел кадров", "Иван Петрович"} << -1 << -1 << QString()
                            << QStringList{"Иван Петрович"};
    QTest::newRow("the whole list") << lines << -1 << -1
                                    << Box({"строка 2 «Иванов И. И.»: нет @Имя", "строка 4 «Сидоров С. С.»: нет @Имя"})
                                    << QStringList{"Петров Пётр Петрович", "Анна Ивановна"};
    QTest::newRow("the chosen lines") << lines << 2 << 3 << Box({"строка 4 «Сидоров С. С.»: нет @Имя"})
                                      << QStringList{"Петров Пётр Петрович"};
    QTest::newRow("chosen lines lacking nothing") << lines << 2 << 2 << QString() << QStringList{"Петров Пётр Петрович"};
}

void TstPrintMarkers::onlyTheLinesToPrintLookedAt() {
    QFETCH(QStringList, lines);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, box);
    QFETCH(QStringList, printed);
    WindowlessRun r;
    r.office.templateText = QStringLiteral("@Имя");
    r.view.editor = lines;
    if (from >= 0)
        r.view.selection = std::make_pair(from, to);
    r.run.Execute();
    const QStringList asked = r.boxes.Texts("confirm");
    QCOMPARE(asked.filter(kHead), box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(r.office.jobTitles, printed);
}

// "@1" alone, however often: the call of old, its first occurrence only, column 1 for it; no box
// about lacking data, whatever the lines lack.
void TstPrintMarkers::firstColumnAlonePrintedAsBefore_data() {
    QTest::addColumn<QString>("templateText");
    QTest::newRow("@1") << "Дорогой @1!";
    QTest::newRow("@1 twice") << "@1 и @1";
    QTest::newRow("no marker") << "Без меток";
}

void TstPrintMarkers::firstColumnAlonePrintedAsBefore() {
    QFETCH(QString, templateText);
    WindowlessRun r;
    r.office.templateText = templateText;
    r.view.editor = {"Иванов И. П.", "Петров Пётр;директор;м", "\"Сидоров; С. С.\";x"};
    r.run.Execute();
    QCOMPARE(r.boxes.Texts("confirm"), QStringList{"Печатаем ?"});
    QCOMPARE(Opens(r.office), (QStringList{"Иванов И. П.", "Петров Пётр", "Сидоров; С. С."}));
    QCOMPARE(r.office.calls.filter(QStringLiteral("Replace:")),
             (QStringList{"Replace:@1->Иванов И. П.", "Replace:@1->Петров Пётр", "Replace:@1->Сидоров; С. С."}));
    QVERIFY(r.office.merged.isEmpty());
    QCOMPARE(r.office.jobTitles, (QStringList{"Иванов И. П.", "Петров Пётр", "Сидоров; С. С."}));
    QCOMPARE(r.boxes.Texts("message"), (QStringList{Done("Иванов И. П."), Done("Петров Пётр"), Done("Сидоров; С. С."),
                                                    "Список исчерпан"}));
}

// A template changed on disk during the run so that it holds no marker: told as a marker not found.
void TstPrintMarkers::templateLosesItsMarkers() {
    WindowlessRun r;
    r.office.templateText = QStringLiteral("@Имя");
    r.view.editor = {"Иван Петрович;x", "Пётр Ильич"};
    r.office.onCall = [&](const QString& call) {
        if (call == QStringLiteral("PrintOut"))
            r.office.templateText = QStringLiteral("Без меток");
    };
    r.run.Execute();
    QCOMPARE(r.office.jobTitles, QStringList{"Иван Петрович"});
    QCOMPARE(r.boxes.Texts("message"),
             (QStringList{Done("Иван Петрович"), "Для : Пётр Ильич  Вхождение : @1 не найдено в шаблоне",
                          "Печать прекращена ввиду ошибок"}));
}

// The place to go on from never points at a line left out.
void TstPrintMarkers::placeKeptPastSkippedLines() {
    WindowlessRun r;
    r.office.templateText = QStringLiteral("@Имя");
    r.view.editor = {"Иван Петрович", "И. П.", "", "Пётр", "Анна Ивановна"};
    r.boxes.stopAnswers = {true}; // "Прервать" after the first name
    r.run.Execute();
    QCOMPARE(r.office.jobTitles, QStringList{"Иван Петрович"});
    QCOMPARE(r.view.place.line, 5);
    // Going on from there asks with column 1 of that line.
    r.boxes.Clear();
    r.view.editor[4] = QStringLiteral("Анна Ивановна;бухгалтер");
    r.view.place.list = ListFingerprint(r.view.editor);
    r.run.Execute();
    QCOMPARE(r.boxes.Texts("choice"), QStringList{"Продолжить печать с «Анна Ивановна» (строка 5) ?"});
    // Only the lines from there on are looked at: nothing lacks.
    QCOMPARE(r.boxes.Texts("confirm"), QStringList{"Печатаем ?"});
    QCOMPARE(r.office.jobTitles, (QStringList{"Иван Петрович", "Анна Ивановна"}));
}

void TstPrintMarkers::templateLookedAtOncePerRun() {
    WindowlessRun r;
    r.office.templateText = QStringLiteral("@Имя");
    r.view.editor = {"Иван Петрович", "Пётр Ильич"};
    r.run.Execute();
    QCOMPARE(r.office.searches, QStringList{r.view.templateText});
    // A list without a name asks nothing of the office.
    r.view.editor = {"  ", ""};
    r.run.Execute();
    QCOMPARE(r.office.searches.size(), 1);
}

void TstPrintMarkers::searchFailureEndsTheRun() {
    WindowlessRun r;
    r.view.editor = {"Иван Петрович"};
    r.office.failAt = QStringLiteral("FindInDocument");
    QVERIFY_THROWS_EXCEPTION(EOleException, r.run.Execute());
    QVERIFY(!r.run.Running());
    QCOMPARE(r.view.log.last(), QStringLiteral("list hidden")); // the end steps ran
    QVERIFY(r.office.jobTitles.isEmpty());
    r.office.failAt.clear();
    r.run.Execute();
    QCOMPARE(r.office.jobTitles, QStringList{"Иван Петрович"});
}

// The window closed, or the run stopped, while the office looks at the template: the first name is
// in hand and printed, as during any office call, and no other; unless a line lacks data, when
// nobody is asked and nothing is printed.
void TstPrintMarkers::interruptedWhileTheTemplateIsLookedAt_data() {
    QTest::addColumn<bool>("closed"); // else stopped by the print button
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("printed");
    for (bool closed : {true, false}) {
        const char* how = closed ? "closed" : "stopped";
        QTest::addRow("%s: @1 alone", how) << closed << "Дорогой @1!" << QStringList{"А", "Б"} << QStringList{"А"};
        QTest::addRow("%s: markers", how) << closed << "@Имя" << QStringList{"Иван Петрович", "Пётр Ильич"}
                                          << QStringList{"Иван Петрович"};
        QTest::addRow("%s: a line lacking", how) << closed << "@Имя" << QStringList{"Иван Петрович", "И. П."}
                                                 << QStringList{};
    }
}

void TstPrintMarkers::interruptedWhileTheTemplateIsLookedAt() {
    QFETCH(bool, closed);
    QFETCH(QString, templateText);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, printed);
    WindowlessRun r;
    r.office.templateText = templateText;
    r.view.editor = lines;
    r.view.pacing = 1;
    r.office.onSearch = [&] {
        if (closed)
            r.run.StopForClose();
        else
            r.run.Execute(); // the print button again: "Прервать печать ?", OK
    };
    r.run.Execute();
    QCOMPARE(r.office.jobTitles, printed);
    QCOMPARE(r.boxes.Texts("confirm"), closed ? QStringList{"Печатаем ?"} : (QStringList{"Печатаем ?", "Прервать печать ?"}));
    QCOMPARE(r.boxes.Texts("message"), closed ? QStringList() : QStringList{"Печать прервана"});
    QCOMPARE(r.view.log.count(QStringLiteral("list hidden")), 1);
    QVERIFY(!r.run.Running());
}

// The window closed while the box about lacking data is up: its OK comes too late, nothing prints.
void TstPrintMarkers::closedWhileTheBoxIsUp() {
    WindowlessRun r;
    r.office.templateText = QStringLiteral("@Имя");
    r.view.editor = {"Иван Петрович", "И. П."};
    r.boxes.onShow = [&](const QString& kind, const QString& text) {
        if (kind == QStringLiteral("confirm") && text.startsWith(kHead))
            r.run.StopForClose();
    };
    r.run.Execute();
    QCOMPARE(r.boxes.Texts("confirm").size(), 2);
    QVERIFY(r.office.jobTitles.isEmpty());
    QVERIFY(r.boxes.Texts("message").isEmpty());
    QCOMPARE(r.view.log.count(QStringLiteral("list hidden")), 1);
}

// Through the window and its own boxes: the box's caption, buttons and text.
void TstPrintMarkers::boxAsTheUserSeesIt() {
    FormFixture fx;
    fx.office.templateText = QStringLiteral("@{Уважаемый|Уважаемая} @Имя @Отчество!");
    TForm1& f = fx.Create();
    f.Edit1->setText(fx.MakeTemplate());
    f.Memo1->SetText(QStringLiteral("Иванов Николай Петрович\r\nИванов Н. П."));
    f.RadioGroup1->SetItemIndex(1);
    fx.office.onCall = [&](const QString& call) {
        if (call == QStringLiteral("PrintOut"))
            QTimer::singleShot(0, f.Timer1, [&f] { f.Timer1->Fire(); });
    };
    RealBoxes boxes;
    f.SpeedButton4Click();
    QCOMPARE(boxes.seen.size(), 3);
    const RealBoxes::Seen& check = boxes.seen[1];
    QCOMPARE(check.caption, QStringLiteral("Confirm"));
    QCOMPARE(check.buttons, (QStringList{"OK", "Cancel"}));
    QCOMPARE(check.defaultButton, QStringLiteral("OK"));
    QCOMPARE(check.text, Box({"строка 2 «Иванов Н. П.»: нет @{Уважаемый|Уважаемая}, @Имя, @Отчество"}));
    QCOMPARE(boxes.seen[2].text, QStringLiteral("Список исчерпан"));
    QCOMPARE(fx.office.merged, QStringList{"Уважаемый Николай Петрович!"});
}

VELMORA_TEST_MAIN(TstPrintMarkers)
#include "tst_printmarkers.moc"
