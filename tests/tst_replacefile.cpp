// The one way a whole file is written: beside it and renamed over it, or into the file itself
// where a rename would lose its owner, its other names or its folder; a link at the place is
// replaced, never written through; a failed write leaves the old content.
#include "os/ReplaceFile.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/OtherUser.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kOld("old content\n");
const QByteArray kNew("the new content, longer than the old one\n");
const QByteArray kTarget("a file of the user's that a planted link points to\n");

bool IsLink(const QString& path) { return S_ISLNK(LinkStat(path).st_mode); }

void Link(const QString& target, const QString& link) {
    QCOMPARE(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

void HardLink(const QString& file, const QString& second) {
    QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(second).constData()), 0);
}

void Mode(const QString& path, mode_t mode) { QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0); }

} // namespace

class TstReplaceFile : public QObject {
    Q_OBJECT
private slots:
    void replaces_data();
    void replaces();
    void refuses_data();
    void refuses();
    void failedWriteKeepsOldContent_data();
    void failedWriteKeepsOldContent();
    void creates_data();
    void creates();
};

void TstReplaceFile::replaces_data() {
    QTest::addColumn<QString>("place");  // what stands at the file's place before the write
    QTest::addColumn<bool>("asNobody");  // written by user nobody
    QTest::addColumn<bool>("inPlace");   // written into the file that was there
    QTest::newRow("nothing") << "none" << false << false;
    QTest::newRow("own file: renamed over") << "own" << false << false;
    QTest::newRow("own file with an ACL: renamed over, ACL kept") << "acl" << false << false;
    QTest::newRow("hard-linked file: in place") << "hardlink" << false << true;
    QTest::newRow("another owner's file: in place") << "other owner" << false << true;
    QTest::newRow("folder takes no new file: in place") << "read-only folder" << true << true;
    // A link is replaced by the new file wherever it points.
    QTest::newRow("link to own file") << "link" << false << false;
    QTest::newRow("link to a hard-linked file") << "link to hardlink" << false << false;
    QTest::newRow("link to another owner's file") << "link to other owner" << false << false;
    QTest::newRow("link to a folder") << "link to folder" << false << false;
    QTest::newRow("dangling link") << "dangling link" << false << false;
    QTest::newRow("link to a link") << "link to link" << false << false;
}

