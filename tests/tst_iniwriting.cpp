// Writing the settings file: a value replaced or added in place with every other byte kept, what
// reads back, the layout the program writes at closing, values the file cannot hold, and writes
// that fail, which leave the old file as it was and no temporary file behind.
#include "files/IniFile.h"
#include "util/Exceptions.h"
#include "util/Text.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/IniFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

#include <unistd.h>

class TstIniWriting : public QObject, private IniFolder {
    Q_OBJECT
private slots:
    void init();
    void writing_data();
    void writing();
    void writingIntegers();
    void valuesReadBackAsWritten_data();
    void valuesReadBackAsWritten();
    void programFileLayout();
    void refusedValueLeavesFile_data();
    void refusedValueLeavesFile();
    void valueOutsideCp1251TurnsFileUtf8_data();
    void valueOutsideCp1251TurnsFileUtf8();
    void storableValueHasNoProblem_data();
    void storableValueHasNoProblem();
    void failedWrite_data();
    void failedWrite();
    void failedWriteKeepsOldFile();
    void protectedFileIsNotReplaced_data();
    void protectedFileIsNotReplaced();
    void linkIsReplacedNotWrittenThrough();
};

void TstIniWriting::init() { FreshIniFolder(); }

void TstIniWriting::writing_data() {
    // Tells a missing file from an empty one, as the before column is an empty array for both.
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file") << false << QByteArray() << "ANY" << "Etalon" << "/t/x.doc"
                              << QByteArray("[ANY]\r\nEtalon=/t/x.doc\r\n");
    QTest::newRow("empty file") << true << QByteArray() << "DELAY" << "Mode" << "0"
                                << QByteArray("[DELAY]\r\nMode=0\r\n");
    QTest::newRow("replace in place")
        << true << QByteArray("[ANY]\r\nEtalon=old\r\nListName=l\r\n") << "ANY" << "Etalon" << "new"
        << QByteArray("[ANY]\r\nEtalon=new\r\nListName=l\r\n");
    QTest::newRow("replace keeps LF line ends")
        << true << QByteArray("[ANY]\nEtalon=old\nX=1\n") << "ANY" << "Etalon" << "new"
        << QByteArray("[ANY]\nEtalon=new\nX=1\n");
    // The whole line is rebuilt as key=value with the key spelled as the caller gave it, so the
    // indent and the spaces around the equals sign go. The header was matched without regard to
    // case or spaces and keeps its own spelling.
    QTest::newRow("replace hand-written key")
        << true << QByteArray("[ any ]\r\n  etalon = old \r\n") << "ANY" << "Etalon" << "new"
        << QByteArray("[ any ]\r\nEtalon=new\r\n");
    QTest::newRow("replace first of two")
        << true << QByteArray("[DELAY]\r\nMode=1\r\nMode=0\r\n") << "DELAY" << "Mode" << "5"
        << QByteArray("[DELAY]\r\nMode=5\r\nMode=0\r\n");
    // A replaced line keeps the line end it had, even when that is none.
    QTest::newRow("replace last line without break")
        << true << QByteArray("[DELAY]\r\nMode=1") << "DELAY" << "Mode" << "0" << QByteArray("[DELAY]\r\nMode=0");
    // A new key goes after the last entry of its section, not at the section's end, so the blank
    // line still separates it from [DELAY].
    QTest::newRow("append after last entry")
        << true << QByteArray("[ANY]\r\nEtalon=e\r\n\r\n[DELAY]\r\nMode=0\r\n") << "ANY" << "ListName" << "l"
        << QByteArray("[ANY]\r\nEtalon=e\r\nListName=l\r\n\r\n[DELAY]\r\nMode=0\r\n");
    // The comment stands after the last entry, so the new key is put above it and the comment
    // stays next to the section it introduces.
    QTest::newRow("append before comment of next section")
        << true << QByteArray("[ANY]\r\nEtalon=e\r\n; pacing\r\n[DELAY]\r\n") << "ANY" << "ListName" << "l"
        << QByteArray("[ANY]\r\nEtalon=e\r\nListName=l\r\n; pacing\r\n[DELAY]\r\n");
    QTest::newRow("append to empty section")
        << true << QByteArray("[ANY]\r\n\r\n[DELAY]\r\n") << "ANY" << "ListName" << ""
        << QByteArray("[ANY]\r\nListName=\r\n\r\n[DELAY]\r\n");
    // The unfinished last line gets its CR LF first. Without it the new key would become part of
    // the value e.
    QTest::newRow("append at end without break")
        << true << QByteArray("[ANY]\r\nEtalon=e") << "ANY" << "ListName" << "l"
        << QByteArray("[ANY]\r\nEtalon=e\r\nListName=l\r\n");
    QTest::newRow("append to header without break")
        << true << QByteArray("[ANY]") << "ANY" << "ListName" << "l" << QByteArray("[ANY]\r\nListName=l\r\n");
    // Mode exists only in the second [DELAY], which the reader never looks at. Replacing it there
    // would store a value that cannot be read back, so the key is added to the first section.
    QTest::newRow("append to first of two sections")
        << true << QByteArray("[DELAY]\r\nTime=5\r\n[DELAY]\r\nMode=1\r\n") << "DELAY" << "Mode" << "0"
        << QByteArray("[DELAY]\r\nTime=5\r\nMode=0\r\n[DELAY]\r\nMode=1\r\n");
    QTest::newRow("new section with blank line")
        << true << QByteArray("[ANY]\r\nEtalon=e\r\n") << "DELAY" << "Mode" << "0"
        << QByteArray("[ANY]\r\nEtalon=e\r\n\r\n[DELAY]\r\nMode=0\r\n");
    // The blank line already present serves as the separator, so no second one is added.
    QTest::newRow("new section after blank line")
        << true << QByteArray("[ANY]\r\nEtalon=e\r\n\r\n") << "DELAY" << "Mode" << "0"
        << QByteArray("[ANY]\r\nEtalon=e\r\n\r\n[DELAY]\r\nMode=0\r\n");
    // Two breaks are needed here: one ends the open line and the other makes the blank line before
    // the header.
    QTest::newRow("new section after unterminated line")
        << true << QByteArray("[ANY]\r\nEtalon=e") << "DELAY" << "Mode" << "0"
        << QByteArray("[ANY]\r\nEtalon=e\r\n\r\n[DELAY]\r\nMode=0\r\n");
    // A semicolon starts a comment only at the start of a line. After Etalon=old it belongs to the
    // value and is replaced along with it.
    QTest::newRow("other lines kept byte for byte")
        << true
        << QByteArray("; head\r\n[ANY]\r\n  Weird line\t\r\nEtalon=old ; not a comment\r\n;c=1\r\n\r\n[X]\nY=1\n")
        << "ANY" << "Etalon" << "new"
        << QByteArray("; head\r\n[ANY]\r\n  Weird line\t\r\nEtalon=new\r\n;c=1\r\n\r\n[X]\nY=1\n");
    // A section that holds only a comment has no last entry, so the new key goes straight after
    // the header.
    QTest::newRow("commented key is not replaced")
        << true << QByteArray("[DELAY]\r\n;Mode=1\r\n") << "DELAY" << "Mode" << "0"
        << QByteArray("[DELAY]\r\nMode=0\r\n;Mode=1\r\n");
    QTest::newRow("empty value") << false << QByteArray() << "ANY" << "ListName" << ""
                                 << QByteArray("[ANY]\r\nListName=\r\n");
    QTest::newRow("value trimmed") << false << QByteArray() << "ANY" << "Etalon" << "  /a b.doc  "
                                   << QByteArray("[ANY]\r\nEtalon=/a b.doc\r\n");
    QTest::newRow("cyrillic stored as cp1251")
        << false << QByteArray() << "ANY" << "Etalon" << QStringLiteral("/Шаблон ё.doc")
        << QByteArray("[ANY]\r\nEtalon=/\xD8\xE0\xE1\xEB\xEE\xED \xB8.doc\r\n");
    // The outer space is trimmed, then quotes are added because the reader strips tabs around a
    // bare value. Inside quotes it strips only spaces, so the tab survives.
    QTest::newRow("value with outer tab is quoted") << false << QByteArray() << "ANY" << "Etalon" << "\t/x "
                                                    << QByteArray("[ANY]\r\nEtalon=\"\t/x\"\r\n");
    // The reader removes one pair of quotes. An added outer pair is what it takes off, and the
    // value's own pair remains.
    QTest::newRow("value in its own quotes is quoted") << false << QByteArray() << "ANY" << "Etalon" << "'/x'"
                                                       << QByteArray("[ANY]\r\nEtalon=\"'/x'\"\r\n");
    // Only LF ends a line, so the whole content is one header line with ignored text after the
    // bracket. Mode=3 is therefore no entry, and the new key follows once that line has been given
    // its CR LF.
    QTest::newRow("lone CR does not end a line")
        << true << QByteArray("[DELAY]\rMode=3\r") << "DELAY" << "Mode" << "1"
        << QByteArray("[DELAY]\rMode=3\r\r\nMode=1\r\n");
    // Lengths are given because of the zero byte. The old content has 8 bytes; the blank line adds
    // 2, the header 9 and the entry 8, which makes 27. The unclosed bracket does not count as a
    // section.
    QTest::newRow("garbage kept")
        << true << QByteArray("\x01\xFF\x98\0[\r\r\n", 8) << "DELAY" << "Mode" << "1"
        << QByteArray("\x01\xFF\x98\0[\r\r\n\r\n[DELAY]\r\nMode=1\r\n", 27);
}

