/*
 * Checks the text helpers for trimming, number recognition and Windows-1251 conversion. Tables of
 * inputs and expected results drive TrimSpaces, IsNumber and the refusals of EncodeCp1251, while
 * two further tests run through all 256 byte values. The encoder and IsCp1251 are checked against
 * each other, since both must accept the same characters.
 */
#include "util/Cp1251.h"
#include "util/Text.h"

#include <QStringDecoder>
#include <QtTest>

class TstText : public QObject {
    Q_OBJECT
private slots:
    void trimSpaces_data();
    void trimSpaces();
    void isNumber_data();
    void isNumber();
    void cp1251MatchesSystemTable();
    void cp1251RoundTripsEveryByte();
    void cp1251Refuses_data();
    void cp1251Refuses();
};

void TstText::trimSpaces_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("only spaces") << "    " << "";
    QTest::newRow("both ends") << "  Иванов И.И.  " << "Иванов И.И.";
    QTest::newRow("inner spaces stay") << " a  b " << "a  b";
    QTest::newRow("tabs stay") << "\t a \t" << "\t a \t";
    // Only U+0020 is trimmed, and trimming stops at the first other character: the outer spaces
    // go, the tabs stay.
    QTest::newRow("tab under spaces") << "  \tx\t  " << "\tx\t";
    QTest::newRow("nbsp stays") << QStringLiteral("\u00A0x ") << QStringLiteral("\u00A0x");
    QTest::newRow("newline stays") << "x\r\n " << "x\r\n";
}

void TstText::trimSpaces() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    // The comparison with this copy shows that the argument was left as it was.
    const QString copy = in;
    QCOMPARE(TrimSpaces(in), out);
    QCOMPARE(in, copy);
}

void TstText::isNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::newRow("digit") << "7" << true;
    QTest::newRow("spaces around") << " 7 " << true;
    QTest::newRow("signed") << "-12" << true;
    QTest::newRow("plus") << "+3" << true;
    // A point or an exponent with digits is enough without any mantissa digit, so ".", "E5" and
    // "+." pass, while a sign alone does not.
    QTest::newRow("point only") << "." << true;
    QTest::newRow("exponent only") << "E5" << true;
    QTest::newRow("small exponent") << "e5" << true;
    QTest::newRow("trailing point") << "1." << true;
    QTest::newRow("leading point") << ".5" << true;
    QTest::newRow("full") << "-1.25e+3" << true;
    QTest::newRow("negative exponent") << "2E-07" << true;
    QTest::newRow("sign and point") << "+." << true;
    QTest::newRow("sign and exponent") << "-E5" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("spaces only") << "   " << false;
    QTest::newRow("plus alone") << "+" << false;
    QTest::newRow("minus alone") << "-" << false;
    // Once an exponent letter appears, at least one digit must follow it, after the optional sign.
    QTest::newRow("exponent without digits") << "1e" << false;
    QTest::newRow("exponent sign without digits") << "1e+" << false;
    QTest::newRow("letter alone") << "E" << false;
    QTest::newRow("comma") << "," << false;
    QTest::newRow("decimal comma") << "1,5" << false;
    QTest::newRow("inner space") << "1 2" << false;
    // Spaces around the number are ignored but a tab is not, in line with TrimSpaces.
    QTest::newRow("tab before") << "\t7" << false;
    QTest::newRow("two points") << "1.2.3" << false;
    QTest::newRow("two signs") << "+-1" << false;
    QTest::newRow("trailing letter") << "30s" << false;
    QTest::newRow("hex") << "0x1E" << false;
    QTest::newRow("point in exponent") << "1e2.5" << false;
    // Only ASCII digits count; U+0663 is a digit to Unicode, so a test by QChar::isDigit would let
    // it in.
    QTest::newRow("arabic-indic digit") << QStringLiteral("\u0663") << false;
    QTest::newRow("nbsp") << QStringLiteral("7\u00A0") << false;
}

void TstText::isNumber() {
    QFETCH(QString, text);
    QFETCH(bool, number);
    QCOMPARE(IsNumber(text), number);
}

void TstText::cp1251MatchesSystemTable() {
    QStringDecoder system("windows-1251");
    // Whether Qt knows this codec depends on how it was built, so its absence skips the comparison
    // instead of failing it.
    if (!system.isValid())
        QSKIP("this Qt has no Windows-1251 codec to compare with");
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString expected = system.decode(QByteArrayView(&byte, 1));
        QCOMPARE(DecodeCp1251(QByteArrayView(&byte, 1)), expected);
    }
}

void TstText::cp1251RoundTripsEveryByte() {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = DecodeCp1251(all);
    QCOMPARE(text.size(), 256);
    // 256 different characters mean that no two bytes share one, without which encoding could not
    // give every byte back.
    QCOMPARE(QSet<QChar>(text.begin(), text.end()).size(), 256);
    QCOMPARE(text.at(0x98), QChar(0x0098));
    // Starts at a value that is neither -1 nor a likely result, so the check below proves that
    // success sets it to -1.
    qsizetype bad = 7;
    QCOMPARE(EncodeCp1251(text, &bad), all);
    QCOMPARE(bad, qsizetype(-1));
    for (QChar c : text)
        QVERIFY(IsCp1251(c));
}

void TstText::cp1251Refuses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("firstBad");
    QTest::newRow("latin with diaeresis") << QStringLiteral("Zoë") << qsizetype(2);
    // Positions count from 0: Ё, ж and the space are 0 to 2, so Ω at 3 is reported and the later ω
    // is not.
    QTest::newRow("greek after cyrillic") << QStringLiteral("Ёж Ω ω") << qsizetype(3);
    // The emoji takes two UTF-16 units, and the index is that of the first, right after "a".
    QTest::newRow("emoji") << QStringLiteral("a\U0001F600") << qsizetype(1);
    // U+0098 is accepted because byte 0x98 decodes to it, but byte 0x81 stands for a Cyrillic
    // letter, so U+0081 has no byte.
    QTest::newRow("undefined C1 other than 98") << QStringLiteral("\u0081") << qsizetype(0);
}

void TstText::cp1251Refuses() {
    QFETCH(QString, text);
    QFETCH(qsizetype, firstBad);
    qsizetype bad = -1;
    // One bad character refuses the whole text: the result is empty, not the part encoded up to
    // there.
    QVERIFY(EncodeCp1251(text, &bad).isEmpty());
    QCOMPARE(bad, firstBad);
    QVERIFY(!IsCp1251(text.at(firstBad)));
}

QTEST_GUILESS_MAIN(TstText)
#include "tst_text.moc"
