// Where print runs broke off, one place per list in the settings file: side by side for two
// lists (two copies of the program in one folder), written in place at every name, read from a
// file of the earlier form, and gone at closing once there is nothing to go on with.
#include "files/IniFile.h"
#include "files/RunPlaceStore.h"
#include "support/Files.h"
#include "support/IniFolder.h"

#include <QFile>
#include <QtTest>

#include <sys/stat.h>

class TstRunPlaces : public QObject, private IniFolder {
    Q_OBJECT
private slots:
    void init();
    void placesSideBySide();
    void finishingOneListKeepsTheOther();
    void keptInPlaceAtEveryName();
    void earlierFormRead_data();
    void earlierFormRead();
    void closingAfterFinishedRunsLeavesFileAsBefore_data();
    void closingAfterFinishedRunsLeavesFileAsBefore();
    void unwritableFileKeepsNothing();
};

void TstRunPlaces::init() { FreshIniFolder(); }

namespace {

const QString ListA = QStringLiteral("0123456789abcdef");
const QString ListB = QStringLiteral("fedcba9876543210");
const QByteArray Before("[ANY]\r\nEtalon=/t.doc\r\nListName=\r\n\r\n[DELAY]\r\nMode=0\r\nTime=1\r\n");


} // namespace

void TstRunPlaces::placesSideBySide() {
    WriteBytes(ini_, Before);
    RunPlaceStore a(ini_), b(ini_);
    QVERIFY(a.Keep(ListA, 3));
    QVERIFY(b.Keep(ListB, 7));
    QVERIFY(a.Keep(ListA, 4));
    QCOMPARE(RunPlaceStore(ini_).PlaceOf(ListA), 4);
    QCOMPARE(RunPlaceStore(ini_).PlaceOf(ListB), 7);
    QCOMPARE(RunPlaceStore(ini_).PlaceOf(QStringLiteral("1111111111111111")), 0);
    QCOMPARE(ReadBytes(ini_), Before + "\r\n[CONTINUE]\r\n" + ListA.toLatin1() + "=0000000004\r\n" + ListB.toLatin1() +
                                  "=0000000007\r\n");
}

// A copy whose list went to its end, closing, takes away its own place only.
void TstRunPlaces::finishingOneListKeepsTheOther() {
    WriteBytes(ini_, Before);
    RunPlaceStore a(ini_), b(ini_);
    QVERIFY(a.Keep(ListA, 2));
    QVERIFY(b.Keep(ListB, 5));
    QVERIFY(a.Keep(ListA, 0)); // A finished
    a.ForgetFinished();
    QCOMPARE(RunPlaceStore(ini_).PlaceOf(ListB), 5);
    QCOMPARE(ReadBytes(ini_), Before + "\r\n[CONTINUE]\r\n" + ListB.toLatin1() + "=0000000005\r\n");
    QVERIFY(b.Keep(ListB, 6)); // B goes on, in place
    QCOMPARE(RunPlaceStore(ini_).PlaceOf(ListB), 6);
    QVERIFY(b.Keep(ListB, 0));
    b.ForgetFinished();
    QCOMPARE(ReadBytes(ini_), Before);
}

// After the first name a place costs a write of its ten digits: the file is not replaced.
void TstRunPlaces::keptInPlaceAtEveryName() {
    WriteBytes(ini_, Before);
    RunPlaceStore store(ini_);
    QVERIFY(store.Keep(ListA, 1));
    QVERIFY(store.Keep(ListA, 2)); // the value's place is found
    const ino_t inode = Inode(ini_);
    for (int line = 3; line < 50; ++line)
        QVERIFY(store.Keep(ListA, line));
    QCOMPARE(Inode(ini_), inode);
    QCOMPARE(RunPlaceStore(ini_).PlaceOf(ListA), 49);
}

// The earlier form kept one place under List and Line: it is read as that list's place, and the
// first place kept takes it over in the new form, another list's place included.
void TstRunPlaces::earlierFormRead_data() {
    QTest::addColumn<QString>("kept");    // the list the next run keeps a place for
    QTest::addColumn<QByteArray>("after"); // the section then
    QTest::newRow("the same list") << ListA << QByteArray("\r\n[CONTINUE]\r\n" + ListA.toLatin1() + "=0000000009\r\n");
    QTest::newRow("another list") << ListB
                                  << QByteArray("\r\n[CONTINUE]\r\n" + ListA.toLatin1() + "=0000000003\r\n" +
                                                ListB.toLatin1() + "=0000000009\r\n");
}

void TstRunPlaces::earlierFormRead() {
    QFETCH(QString, kept);
    QFETCH(QByteArray, after);
    WriteBytes(ini_, Before + "\r\n[CONTINUE]\r\nLine=0000000003\r\nList=" + ListA.toLatin1() + "\r\n");
    QCOMPARE(RunPlaceStore(ini_).PlaceOf(ListA), 3);
    QCOMPARE(RunPlaceStore(ini_).PlaceOf(ListB), 0);
    RunPlaceStore store(ini_);
    QVERIFY(store.Keep(kept, 9));
    QCOMPARE(ReadBytes(ini_), Before + after);
}

void TstRunPlaces::closingAfterFinishedRunsLeavesFileAsBefore_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::newRow("no section") << QByteArray();
    QTest::newRow("finished place") << QByteArray("\r\n[CONTINUE]\r\n" + ListA.toLatin1() + "=0000000000\r\n");
    QTest::newRow("earlier form, finished") << QByteArray("\r\n[CONTINUE]\r\nLine=0000000000\r\nList=" + ListA.toLatin1() +
                                                          "\r\n");
    QTest::newRow("empty section") << QByteArray("\r\n[CONTINUE]\r\n");
}

void TstRunPlaces::closingAfterFinishedRunsLeavesFileAsBefore() {
    QFETCH(QByteArray, section);
    WriteBytes(ini_, Before + section);
    RunPlaceStore(ini_).ForgetFinished();
    QCOMPARE(ReadBytes(ini_), Before);
}

// A file that takes no place says so, and nothing of it changes.
void TstRunPlaces::unwritableFileKeepsNothing() {
    QVERIFY(QDir().mkdir(ini_)); // a folder where the file should be, for root as well
    RunPlaceStore store(ini_);
    QVERIFY(!store.Keep(ListA, 2));
    QVERIFY(!store.Keep(ListA, 3));
    QCOMPARE(store.PlaceOf(ListA), 0);
    store.ForgetFinished(); // nothing to do, nothing raised
}

QTEST_GUILESS_MAIN(TstRunPlaces)
#include "tst_runplaces.moc"
