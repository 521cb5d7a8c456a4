/*
 * Checks reading, writing and section removal in INI files by comparing whole files byte for byte,
 * so a change to a line nobody asked to touch fails too. Each test gets a fresh temporary folder
 * and a path inside it where no file exists yet. The table slots supply rows of file bytes and
 * expected results, and the matching test slot puts the bytes on disk, calls the INI functions and
 * compares. Many tests read the value back after writing, which ties the writer to the reader's
 * rules on trimming, quotes and duplicates. The failure tests also check that the old file
 * survives and that the folder holds no leftovers.
 */
#include "inputs/IniFile.h"
#include "inputs/IniInPlace.h"
#include "util/Exceptions.h"
#include "util/Text.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt Test finds the private slots by name: a slot ending in _data fills the table for the slot
// without that ending, which then runs once per row. Renaming one of a pair without the other cuts
// the test off from its rows, and its QFETCH calls then fail.
class TstIni : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this slot by its name before each test function, and again before each row of
    // a table, so no row sees a file that an earlier row wrote.
    void init();
    void reading_data();
    void reading();
    void readingMissingFile();
    void parseInteger_data();
    void parseInteger();
    void writing_data();
    void writing();
    void writingIntegers();
    void valuesReadBackAsWritten_data();
    void valuesReadBackAsWritten();
    void programFileLayout();
    void refusedValueLeavesFile_data();
    void refusedValueLeavesFile();
    void storableValueHasNoProblem_data();
    void storableValueHasNoProblem();
    void failedWrite_data();
    void failedWrite();
    void failedWriteKeepsOldFile();
    void protectedFileIsNotReplaced_data();
    void protectedFileIsNotReplaced();
    void symlinkTargetIsUpdated();
    void oddFiles_data();
    void oddFiles();
    void valueInPlace_data();
    void valueInPlace();
    void valueInPlaceFollowsReplacedFile();
    void valueInPlaceFailure();
    void sectionRemoved_data();
    void sectionRemoved();

private:
    // Owns the folder of the current test. Replacing or destroying the object deletes the folder
    // with everything in it.
    QScopedPointer<QTemporaryDir> dir_;
    // Full path inside dir_. Setting it creates nothing, so a test that needs an existing file has
    // to write one first.
    QString ini_;
};

void TstIni::init() {
    dir_.reset(new QTemporaryDir);
    QVERIFY(dir_->isValid());
    ini_ = dir_->filePath(QStringLiteral("Velmora.ini"));
}

