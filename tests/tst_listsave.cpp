// Saving a list over a file that a rename would spoil: one of another owner, one with a second
// name, one in a folder that takes no new file, one with an ACL. The file itself is written and
// keeps its owner, mode, links and ACL; a failed write leaves the old text and says so.
#include "files/ListFile.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/OtherUser.h"
#include "util/Exceptions.h"

#include <QTemporaryDir>
#include <QtTest>

class TstListSave : public QObject {
    Q_OBJECT
private slots:
    void keepsTheFile_data();
    void keepsTheFile();
    void failedWriteInPlaceKeepsOldText();
};

void TstListSave::keepsTheFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("asNobody"); // saved by another user than the file's folder's owner
    QTest::addColumn<bool>("inPlace");  // the same file afterwards (else a new one renamed over it)
    QTest::newRow("own file in own folder") << "own" << false << false;
    QTest::newRow("shared file of another owner") << "shared" << false << true;
    QTest::newRow("shared file, folder not the saver's") << "shared-root" << true << true;
    QTest::newRow("hard-linked file") << "hardlink" << false << true;
    QTest::newRow("file in a folder that takes no new file") << "read-only folder" << true << true;
    QTest::newRow("file with an ACL") << "acl" << false << false;
}

void TstListSave::keepsTheFile() {
    QFETCH(QString, kind);
    QFETCH(bool, asNobody);
    QFETCH(bool, inPlace);
    const bool root = ::geteuid() == 0;
    if (!root && kind != "own" && kind != "hardlink" && kind != "acl")
        QSKIP("files of another user need root");
    QTemporaryDir tmp;
    QVERIFY(::chmod(QFile::encodeName(tmp.path()).constData(), 0755) == 0); // another user may pass
    const QString folder = tmp.path() + "/lists";
    QVERIFY(QDir().mkdir(folder));
    const QString file = folder + "/Список.dat";
    WriteBytes(file, "old text\r\nof the list\r\n");
    const Identity me{::geteuid(), ::getegid()};
    const Identity nobody{kNobody, kNogroup};
    if (kind == "own" || kind == "acl") {
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    } else if (kind == "shared") {
        Own(file, nobody, 0666);
    } else if (kind == "shared-root") {
        Own(file, me, 0666);
    } else if (kind == "hardlink") {
        QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(file + ".link").constData()), 0);
    } else if (kind == "read-only folder") {
        Own(file, nobody, 0644);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0); // root's: nobody makes no file here
    }
    if (kind == "acl" && ::setxattr(QFile::encodeName(file).constData(), "system.posix_acl_access",
                                    SampleAcl().constData(), size_t(SampleAcl().size()), 0) != 0)
        QSKIP("this file system keeps no ACL");
    const struct stat before = Stat(file);
    const QByteArray aclBefore = Acl(file);

    const QString text = QStringLiteral("Иванов Иван\r\nПетрова Анна");
    {
        ActingAs saver(asNobody ? nobody : me);
        if (asNobody)
            QCOMPARE(::geteuid(), kNobody);
        SaveListFile(file, text);
    }

    const struct stat after = Stat(file);
    QCOMPARE(ReadBytes(file), QByteArray("\xC8\xE2\xE0\xED\xEE\xE2 \xC8\xE2\xE0\xED\r\n\xCF\xE5\xF2\xF0\xEE\xE2\xE0 \xC0\xED\xED\xE0"));
    QCOMPARE(after.st_ino == before.st_ino, inPlace);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_nlink, before.st_nlink);
    QCOMPARE(Acl(file), aclBefore);
    if (kind == "hardlink")
        QCOMPARE(ReadBytes(file + ".link"), ReadBytes(file));
    QVERIFY(Leftovers(folder).isEmpty());
}

void TstListSave::failedWriteInPlaceKeepsOldText() {
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/list.dat";
    const QByteArray old("old\r\nlist\r\n");
    WriteBytes(file, old);
    QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(file + ".link").constData()), 0);
    // A file size limit makes the longer text fail, for root too.
    FileSizeLimit limit;
    QVERIFY(limit.Set(8));
    QString message;
    try {
        SaveListFile(file, QStringLiteral("a much longer new list\r\nwith two lines"));
    } catch (const EWriteError& e) {
        message = e.Message();
    }
    limit.Lift();
    QVERIFY2(message.contains(file) && message.contains(QStringLiteral("В файле остался прежний текст")), qPrintable(message));
    QCOMPARE(ReadBytes(file), old);
    QCOMPARE(ReadBytes(file + ".link"), old);
    QCOMPARE(Stat(file).st_nlink, nlink_t(2));
}

QTEST_GUILESS_MAIN(TstListSave)
#include "tst_listsave.moc"
