// Start-up restores the settings and the last list in the folders it finds; closing saves them and cleans up.
#include "support/FakeBoxes.h"
#include "support/FakeDialogs.h"
#include "support/FolderTree.h"
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "files/IniFile.h"
#include "files/Settings.h"
#include "ui/Application.h"
#include "ui/Guard.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpinEdit.h"
#include "ui/widgets/TabbedNotebook.h"
#include "ui/widgets/Timer.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTabBar>

#include <cerrno>

// Start-up and closing of the main form are driven from outside: a case prepares folders and an
// ini file, builds the form, and compares its fields and widgets with what was stored. The fixture
// cases must write the ini before fx.Create(), because the form restores its state while it is
// created; f.close() then writes the settings back and ReadIni() shows the result. The last two
// cases build TForm1 themselves on a FolderTree, using process-wide testing hooks that they reset
// once the form is gone. Where boxes matter, FakeBoxes records them, so that their number and text
// can be compared.
class TstStartup : public QObject {
    Q_OBJECT
private slots:
    void firstRun();
    void restoredPacing_data();
    void restoredPacing();
    void restoredDelaySurvivesPageChanges();
    void listNameWithSpaces();
    void deletedListFile();
    void unloadableListEndsStartUp();
    void fieldChangedButNotTakenOver();
    void unwritableSettingsAtClosing();
    void unstorablePathToldOnceWhenPicked_data();
    void unstorablePathToldOnceWhenPicked();
    void windowOfInstalledCopy();
    void windowWithUnusableFolders();
};

void TstStartup::firstRun() {
    FormFixture fx;
    TForm1& f = fx.Create();
    QCOMPARE(f.ExeDir, fx.ExeDir());
    QCOMPARE(f.RadioGroup1->ItemIndex(), 0);
    QVERIFY(f.SpinEdit1->isHidden());
    // Without an ini the mode is 0, which hides the field, yet the delay already has its default
    // of 1 second, giving a timer interval of 1000 ms.
    QCOMPARE(f.SpinEdit1->Text(), QStringLiteral("1"));
    QCOMPARE(f.Timer1->Interval(), 1000);
    QCOMPARE(f.Edit1->text(), fx.ExeDir() + "Velmora.doc");
    QCOMPARE(f.Memo1->Text(), QString());
    QCOMPARE(f.OD2.FileName, QString());
    QCOMPARE(f.SD1.FileName, QString());
    QCOMPARE(f.OD1.FileName, fx.ExeDir() + "Velmora.doc");
    QCOMPARE(f.OD1.InitialDir, fx.dir.path());
    QVERIFY(f.TimerDone);

    // This empty file takes the place of a merge result left in the folder; it is closed again
    // first, and closing the form must delete it.
    QFile tmp(fx.ExeDir() + "~~Tmp.doc");
    QVERIFY(tmp.open(QIODevice::WriteOnly));
    tmp.close();
    f.close();
    // The whole file is compared, so section order, CRLF line ends and the blank line between
    // sections are fixed too. An empty list name is still written as a key.
    const QByteArray expected = "[ANY]\r\nEtalon=" + (fx.ExeDir() + "Velmora.doc").toUtf8() +
                                "\r\nListName=\r\n\r\n[DELAY]\r\nMode=0\r\nTime=1\r\n";
    QCOMPARE(fx.ReadIni(), expected);
    QVERIFY(!QFile::exists(fx.ExeDir() + "~~Tmp.doc"));
    QVERIFY(!fx.office.calls.contains("Connect")); // the office was never reached
}

void TstStartup::restoredPacing_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("seconds");
    // Out-of-range numbers move to the nearest limit rather than to the default: mode 5 becomes 1
    // and -3 becomes 0, while time 0 becomes 1 and 99 becomes 60.
    QTest::newRow("mode 5") << QByteArray("[DELAY]\r\nMode=5\r\nTime=10\r\n") << 1 << 10;
    QTest::newRow("mode -3") << QByteArray("[DELAY]\r\nMode=-3\r\nTime=10\r\n") << 0 << 10;
    QTest::newRow("time 0") << QByteArray("[DELAY]\r\nMode=1\r\nTime=0\r\n") << 1 << 1;
    QTest::newRow("time 99") << QByteArray("[DELAY]\r\nMode=1\r\nTime=99\r\n") << 1 << 60;
    QTest::newRow("time 45") << QByteArray("[DELAY]\r\nMode=1\r\nTime=45\r\n") << 1 << 45;
    // Section and key names match in any case, spaces around the equals sign do not count, and
    // 0x1E is read as 16 + 14 = 30.
    QTest::newRow("hex, lower case") << QByteArray("[delay]\r\nmode = 1\r\ntime=0x1E\r\n") << 1 << 30;
    // A value that is not a number as a whole gives the default, so "30s" ends as 1 second and not
    // as 30.
    QTest::newRow("not numbers") << QByteArray("[DELAY]\r\nMode=one\r\nTime=30s\r\n") << 0 << 1;
}

