// Nothing is ever written through a link: a symbolic link planted at a place where Velmora
// writes (by anyone who may write that folder) is replaced by a new file or left alone, and the
// file it points to keeps its bytes. (The temporary document and the office's own lock and work
// files beside it are tried with the real office in tst_officefaults.)
#include "files/IniFile.h"
#include "files/IniInPlace.h"
#include "files/ListFile.h"
#include "files/RunPlaceStore.h"
#include "files/Settings.h"
#include "office/OfficeInstance.h"
#include "os/Folders.h"
#include "os/InstanceLock.h"
#include "support/Files.h"
#include "support/FolderTree.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsLink(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A settings file as a run leaves it, with a value of the width that is written over in place.
const QByteArray kSettings = "[ANY]\r\nEtalon=/t.doc\r\n[CONTINUE]\r\n0123456789abcdef=0000000002\r\n";

} // namespace

class TstPlantedLinks : public QObject {
    Q_OBJECT
private slots:
    void linkNeverWrittenThrough_data();
    void linkNeverWrittenThrough();
};

void TstPlantedLinks::linkNeverWrittenThrough_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("dangling"); // the link points where nothing is yet
    QTest::addColumn<bool>("replaced"); // a file of ours stands at the link's place afterwards
    const QStringList places{"list saved", "settings written", "settings saved at closing",
                             "settings value written in place", "carry-on place kept", "sample template copied",
                             "window lock", "office profile's lock"};
    for (const QString& place : places) {
        const bool replaced = !place.contains("lock") && place != "sample template copied";
        QTest::addRow("%s", qPrintable(place)) << place << false << replaced;
        QTest::addRow("%s, dangling", qPrintable(place)) << place << true << replaced;
    }
}

void TstPlantedLinks::linkNeverWrittenThrough() {
    QFETCH(QString, place);
    QFETCH(bool, dangling);
    QFETCH(bool, replaced);
    FolderTree t;
    const QString target = t.root() + "/the user's file";
    const QByteArray targetBytes = place.contains("settings") || place.contains("carry-on") ? kSettings
                                                                                            : QByteArray("the user's own text\n");
    if (!dangling)
        WriteBytes(target, targetBytes);
    const QString folder = t.root() + "/folder";
    QVERIFY(QDir().mkpath(folder));
    QString link;
    std::function<void()> write;
    FolderEnvironment env = t.Env();
    if (place == "list saved") {
        link = folder + "/list.dat";
        write = [&] { SaveListFile(link, QStringLiteral("Иванов\r\nПетров")); };
    } else if (place == "settings written") {
        link = folder + "/Velmora.ini";
        write = [&] { WriteIniString(link, "ANY", "Etalon", "/new.doc"); };
    } else if (place == "settings saved at closing") {
        link = folder + "/Velmora.ini";
        write = [&] { SettingsFile(link).Save(Settings{}); };
    } else if (place == "settings value written in place") {
        link = folder + "/Velmora.ini";
        write = [&] { IniValueInPlace(link, "CONTINUE", "0123456789abcdef").Write("0000000003"); };
    } else if (place == "carry-on place kept") {
        link = folder + "/Velmora.ini";
        write = [&] {
            RunPlaceStore store(link);
            QVERIFY(store.Keep("0123456789abcdef", 3));
            QVERIFY(store.Keep("0123456789abcdef", 4));
        };
    } else if (place == "sample template copied") {
        const ProgramFolders f = LocateFolders(t.MakeInstalled(), env);
        link = f.templateDir + DefaultTemplateName;
        QVERIFY(QDir().mkpath(f.templateDir));
        write = [f] { PrepareFolders(f); };
    } else if (place == "window lock") {
        link = folder + "/window-1";
        write = [&] { QCOMPARE(InstanceLock(folder).Number(), 2); };
    } else if (place == "office profile's lock") {
        env.cacheHome = t.root() + "/cache";
        const QString slot = env.cacheHome + "/velmora/office-1";
        QVERIFY(QDir().mkpath(slot));
        link = slot + "/lock";
        write = [&] {
            SetFolderEnvironmentForTesting(&env);
            {
                office::OfficeInstance instance;
                QCOMPARE(QFileInfo(instance.ProfileFolder()).path(), env.cacheHome + "/velmora/office-2");
            }
            SetFolderEnvironmentForTesting(nullptr);
        };
    }
    QVERIFY(QFile::link(target, link));

    write();

    if (dangling) {
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(!IsLink(target));
    } else {
        QCOMPARE(ReadBytes(target), targetBytes);
        // Nor is it held locked.
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(::flock(file.handle(), LOCK_EX | LOCK_NB), 0);
    }
    QCOMPARE(IsLink(link), !replaced);
    if (replaced)
        QVERIFY(QFileInfo(link).isFile());
    if (place == "list saved")
        QCOMPARE(ReadBytes(link), QByteArray("\xC8\xE2\xE0\xED\xEE\xE2\r\n\xCF\xE5\xF2\xF0\xEE\xE2"));
    // What the link led to was read: the settings it held are kept in the new file.
    if (place == "settings value written in place" && !dangling)
        QCOMPARE(ReadBytes(link), QByteArray(kSettings).replace("0000000002", "0000000003"));
    if (place == "carry-on place kept")
        QCOMPARE(RunPlaceStore(link).PlaceOf("0123456789abcdef"), 4);
    QVERIFY(Leftovers(folder).isEmpty());
}

QTEST_GUILESS_MAIN(TstPlantedLinks)
#include "tst_plantedlinks.moc"