void TstIniWriting::writing() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    if (exists)
        WriteBytes(ini_, before);
    WriteIniString(ini_, section, key, value);
    QCOMPARE(ReadBytes(ini_), after);
    // The value comes back without its outer spaces but otherwise unchanged, including tabs and
    // quotes that had to be wrapped for storage.
    QCOMPARE(ReadIniString(ini_, section, key), TrimSpaces(value));
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

void TstIniWriting::writingIntegers() {
    WriteIniInteger(ini_, "DELAY", "Mode", 0);
    WriteIniInteger(ini_, "DELAY", "Time", -5);
    WriteIniInteger(ini_, "DELAY", "Low", -2147483647 - 1);
    WriteIniInteger(ini_, "DELAY", "High", 2147483647);
    QCOMPARE(ReadBytes(ini_),
             QByteArray("[DELAY]\r\nMode=0\r\nTime=-5\r\nLow=-2147483648\r\nHigh=2147483647\r\n"));
    QCOMPARE(ReadIniInteger(ini_, "DELAY", "Low"), -2147483647 - 1);
    // Replaces an entry in the middle of the section with a value of the same length, -5 to 60,
    // after the limits of the range have been stored.
    WriteIniInteger(ini_, "DELAY", "Time", 60);
    QCOMPARE(ReadIniInteger(ini_, "DELAY", "Time"), 60);
}