// Each row is read twice, once as text and once as a number. A number of -1 stands for a missing
// key and for text that is no integer alike, while a missing key gives empty text.
void TstIni::reading_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");

    const QString D = QStringLiteral("DELAY"), A = QStringLiteral("ANY");
    const QString M = QStringLiteral("Mode"), T = QStringLiteral("Time"), E = QStringLiteral("Etalon");
    QTest::newRow("plain") << QByteArray("[DELAY]\r\nMode=1\r\nTime=30\r\n") << D << T << "30" << 30;
    QTest::newRow("missing key") << QByteArray("[DELAY]\r\nMode=1\r\n") << D << T << "" << -1;
    QTest::newRow("missing section") << QByteArray("[ANY]\r\nEtalon=x\r\n") << D << M << "" << -1;
    QTest::newRow("key of another section") << QByteArray("[ANY]\r\nMode=1\r\n[DELAY]\r\n") << D << M << "" << -1;
    QTest::newRow("key before any section") << QByteArray("Mode=1\r\n[DELAY]\r\n") << D << M << "" << -1;
    QTest::newRow("0x prefix") << QByteArray("[DELAY]\r\nTime=0x1E\r\n") << D << T << "0x1E" << 30;
    QTest::newRow("dollar prefix") << QByteArray("[DELAY]\r\nTime=$1E\r\n") << D << T << "$1E" << 30;
    QTest::newRow("x prefix") << QByteArray("[DELAY]\r\nTime=x1E\r\n") << D << T << "x1E" << 30;
    // Hexadecimal needs a prefix: 1E alone is neither decimal nor hex, though the rows above read
    // 0x1E, $1E and x1E as 30.
    QTest::newRow("hex letter only") << QByteArray("[DELAY]\r\nTime=1E\r\n") << D << T << "1E" << -1;
    QTest::newRow("unit after digits") << QByteArray("[DELAY]\r\nTime=30s\r\n") << D << T << "30s" << -1;
    QTest::newRow("signed hex") << QByteArray("[DELAY]\r\nTime=-0x10\r\n") << D << T << "-0x10" << -1;
    // One above the highest 32-bit value, 2147483647. It has to be refused, not wrapped round to
    // the lowest value.
    QTest::newRow("above range") << QByteArray("[DELAY]\r\nTime=2147483648\r\n") << D << T << "2147483648" << -1;
    // The lowest value is spelled as -2147483647 - 1 because 2147483648 does not fit in an int
    // before the minus sign is applied.
    QTest::newRow("lowest") << QByteArray("[DELAY]\r\nTime=-2147483648\r\n") << D << T << "-2147483648"
                            << int(-2147483647 - 1);
    // This -1 is a parsed value, the 32 set bits taken as a signed number, and looks the same as
    // the failure result. The "eight F" row of parseInteger_data tells the two apart through its
    // ok column.
    QTest::newRow("eight F digits") << QByteArray("[DELAY]\r\nTime=0xFFFFFFFF\r\n") << D << T << "0xFFFFFFFF" << -1;
    QTest::newRow("spaces around value") << QByteArray("[DELAY]\r\nMode= 1 \r\n") << D << M << "1" << 1;
    QTest::newRow("tabs around value") << QByteArray("[DELAY]\r\nMode=\t1\t\r\n") << D << M << "1" << 1;
    QTest::newRow("small letters") << QByteArray("[delay]\r\nmode=1\r\n") << D << M << "1" << 1;
    QTest::newRow("mixed letters") << QByteArray("[DeLaY]\r\nMODE=1\r\n") << D << M << "1" << 1;
    QTest::newRow("spaces in brackets and around key")
        << QByteArray("  [ DELAY ]  \r\n\t Mode \t= 1\r\n") << D << M << "1" << 1;
    QTest::newRow("text after bracket") << QByteArray("[DELAY] ; pacing\r\nMode=1\r\n") << D << M << "1" << 1;
    // Spaces are trimmed again once the quotes are off, so quoting does not keep outer spaces.
    QTest::newRow("double quotes") << QByteArray("[ANY]\r\nEtalon=\"  /a b.doc  \"\r\n") << A << E << "/a b.doc" << -1;
    QTest::newRow("single quotes") << QByteArray("[ANY]\r\nEtalon='/x.doc'\r\n") << A << E << "/x.doc" << -1;
    QTest::newRow("quoted number") << QByteArray("[DELAY]\r\nTime=\"12\"\r\n") << D << T << "12" << 12;
    QTest::newRow("quotes that do not pair") << QByteArray("[ANY]\r\nEtalon=\"x'\r\n") << A << E << "\"x'" << -1;
    // A lone quote is both the first and the last character of the value. It must not count as a
    // pair, or the reader would strip two characters from a text of one.
    QTest::newRow("one quote") << QByteArray("[ANY]\r\nEtalon=\"\r\n") << A << E << "\"" << -1;
    QTest::newRow("only one pair removed") << QByteArray("[ANY]\r\nEtalon=\"\"x\"\"\r\n") << A << E << "\"x\"" << -1;
    QTest::newRow("empty value") << QByteArray("[ANY]\r\nEtalon=\r\n") << A << E << "" << -1;
    // The key ends at the first equals sign; later ones belong to the value.
    QTest::newRow("equals sign in value") << QByteArray("[ANY]\r\nEtalon=a=b\r\n") << A << E << "a=b" << -1;
    QTest::newRow("comment line") << QByteArray("[DELAY]\r\n;Mode=5\r\nMode=1\r\n") << D << M << "1" << 1;
    QTest::newRow("indented comment") << QByteArray("[DELAY]\r\n  ; Mode=5\r\n") << D << M << "" << -1;
    QTest::newRow("first of two keys") << QByteArray("[DELAY]\r\nMode=1\r\nMode=0\r\n") << D << M << "1" << 1;
    QTest::newRow("first of two sections")
        << QByteArray("[DELAY]\r\nMode=1\r\n[ANY]\r\n[DELAY]\r\nMode=0\r\n") << D << M << "1" << 1;
    // The search stops at the first section of the name, even when that section lacks the key. The
    // writer follows the same rule, see "append to first of two sections".
    QTest::newRow("first section lacks the key")
        << QByteArray("[DELAY]\r\nTime=5\r\n[DELAY]\r\nMode=0\r\n") << D << M << "" << -1;
    QTest::newRow("LF lines") << QByteArray("[DELAY]\nMode=1\nTime=7\n") << D << T << "7" << 7;
    QTest::newRow("last line without break") << QByteArray("[DELAY]\r\nTime=7") << D << T << "7" << 7;
    QTest::newRow("line without equals sign") << QByteArray("[DELAY]\r\nMode\r\nMode=1\r\n") << D << M << "1" << 1;
    // The bytes are Windows-1251: CF F0 E8 E2 E5 F2 are the six letters of the expected word.
    QTest::newRow("cyrillic value") << QByteArray("[ANY]\r\nEtalon=/\xCF\xF0\xE8\xE2\xE5\xF2.doc\r\n") << A << E
                                    << QStringLiteral("/Привет.doc") << -1;
    // Windows-1251 assigns no character to byte 98. It is read as U+0098, so it is not lost or
    // turned into a replacement character.
    QTest::newRow("byte 98 kept") << QByteArray("[ANY]\r\nEtalon=a\x98z\r\n") << A << E << QStringLiteral("a\u0098z")
                                  << -1;
    // The explicit length of 16 takes in the zero byte: 9 bytes of header line, 6 of Mode=1 and
    // the zero. The zero stays in the text, which is why the value is no longer a number.
    QTest::newRow("zero byte in value") << QByteArray("[DELAY]\r\nMode=1\0", 16) << D << M << QString(QChar(u'1')) + QChar(0) << -1;
    // Values are cut to 2047 characters, so 953 of the 3000 are dropped.
    QTest::newRow("long value")
        << QByteArray("[ANY]\r\nEtalon=" + QByteArray(3000, 'a') + "\r\n") << A << E << QString(2047, u'a') << -1;
    // The quotes come off before the cut. Cutting first would lose the closing quote and leave the
    // opening one in the result.
    QTest::newRow("long quoted value")
        << QByteArray("[ANY]\r\nEtalon=\"" + QByteArray(3000, 'b') + "\"\r\n") << A << E << QString(2047, u'b') << -1;
    // The cut at 2047 keeps 2040 letters and 7 of the 20 spaces, and those 7 must then be trimmed.
    // Trimming only before the cut would leave them, because the final d shields them there.
    QTest::newRow("cut falls on spaces")
        << QByteArray("[ANY]\r\nEtalon=" + QByteArray(2040, 'c') + QByteArray(20, ' ') + "d\r\n") << A << E
        << QString(2040, u'c') << -1;
}

