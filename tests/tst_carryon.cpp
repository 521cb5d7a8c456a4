// Carrying on where a run broke off: the place kept in the settings file, the offer at the next
// print of the same list, and a program killed in the middle of a run (a child of this test).
#include "support/FakeBoxes.h"
#include "support/FormFixture.h"
#include "support/MergedNames.h"
#include "support/VelmoraTest.h"

#include "files/IniFile.h"
#include "files/RunPlaceStore.h"
#include "printing/RunPlace.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"

#include <QLineEdit>
#include <QProcess>

#include <csignal>

namespace {

using Choice = IMessageBoxes::Choice;

const QString List = QStringLiteral("Анна\r\nБорис\r\n\r\nВера\r\nГлеб");

// One run in a window of its own over the settings in `fx`, the window closed afterwards as a
// user closes it. `arrange` prepares the office and boxes before the print button is pressed.
void RunOnce(FormFixture& fx, const QString& list, const std::function<void(TForm1&)>& arrange) {
    TForm1& f = fx.Create();
    f.Edit1->setText(fx.MakeTemplate());
    f.Memo1->SetText(list);
    f.RadioGroup1->SetItemIndex(0);
    if (arrange)
        arrange(f);
    try {
        f.SpeedButton4Click();
    } catch (const EOleException&) {
        // an office error ends the run, as it does in the window
    }
    f.close();
    fx.form.reset();
}

// The child: prints the list until the program is killed while it prints "Вера", or while it
// waits after "Борис".
int RunUntilKilled(const QString& dir, const QString& when) {
    FakeBoxes boxes;
    FakeOfficeLog office;
    SetExecutablePathForTesting(dir + QStringLiteral("velmora"));
    TForm1 f(std::make_unique<FakeOffice>(office));
    f.Edit1->setText(dir + QStringLiteral("t.doc"));
    f.Memo1->SetText(List);
    f.RadioGroup1->SetItemIndex(0);
    office.onCall = [&](const QString& call) {
        if (when == QStringLiteral("printing") && call == QStringLiteral("PrintOut") &&
            office.jobTitles.size() == 2)
            ::raise(SIGKILL);
    };
    boxes.onShow = [&](const QString&, const QString& text) {
        if (when == QStringLiteral("waiting") && text.contains(QStringLiteral("Борис")))
            ::raise(SIGKILL);
    };
    f.SpeedButton4Click();
    return 3; // not killed
}

} // namespace

class TstCarryOn : public QObject {
    Q_OBJECT
private slots:
    void carryOn_data();
    void carryOn();
    void afterKill_data();
    void afterKill();
    void fileWithoutPlace();
    void twoListsKeepTheirPlaces();
    void unwritableSettingsToldBeforeTheRun();
};

void TstCarryOn::carryOn_data() {
    QTest::addColumn<QString>("end");      // how the first run ends
    QTest::addColumn<QString>("list");     // the list of the second run
    QTest::addColumn<int>("answer");       // to the offer
    QTest::addColumn<QString>("offer");    // empty: none
    QTest::addColumn<QStringList>("printed");
    const QString fromVera = QStringLiteral("Продолжить печать с «Вера» (строка 4) ?");
    const QStringList all{"Анна", "Борис", "Вера", "Глеб"};
    const QStringList rest{"Вера", "Глеб"};
    // After a stop the next name is the place, passing the blank line over; after an error or a
    // missing marker the name that failed; after closing, the first name not printed.
    QTest::newRow("stopped, Yes") << "stop" << List << int(Choice::Yes) << fromVera << rest;
    QTest::newRow("stopped, No") << "stop" << List << int(Choice::No) << fromVera << all;
    QTest::newRow("stopped, Cancel") << "stop" << List << int(Choice::Cancel) << fromVera << QStringList{};
    QTest::newRow("office error") << "error" << List << int(Choice::Yes) << fromVera << rest;
    QTest::newRow("marker missing") << "marker" << List << int(Choice::Yes) << fromVera << rest;
    QTest::newRow("closed") << "close" << List << int(Choice::Yes) << fromVera << rest;
    QTest::newRow("list edited") << "stop" << QString(List).replace(QStringLiteral("Глеб"), QStringLiteral("Гоша"))
                                 << int(Choice::Yes) << QString() << QStringList{"Анна", "Борис", "Вера", "Гоша"};
    QTest::newRow("line added") << "stop" << List + QStringLiteral("\r\nДина") << int(Choice::Yes) << QString()
                                << QStringList{"Анна", "Борис", "Вера", "Глеб", "Дина"};
    QTest::newRow("printed to the end") << "end" << List << int(Choice::Yes) << QString() << all;
    // Going on from the first name is no different from starting.
    QTest::newRow("failed at the first name") << "first" << List << int(Choice::Yes) << QString() << all;
}

void TstCarryOn::carryOn() {
    QFETCH(QString, end);
    QFETCH(QString, list);
    QFETCH(int, answer);
    QFETCH(QString, offer);
    QFETCH(QStringList, printed);
    FormFixture fx;
    FakeBoxes boxes;
    RunOnce(fx, List, [&](TForm1& f) {
        if (end == QStringLiteral("stop"))
            boxes.stopAnswers = {false, true}; // after Борис
        else if (end == QStringLiteral("error"))
            fx.office.failAt = QStringLiteral("PrintOut"), fx.office.failAfter = 2;
        else if (end == QStringLiteral("marker"))
            fx.office.missingFor = {QStringLiteral("Вера")};
        else if (end == QStringLiteral("first"))
            fx.office.failAt = QStringLiteral("Open");
        else if (end == QStringLiteral("close"))
            boxes.onShow = [&f](const QString&, const QString& text) {
                if (text.contains(QStringLiteral("Борис")))
                    f.close();
            };
    });
    // A new window, as after starting the program again.
    boxes.Clear();
    fx.office = FakeOfficeLog();
    boxes.choiceAnswers = {Choice(answer)};
    RunOnce(fx, list, nullptr);
    QCOMPARE(boxes.Texts("choice"), offer.isEmpty() ? QStringList{} : QStringList{offer});
    QCOMPARE(Opens(fx.office), printed);
    // The offer comes after "Печатаем ?", and declining it prints nothing.
    if (!offer.isEmpty())
        QCOMPARE(boxes.shown.mid(0, 2), (QStringList{"confirm: Печатаем ?", "choice: " + offer}));
}