void TstReplaceFile::replaces() {
    QFETCH(QString, place);
    QFETCH(bool, asNobody);
    QFETCH(bool, inPlace);
    const bool root = ::geteuid() == 0;
    if (!root && (asNobody || place.contains("other owner")))
        QSKIP("files of another user need root");
    QTemporaryDir tmp;
    Mode(tmp.path(), 0755); // another user may pass
    const QString folder = tmp.path() + "/folder";
    const QString elsewhere = tmp.path() + "/elsewhere";
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QDir().mkdir(elsewhere));
    const QString file = folder + "/Файл.dat";
    const QString target = elsewhere + "/target";
    const Identity me{::geteuid(), ::getegid()};
    const Identity nobody{kNobody, kNogroup};

    if (place == "own" || place == "acl" || place == "hardlink" || place == "other owner" ||
        place == "read-only folder") {
        WriteBytes(file, kOld);
        Mode(file, 0640);
    }
    if (place == "acl" && ::setxattr(QFile::encodeName(file).constData(), "system.posix_acl_access",
                                     SampleAcl().constData(), size_t(SampleAcl().size()), 0) != 0)
        QSKIP("this file system keeps no ACL");
    if (place == "hardlink")
        HardLink(file, folder + "/second name");
    if (place == "other owner")
        Own(file, nobody, 0666);
    if (place == "read-only folder") {
        Own(file, nobody, 0644);
        Mode(folder, 0755); // root's: nobody makes no file here
    }
    if (place.startsWith("link") && place != "link to folder" && place != "link to link") {
        WriteBytes(target, kTarget);
        Mode(target, 0666);
    }
    if (place == "link to hardlink")
        HardLink(target, elsewhere + "/second name");
    if (place == "link to other owner")
        Own(target, nobody, 0666);
    if (place == "link to link") {
        WriteBytes(target, kTarget);
        Link(target, elsewhere + "/between");
        Link(elsewhere + "/between", file);
    } else if (place == "link to folder") {
        Link(elsewhere, file);
    } else if (place == "dangling link") {
        Link(target, file);
    } else if (place.startsWith("link")) {
        Link(target, file);
    }
    const struct stat before = Stat(file);
    const struct stat targetBefore = Stat(target);
    const QByteArray aclBefore = Acl(file);

    FileWrite written;
    {
        ActingAs writer(asNobody ? nobody : me);
        if (asNobody)
            QCOMPARE(::geteuid(), kNobody);
        written = ReplaceFileContent(file, kNew);
    }

    QVERIFY2(written.Ok(), qPrintable(QString::number(int(written.result)) + " " + QString::number(written.error)));
    QCOMPARE(written.inPlace, inPlace);
    QCOMPARE(ReadBytes(file), kNew);
    QVERIFY(!IsLink(file));
    const struct stat after = Stat(file);
    QVERIFY(S_ISREG(after.st_mode));
    if (place.contains("link") && place != "hardlink") {
        // The link's target is as it was; the link's place holds a new file of ours.
        if (place == "dangling link") {
            QVERIFY(!QFileInfo::exists(target));
        } else if (place == "link to folder") {
            QVERIFY(QFileInfo(elsewhere).isDir());
            QVERIFY(QDir(elsewhere).isEmpty());
        } else {
            QCOMPARE(ReadBytes(target), kTarget);
            QCOMPARE(Stat(target).st_ino, targetBefore.st_ino);
            QCOMPARE(Stat(target).st_nlink, targetBefore.st_nlink);
            QCOMPARE(Stat(target).st_uid, targetBefore.st_uid);
        }
        QCOMPARE(after.st_uid, ::geteuid());
        const mode_t mask = ::umask(0);
        ::umask(mask);
        QCOMPARE(after.st_mode & 07777, 0666 & ~mask);
    } else if (place != "none") {
        QCOMPARE(after.st_ino == before.st_ino, inPlace);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_nlink, before.st_nlink);
        QCOMPARE(Acl(file), aclBefore);
    }
    if (place == "hardlink")
        QCOMPARE(ReadBytes(folder + "/second name"), kNew);
    if (place == "link to hardlink")
        QCOMPARE(ReadBytes(elsewhere + "/second name"), kTarget);
    QVERIFY(Leftovers(folder).isEmpty());
}

void TstReplaceFile::refuses_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<int>("error");
    QTest::newRow("a folder") << "folder" << EISDIR;
    QTest::newRow("a pipe") << "fifo" << EINVAL;
    QTest::newRow("a read-only file") << "read-only" << EACCES;
    QTest::newRow("a link in a folder that takes no new file") << "link, read-only folder" << EACCES;
}