void TstIni::reading() {
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(int, number);
    WriteBytes(ini_, file);
    QCOMPARE(ReadIniString(ini_, section, key), text);
    QCOMPARE(ReadIniInteger(ini_, section, key), number);
}

void TstIni::readingMissingFile() {
    QCOMPARE(ReadIniString(ini_, "DELAY", "Mode"), QString());
    QCOMPARE(ReadIniInteger(ini_, "DELAY", "Mode"), -1);
    QCOMPARE(ReadIniInteger(ini_, "DELAY", "Time"), -1);
    QCOMPARE(ReadIniString(ini_, "ANY", "Etalon"), QString());
    QVERIFY(!QFile::exists(ini_)); // reading never creates the file
    // A folder in its place reads like a missing file.
    QVERIFY(QDir().mkdir(ini_));
    // The folder must yield the same empty text and -1 as a missing file, with no exception.
    QCOMPARE(ReadIniString(ini_, "ANY", "Etalon"), QString());
    QCOMPARE(ReadIniInteger(ini_, "DELAY", "Mode"), -1);
}

// The value column counts only where ok is true; the 0 in refused rows is a filler that the test
// does not compare.
void TstIni::parseInteger_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("plus") << "+5" << true << 5;
    QTest::newRow("minus zero") << "-0" << true << 0;
    QTest::newRow("highest") << "2147483647" << true << 2147483647;
    QTest::newRow("lowest") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("below range") << "-2147483649" << false << 0;
    QTest::newRow("many digits") << "99999999999999999999999999" << false << 0;
    QTest::newRow("leading spaces") << "   12" << true << 12;
    // The parser skips leading spaces but refuses trailing ones and tabs. Values read from a file
    // still work with both, since the reader trims them before the number is parsed: "Mode=\t1\t"
    // gives 1.
    QTest::newRow("trailing space") << "12 " << false << 0;
    QTest::newRow("leading tab") << "\t12" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("spaces only") << "   " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("sign then space") << "- 1" << false << 0;
    QTest::newRow("hex 0X") << "0X1e" << true << 30;
    QTest::newRow("hex dollar lower") << "$ff" << true << 255;
    QTest::newRow("hex X") << "X10" << true << 16;
    QTest::newRow("prefix only dollar") << "$" << false << 0;
    QTest::newRow("prefix only 0x") << "0x" << false << 0;
    QTest::newRow("prefix only x") << "x" << false << 0;
    QTest::newRow("hex zero") << "$0" << true << 0;
    QTest::newRow("eight digits") << "$7FFFFFFF" << true << 2147483647;
    // Eight hex digits fill all 32 bits and are taken as a signed pattern, so $80000000 is the
    // lowest value and $FFFFFFFF is -1. Decimal text above 2147483647 is refused instead.
    QTest::newRow("top bit") << "$80000000" << true << int(-2147483647 - 1);
    QTest::newRow("eight F") << "$FFFFFFFF" << true << -1;
    // Leading zeros do not count towards the limit of eight digits: FFFFFFFE remains, which is -2.
    // The next row has nine digits that do count and is refused.
    QTest::newRow("zeros then eight") << "0x0000000000FFFFFFFE" << true << -2;
    QTest::newRow("nine digits") << "$100000000" << false << 0;
    QTest::newRow("plus before hex") << "+$10" << false << 0;
    QTest::newRow("minus before hex") << "-0x10" << false << 0;
    QTest::newRow("sign after prefix") << "0x-1" << false << 0;
    QTest::newRow("space after prefix") << "$ 1" << false << 0;
    QTest::newRow("bad hex digit") << "0x1G" << false << 0;
    QTest::newRow("double prefix") << "0x0x1" << false << 0;
    QTest::newRow("spaces before hex") << "  $A" << true << 10;
    QTest::newRow("decimal point") << "1.0" << false << 0;
    // U+FF11 is a digit to Unicode-aware tests such as QChar::isDigit, but the parser takes ASCII
    // digits alone.
    QTest::newRow("fullwidth digit") << QStringLiteral("\uFF11") << false << 0;
}