void TstIniWriting::valuesReadBackAsWritten_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << "";
    QTest::newRow("spaces") << "   ";
    QTest::newRow("path with spaces") << "  /home/u/Мои документы/Velmora.doc ";
    QTest::newRow("outer tabs") << "\t/x\t";
    QTest::newRow("double quotes") << "\"/x\"";
    QTest::newRow("single quotes") << "'/x'";
    QTest::newRow("one quote") << "/x\"";
    // The value starts with a semicolon and holds an equals sign. Neither misleads the reader,
    // because the key comes first on the line and the first equals sign ends it.
    QTest::newRow("equals and semicolon") << ";a=b;";
    QTest::newRow("brackets") << "[DELAY]";
    // The last character, U+0098, stands for the byte that windows-1251 leaves unassigned. It has
    // to survive the trip in both directions.
    QTest::newRow("every code page character")
        << QStringLiteral("№ЁёЂђЃѓЄєЅѕІіЇїЈјЉљЊњЋћЌќЎўЏџҐґ€‚„…†‡‰‹›‘’“”•–—™ «»©®°±µ¶·¤¦§¬\u00A0\u00AD\u0098");
}

void TstIniWriting::valuesReadBackAsWritten() {
    QFETCH(QString, value);
    WriteIniString(ini_, "ANY", "Etalon", value);
    QCOMPARE(ReadIniString(ini_, "ANY", "Etalon"), TrimSpaces(value));
}

