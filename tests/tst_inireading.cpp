// Reading the settings file: a value found by section and key as the program's own reader finds
// it, whole numbers in decimal and hexadecimal, a missing file, and files of any bytes, which read
// as empty and still take a value written at their end.
#include "files/IniFile.h"
#include "support/Files.h"
#include "support/IniFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <sys/stat.h>

// Each slot whose name ends in _data fills a table, and Qt Test runs the slot of the same name
// once per row, calling init() before each run. A reading row is written to ini_ as raw bytes and
// looked up through both the string and the integer reader, so one row fixes the text and the
// number together. The number parser is also driven directly, because the integer reader answers
// -1 both for a failure and for a stored -1. The large odd files go through a read, a write and a
// second read, in that order.
class TstIniReading : public QObject, private IniFolder {
    Q_OBJECT
private slots:
    void init();
    void reading_data();
    void reading();
    void readingMissingFile();
    void parseInteger_data();
    void parseInteger();
    void oddFiles_data();
    void oddFiles();
};

// Runs before each data row as well as each plain test, so no row sees the file of the row before.
// readingMissingFile() depends on it, since it expects nothing at ini_ when it starts.
void TstIniReading::init() { FreshIniFolder(); }

// The text column holds what the string reader returns, and the number column what the integer
// reader makes of the same bytes. A missing key and an empty value both give empty text and -1, so
// a caller cannot tell them apart by the result.
void TstIniReading::reading_data() {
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
    // Hexadecimal needs a prefix: without one the E is a stray character, and the whole value is
    // refused instead of being read as 1.
    QTest::newRow("hex letter only") << QByteArray("[DELAY]\r\nTime=1E\r\n") << D << T << "1E" << -1;
    QTest::newRow("unit after digits") << QByteArray("[DELAY]\r\nTime=30s\r\n") << D << T << "30s" << -1;
    QTest::newRow("signed hex") << QByteArray("[DELAY]\r\nTime=-0x10\r\n") << D << T << "-0x10" << -1;
    // One more than the highest 32-bit integer, 2147483647. It is refused, neither wrapped round
    // nor held at the limit.
    QTest::newRow("above range") << QByteArray("[DELAY]\r\nTime=2147483648\r\n") << D << T << "2147483648" << -1;
    // The lowest int is built as -2147483647 - 1 because the literal 2147483648 does not fit an
    // int, and the column takes exactly an int.
    QTest::newRow("lowest") << QByteArray("[DELAY]\r\nTime=-2147483648\r\n") << D << T << "-2147483648"
                            << int(-2147483647 - 1);
    // Here -1 is the parsed value, as all 32 bits are set, yet it looks the same as the failure
    // result. The "eight F" row of parseInteger_data() separates the two through its ok flag.
    QTest::newRow("eight F digits") << QByteArray("[DELAY]\r\nTime=0xFFFFFFFF\r\n") << D << T << "0xFFFFFFFF" << -1;
    QTest::newRow("spaces around value") << QByteArray("[DELAY]\r\nMode= 1 \r\n") << D << M << "1" << 1;
    QTest::newRow("tabs around value") << QByteArray("[DELAY]\r\nMode=\t1\t\r\n") << D << M << "1" << 1;
    QTest::newRow("small letters") << QByteArray("[delay]\r\nmode=1\r\n") << D << M << "1" << 1;
    QTest::newRow("mixed letters") << QByteArray("[DeLaY]\r\nMODE=1\r\n") << D << M << "1" << 1;
    QTest::newRow("spaces in brackets and around key")
        << QByteArray("  [ DELAY ]  \r\n\t Mode \t= 1\r\n") << D << M << "1" << 1;
    QTest::newRow("text after bracket") << QByteArray("[DELAY] ; pacing\r\nMode=1\r\n") << D << M << "1" << 1;
    // Spaces go twice: once around the raw value, and again inside the quotes after the pair is
    // taken off.
    QTest::newRow("double quotes") << QByteArray("[ANY]\r\nEtalon=\"  /a b.doc  \"\r\n") << A << E << "/a b.doc" << -1;
    QTest::newRow("single quotes") << QByteArray("[ANY]\r\nEtalon='/x.doc'\r\n") << A << E << "/x.doc" << -1;
    QTest::newRow("quoted number") << QByteArray("[DELAY]\r\nTime=\"12\"\r\n") << D << T << "12" << 12;
    QTest::newRow("quotes that do not pair") << QByteArray("[ANY]\r\nEtalon=\"x'\r\n") << A << E << "\"x'" << -1;
    // A pair needs two characters, so a lone quote is not taken as both its own opening and
    // closing one.
    QTest::newRow("one quote") << QByteArray("[ANY]\r\nEtalon=\"\r\n") << A << E << "\"" << -1;
    QTest::newRow("only one pair removed") << QByteArray("[ANY]\r\nEtalon=\"\"x\"\"\r\n") << A << E << "\"x\"" << -1;
    QTest::newRow("empty value") << QByteArray("[ANY]\r\nEtalon=\r\n") << A << E << "" << -1;
    QTest::newRow("equals sign in value") << QByteArray("[ANY]\r\nEtalon=a=b\r\n") << A << E << "a=b" << -1;
    QTest::newRow("comment line") << QByteArray("[DELAY]\r\n;Mode=5\r\nMode=1\r\n") << D << M << "1" << 1;
    QTest::newRow("indented comment") << QByteArray("[DELAY]\r\n  ; Mode=5\r\n") << D << M << "" << -1;
    QTest::newRow("first of two keys") << QByteArray("[DELAY]\r\nMode=1\r\nMode=0\r\n") << D << M << "1" << 1;
    QTest::newRow("first of two sections")
        << QByteArray("[DELAY]\r\nMode=1\r\n[ANY]\r\n[DELAY]\r\nMode=0\r\n") << D << M << "1" << 1;
    // The search ends with the first section of that name. Mode=0 in the second [DELAY] is never
    // reached, and the writer must follow the same rule or its values would not be found.
    QTest::newRow("first section lacks the key")
        << QByteArray("[DELAY]\r\nTime=5\r\n[DELAY]\r\nMode=0\r\n") << D << M << "" << -1;
    QTest::newRow("LF lines") << QByteArray("[DELAY]\nMode=1\nTime=7\n") << D << T << "7" << 7;
    QTest::newRow("last line without break") << QByteArray("[DELAY]\r\nTime=7") << D << T << "7" << 7;
    QTest::newRow("line without equals sign") << QByteArray("[DELAY]\r\nMode\r\nMode=1\r\n") << D << M << "1" << 1;
    QTest::newRow("cyrillic value") << QByteArray("[ANY]\r\nEtalon=/\xCF\xF0\xE8\xE2\xE5\xF2.doc\r\n") << A << E
                                    << QStringLiteral("/Привет.doc") << -1;
    // Byte 0x98 has no character in windows-1251. It is mapped to U+0098 and not to a replacement
    // mark, so it can be written back unchanged.
    QTest::newRow("byte 98 kept") << QByteArray("[ANY]\r\nEtalon=a\x98z\r\n") << A << E << QStringLiteral("a\u0098z")
                                  << -1;
    // The length is given because a plain literal would end at the zero byte: 7 for the header, 2
    // for the break, 6 for Mode=1 and 1 for the zero make 16. The zero stays in the text and
    // spoils the number.
    QTest::newRow("zero byte in value") << QByteArray("[DELAY]\r\nMode=1\0", 16) << D << M << QString(QChar(u'1')) + QChar(0) << -1;
    // Text is cut to 2047 characters, so 3000 letters lose the last 953.
    QTest::newRow("long value")
        << QByteArray("[ANY]\r\nEtalon=" + QByteArray(3000, 'a') + "\r\n") << A << E << QString(2047, u'a') << -1;
    // The quotes come off before the cut. Cutting first would lose the closing quote, and the
    // opening one would then stay as the first character of the result.
    QTest::newRow("long quoted value")
        << QByteArray("[ANY]\r\nEtalon=\"" + QByteArray(3000, 'b') + "\"\r\n") << A << E << QString(2047, u'b') << -1;
    // The first 2047 characters are 2040 letters and 7 of the 20 spaces. Those 7 are trimmed after
    // the cut, which leaves 2040.
    QTest::newRow("cut falls on spaces")
        << QByteArray("[ANY]\r\nEtalon=" + QByteArray(2040, 'c') + QByteArray(20, ' ') + "d\r\n") << A << E
        << QString(2040, u'c') << -1;
}