void TstCarryOn::afterKill_data() {
    QTest::addColumn<QString>("when");
    // Killed while "Вера" prints, it may have printed or not: it is printed again.
    QTest::newRow("while a name prints") << "printing";
    QTest::newRow("while it waits after a name") << "waiting";
}

void TstCarryOn::afterKill() {
    QFETCH(QString, when);
    FormFixture fx;
    fx.MakeTemplate();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A program killed outright cannot remove its temporary folders: they go with the fixture's.
    const QString childTmp = fx.ExeDir() + QStringLiteral("tmp");
    QVERIFY(QDir().mkpath(childTmp));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), childTmp);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run-until-killed"), fx.ExeDir(), when});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    FakeBoxes boxes;
    RunOnce(fx, List, nullptr);
    QCOMPARE(boxes.Texts("choice"), QStringList{"Продолжить печать с «Вера» (строка 4) ?"});
    QCOMPARE(Opens(fx.office), (QStringList{"Вера", "Глеб"}));
}

// A settings file of before, without the section: read and written as before, no offer.
void TstCarryOn::fileWithoutPlace() {
    FormFixture fx;
    const QByteArray before = "[ANY]\r\nEtalon=" + fx.MakeTemplate().toUtf8() +
                              "\r\nListName=\r\n\r\n[DELAY]\r\nMode=0\r\nTime=7\r\n";
    fx.WriteIni(before);
    FakeBoxes boxes;
    TForm1& f = fx.Create();
    QCOMPARE(f.DelaySeconds, 7);
    f.close();
    QCOMPARE(fx.ReadIni(), before);
    fx.form.reset();
    RunOnce(fx, List, [&](TForm1&) { boxes.stopAnswers = {true}; });
    QVERIFY(boxes.Texts("choice").isEmpty());
    // The section comes after what was there, which stays as it was.
    QVERIFY(fx.ReadIni().startsWith(before + "\r\n[CONTINUE]\r\n"));
    QCOMPARE(RunPlaceStore(fx.Ini()).PlaceOf(ListFingerprint(List.split(QStringLiteral("\r\n")))), 2);
}

// A run of another list in between (another copy in the same folder, or this one) keeps the
// first list's place: each list carries on where it broke off.
void TstCarryOn::twoListsKeepTheirPlaces() {
    FormFixture fx;
    FakeBoxes boxes;
    const QString other = QStringLiteral("Ида\r\nКира\r\nЛев");
    RunOnce(fx, List, [&](TForm1&) { boxes.stopAnswers = {false, true}; });    // stopped after Борис
    boxes.Clear();
    RunOnce(fx, other, [&](TForm1&) { boxes.stopAnswers = {true}; });          // stopped after Ида
    boxes.Clear();
    fx.office = FakeOfficeLog();
    RunOnce(fx, other, nullptr); // carried on to its end
    QCOMPARE(boxes.Texts("choice"), QStringList{"Продолжить печать с «Кира» (строка 2) ?"});
    QCOMPARE(Opens(fx.office), (QStringList{"Кира", "Лев"}));
    boxes.Clear();
    fx.office = FakeOfficeLog();
    RunOnce(fx, List, nullptr);
    QCOMPARE(boxes.Texts("choice"), QStringList{"Продолжить печать с «Вера» (строка 4) ?"});
    QCOMPARE(Opens(fx.office), (QStringList{"Вера", "Глеб"}));
    // Both went to their end: the file holds no place any more.
    QVERIFY(!fx.ReadIni().contains("[CONTINUE]"));
}

// A folder where the settings file should be (for root as well): the run says so before its first
// name and prints only on OK.
void TstCarryOn::unwritableSettingsToldBeforeTheRun() {
    FormFixture fx;
    FakeBoxes boxes;
    QVERIFY(QDir().mkdir(fx.Ini()));
    RunOnce(fx, List, [&](TForm1&) { boxes.confirmAnswers = {true, false}; });
    const QString asked = QStringLiteral("Не удаётся записать файл настроек «") + fx.Ini() +
                          QStringLiteral("»: место печати не будет сохранено. Печатать ?");
    QCOMPARE(boxes.Texts("confirm"), (QStringList{"Печатаем ?", asked}));
    QVERIFY(Opens(fx.office).isEmpty());
    boxes.Clear();
    RunOnce(fx, List, nullptr);
    QCOMPARE(boxes.Texts("confirm"), (QStringList{"Печатаем ?", asked}));
    QCOMPARE(Opens(fx.office), (QStringList{"Анна", "Борис", "Вера", "Глеб"}));
}

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    PrepareApplication(app);
    app.setQuitOnLastWindowClosed(false);
    if (argc == 4 && qstrcmp(argv[1], "--run-until-killed") == 0)
        return RunUntilKilled(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TstCarryOn test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_carryon.moc"