void TstIniWriting::programFileLayout() {
    // The order the program writes at closing, starting without a file.
    WriteIniString(ini_, "ANY", "Etalon", "/opt/Velmora/Velmora.doc");
    WriteIniString(ini_, "ANY", "ListName", "");
    WriteIniInteger(ini_, "DELAY", "Mode", 1);
    WriteIniInteger(ini_, "DELAY", "Time", 30);
    const QByteArray first = ReadBytes(ini_);
    // The blank line comes from adding [DELAY] to a file that does not end in one. ListName gets a
    // line although it is empty.
    QCOMPARE(first, QByteArray("[ANY]\r\nEtalon=/opt/Velmora/Velmora.doc\r\nListName=\r\n\r\n"
                               "[DELAY]\r\nMode=1\r\nTime=30\r\n"));
    QCOMPARE(ReadIniString(ini_, "ANY", "ListName"), QString());
    QCOMPARE(ReadIniInteger(ini_, "DELAY", "Time"), 30);
    // The next closing with the same values leaves the file as it was.
    WriteIniString(ini_, "ANY", "Etalon", "/opt/Velmora/Velmora.doc");
    WriteIniString(ini_, "ANY", "ListName", "");
    WriteIniInteger(ini_, "DELAY", "Mode", 1);
    WriteIniInteger(ini_, "DELAY", "Time", 30);
    QCOMPARE(ReadBytes(ini_), first);
}

void TstIniWriting::refusedValueLeavesFile_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    QTest::newRow("lone surrogate") << QStringLiteral("/x") + QChar(0xD800) + QStringLiteral(".doc")
                                    << QStringLiteral("(U+D800)");
    QTest::newRow("line feed") << QStringLiteral("/x\n[DELAY]") << QStringLiteral("перевод строки");
    QTest::newRow("carriage return") << QStringLiteral("/x\r.doc") << QStringLiteral("перевод строки");
}

// A refused value must raise before the file is touched. The message has to name the file, the
// section and key, and the reason, so that a user can find the bad setting.
void TstIniWriting::refusedValueLeavesFile() {
    QFETCH(QString, value);
    QFETCH(QString, reason);
    const QByteArray before("[ANY]\r\nEtalon=/old.doc\r\n");
    WriteBytes(ini_, before);
    try {
        WriteIniString(ini_, "ANY", "Etalon", value);
        QFAIL("no error raised");
    } catch (const EIniFileException& e) {
        QVERIFY2(e.Message().contains(ini_), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QStringLiteral("[ANY] Etalon")), qPrintable(e.Message()));
        // The check a caller makes beforehand gives the very text the write raises.
        QCOMPARE(WriteIniStringProblem(ini_, "ANY", "Etalon", value), e.Message());
    }
    QCOMPARE(ReadBytes(ini_), before);
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

