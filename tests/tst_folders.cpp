// Where the program's files live: beside the executable, or in the user's own folders for an
// installed copy and for one whose folder the user cannot write.
#include "support/FakeBoxes.h"
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "os/Folders.h"
#include "printing/RunPlace.h"
#include "ui/widgets/Memo.h"

#include <QDirIterator>
#include <QLineEdit>

#include <sys/stat.h>

namespace {

// A tree in a temporary folder: an installed prefix, a plain copy, and a home.
struct Tree {
    QTemporaryDir dir;
    QString root() const { return dir.path(); }

    QString MakeInstalled() {
        QDir().mkpath(root() + "/prefix/bin");
        QDir().mkpath(root() + "/prefix/share/velmora");
        WriteBytes(root() + "/prefix/share/velmora/Velmora.doc", "sample");
        return root() + "/prefix/bin/";
    }
    QString MakePlain() {
        QDir().mkpath(root() + "/copy");
        WriteBytes(root() + "/copy/Velmora.doc", "sample beside");
        return root() + "/copy/";
    }
    FolderEnvironment Env(bool writable = true) const {
        FolderEnvironment env;
        env.home = root() + "/home";
        env.canWrite = [writable](const QString&) { return writable; };
        return env;
    }
    // Every path below the folder with its bytes (files) or "/" (folders).
    QStringList Snapshot(const QString& folder) const {
        QStringList out;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            out << path + (it.fileInfo().isDir() ? QStringLiteral("/") : QStringLiteral("=") + ReadBytes(path));
        }
        out.sort();
        return out;
    }
};