void TstStartup::restoredPacing() {
    QFETCH(QByteArray, ini);
    QFETCH(int, mode);
    QFETCH(int, seconds);
    FormFixture fx;
    fx.WriteIni(ini);
    TForm1& f = fx.Create();
    QCOMPARE(f.DelayMode, mode);
    QCOMPARE(f.DelaySeconds, seconds);
    QCOMPARE(f.RadioGroup1->ItemIndex(), mode);
    QCOMPARE(f.SpinEdit1->isHidden(), mode == 0);
    QCOMPARE(f.SpinEdit1->Text(), QString::number(seconds));
    QCOMPARE(f.Timer1->Interval(), seconds * 1000);
    // Restoring only sets the interval; the timer must not be running before any work has been
    // started.
    QVERIFY(!f.Timer1->Enabled());
}

void TstStartup::restoredDelaySurvivesPageChanges() {
    FormFixture fx;
    fx.WriteIni("[DELAY]\r\nMode=1\r\nTime=45\r\n");
    TForm1& f = fx.Create();
    f.show();
    // The tab rectangles used for the clicks below need a window that is laid out and on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QTabBar* bar = f.TN1->tabBar();
    // Leaving the first page and coming back must not put another value over the restored 45
    // seconds.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QCOMPARE(f.DelaySeconds, 45);
    QCOMPARE(f.Timer1->Interval(), 45000);
}

void TstStartup::listNameWithSpaces() {
    FormFixture fx;
    const QString list = fx.ExeDir() + "list.dat";
    QFile l(list);
    QVERIFY(l.open(QIODevice::WriteOnly));
    l.write("\xC8\xE2\xE0\xED\r\n\xCF\xE5\xF2\xF0"); // Иван, Петр in Windows-1251
    l.close();
    // The three spaces at each end must be gone from ListFileName itself, not just from the path
    // used to open the file.
    fx.WriteIni("[ANY]\r\nListName=   " + list.toUtf8() + "   \r\n");
    TForm1& f = fx.Create();
    QCOMPARE(f.ListFileName, list);
    QCOMPARE(f.Memo1->Text(), QStringLiteral("Иван\r\nПетр"));
    // A list that loaded gives its name and folder to both the open and the save dialog.
    QCOMPARE(f.OD2.FileName, list);
    QCOMPARE(f.SD1.FileName, list);
    QCOMPARE(f.OD2.InitialDir, fx.dir.path());
    QCOMPARE(f.SD1.InitialDir, fx.dir.path());
}

void TstStartup::deletedListFile() {
    FormFixture fx;
    const QString list = fx.ExeDir() + "gone.dat";
    fx.WriteIni("[ANY]\r\nListName=" + list.toUtf8() + "\r\n");
    TForm1& f = fx.Create();
    QCOMPARE(f.Memo1->Text(), QString());
    // The name outlives the missing file, so closing writes it back unchanged and the list is
    // found again if the file returns. The dialog gets no file name, and its folder falls back to
    // ExeDir with the trailing slash.
    QCOMPARE(f.ListFileName, list);
    QCOMPARE(f.OD2.FileName, QString());
    QCOMPARE(f.OD2.InitialDir, fx.ExeDir());
    f.close();
    QVERIFY(fx.ReadIni().contains("ListName=" + list.toUtf8() + "\r\n"));
}

void TstStartup::unloadableListEndsStartUp() {
    FormFixture fx;
    FakeBoxes boxes;
    const QString list = fx.ExeDir() + "big.dat";
    QFile l(list);
    QVERIFY(l.open(QIODevice::WriteOnly));
    QVERIFY(l.resize(TMemo::Capacity + 16)); // sparse: costs no disk
    l.close();
    fx.WriteIni("[ANY]\r\nListName=" + list.toUtf8() + "\r\n");
    TForm1& f = fx.Create();
    QCOMPARE(boxes.Texts("error").size(), 1);
    QVERIFY2(boxes.Texts("error")[0].startsWith("Text exceeds memo capacity\nСписок не открыт: файл «" + list + "»"),
             qPrintable(boxes.Texts("error")[0]));
    // The later steps were not done.
    QCOMPARE(f.OD2.FileName, QString());
    QCOMPARE(f.Edit1->text(), QString());
}