// A value Windows-1251 cannot hold turns the whole file into UTF-8 after a byte-order mark, every
// other line kept as text; once no such value is left, the file is Windows-1251 again, byte for byte.
void TstIniWriting::valueOutsideCp1251TurnsFileUtf8_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("polish") << QStringLiteral("/home/Łódź/Łukasz.dat");
    QTest::newRow("greek") << QStringLiteral("/home/Ωmega.doc");
    QTest::newRow("emoji") << QStringLiteral("/x\U0001F600.doc");
}

void TstIniWriting::valueOutsideCp1251TurnsFileUtf8() {
    QFETCH(QString, value);
    const QByteArray before("[ANY]\r\nEtalon=/\xD8\xE0\xE1\xEB\xEE\xED.doc\r\n; \xEA\xEE\xEC\xEC\xE5\xED\xF2\r\n"
                            "ListName=/old.dat\r\n");
    WriteBytes(ini_, before);
    QCOMPARE(WriteIniStringProblem(ini_, "ANY", "ListName", value), QString());
    WriteIniString(ini_, "ANY", "ListName", value);
    QCOMPARE(ReadBytes(ini_), QByteArray("\xEF\xBB\xBF") +
                                  QStringLiteral("[ANY]\r\nEtalon=/Шаблон.doc\r\n; коммент\r\nListName=").toUtf8() +
                                  value.toUtf8() + "\r\n");
    QCOMPARE(ReadIniString(ini_, "ANY", "ListName"), value);
    QCOMPARE(ReadIniString(ini_, "ANY", "Etalon"), QStringLiteral("/Шаблон.doc"));
    // Other writes keep the file in UTF-8 while the value is there.
    WriteIniInteger(ini_, "DELAY", "Mode", 1);
    QVERIFY(ReadBytes(ini_).startsWith("\xEF\xBB\xBF[ANY]"));
    QCOMPARE(ReadIniInteger(ini_, "delay", "mode"), 1);
    RemoveIniSection(ini_, "DELAY");
    WriteIniString(ini_, "ANY", "ListName", "/old.dat");
    QCOMPARE(ReadBytes(ini_), before);
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

void TstIniWriting::storableValueHasNoProblem_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("cyrillic") << QStringLiteral("/home/Шаблоны/Поздравление.doc");
    QTest::newRow("euro sign and no-break space") << QStringLiteral("/x/€\u00A0card.doc");
    QTest::newRow("spaces at the ends") << QStringLiteral("  /x.doc  ");
    QTest::newRow("empty") << QString();
}

void TstIniWriting::storableValueHasNoProblem() {
    QFETCH(QString, value);
    // Runs while no file exists, so the check depends on the value alone. An empty string means
    // there is no problem, and the write that follows confirms it.
    QCOMPARE(WriteIniStringProblem(ini_, "ANY", "Etalon", value), QString());
    WriteIniString(ini_, "ANY", "Etalon", value);
    // trimmed() also strips tabs and no-break spaces, unlike TrimSpaces(). The two agree here
    // because the rows have only plain spaces at their ends; a new row with an outer tab would
    // need TrimSpaces().
    QCOMPARE(ReadIniString(ini_, "ANY", "Etalon"), value.trimmed());
}

void TstIniWriting::failedWrite_data() {
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("makeFolder");
    QTest::newRow("path under a regular file") << "plain/Velmora.ini" << false;
    QTest::newRow("missing folder") << "nowhere/Velmora.ini" << false;
    QTest::newRow("a folder in its place") << "Velmora.ini" << true;
    QTest::newRow("a pipe in its place") << "pipe/Velmora.ini" << true;
}

void TstIniWriting::failedWrite() {
    // These hold for root as well, whose writes permission bits do not stop.
    QFETCH(QString, relative);
    QFETCH(bool, makeFolder);
    WriteBytes(dir_->filePath("plain"), "x");
    const QString path = dir_->filePath(relative);
    if (makeFolder && relative.startsWith("pipe/")) {
        QVERIFY(QDir().mkdir(dir_->filePath("pipe")));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); // never waited on
    } else if (makeFolder) {
        QVERIFY(QDir().mkdir(path));
    }
    try {
        WriteIniInteger(path, "DELAY", "Mode", 1);
        QFAIL("no error raised");
    } catch (const EIniFileException& e) {
        QCOMPARE(e.Message(), QStringLiteral("Unable to write to ") + path);
    }
    QCOMPARE(ReadBytes(dir_->filePath("plain")), QByteArray("x"));
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