void TstIni::parseInteger() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    // 12345 is the result of no row. Finding it afterwards shows that a refused text leaves the
    // caller's variable untouched.
    qint32 out = 12345;
    QCOMPARE(ParseIniInteger(text, out), ok);
    QCOMPARE(out, ok ? value : 12345);
}

// The before and after columns hold the complete file, so each row also fixes where a new line
// goes and which line ends are used. The exists column tells a missing file from an empty one, as
// before is empty for both.
void TstIni::writing_data() {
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
    // A replaced line keeps the line end it had. Writing CRLF here would leave one odd line in an
    // LF file.
    QTest::newRow("replace keeps LF line ends")
        << true << QByteArray("[ANY]\nEtalon=old\nX=1\n") << "ANY" << "Etalon" << "new"
        << QByteArray("[ANY]\nEtalon=new\nX=1\n");
    // The key is found without regard to letter case or blanks, and its line is then rewritten in
    // the caller's spelling. The section header stays as it was typed.
    QTest::newRow("replace hand-written key")
        << true << QByteArray("[ any ]\r\n  etalon = old \r\n") << "ANY" << "Etalon" << "new"
        << QByteArray("[ any ]\r\nEtalon=new\r\n");
    // The writer changes the first of two equal keys because that is the one the reader returns;
    // changing the second would have no effect on a later read.
    QTest::newRow("replace first of two")
        << true << QByteArray("[DELAY]\r\nMode=1\r\nMode=0\r\n") << "DELAY" << "Mode" << "5"
        << QByteArray("[DELAY]\r\nMode=5\r\nMode=0\r\n");
    QTest::newRow("replace last line without break")
        << true << QByteArray("[DELAY]\r\nMode=1") << "DELAY" << "Mode" << "0" << QByteArray("[DELAY]\r\nMode=0");
    // A new key goes after the last entry of its section, ahead of the blank line, so the gap
    // between sections survives.
    QTest::newRow("append after last entry")
        << true << QByteArray("[ANY]\r\nEtalon=e\r\n\r\n[DELAY]\r\nMode=0\r\n") << "ANY" << "ListName" << "l"
        << QByteArray("[ANY]\r\nEtalon=e\r\nListName=l\r\n\r\n[DELAY]\r\nMode=0\r\n");
    QTest::newRow("append before comment of next section")
        << true << QByteArray("[ANY]\r\nEtalon=e\r\n; pacing\r\n[DELAY]\r\n") << "ANY" << "ListName" << "l"
        << QByteArray("[ANY]\r\nEtalon=e\r\nListName=l\r\n; pacing\r\n[DELAY]\r\n");
    QTest::newRow("append to empty section")
        << true << QByteArray("[ANY]\r\n\r\n[DELAY]\r\n") << "ANY" << "ListName" << ""
        << QByteArray("[ANY]\r\nListName=\r\n\r\n[DELAY]\r\n");
    // The unterminated last line must get its line break first, or the new key would run on as
    // part of the old value.
    QTest::newRow("append at end without break")
        << true << QByteArray("[ANY]\r\nEtalon=e") << "ANY" << "ListName" << "l"
        << QByteArray("[ANY]\r\nEtalon=e\r\nListName=l\r\n");
    QTest::newRow("append to header without break")
        << true << QByteArray("[ANY]") << "ANY" << "ListName" << "l" << QByteArray("[ANY]\r\nListName=l\r\n");
    // The Mode=1 in the second section is left alone and a new key joins the first section. The
    // reader looks only in the first one, so replacing the later key would leave the new value
    // unreadable.
    QTest::newRow("append to first of two sections")
        << true << QByteArray("[DELAY]\r\nTime=5\r\n[DELAY]\r\nMode=1\r\n") << "DELAY" << "Mode" << "0"
        << QByteArray("[DELAY]\r\nTime=5\r\nMode=0\r\n[DELAY]\r\nMode=1\r\n");
    // A new section is set off by one blank line. The next two rows show that a blank line already
    // there is not doubled, and that an unterminated line gets its own break before the blank one.
    QTest::newRow("new section with blank line")
        << true << QByteArray("[ANY]\r\nEtalon=e\r\n") << "DELAY" << "Mode" << "0"
        << QByteArray("[ANY]\r\nEtalon=e\r\n\r\n[DELAY]\r\nMode=0\r\n");
    QTest::newRow("new section after blank line")
        << true << QByteArray("[ANY]\r\nEtalon=e\r\n\r\n") << "DELAY" << "Mode" << "0"
        << QByteArray("[ANY]\r\nEtalon=e\r\n\r\n[DELAY]\r\nMode=0\r\n");
    QTest::newRow("new section after unterminated line")
        << true << QByteArray("[ANY]\r\nEtalon=e") << "DELAY" << "Mode" << "0"
        << QByteArray("[ANY]\r\nEtalon=e\r\n\r\n[DELAY]\r\nMode=0\r\n");
    // A semicolon starts a comment only at the start of a line. After a value it belongs to the
    // value, so "old ; not a comment" is replaced as a whole.
    QTest::newRow("other lines kept byte for byte")
        << true
        << QByteArray("; head\r\n[ANY]\r\n  Weird line\t\r\nEtalon=old ; not a comment\r\n;c=1\r\n\r\n[X]\nY=1\n")
        << "ANY" << "Etalon" << "new"
        << QByteArray("; head\r\n[ANY]\r\n  Weird line\t\r\nEtalon=new\r\n;c=1\r\n\r\n[X]\nY=1\n");
    // The commented line is no entry, so the section counts as empty and the new key goes straight
    // after the header.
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
    // Unquoted outer tabs are stripped on reading, so the writer adds quotes to keep the tab. The
    // outer space is still dropped, as spaces are trimmed both inside and outside quotes.
    QTest::newRow("value with outer tab is quoted") << false << QByteArray() << "ANY" << "Etalon" << "\t/x "
                                                    << QByteArray("[ANY]\r\nEtalon=\"\t/x\"\r\n");
    // Reading removes one pair of quotes. The added outer pair is the one it takes, which leaves
    // the value's own quotes in place.
    QTest::newRow("value in its own quotes is quoted") << false << QByteArray() << "ANY" << "Etalon" << "'/x'"
                                                       << QByteArray("[ANY]\r\nEtalon=\"'/x'\"\r\n");
    // Only LF ends a line, so the whole file is one header line with text after its bracket. The
    // section therefore exists but has no Mode key: the line gets a CRLF and the key follows, with
    // no second header.
    QTest::newRow("lone CR does not end a line")
        << true << QByteArray("[DELAY]\rMode=3\r") << "DELAY" << "Mode" << "1"
        << QByteArray("[DELAY]\rMode=3\r\r\nMode=1\r\n");
    // The lengths are given because the data holds a zero byte, where a plain C string would end.
    // 8 old bytes, a blank line of 2, a header line of 9 and a key line of 8 make 27.
    QTest::newRow("garbage kept")
        << true << QByteArray("\x01\xFF\x98\0[\r\r\n", 8) << "DELAY" << "Mode" << "1"
        << QByteArray("\x01\xFF\x98\0[\r\r\n\r\n[DELAY]\r\nMode=1\r\n", 27);
}