int Mode(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class TstFolders : public QObject {
    Q_OBJECT
private slots:
    void locate_data();
    void locate();
    void prepareFromNothing();
    void existingCopyIsKept();
    void privateTempFolder_data();
    void privateTempFolder();
    void unusableFolderIsNamed();
    void windowOfInstalledCopy();
    void windowWithUnusableFolders();
};

void TstFolders::locate_data() {
    QTest::addColumn<QString>("layout"); // installed, plain
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QStringList>("xdg"); // config, data, cache, runtime ("" unset; "<r>" the tree)
    // settings, template, temp, sample ("<exe>" the executable's folder); empty: all beside it
    QTest::addColumn<QStringList>("expected");

    const QStringList unset{"", "", "", ""};
    QTest::newRow("build folder") << "plain" << true << unset << QStringList{};
    QTest::newRow("installed, defaults")
        << "installed" << true << unset
        << QStringList{"<r>/home/.config/velmora/", "<r>/home/.local/share/velmora/", "<r>/home/.cache/velmora/",
                       "<r>/prefix/share/velmora/Velmora.doc"};
    QTest::newRow("installed, own folders")
        << "installed" << true << QStringList{"<r>/cfg", "<r>/data/", "<r>/cache", "<r>/run"}
        << QStringList{"<r>/cfg/velmora/", "<r>/data/velmora/", "<r>/run/velmora/",
                       "<r>/prefix/share/velmora/Velmora.doc"};
    QTest::newRow("installed, relative names ignored")
        << "installed" << true << QStringList{"cfg", "data", "cache", "run"}
        << QStringList{"<r>/home/.config/velmora/", "<r>/home/.local/share/velmora/", "<r>/home/.cache/velmora/",
                       "<r>/prefix/share/velmora/Velmora.doc"};
    QTest::newRow("unwritable copy")
        << "plain" << false << QStringList{"", "", "<r>/cache", ""}
        << QStringList{"<r>/home/.config/velmora/", "<r>/home/.local/share/velmora/", "<r>/cache/velmora/",
                       "<exe>Velmora.doc"};
    QTest::newRow("installed, unwritable")
        << "installed" << false << unset
        << QStringList{"<r>/home/.config/velmora/", "<r>/home/.local/share/velmora/", "<r>/home/.cache/velmora/",
                       "<r>/prefix/share/velmora/Velmora.doc"};
}

void TstFolders::locate() {
    QFETCH(QString, layout);
    QFETCH(bool, writable);
    QFETCH(QStringList, xdg);
    QFETCH(QStringList, expected);
    Tree t;
    const QString exe = layout == "installed" ? t.MakeInstalled() : t.MakePlain();
    auto fill = [&](QString s) { return s.replace("<r>", t.root()).replace("<exe>", exe); };
    FolderEnvironment env = t.Env(writable);
    env.configHome = fill(xdg[0]);
    env.dataHome = fill(xdg[1]);
    env.cacheHome = fill(xdg[2]);
    env.runtimeDir = fill(xdg[3]);

    const ProgramFolders f = LocateFolders(exe, env);
    if (expected.isEmpty()) {
        QVERIFY(!f.perUser);
        QCOMPARE(QStringList({f.settingsDir, f.templateDir, f.tempDir, f.dialogDir}), QStringList(4, exe));
        return;
    }
    QVERIFY(f.perUser);
    QCOMPARE(f.settingsDir, fill(expected[0]));
    QCOMPARE(f.templateDir, fill(expected[1]));
    QCOMPARE(f.tempDir, fill(expected[2]));
    QCOMPARE(f.sampleTemplate, fill(expected[3]));
    QCOMPARE(f.dialogDir, f.templateDir); // the user's template folder takes the executable folder's place
}

void TstFolders::prepareFromNothing() {
    Tree t;
    const ProgramFolders f = LocateFolders(t.MakeInstalled(), t.Env());
    const QStringList prefixBefore = t.Snapshot(t.root() + "/prefix");
    PrepareFolders(f);
    for (const QString& dir : {f.settingsDir, f.templateDir, f.tempDir})
        QCOMPARE(Mode(dir), 0700);
    QCOMPARE(Mode(t.root() + "/home/.local"), 0700); // missing parents are made the same way
    QCOMPARE(ReadBytes(f.templateDir + "Velmora.doc"), QByteArray("sample"));
    QVERIFY(Mode(f.templateDir + "Velmora.doc") & S_IWUSR); // the copy is the user's to edit
    QCOMPARE(QDir(f.templateDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Velmora.doc"}); // no work file left behind
    QCOMPARE(t.Snapshot(t.root() + "/prefix"), prefixBefore);

    // Beside the executable nothing is made.
    Tree plain;
    PrepareFolders(LocateFolders(plain.MakePlain(), plain.Env()));
    QVERIFY(!QFile::exists(plain.root() + "/home"));
}

void TstFolders::existingCopyIsKept() {
    Tree t;
    const ProgramFolders f = LocateFolders(t.MakeInstalled(), t.Env());
    QVERIFY(QDir().mkpath(f.templateDir));
    WriteBytes(f.templateDir + "Velmora.doc", "edited by the user");
    PrepareFolders(f);
    PrepareFolders(f);
    QCOMPARE(ReadBytes(f.templateDir + "Velmora.doc"), QByteArray("edited by the user"));
}

void TstFolders::privateTempFolder_data() {
    QTest::addColumn<QString>("existing"); // what stands at the temporary folder's place already
    QTest::addColumn<QString>("error");    // empty: made private
    QTest::newRow("open folder") << "dir 0755" << "";
    QTest::newRow("link to a folder") << "link" << "Folder <t> is not private to this user";
    QTest::newRow("a file") << "file" << "Cannot create folder <t>: Not a directory";
}

void TstFolders::privateTempFolder() {
    QFETCH(QString, existing);
    QFETCH(QString, error);
    Tree t;
    FolderEnvironment env = t.Env();
    env.runtimeDir = t.root() + "/run";
    const ProgramFolders f = LocateFolders(t.MakeInstalled(), env);
    const QString temp = QDir::cleanPath(f.tempDir);
    QVERIFY(QDir().mkpath(t.root() + "/run"));
    if (existing == "dir 0755") {
        QVERIFY(QDir().mkdir(temp));
        QVERIFY(::chmod(QFile::encodeName(temp).constData(), 0755) == 0);
    } else if (existing == "link") {
        QVERIFY(QDir().mkdir(t.root() + "/elsewhere"));
        QVERIFY(QFile::link(t.root() + "/elsewhere", temp));
    } else {
        WriteBytes(temp, "x");
    }
    try {
        PrepareFolders(f);
        QVERIFY2(error.isEmpty(), "no error raised");
        QCOMPARE(Mode(temp), 0700);
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), QString(error).replace("<t>", temp));
    }
}

void TstFolders::unusableFolderIsNamed() {
    Tree t;
    WriteBytes(t.root() + "/cfgfile", "not a folder");
    FolderEnvironment env = t.Env();
    env.configHome = t.root() + "/cfgfile";
    const ProgramFolders f = LocateFolders(t.MakeInstalled(), env);
    try {
        PrepareFolders(f);
        QFAIL("no error raised");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), "Cannot create folder " + t.root() + "/cfgfile/velmora: Not a directory");
    }
    // The other folders are still made.
    QCOMPARE(ReadBytes(f.templateDir + "Velmora.doc"), QByteArray("sample"));
    QCOMPARE(Mode(f.tempDir), 0700);
}