void TstStartup::fieldChangedButNotTakenOver() {
    FormFixture fx;
    fx.WriteIni("[DELAY]\r\nMode=1\r\nTime=20\r\n");
    TForm1& f = fx.Create();
    // Setting the text alone does not change the delay in force. Closing saves that delay, so the
    // file keeps 20 although the field shows 50.
    f.SpinEdit1->SetText(QStringLiteral("50"));
    f.close();
    QVERIFY(fx.ReadIni().contains("Time=20\r\n"));
}

void TstStartup::unwritableSettingsAtClosing() {
    FormFixture fx;
    FakeBoxes boxes;
    QVERIFY(QDir().mkdir(fx.Ini())); // a folder where the settings file should be
    QFile tmp(fx.ExeDir() + "~~Tmp.doc");
    QVERIFY(tmp.open(QIODevice::WriteOnly));
    tmp.close();
    TForm1& f = fx.Create();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.WordApplication1.Connect();
    QVERIFY(f.close());
    QVERIFY(!f.isVisible());
    // The library's words, then what happened in the user's.
    QCOMPARE(boxes.Texts("error"), QStringList{"Unable to write to " + fx.Ini() + "\n" + SettingsNotSavedLine(EISDIR)});
    QVERIFY(SettingsNotSavedLine(EISDIR).contains(QStringLiteral("папка")));
    QVERIFY(!f.WordApplication1.Connected());
    QVERIFY(!QFile::exists(fx.ExeDir() + "~~Tmp.doc"));
}

void TstStartup::unstorablePathToldOnceWhenPicked_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("key");
    // Each row pairs a button's object name with the ini key that the picked path would be stored
    // under.
    QTest::newRow("template") << "SpeedButton5" << "Etalon";
    QTest::newRow("list opened") << "SpeedButton2" << "ListName";
    QTest::newRow("list saved") << "SpeedButton3" << "ListName";
}

void TstStartup::unstorablePathToldOnceWhenPicked() {
    QFETCH(QString, button);
    QFETCH(QString, key);
    FormFixture fx;
    fx.WriteIni("[ANY]\r\nEtalon=/old/t.doc\r\nListName=/old/list.dat\r\n\r\n[DELAY]\r\nMode=0\r\nTime=5\r\n");
    const QString picked = fx.MakeTemplate(QStringLiteral("Zoë ★\ncard.odt"));
    TForm1& f = fx.Create();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    FakeBoxes boxes;
    FakeDialogs dialogs;
    dialogs.pick = picked;
    f.RadioGroup1->SetItemIndex(1); // a change that closing must still write
    auto* pick = f.findChild<QAbstractButton*>(button);
    QVERIFY(pick);
    pick->click();
    // The same box and text as a failed write at closing would give.
    const QString told = ErrorBoxText(WriteIniStringProblem(fx.Ini(), QStringLiteral("ANY"), key, picked));
    QVERIFY(told.contains(QStringLiteral("перевод строки")));
    QCOMPARE(boxes.shown, QStringList{QStringLiteral("error: ") + told});
    pick->click(); // the same path again: already told
    QCOMPARE(boxes.shown.size(), 1);
    // Kept for this run.
    QCOMPARE(key == QStringLiteral("Etalon") ? f.Edit1->text() : f.ListFileName, picked);

    QVERIFY(f.close());
    QCOMPARE(boxes.shown.size(), 1);
    // Not stored; everything else is.
    const QByteArray ini = fx.ReadIni();
    QVERIFY2(ini.contains(key == QStringLiteral("Etalon") ? "Etalon=/old/t.doc\r\n" : "ListName=/old/list.dat\r\n"),
             ini.constData());
    QVERIFY2(ini.contains("Mode=1\r\n"), ini.constData());
}

