// Tables as text: the separator told from the first line, CSV cells with quotes and breaks, a
// row joined into one list line, and when the first row may be headings.
#include "files/Csv.h"

#include <QtTest>

using Rows = QList<QStringList>;
Q_DECLARE_METATYPE(Rows)

class TstCsv : public QObject {
    Q_OBJECT
private slots:
    void separator_data();
    void separator();
    void parse_data();
    void parse();
    void lineOfRow_data();
    void lineOfRow();
    void headings_data();
    void headings();
};

void TstCsv::separator_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::newRow("semicolons") << "Фамилия;Имя;Отчество\nИванов;Иван;Иванович" << ";";
    QTest::newRow("commas") << "Surname,Name\nSmith,John" << ",";
    QTest::newRow("tabs") << "a\tb\tc\n1\t2\t3" << "\t";
    QTest::newRow("commas inside quotes") << "\"Иванов, Иван\";\"Петров, Пётр\"\nx" << ";";
    QTest::newRow("only the first line counts") << "a;b\nc,d,e,f,g" << ";";
    QTest::newRow("a quoted break in the first row") << "\"a\nb,c,d\";e\n" << ";";
    QTest::newRow("one column") << "Иванов Иван\nПетров Пётр" << ";";
    QTest::newRow("tie: semicolon first") << "a;b,c" << ";";
    QTest::newRow("tie: tab before comma") << "a\tb,c" << "\t";
    QTest::newRow("empty") << "" << ";";
}

void TstCsv::separator() {
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QCOMPARE(QString(CsvSeparator(text)), separator);
}

void TstCsv::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<Rows>("rows");
    QTest::newRow("plain") << "a;b\r\nc;d" << ";" << Rows{{"a", "b"}, {"c", "d"}};
    QTest::newRow("break at the end makes no row") << "a;b\r\n" << ";" << Rows{{"a", "b"}};
    QTest::newRow("LF and CR") << "a\nb\rc" << ";" << Rows{{"a"}, {"b"}, {"c"}};
    QTest::newRow("blank line in the middle") << "a\n\nb" << ";" << Rows{{"a"}, {""}, {"b"}};
    QTest::newRow("empty cells") << ";a;;\n" << ";" << Rows{{"", "a", "", ""}};
    QTest::newRow("quoted separator") << "\"Иванов; Иван\";x" << ";" << Rows{{"Иванов; Иван", "x"}};
    QTest::newRow("doubled quote") << "\"ООО \"\"Ромашка\"\"\";y" << ";" << Rows{{"ООО \"Ромашка\"", "y"}};
    QTest::newRow("quoted break") << "\"строка 1\r\nстрока 2\";z\r\nнет" << ";" << Rows{{"строка 1\r\nстрока 2", "z"}, {"нет"}};
    QTest::newRow("quote inside an unquoted cell") << "12\" монитор;x" << ";" << Rows{{"12\" монитор", "x"}};
    QTest::newRow("text after a closing quote") << "\"a\"b;c" << ";" << Rows{{"ab", "c"}};
    QTest::newRow("quote never closed") << "\"a;b\nc" << ";" << Rows{{"a;b\nc"}};
    QTest::newRow("commas") << "Smith,\"John, Jr.\"\n" << "," << Rows{{"Smith", "John, Jr."}};
    QTest::newRow("tabs keep semicolons") << "a;b\tc" << "\t" << Rows{{"a;b", "c"}};
    QTest::newRow("empty text") << "" << ";" << Rows{};
}

void TstCsv::parse() {
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(Rows, rows);
    QCOMPARE(ParseCsv(text, separator.at(0)), rows);
}

void TstCsv::lineOfRow_data() {
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("line");
    QTest::newRow("joined by semicolons") << QStringList{"Иванов", "Иван", "Иванович"} << "Иванов;Иван;Иванович";
    QTest::newRow("empty cells at the end dropped") << QStringList{"Иванов", "", "", ""} << "Иванов";
    QTest::newRow("empty cells inside kept") << QStringList{"a", "", "b", ""} << "a;;b";
    QTest::newRow("all empty") << QStringList{"", ""} << "";
    QTest::newRow("semicolon quoted") << QStringList{"Иванов; Иван", "x"} << "\"Иванов; Иван\";x";
    QTest::newRow("quote quoted and doubled") << QStringList{"ООО \"Ромашка\""} << "\"ООО \"\"Ромашка\"\"\"";
    QTest::newRow("break becomes a space") << QStringList{"строка 1\r\nстрока 2", "z"} << "строка 1 строка 2;z";
    QTest::newRow("lone breaks too") << QStringList{"a\nb\rc"} << "a b c";
    QTest::newRow("tab becomes a space") << QStringList{"a\tb", "c"} << "a b;c";
    QTest::newRow("first cell with # quoted") << QStringList{"#12", "Иванов"} << "\"#12\";Иванов";
    QTest::newRow("# later stays") << QStringList{"Иванов", "#12"} << "Иванов;#12";
    QTest::newRow("spaces kept") << QStringList{" Иванов ", " x"} << " Иванов ; x";
}

void TstCsv::lineOfRow() {
    QFETCH(QStringList, cells);
    QFETCH(QString, line);
    QCOMPARE(ListLineOfRow(cells), line);
}

void TstCsv::headings_data() {
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<bool>("may");
    QTest::newRow("words over names") << Rows{{"Фамилия", "Имя"}, {"Иванов", "Иван"}} << true;
    QTest::newRow("one column of names") << Rows{{"Иванов Иван"}, {"Петров Пётр"}} << true;
    QTest::newRow("a number in the first row") << Rows{{"1", "Иванов"}, {"2", "Петров"}} << false;
    QTest::newRow("a date in the first row") << Rows{{"Иванов", "01.02.1980"}, {"Петров", "03.04.1990"}} << false;
    QTest::newRow("a sum in the first row") << Rows{{"Иванов", "1 234,50 ₽"}, {"Петров", "5"}} << false;
    QTest::newRow("one row") << Rows{{"Фамилия", "Имя"}} << false;
    QTest::newRow("nothing after it") << Rows{{"Фамилия"}, {"", ""}, {" "}} << false;
    QTest::newRow("empty first row") << Rows{{"", ""}, {"Иванов"}} << false;
    // A numbering column's heading: the row stays a row of data unless the user says it is headings.
    QTest::newRow("numbering heading") << Rows{{"#", "ФИО"}, {"1", "Иванов"}} << true;
    QTest::newRow("no rows") << Rows{} << false;
}

void TstCsv::headings() {
    QFETCH(Rows, rows);
    QFETCH(bool, may);
    QCOMPARE(FirstRowMayBeHeadings(rows), may);
    // Kept as headings, the first line is a note; the others are the rows' lines.
    if (may) {
        const QStringList lines = ListTextOfRows(rows, true).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), rows.size());
        QCOMPARE(lines.first(), u'#' + ListLineOfRow(rows.first()));
        QCOMPARE(ListTextOfRows(rows, false).split(QStringLiteral("\r\n")).first(), ListLineOfRow(rows.first()));
    }
}

QTEST_GUILESS_MAIN(TstCsv)
#include "tst_csv.moc"