// Nothing is written, and nothing waits: what stands there stays as it is.
void TstReplaceFile::refuses() {
    QFETCH(QString, place);
    QFETCH(int, error);
    const bool root = ::geteuid() == 0;
    QTemporaryDir tmp;
    Mode(tmp.path(), 0755);
    const QString folder = tmp.path() + "/folder";
    QVERIFY(QDir().mkdir(folder));
    const QString file = folder + "/file";
    const QString target = tmp.path() + "/target";
    const Identity nobody{kNobody, kNogroup};
    bool asNobody = false;
    if (place == "folder") {
        QVERIFY(QDir().mkdir(file));
    } else if (place == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else if (place == "read-only") {
        WriteBytes(file, kOld);
        Mode(file, 0444);
        if (root) { // root may write anything: as nobody, whose file it is
            Own(file, nobody, 0444);
            asNobody = true;
        }
    } else {
        WriteBytes(target, kTarget);
        Link(target, file);
        Mode(target, 0666);
        Mode(folder, 0555);
        if (root) {
            Mode(folder, 0755); // root's: nobody makes no file here
            asNobody = true;
        }
    }
    const struct stat before = LinkStat(file);
    FileWrite written;
    {
        ActingAs writer(asNobody ? nobody : Identity{::geteuid(), ::getegid()});
        written = ReplaceFileContent(file, kNew);
    }
    Mode(folder, 0755);
    QCOMPARE(int(written.result), int(ReplaceFileResult::CannotCreate));
    QCOMPARE(written.error, error);
    const struct stat after = LinkStat(file);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    if (place == "read-only")
        QCOMPARE(ReadBytes(file), kOld);
    if (place.startsWith("link")) {
        QVERIFY(IsLink(file));
        QCOMPARE(ReadBytes(target), kTarget);
    }
    QVERIFY(Leftovers(folder).isEmpty());
}

void TstReplaceFile::failedWriteKeepsOldContent_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("renamed over") << "own" << false;
    QTest::newRow("in place, hard-linked") << "hardlink" << true;
}

// The disk fills midway (a file size limit stands in for it, for root too): the old content is
// all there is, under every name, and no temporary file stays.
void TstReplaceFile::failedWriteKeepsOldContent() {
    QFETCH(QString, place);
    QFETCH(bool, inPlace);
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/file";
    WriteBytes(file, kOld);
    if (place == "hardlink")
        HardLink(file, tmp.path() + "/second name");
    const struct stat before = Stat(file);
    FileSizeLimit limit;
    QVERIFY(limit.Set(rlim_t(kOld.size() + 4)));
    const FileWrite written = ReplaceFileContent(file, kNew);
    limit.Lift();
    QCOMPARE(int(written.result), int(ReplaceFileResult::WriteFailed));
    QCOMPARE(written.inPlace, inPlace);
    QCOMPARE(written.error, EFBIG);
    QCOMPARE(ReadBytes(file), kOld);
    QCOMPARE(Stat(file).st_ino, before.st_ino);
    QCOMPARE(Stat(file).st_size, before.st_size);
    if (place == "hardlink")
        QCOMPARE(ReadBytes(tmp.path() + "/second name"), kOld);
    QVERIFY(Leftovers(tmp.path()).isEmpty());
}

void TstReplaceFile::creates_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("umask");
    const int ok = int(ReplaceFileResult::Ok), exists = int(ReplaceFileResult::Exists);
    QTest::newRow("nothing there, umask 022") << "none" << ok << 022;
    QTest::newRow("nothing there, umask 077") << "none" << ok << 077;
    QTest::newRow("a file") << "file" << exists << 022;
    QTest::newRow("a link to a file") << "link" << exists << 022;
    QTest::newRow("a dangling link") << "dangling" << exists << 022;
}

// A file is made whole, with the user's umask, or not at all: nothing there is ever replaced.
void TstReplaceFile::creates() {
    QFETCH(QString, place);
    QFETCH(int, result);
    QFETCH(int, umask);
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/new";
    const QString target = tmp.path() + "/target";
    if (place == "file")
        WriteBytes(file, kOld);
    if (place == "link")
        WriteBytes(target, kTarget);
    if (place == "link" || place == "dangling")
        Link(target, file);
    const mode_t saved = ::umask(mode_t(umask));
    const FileWrite written = CreateFileContent(file, kNew);
    ::umask(saved);
    QCOMPARE(int(written.result), result);
    if (place == "none") {
        QCOMPARE(ReadBytes(file), kNew);
        QCOMPARE(int(Stat(file).st_mode & 07777), 0666 & ~umask);
    } else if (place == "file") {
        QCOMPARE(ReadBytes(file), kOld);
    } else {
        QVERIFY(IsLink(file));
        QCOMPARE(ReadBytes(target), place == "link" ? kTarget : QByteArray("<missing>"));
    }
    QVERIFY(Leftovers(tmp.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TstReplaceFile)
#include "tst_replacefile.moc"