void TstIni::writing() {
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
    // The value must also come back through the reader, less its outer spaces, which shows that
    // added quotes and the code page conversion undo themselves.
    QCOMPARE(ReadIniString(ini_, section, key), TrimSpaces(value));
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

void TstIni::writingIntegers() {
    WriteIniInteger(ini_, "DELAY", "Mode", 0);
    WriteIniInteger(ini_, "DELAY", "Time", -5);
    WriteIniInteger(ini_, "DELAY", "Low", -2147483647 - 1);
    WriteIniInteger(ini_, "DELAY", "High", 2147483647);
    QCOMPARE(ReadBytes(ini_),
             QByteArray("[DELAY]\r\nMode=0\r\nTime=-5\r\nLow=-2147483648\r\nHigh=2147483647\r\n"));
    QCOMPARE(ReadIniInteger(ini_, "DELAY", "Low"), -2147483647 - 1);
    // Time now goes from -5 to 60 between other keys, a replacement in the middle of the file
    // after four writes that each added a line.
    WriteIniInteger(ini_, "DELAY", "Time", 60);
    QCOMPARE(ReadIniInteger(ini_, "DELAY", "Time"), 60);
}

// These values could be mistaken for INI syntax: brackets, semicolons, equals signs and quotes.
// Each has to return unchanged apart from outer spaces, so the row of three spaces comes back
// empty.
void TstIni::valuesReadBackAsWritten_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << "";
    QTest::newRow("spaces") << "   ";
    QTest::newRow("path with spaces") << "  /home/u/Мои документы/Velmora.doc ";
    QTest::newRow("outer tabs") << "\t/x\t";
    QTest::newRow("double quotes") << "\"/x\"";
    QTest::newRow("single quotes") << "'/x'";
    QTest::newRow("one quote") << "/x\"";
    QTest::newRow("equals and semicolon") << ";a=b;";
    QTest::newRow("brackets") << "[DELAY]";
    QTest::newRow("every code page character")
        << QStringLiteral("№ЁёЂђЃѓЄєЅѕІіЇїЈјЉљЊњЋћЌќЎўЏџҐґ€‚„…†‡‰‹›‘’“”•–—™ «»©®°±µ¶·¤¦§¬\u00A0\u00AD\u0098");
}

