// Where the program's files live: beside the executable, or in the user's own folders for an
// installed copy and for one whose folder the user cannot write.
#include "support/FolderTree.h"

#include "os/Folders.h"
#include "util/Exceptions.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What every folder error at start-up ends with.
const QString kCheckFolders = QStringLiteral("Проверьте права доступа к папкам и перезапустите Velmora");

// Uses lstat, so a symbolic link is reported as itself and not as its target. The mask drops the
// file type and keeps the permission, set-id and sticky bits: a private folder with st_mode 040700
// gives 0700. A missing path gives -1, which equals no mode but has every bit set, so test a
// single bit only after the file is known to exist.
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
    void markersSampleCopiedBeside_data();
    void markersSampleCopiedBeside();
    void runtimeFolder_data();
    void runtimeFolder();
    void privateTempFolder_data();
    void privateTempFolder();
    void unusableFolderIsNamed();
};

// Paths are written with placeholders because the tree of a row, and so its root, exists only once
// locate() runs.
void TstFolders::locate_data() {
    QTest::addColumn<QString>("layout"); // installed, plain
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QStringList>("xdg"); // config, data, cache, runtime ("" unset; "<r>" the tree)
    // settings, template, temp, sample ("<exe>" the executable's folder); empty: all beside it
    QTest::addColumn<QStringList>("expected");

    // An empty string stands for a variable that is not set, so the defaults under the home folder
    // apply.
    const QStringList unset{"", "", "", ""};
    QTest::newRow("build folder") << "plain" << true << unset << QStringList{};
    QTest::newRow("installed, defaults")
        << "installed" << true << unset
        << QStringList{"<r>/home/.config/velmora/", "<r>/home/.local/share/velmora/", "<r>/home/.cache/velmora/",
                       "<r>/prefix/share/velmora/Velmora.doc"};
    // Both a cache and a runtime folder are given, and the runtime folder wins for temporary
    // files. The data folder ends in a slash while the others do not, and the result must not show
    // a doubled one.
    QTest::newRow("installed, own folders")
        << "installed" << true << QStringList{"<r>/cfg", "<r>/data/", "<r>/cache", "<r>/run"}
        << QStringList{"<r>/cfg/velmora/", "<r>/data/velmora/", "<r>/run/velmora/",
                       "<r>/prefix/share/velmora/Velmora.doc"};
    // The expected paths equal those of the row with nothing set: a relative value counts as no
    // value.
    QTest::newRow("installed, relative names ignored")
        << "installed" << true << QStringList{"cfg", "data", "cache", "run"}
        << QStringList{"<r>/home/.config/velmora/", "<r>/home/.local/share/velmora/", "<r>/home/.cache/velmora/",
                       "<r>/prefix/share/velmora/Velmora.doc"};
    // The user's folders take over, but the sample still comes from beside the executable, since a
    // plain copy has no share folder. With no runtime folder given, the temporary files go to the
    // cache.
    QTest::newRow("unwritable copy")
        << "plain" << false << QStringList{"", "", "<r>/cache", ""}
        << QStringList{"<r>/home/.config/velmora/", "<r>/home/.local/share/velmora/", "<r>/cache/velmora/",
                       "<exe>Velmora.doc"};
    // The result is the same as for a writable installed copy, so the write permission makes no
    // difference there.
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
    FolderTree t;
    const QString exe = layout == "installed" ? t.MakeInstalled() : t.MakePlain();
    // Takes its argument by value, so the fetched lists stay as they are, and an empty string
    // stays empty. The executable's folder ends in a slash and the root does not, which is why the
    // rows write "<exe>Velmora.doc" but "<r>/home".
    auto fill = [&](QString s) { return s.replace("<r>", t.root()).replace("<exe>", exe); };
    FolderEnvironment env = t.Env(writable);
    env.configHome = fill(xdg[0]);
    env.dataHome = fill(xdg[1]);
    env.cacheHome = fill(xdg[2]);
    env.runtimeDir = fill(xdg[3]);
    // Unlike the other folders, the runtime folder must really exist to be chosen, as the
    // "missing" row of runtimeFolder() shows, so it is made before LocateFolders() looks.
    if (xdg[3] == "<r>/run")
        QVERIFY(!t.MakeRuntime().isEmpty());

    const ProgramFolders f = LocateFolders(exe, env);
    // An empty list means that everything stays beside the executable. Returning here also keeps
    // the indexing below away from an empty list.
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
    FolderTree t;
    const ProgramFolders f = LocateFolders(t.MakeInstalled(), t.Env());
    // Taken after MakeInstalled() has built the prefix and before the folders are prepared, so the
    // comparison at the end shows that the installed files were only read.
    const QStringList prefixBefore = t.Snapshot(t.root() + "/prefix");
    PrepareFolders(f);
    for (const QString& dir : {f.settingsDir, f.templateDir, f.tempDir})
        QCOMPARE(Mode(dir), 0700);
    QCOMPARE(Mode(t.root() + "/home/.local"), 0700); // missing parents are made the same way
    QCOMPARE(ReadBytes(f.templateDir + "Velmora.doc"), QByteArray("sample"));
    QVERIFY(Mode(f.templateDir + "Velmora.doc") & S_IWUSR); // the copy is the user's to edit
    // Hidden entries are included, so that a leftover work file with a leading dot would be seen
    // too.
    QCOMPARE(QDir(f.templateDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Velmora.doc"}); // no work file left behind
    QCOMPARE(t.Snapshot(t.root() + "/prefix"), prefixBefore);

    // Beside the executable nothing is made.
    FolderTree plain;
    // The home folder itself must not appear, which shows that not even a parent folder was made.
    PrepareFolders(LocateFolders(plain.MakePlain(), plain.Env()));
    QVERIFY(!QFile::exists(plain.root() + "/home"));
}

void TstFolders::existingCopyIsKept() {
    FolderTree t;
    const ProgramFolders f = LocateFolders(t.MakeInstalled(), t.Env());
    QVERIFY(QDir().mkpath(f.templateDir));
    WriteBytes(f.templateDir + "Velmora.doc", "edited by the user");
    // Two calls stand for two starts of the program: the first finds only the template folder, the
    // second finds all the folders in place.
    PrepareFolders(f);
    PrepareFolders(f);
    QCOMPARE(ReadBytes(f.templateDir + "Velmora.doc"), QByteArray("edited by the user"));
}

// The sample of the markers follows the default template's rule: copied once, beside it, never over
// the user's own; without it the default template is copied alone.
void TstFolders::markersSampleCopiedBeside_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("shipped");  // the sample of the markers lies beside the sample template
    QTest::addColumn<bool>("userCopy"); // the user has a copy of it already
    QTest::newRow("installed") << "installed" << true << false;
    QTest::newRow("installed, the user's copy kept") << "installed" << true << true;
    QTest::newRow("installed without it") << "installed" << false << false;
    QTest::newRow("unwritable copy") << "plain" << true << false;
}

void TstFolders::markersSampleCopiedBeside() {
    QFETCH(QString, layout);
    QFETCH(bool, shipped);
    QFETCH(bool, userCopy);
    FolderTree t;
    const QString exe = layout == "installed" ? t.MakeInstalled() : t.MakePlain();
    const ProgramFolders f = LocateFolders(exe, t.Env(layout == "installed"));
    QVERIFY(f.perUser);
    const QString sample = QFileInfo(f.sampleTemplate).path() + "/Velmora-markers.doc";
    if (shipped)
        WriteBytes(sample, "markers sample");
    if (userCopy) {
        QVERIFY(QDir().mkpath(f.templateDir));
        WriteBytes(f.templateDir + "Velmora-markers.doc", "edited by the user");
    }
    PrepareFolders(f);
    PrepareFolders(f);
    QCOMPARE(ReadBytes(f.templateDir + "Velmora.doc"), ReadBytes(f.sampleTemplate));
    if (!shipped) {
        QCOMPARE(QDir(f.templateDir).entryList(QDir::Files), QStringList{"Velmora.doc"});
        return;
    }
    QCOMPARE(ReadBytes(f.templateDir + "Velmora-markers.doc"),
             userCopy ? QByteArray("edited by the user") : QByteArray("markers sample"));
    QVERIFY(Mode(f.templateDir + "Velmora-markers.doc") & S_IWUSR);
}

// The runtime folder is used only if it is a directory, belongs to the user and gives no rights to
// anybody else. Otherwise the choice falls back to the cache without an error.
void TstFolders::runtimeFolder_data() {
    QTest::addColumn<QString>("runtime"); // what XDG_RUNTIME_DIR names
    QTest::addColumn<bool>("used");       // false: the cache folder takes its place
    QTest::newRow("the user's, 0700") << "dir 0700" << true;
    QTest::newRow("a link to the user's, 0700") << "link" << true;
    QTest::newRow("unset") << "unset" << false;
    QTest::newRow("relative") << "relative" << false;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("a file") << "file" << false;
    QTest::newRow("open to others, 0755") << "dir 0755" << false;
    QTest::newRow("group may read, 0750") << "dir 0750" << false;
    QTest::newRow("another user's, as after su") << "other user" << false;
}

void TstFolders::runtimeFolder() {
    QFETCH(QString, runtime);
    QFETCH(bool, used);
    FolderTree t;
    FolderEnvironment env = t.Env();
    const QString run = t.root() + "/run";
    // The "unset" row matches none of these branches and keeps the value that Env() supplies.
    if (runtime.startsWith("dir ") || runtime == "other user") {
        QVERIFY(QDir().mkpath(run));
        // The "other user" row also gets 0700, so the owner is the only thing that can rule the
        // folder out.
        const int mode = runtime == "dir 0755" ? 0755 : runtime == "dir 0750" ? 0750 : 0700;
        QCOMPARE(::chmod(QFile::encodeName(run).constData(), mode_t(mode)), 0);
        // The row name is tested first, so the owner is changed for that row alone. Without the
        // right to do so the row is skipped and not failed.
        if (runtime == "other user" && ::chown(QFile::encodeName(run).constData(), 65534, 65534) != 0)
            QSKIP("giving a folder to another user needs root");
        env.runtimeDir = run;
    } else if (runtime == "link") {
        QVERIFY(!t.MakeRuntime("real-run").isEmpty());
        QVERIFY(QFile::link(t.root() + "/real-run", run));
        env.runtimeDir = run;
    } else if (runtime == "relative") {
        env.runtimeDir = "run";
    } else if (runtime == "missing") {
        env.runtimeDir = run;
    } else if (runtime == "file") {
        WriteBytes(run, "x");
        env.runtimeDir = run;
    }
    const ProgramFolders f = LocateFolders(t.MakeInstalled(), env);
    // For the "link" row the path keeps the name of the link and is not resolved to real-run.
    QCOMPARE(f.tempDir, used ? run + "/velmora/" : t.root() + "/home/.cache/velmora/");
    // The folder chosen is made private, and nothing is told: the cache is a usable folder.
    PrepareFolders(f);
    QCOMPARE(Mode(f.tempDir), 0700);
}

// The rules are stricter than for the runtime folder around it: there a link to a private folder
// is accepted, here a link is refused. An open folder of the user's own is not refused but
// tightened to 0700.
void TstFolders::privateTempFolder_data() {
    QTest::addColumn<QString>("existing"); // what stands at the temporary folder's place already
    QTest::addColumn<QString>("error");    // empty: made private
    QTest::newRow("open folder") << "dir 0755" << "";
    QTest::newRow("link to a folder") << "link"
                                      << QStringLiteral("Папка «<t>» — ссылка или чужая папка, временный документ в ней "
                                                        "хранить нельзя\n") + kCheckFolders;
    QTest::newRow("a file") << "file" << QStringLiteral("Не удаётся создать папку «<t>»: Not a directory\n") + kCheckFolders;
}

void TstFolders::privateTempFolder() {
    QFETCH(QString, existing);
    QFETCH(QString, error);
    FolderTree t;
    FolderEnvironment env = t.Env();
    env.runtimeDir = t.MakeRuntime();
    const ProgramFolders f = LocateFolders(t.MakeInstalled(), env);
    // Drops the trailing slash. A file or a link could not be created under a name that ends in
    // one, and the error texts name the folder without it.
    const QString temp = QDir::cleanPath(f.tempDir);
    QCOMPARE(temp, env.runtimeDir + "/velmora");
    if (existing == "dir 0755") {
        QVERIFY(QDir().mkdir(temp));
        QVERIFY(::chmod(QFile::encodeName(temp).constData(), 0755) == 0);
    } else if (existing == "link") {
        // The target is an ordinary folder of the same user, so being a link is the only ground
        // for refusal.
        QVERIFY(QDir().mkdir(t.root() + "/elsewhere"));
        QVERIFY(QFile::link(t.root() + "/elsewhere", temp));
    } else {
        WriteBytes(temp, "x");
    }
    try {
        PrepareFolders(f);
        // Reached when nothing was thrown, so a row that expects an error fails here. The reverse
        // case fails below, where the message is compared with an empty text.
        QVERIFY2(error.isEmpty(), "no error raised");
        QCOMPARE(Mode(temp), 0700);
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), QString(error).replace("<t>", temp));
    }
}

void TstFolders::unusableFolderIsNamed() {
    FolderTree t;
    // A plain file takes the place of the configuration folder, so no folder can be made below it
    // and the system reports "Not a directory".
    WriteBytes(t.root() + "/cfgfile", "not a folder");
    FolderEnvironment env = t.Env();
    env.configHome = t.root() + "/cfgfile";
    const ProgramFolders f = LocateFolders(t.MakeInstalled(), env);
    try {
        PrepareFolders(f);
        QFAIL("no error raised");
    } catch (const Exception& e) {
        // The whole message is compared, so it must name the settings folder alone and end with
        // the advice once.
        QCOMPARE(e.Message(), QStringLiteral("Не удаётся создать папку «") + t.root() +
                                  QStringLiteral("/cfgfile/velmora»: Not a directory\n") + kCheckFolders);
    }
    // The other folders are still made.
    QCOMPARE(ReadBytes(f.templateDir + "Velmora.doc"), QByteArray("sample"));
    // One folder that cannot be made does not stop the work on the others, even though
    // PrepareFolders() ends with an exception.
    QCOMPARE(Mode(f.tempDir), 0700);
}

// No window is opened here, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TstFolders)
#include "tst_folders.moc"