void TstStartup::windowOfInstalledCopy() {
    FolderTree t;
    const QString exe = t.MakeInstalled();
    FolderEnvironment env = t.Env();
    env.runtimeDir = t.MakeRuntime();
    SetFolderEnvironmentForTesting(&env);
    SetExecutablePathForTesting(exe + "velmora");
    // Taken before the form exists and compared after it is destroyed, this shows that a run
    // changes nothing in the installed program's own folder.
    const QStringList prefixBefore = t.Snapshot(t.root() + "/prefix");
    {
        FakeBoxes boxes;
        FakeOfficeLog office;
        TForm1 f(std::make_unique<FakeOffice>(office));
        const QString data = t.root() + "/home/.local/share/velmora/";
        QCOMPARE(f.ExeDir, exe);
        QCOMPARE(f.Edit1->text(), data + "Velmora.doc");
        QCOMPARE(ReadBytes(data + "Velmora.doc"), QByteArray("sample"));
        // OD1 takes its folder from the template's path, without the trailing slash. With no list
        // loaded, OD2 and SD1 get the data folder as it stands, slash included.
        QCOMPARE(f.OD1.InitialDir, QDir::cleanPath(data));
        QCOMPARE(f.OD2.InitialDir, data);
        QCOMPARE(f.SD1.InitialDir, data);

        f.Memo1->SetText(QStringLiteral("Анна"));
        f.SpeedButton4Click();
        QCOMPARE(office.calls.filter("SaveAs:"), QStringList{"SaveAs:" + t.root() + "/run/velmora/~~Tmp.doc"});
        // The fake office's log shows where the result was to be saved; the test itself puts a
        // file there for closing to remove.
        WriteBytes(t.root() + "/run/velmora/~~Tmp.doc", "merged");
        // What a crashed office leaves beside it goes with it at closing.
        WriteBytes(t.root() + "/run/velmora/.~lock.~~Tmp.doc#", ",someone,elsewhere,01.01.2020 10:00,file:///nowhere;");
        WriteBytes(t.root() + "/run/velmora/lu4711abc.tmp", "work file");
        f.close();
        QCOMPARE(boxes.Texts("error"), QStringList{});
        // The run went to its end: no place is kept, and the file is the settings alone.
        QCOMPARE(ReadBytes(t.root() + "/home/.config/velmora/Velmora.ini"),
                 "[ANY]\r\nEtalon=" + (data + "Velmora.doc").toUtf8() +
                     "\r\nListName=\r\n\r\n[DELAY]\r\nMode=0\r\nTime=1\r\n");
        // Hidden entries are listed too, because the lock file's name starts with a dot and would
        // otherwise be missed.
        QCOMPARE(QDir(t.root() + "/run/velmora").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{});
    }
    // The hooks are process-wide and one was given a pointer to the local env, so both are reset
    // before env goes out of scope, and after the form that relies on them is gone.
    SetExecutablePathForTesting(QString());
    SetFolderEnvironmentForTesting(nullptr);
    QCOMPARE(t.Snapshot(t.root() + "/prefix"), prefixBefore);
}

void TstStartup::windowWithUnusableFolders() {
    FolderTree t;
    WriteBytes(t.root() + "/home", "a file where the home folder should be");
    const QString exe = t.MakePlain();
    const FolderEnvironment env = t.Env(false);
    SetFolderEnvironmentForTesting(&env);
    SetExecutablePathForTesting(exe + "velmora");
    {
        FakeBoxes boxes;
        FakeOfficeLog office;
        TForm1 f(std::make_unique<FakeOffice>(office));
        const QString home = t.root() + "/home";
        QCOMPARE(boxes.Texts("error"),
                 QStringList{QStringLiteral("Не удаётся создать папку «") + home + QStringLiteral("/.config/velmora»: Not a directory\n") +
                             QStringLiteral("Не удаётся создать папку «") + home + QStringLiteral("/.local/share/velmora»: Not a directory\n") +
                             QStringLiteral("Не удаётся создать папку «") + home + QStringLiteral("/.cache/velmora»: Not a directory\n") +
                             QStringLiteral("Проверьте права доступа к папкам и перезапустите Velmora.")});
        // Start-up went on to its end; the window shows and closes.
        QCOMPARE(f.Edit1->text(), home + "/.local/share/velmora/Velmora.doc");
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        boxes.Clear();
        QVERIFY(f.close());
        QCOMPARE(boxes.Texts("error"), QStringList{"Unable to write to " + home + "/.config/velmora/Velmora.ini\n" +
                                                   SettingsNotSavedLine(ENOTDIR)});
        QVERIFY(!QFile::exists(exe + "Velmora.ini"));
    }
    SetExecutablePathForTesting(QString());
    SetFolderEnvironmentForTesting(nullptr);
}

VELMORA_TEST_MAIN(TstStartup)
#include "tst_startup.moc"