void TstIni::valuesReadBackAsWritten() {
    QFETCH(QString, value);
    WriteIniString(ini_, "ANY", "Etalon", value);
    QCOMPARE(ReadIniString(ini_, "ANY", "Etalon"), TrimSpaces(value));
}

void TstIni::programFileLayout() {
    // The order the program writes at closing, starting without a file.
    WriteIniString(ini_, "ANY", "Etalon", "/opt/Velmora/Velmora.doc");
    WriteIniString(ini_, "ANY", "ListName", "");
    WriteIniInteger(ini_, "DELAY", "Mode", 1);
    WriteIniInteger(ini_, "DELAY", "Time", 30);
    // Kept as bytes for the second round of writes, so that even a doubled key or an added blank
    // line would show.
    const QByteArray first = ReadBytes(ini_);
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

// Refused are characters that Windows-1251 lacks and line breaks. A line feed would split the
// value, and in that row the rest would become a real [DELAY] header in the file.
void TstIni::refusedValueLeavesFile_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    QTest::newRow("greek") << QStringLiteral("/home/Ωmega.doc") << QStringLiteral("«Ω» (U+03A9)");
    // The emoji takes two UTF-16 units in a QString. The message has to name the joined code point
    // U+1F600, not one of the halves.
    QTest::newRow("emoji") << QStringLiteral("/x\U0001F600.doc") << QStringLiteral("(U+1F600)");
    QTest::newRow("line feed") << QStringLiteral("/x\n[DELAY]") << QStringLiteral("перевод строки");
    QTest::newRow("carriage return") << QStringLiteral("/x\r.doc") << QStringLiteral("перевод строки");
}

void TstIni::refusedValueLeavesFile() {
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
    // Checked after the exception: the refusal must come before the file is touched.
    QCOMPARE(ReadBytes(ini_), before);
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

void TstIni::storableValueHasNoProblem_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("cyrillic") << QStringLiteral("/home/Шаблоны/Поздравление.doc");
    QTest::newRow("euro sign and no-break space") << QStringLiteral("/x/€\u00A0card.doc");
    QTest::newRow("spaces at the ends") << QStringLiteral("  /x.doc  ");
    QTest::newRow("empty") << QString();
}

void TstIni::storableValueHasNoProblem() {
    QFETCH(QString, value);
    // No file exists at this point, so the check has to work from the value alone. An empty text
    // means that the value can be stored.
    QCOMPARE(WriteIniStringProblem(ini_, "ANY", "Etalon", value), QString());
    WriteIniString(ini_, "ANY", "Etalon", value);
    // trimmed() also strips tabs and other white space, unlike the trimming of plain spaces in the
    // INI code. The two agree here because the rows have nothing but plain spaces at their ends.
    QCOMPARE(ReadIniString(ini_, "ANY", "Etalon"), value.trimmed());
}

void TstIni::failedWrite_data() {
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("makeFolder");
    QTest::newRow("path under a regular file") << "plain/Velmora.ini" << false;
    QTest::newRow("missing folder") << "nowhere/Velmora.ini" << false;
    QTest::newRow("a folder in its place") << "Velmora.ini" << true;
}