void TstFolders::windowOfInstalledCopy() {
    Tree t;
    const QString exe = t.MakeInstalled();
    FolderEnvironment env = t.Env();
    env.runtimeDir = t.root() + "/run";
    QVERIFY(QDir().mkpath(env.runtimeDir));
    SetFolderEnvironmentForTesting(&env);
    SetExecutablePathForTesting(exe + "velmora");
    const QStringList prefixBefore = t.Snapshot(t.root() + "/prefix");
    {
        FakeBoxes boxes;
        FakeOfficeLog office;
        TForm1 f(std::make_unique<FakeOffice>(office));
        const QString data = t.root() + "/home/.local/share/velmora/";
        QCOMPARE(f.ExeDir, exe);
        QCOMPARE(f.Edit1->text(), data + "Velmora.doc");
        QCOMPARE(ReadBytes(data + "Velmora.doc"), QByteArray("sample"));
        QCOMPARE(f.OD1.InitialDir, QDir::cleanPath(data));
        QCOMPARE(f.OD2.InitialDir, data);
        QCOMPARE(f.SD1.InitialDir, data);

        f.Memo1->SetText(QStringLiteral("Анна"));
        f.SpeedButton4Click();
        QCOMPARE(office.calls.filter("SaveAs:"), QStringList{"SaveAs:" + t.root() + "/run/velmora/~~Tmp.doc"});
        WriteBytes(t.root() + "/run/velmora/~~Tmp.doc", "merged");
        f.close();
        QCOMPARE(boxes.Texts("error"), QStringList{});
        // The run kept its place there too: nothing to go on with, the list done.
        QCOMPARE(ReadBytes(t.root() + "/home/.config/velmora/Velmora.ini"),
                 "[CONTINUE]\r\nLine=0000000000\r\nList=" + ListFingerprint({QStringLiteral("Анна")}).toUtf8() +
                     "\r\n\r\n[ANY]\r\nEtalon=" + (data + "Velmora.doc").toUtf8() +
                     "\r\nListName=\r\n\r\n[DELAY]\r\nMode=0\r\nTime=1\r\n");
        QVERIFY(!QFile::exists(t.root() + "/run/velmora/~~Tmp.doc"));
    }
    SetExecutablePathForTesting(QString());
    SetFolderEnvironmentForTesting(nullptr);
    QCOMPARE(t.Snapshot(t.root() + "/prefix"), prefixBefore);
}

void TstFolders::windowWithUnusableFolders() {
    Tree t;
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
                 QStringList{"Cannot create folder " + home + "/.config/velmora: Not a directory\n"
                             "Cannot create folder " + home + "/.local/share/velmora: Not a directory\n"
                             "Cannot create folder " + home + "/.cache/velmora: Not a directory."});
        // Start-up went on to its end; the window shows and closes.
        QCOMPARE(f.Edit1->text(), home + "/.local/share/velmora/Velmora.doc");
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        boxes.Clear();
        QVERIFY(f.close());
        QCOMPARE(boxes.Texts("error"), QStringList{"Unable to write to " + home + "/.config/velmora/Velmora.ini."});
        QVERIFY(!QFile::exists(exe + "Velmora.ini"));
    }
    SetExecutablePathForTesting(QString());
    SetFolderEnvironmentForTesting(nullptr);
}

VELMORA_TEST_MAIN(TstFolders)
#include "tst_folders.moc"