void TstIniReading::reading() {
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(int, number);
    WriteBytes(ini_, file);
    QCOMPARE(ReadIniString(ini_, section, key), text);
    QCOMPARE(ReadIniInteger(ini_, section, key), number);
}

void TstIniReading::readingMissingFile() {
    QCOMPARE(ReadIniString(ini_, "DELAY", "Mode"), QString());
    QCOMPARE(ReadIniInteger(ini_, "DELAY", "Mode"), -1);
    QCOMPARE(ReadIniInteger(ini_, "DELAY", "Time"), -1);
    QCOMPARE(ReadIniString(ini_, "ANY", "Etalon"), QString());
    QVERIFY(!QFile::exists(ini_)); // reading never creates the file
    // A folder in its place reads like a missing file.
    QVERIFY(QDir().mkdir(ini_));
    QCOMPARE(ReadIniString(ini_, "ANY", "Etalon"), QString());
    QCOMPARE(ReadIniInteger(ini_, "DELAY", "Mode"), -1);
    // So does a pipe, without waiting for a writer that never comes.
    QVERIFY(QDir().rmdir(ini_));
    QCOMPARE(::mkfifo(QFile::encodeName(ini_).constData(), 0600), 0);
    QCOMPARE(ReadIniString(ini_, "ANY", "Etalon"), QString());
    QCOMPARE(ReadIniInteger(ini_, "DELAY", "Mode"), -1);
}