void TstIni::failedWrite() {
    // These hold for root as well, whose writes permission bits do not stop.
    QFETCH(QString, relative);
    QFETCH(bool, makeFolder);
    // Written for each row, though only the first uses it as a false folder. The comparison at the
    // end shows that the failed write left it alone.
    WriteBytes(dir_->filePath("plain"), "x");
    const QString path = dir_->filePath(relative);
    if (makeFolder)
        QVERIFY(QDir().mkdir(path));
    try {
        WriteIniInteger(path, "DELAY", "Mode", 1);
        QFAIL("no error raised");
    } catch (const EIniFileException& e) {
        QCOMPARE(e.Message(), QStringLiteral("Unable to write to ") + path);
    }
    QCOMPARE(ReadBytes(dir_->filePath("plain")), QByteArray("x"));
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

void TstIni::failedWriteKeepsOldFile() {
    const QByteArray before("[ANY]\r\nEtalon=/old.doc\r\n; keep me\r\n");
    WriteBytes(ini_, before);
    // A file size limit makes the write fail midway, for root too.
    struct rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write call returns an error that the INI code can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. An ordinary process may raise it back up to the hard limit,
    // but could not undo a lowered hard limit.
    small.rlim_cur = 10;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The text is stored here and compared later, since a failing QCOMPARE returns at once and
    // would leave the 10-byte limit in force for the tests that follow. If nothing is thrown the
    // text stays empty and the later comparison fails.
    QString message;
    try {
        WriteIniString(ini_, "ANY", "Etalon", "/a/much/longer/path/than/before.doc");
    } catch (const EIniFileException& e) {
        message = e.Message();
    }
    // The limit goes back before the handler, so no write can exceed it while SIGXFSZ is deadly
    // again.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(message, QStringLiteral("Unable to write to ") + ini_);
    QCOMPARE(ReadBytes(ini_), before);
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

// Putting a new file over an old one needs rights to the folder, not to the file, so the system
// alone would not stop the replacement. The writer has to respect the file's own bits: without
// read permission it could not carry over the other lines, and a read-only file is not to be
// changed.
void TstIni::protectedFileIsNotReplaced_data() {
    QTest::addColumn<int>("permissions");
    QTest::newRow("unreadable") << int(QFileDevice::WriteOwner);
    QTest::newRow("read-only") << int(QFileDevice::ReadOwner);
}

void TstIni::protectedFileIsNotReplaced() {
    // Permission bits do not hold root back, so the expected error would not come.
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
    // Read permission has to return before the comparison, as the "unreadable" row has left the
    // file with write permission alone.
    QVERIFY(QFile::setPermissions(ini_, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(ReadBytes(ini_), before);
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

// Replacing the path itself would turn the link into a regular file and leave the target old. The
// test wants the link kept, the target's text changed and its permission bits unchanged.
void TstIni::symlinkTargetIsUpdated() {
    const QString real = dir_->filePath("real.ini");
    WriteBytes(real, "[ANY]\r\nEtalon=old\r\n");
    // Group read is added so that a replacement with owner-only bits, the usual mode of a
    // temporary file, would be noticed.
    QVERIFY(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    // Read back instead of reusing the value set above, because Qt also reports the current user's
    // own rights in extra flags.
    const QFileDevice::Permissions bits = QFile::permissions(real);
    QVERIFY(QFile::link(real, ini_));
    WriteIniString(ini_, "ANY", "Etalon", "new");
    QVERIFY(QFileInfo(ini_).isSymLink());
    QCOMPARE(ReadBytes(real), QByteArray("[ANY]\r\nEtalon=new\r\n"));
    QCOMPARE(QFile::permissions(real), bits);
}

void TstIni::oddFiles_data() {
    QTest::addColumn<QByteArray>("file");
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    QRandomGenerator random(1251);
    QByteArray noise(1 << 20, Qt::Uninitialized);
    for (char& c : noise)
        c = char(random.bounded(256));
    QTest::newRow("random bytes") << noise;
    QTest::newRow("zero bytes") << QByteArray(1 << 20, '\0');
    QByteArray lines;
    // The growing size makes each section name different: S0, then S17 after the first 17 bytes,
    // then S35. All of them hold Mode=2, so a lookup that strays out of its section would return 2
    // instead of -1.
    while (lines.size() < 50 * 1024 * 1024)
        lines += "[S" + QByteArray::number(lines.size()) + "]\r\nMode=2\r\n;\r\n";
    QTest::newRow("50 MB of sections") << lines;
    QTest::newRow("50 MB in one line") << QByteArray(50 * 1024 * 1024, '[');
}

void TstIni::oddFiles() {
    QFETCH(QByteArray, file);
    WriteBytes(ini_, file);
    QCOMPARE(ReadIniInteger(ini_, "DELAY", "Mode"), -1);
    QCOMPARE(ReadIniString(ini_, "ANY", "Etalon"), QString());
    WriteIniInteger(ini_, "DELAY", "Mode", 1);
    const QByteArray after = ReadBytes(ini_);
    // Whatever the old bytes are, they must stay in front unchanged, with the new section after
    // them. This also covers files that end without a line break.
    QVERIFY(after.startsWith(file));
    QVERIFY(after.endsWith("[DELAY]\r\nMode=1\r\n"));
    QCOMPARE(ReadIniInteger(ini_, "DELAY", "Mode"), 1);
}

namespace {

// Tells a file written in place, which keeps its inode number, from one replaced by a new file. A
// missing file gives 0, since stat fails and the structure starts zeroed.
ino_t Inode(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

} // namespace

void TstIni::valueInPlace_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("inPlace"); // the same file, only the value's bytes written over
    const QByteArray others = "[ANY]\r\nEtalon=/t.doc\r\n\r\n";
    // Ten digits replace ten. The small-letter key, the blanks around the value and the note stay
    // as they are, which a rewrite of the line would not preserve.
    QTest::newRow("same width") << others + "[CONTINUE]\r\n  line =  0000000007 \t\r\n; note\r\n" << "0000000012"
                                << others + "[CONTINUE]\r\n  line =  0000000012 \t\r\n; note\r\n" << true;
    QTest::newRow("other width") << others + "[CONTINUE]\r\nLine=7\r\n" << "0000000012"
                                 << others + "[CONTINUE]\r\nLine=0000000012\r\n" << false;
    // With its quotes the old value is nine characters wide, just like the new one, but that is no
    // match: the line is rewritten without quotes and the file replaced.
    QTest::newRow("quoted") << others + "[CONTINUE]\r\nLine=\"0000007\"\r\n" << "000000012"
                            << others + "[CONTINUE]\r\nLine=000000012\r\n" << false;
    QTest::newRow("no key yet") << others + "[CONTINUE]\r\nList=ab\r\n" << "0000000012"
                                << others + "[CONTINUE]\r\nList=ab\r\nLine=0000000012\r\n" << false;
    QTest::newRow("no file") << QByteArray() << "0000000012" << QByteArray("[CONTINUE]\r\nLine=0000000012\r\n")
                             << false;
}

// A value written at every name of a run is written over in place once it has its width; the
// rest of the file stays byte for byte, and a reader sees each value whole.
void TstIni::valueInPlace() {
    QFETCH(QByteArray, file);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QFETCH(bool, inPlace);
    // The "no file" row has empty bytes and must start without a file, not with an empty one. Its
    // first inode number is then 0, which differs from that of the file created.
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
        // Padded with zeros to the width of the first value: for ten digits 0000000100, 0000000101
        // and 0000000102. A different width would force a replacement and change the inode number.
        const QString next = QString::number(100 + i).rightJustified(value.size(), u'0');
        line.Write(next);
        QCOMPARE(ReadIniString(ini_, QStringLiteral("CONTINUE"), QStringLiteral("Line")), next);
    }
    QCOMPARE(Inode(ini_), now);
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

// Another writer replaces the file between two writes (the close handler, a second copy of the
// program): the value goes into the new file, found afresh.
void TstIni::valueInPlaceFollowsReplacedFile() {
    WriteBytes(ini_, "[CONTINUE]\r\nLine=0000000001\r\n");
    IniValueInPlace line(ini_, QStringLiteral("CONTINUE"), QStringLiteral("Line"));
    // This first write finds the value's place, at byte 17 of the file: 12 bytes of header line
    // and 5 of "Line=".
    line.Write(QStringLiteral("0000000002"));
    WriteIniString(ini_, QStringLiteral("ANY"), QStringLiteral("Etalon"), QStringLiteral("/a/b.doc"));
    // Here the value starts at byte 39, behind the other section. A write at the remembered byte
    // 17 would land inside /x.doc, so the place must be looked up again.
    WriteBytes(ini_ + ".new", "[ANY]\r\nEtalon=/x.doc\r\n[CONTINUE]\r\nLine=0000000009\r\n");
    // The rename swaps in a different file under the same path. A descriptor still open on the old
    // file would write to one that the path no longer reaches.
    QVERIFY(::rename(QFile::encodeName(ini_ + ".new").constData(), QFile::encodeName(ini_).constData()) == 0);
    line.Write(QStringLiteral("0000000003"));
    QCOMPARE(ReadBytes(ini_), QByteArray("[ANY]\r\nEtalon=/x.doc\r\n[CONTINUE]\r\nLine=0000000003\r\n"));
}

void TstIni::valueInPlaceFailure() {
    const QString path = dir_->filePath("missing/Velmora.ini");
    // Construction must succeed even though the folder is missing; the error is expected from
    // Write.
    IniValueInPlace line(path, QStringLiteral("CONTINUE"), QStringLiteral("Line"));
    QVERIFY_THROWS_EXCEPTION(EIniFileException, line.Write(QStringLiteral("0000000001")));
}

// Makes a main function with QCoreApplication, so the tests run without a display. The test
// functions defined below it are still included, as they are declared in the class.
QTEST_GUILESS_MAIN(TstIni)
void TstIni::sectionRemoved_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("after");
    const QByteArray any = "[ANY]\r\nEtalon=/t.doc\r\nListName=\r\n\r\n";
    const QByteArray delay = "[DELAY]\r\nMode=0\r\nTime=1\r\n";
    const QByteArray place = "[CONTINUE]\r\nList=ab\r\nLine=0000000000\r\n";
    // One blank line goes along with the section: the one after it here and in the next row, the
    // one before it when the section is last. The remaining sections thus keep their usual
    // spacing.
    QTest::newRow("first") << place + "\r\n" + any + delay << any + delay;
    QTest::newRow("between") << any + place + "\r\n" + delay << any + delay;
    QTest::newRow("last, with the blank line before it") << any + delay + "\r\n" + place << any + delay;
    // The removed section is the last one, so the blank line that ends the part before it goes
    // too; chopped(2) takes off that CRLF.
    QTest::newRow("name in another case, blanks inside") << any + "[ continue ]\r\nLine=1\r\n" << any.chopped(2);
    // The second section of the same name stays, in line with the reader and writer, which also
    // work on the first one.
    QTest::newRow("only the first of two") << place + "[ANY]\r\n" + place << QByteArray("[ANY]\r\n") + place;
    QTest::newRow("missing") << any + delay << any + delay;
    QTest::newRow("a key of that name elsewhere") << any + "CONTINUE=1\r\n" << any + "CONTINUE=1\r\n";
}

// The place of a finished run goes with its whole section; every other byte stays.
void TstIni::sectionRemoved() {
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

#include "tst_ini.moc"
