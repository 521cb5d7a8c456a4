// The place of a run in the settings file: the value written at every name goes over its old bytes
// once it has its width, follows a file another writer replaced, and the section goes whole when
// the run is done.
#include "files/IniFile.h"
#include "files/IniInPlace.h"
#include "util/Exceptions.h"
#include "support/Files.h"
#include "support/IniFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>

class TstIniInPlace : public QObject, private IniFolder {
    Q_OBJECT
private slots:
    void init();
    void valueInPlace_data();
    void valueInPlace();
    void valueInPlaceFollowsReplacedFile();
    void valueInPlaceFailure();
    void sectionRemoved_data();
    void sectionRemoved();
};

void TstIniInPlace::init() { FreshIniFolder(); }

void TstIniInPlace::valueInPlace_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("inPlace"); // the same file, only the value's bytes written over
    const QByteArray others = "[ANY]\r\nEtalon=/t.doc\r\n\r\n";
    QTest::newRow("same width") << others + "[CONTINUE]\r\n  line =  0000000007 \t\r\n; note\r\n" << "0000000012"
                                << others + "[CONTINUE]\r\n  line =  0000000012 \t\r\n; note\r\n" << true;
    QTest::newRow("other width") << others + "[CONTINUE]\r\nLine=7\r\n" << "0000000012"
                                 << others + "[CONTINUE]\r\nLine=0000000012\r\n" << false;
    QTest::newRow("quoted") << others + "[CONTINUE]\r\nLine=\"0000007\"\r\n" << "000000012"
                            << others + "[CONTINUE]\r\nLine=000000012\r\n" << false;
    QTest::newRow("no key yet") << others + "[CONTINUE]\r\nList=ab\r\n" << "0000000012"
                                << others + "[CONTINUE]\r\nList=ab\r\nLine=0000000012\r\n" << false;
    QTest::newRow("no file") << QByteArray() << "0000000012" << QByteArray("[CONTINUE]\r\nLine=0000000012\r\n")
                             << false;
}

// A value written at every name of a run is written over in place once it has its width; the
// rest of the file stays byte for byte, and a reader sees each value whole.
void TstIniInPlace::valueInPlace() {
    QFETCH(QByteArray, file);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QFETCH(bool, inPlace);
    if (!file.isEmpty())
        WriteBytes(ini_, file);
    const ino_t before = Inode(ini_);
    IniValueInPlace line(ini_, QStringLiteral("CONTINUE"), QStringLiteral("Line"));
    line.Write(value);
    QCOMPARE(ReadBytes(ini_), after);
    QCOMPARE(Inode(ini_) == before, inPlace);
    // Once written, later values of that width go in place.
    const ino_t now = Inode(ini_);
    for (int i = 0; i < 3; ++i) {
        const QString next = QString::number(100 + i).rightJustified(value.size(), u'0');
        line.Write(next);
        QCOMPARE(ReadIniString(ini_, QStringLiteral("CONTINUE"), QStringLiteral("Line")), next);
    }
    QCOMPARE(Inode(ini_), now);
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

// Another writer replaces the file between two writes (the close handler, a second copy of the
// program): the value goes into the new file, found afresh.
void TstIniInPlace::valueInPlaceFollowsReplacedFile() {
    WriteBytes(ini_, "[CONTINUE]\r\nLine=0000000001\r\n");
    IniValueInPlace line(ini_, QStringLiteral("CONTINUE"), QStringLiteral("Line"));
    line.Write(QStringLiteral("0000000002"));
    WriteIniString(ini_, QStringLiteral("ANY"), QStringLiteral("Etalon"), QStringLiteral("/a/b.doc"));
    WriteBytes(ini_ + ".new", "[ANY]\r\nEtalon=/x.doc\r\n[CONTINUE]\r\nLine=0000000009\r\n");
    QVERIFY(::rename(QFile::encodeName(ini_ + ".new").constData(), QFile::encodeName(ini_).constData()) == 0);
    line.Write(QStringLiteral("0000000003"));
    QCOMPARE(ReadBytes(ini_), QByteArray("[ANY]\r\nEtalon=/x.doc\r\n[CONTINUE]\r\nLine=0000000003\r\n"));
}

void TstIniInPlace::valueInPlaceFailure() {
    const QString path = dir_->filePath("missing/Velmora.ini");
    IniValueInPlace line(path, QStringLiteral("CONTINUE"), QStringLiteral("Line"));
    QVERIFY_THROWS_EXCEPTION(EIniFileException, line.Write(QStringLiteral("0000000001")));
}

void TstIniInPlace::sectionRemoved_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("after");
    const QByteArray any = "[ANY]\r\nEtalon=/t.doc\r\nListName=\r\n\r\n";
    const QByteArray delay = "[DELAY]\r\nMode=0\r\nTime=1\r\n";
    const QByteArray place = "[CONTINUE]\r\nList=ab\r\nLine=0000000000\r\n";
    QTest::newRow("first") << place + "\r\n" + any + delay << any + delay;
    QTest::newRow("between") << any + place + "\r\n" + delay << any + delay;
    QTest::newRow("last, with the blank line before it") << any + delay + "\r\n" + place << any + delay;
    QTest::newRow("name in another case, blanks inside") << any + "[ continue ]\r\nLine=1\r\n" << any.chopped(2);
    QTest::newRow("only the first of two") << place + "[ANY]\r\n" + place << QByteArray("[ANY]\r\n") + place;
    QTest::newRow("missing") << any + delay << any + delay;
    QTest::newRow("a key of that name elsewhere") << any + "CONTINUE=1\r\n" << any + "CONTINUE=1\r\n";
}

// The place of a finished run goes with its whole section; every other byte stays.
void TstIniInPlace::sectionRemoved() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, after);
    WriteBytes(ini_, file);
    RemoveIniSection(ini_, QStringLiteral("CONTINUE"));
    QCOMPARE(ReadBytes(ini_), after);
    QVERIFY(Leftovers(dir_->path()).isEmpty());
    // No file: nothing made.
    QFile::remove(ini_);
    RemoveIniSection(ini_, QStringLiteral("CONTINUE"));
    QVERIFY(!QFileInfo::exists(ini_));
}

QTEST_GUILESS_MAIN(TstIniInPlace)
#include "tst_iniinplace.moc"