void TstIniWriting::failedWriteKeepsOldFile() {
    const QByteArray before("[ANY]\r\nEtalon=/old.doc\r\n; keep me\r\n");
    WriteBytes(ini_, before);
    // A file size limit makes the write fail midway, for root too.
    FileSizeLimit limit;
    // Set only after the old file is in place, since WriteBytes() would otherwise run under the
    // limit as well.
    QVERIFY(limit.Set(10));
    // Kept for comparison after the limit is lifted. If nothing is raised it stays empty, and the
    // comparison below fails.
    QString message;
    try {
        WriteIniString(ini_, "ANY", "Etalon", "/a/much/longer/path/than/before.doc");
    } catch (const EIniFileException& e) {
        message = e.Message();
    }
    // Comes before the checks, because a failed check leaves the function and its report may
    // itself be written to a file.
    limit.Lift();
    QCOMPARE(message, QStringLiteral("Unable to write to ") + ini_);
    QCOMPARE(ReadBytes(ini_), before);
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

void TstIniWriting::protectedFileIsNotReplaced_data() {
    QTest::addColumn<int>("permissions");
    // If a file that cannot be read were treated as missing, the write would replace it with one
    // holding only [DELAY], and Etalon would be lost.
    QTest::newRow("unreadable") << int(QFileDevice::WriteOwner);
    // Renaming a new file over this one needs rights on the folder only, so the file's own
    // read-only bit would not stop it. The writer has to respect that bit itself.
    QTest::newRow("read-only") << int(QFileDevice::ReadOwner);
}

void TstIniWriting::protectedFileIsNotReplaced() {
    if (geteuid() == 0)
        QSKIP("root reads and writes every file");
    QFETCH(int, permissions);
    const QByteArray before("[ANY]\r\nEtalon=/old.doc\r\n");
    WriteBytes(ini_, before);
    QVERIFY(QFile::setPermissions(ini_, QFileDevice::Permissions(permissions)));
    try {
        WriteIniInteger(ini_, "DELAY", "Mode", 1);
        QFAIL("no error raised");
    } catch (const EIniFileException& e) {
        QCOMPARE(e.Message(), QStringLiteral("Unable to write to ") + ini_);
    }
    // Gives back read access first, as ReadBytes() could not open the file of the "unreadable"
    // row.
    QVERIFY(QFile::setPermissions(ini_, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(ReadBytes(ini_), before);
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

// A link at the settings file's place is replaced by the file, never written through: the file
// it points to keeps its bytes. What the link led to is read, so no setting is lost.
void TstIniWriting::linkIsReplacedNotWrittenThrough() {
    const QString real = dir_->filePath("real.ini");
    WriteBytes(real, "[ANY]\r\nEtalon=old\r\nListName=list.dat\r\n");
    QVERIFY(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    const QFileDevice::Permissions bits = QFile::permissions(real);
    QVERIFY(QFile::link(real, ini_));
    WriteIniString(ini_, "ANY", "Etalon", "new");
    QVERIFY(!QFileInfo(ini_).isSymLink());
    QCOMPARE(ReadBytes(ini_), QByteArray("[ANY]\r\nEtalon=new\r\nListName=list.dat\r\n"));
    QCOMPARE(ReadBytes(real), QByteArray("[ANY]\r\nEtalon=old\r\nListName=list.dat\r\n"));
    QCOMPARE(QFile::permissions(real), bits);
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

QTEST_GUILESS_MAIN(TstIniWriting)
#include "tst_iniwriting.moc"