// In rows with ok false the value column is only a filler, as parseInteger() does not use it.
void TstIniReading::parseInteger_data() {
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
    // The parser skips leading spaces but accepts nothing after the last digit. A padded value in
    // the file still reads as a number because the reader trims it first.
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
    // Hexadecimal gives the bit pattern, so $80000000 is the lowest int, although the same amount
    // in decimal, 2147483648, is out of range.
    QTest::newRow("top bit") << "$80000000" << true << int(-2147483647 - 1);
    QTest::newRow("eight F") << "$FFFFFFFF" << true << -1;
    // Ten leading zeros do not count towards the limit of eight digits. The remaining FFFFFFFE is
    // -2 as a signed 32-bit number.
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
    // Unicode counts U+FF11 as a digit, so a test with QChar::isDigit() would let it through. Only
    // ASCII digits are accepted.
    QTest::newRow("fullwidth digit") << QStringLiteral("\uFF11") << false << 0;
}

void TstIniReading::parseInteger() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    // A start value that no row expects shows whether a failed parse left the output alone, which
    // callers may rely on for a default.
    qint32 out = 12345;
    QCOMPARE(ParseIniInteger(text, out), ok);
    QCOMPARE(out, ok ? value : 12345);
}

void TstIniReading::oddFiles_data() {
    QTest::addColumn<QByteArray>("file");
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator random(1251);
    QByteArray noise(1 << 20, Qt::Uninitialized);
    for (char& c : noise)
        c = char(random.bounded(256));
    QTest::newRow("random bytes") << noise;
    QTest::newRow("zero bytes") << QByteArray(1 << 20, '\0');
    QByteArray lines;
    // The size before each append serves as the section name: [S0] takes 17 bytes with its lines,
    // so the next is [S17], and no name occurs twice. Every section holds Mode=2, so a reader that
    // ignored section names would return 2 where -1 is expected.
    while (lines.size() < 50 * 1024 * 1024)
        lines += "[S" + QByteArray::number(lines.size()) + "]\r\nMode=2\r\n;\r\n";
    QTest::newRow("50 MB of sections") << lines;
    QTest::newRow("50 MB in one line") << QByteArray(50 * 1024 * 1024, '[');
}

void TstIniReading::oddFiles() {
    QFETCH(QByteArray, file);
    WriteBytes(ini_, file);
    QCOMPARE(ReadIniInteger(ini_, "DELAY", "Mode"), -1);
    QCOMPARE(ReadIniString(ini_, "ANY", "Etalon"), QString());
    WriteIniInteger(ini_, "DELAY", "Mode", 1);
    const QByteArray after = ReadBytes(ini_);
    // The old content must be an exact prefix of the new. The breaks between it and the new
    // section are left unchecked, since they depend on how the old content ends.
    QVERIFY(after.startsWith(file));
    QVERIFY(after.endsWith("[DELAY]\r\nMode=1\r\n"));
    QCOMPARE(ReadIniInteger(ini_, "DELAY", "Mode"), 1);
}

// No window system is needed to run this main. The .moc file is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstIniReading)
#include "tst_inireading.moc"
