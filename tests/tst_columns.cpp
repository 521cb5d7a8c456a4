// The columns of a list line: tabs, else ';' with double quotes, else the line itself; each
// trimmed of spaces as a name is.
#include "files/Columns.h"

#include <QtTest>

class TstColumns : public QObject {
    Q_OBJECT
private slots:
    void splits_data();
    void splits();
};

void TstColumns::splits_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("columns");
    // The lists of today: one column, the line as a name is trimmed.
    QTest::newRow("a name") << "Иванов Иван Иванович" << QStringList{"Иванов Иван Иванович"};
    QTest::newRow("spaces around a name") << "  Иванов  Иван " << QStringList{"Иванов  Иван"};
    QTest::newRow("blank") << "   " << QStringList{""};
    QTest::newRow("empty") << "" << QStringList{""};
    QTest::newRow("quotes without ';' are text") << "\"Ваня\" Иванов" << QStringList{"\"Ваня\" Иванов"};
    QTest::newRow("comma is no separator") << "Иванов, директор" << QStringList{"Иванов, директор"};
    // Tabs: a table pasted from a spreadsheet.
    QTest::newRow("tabs") << "Иванов Иван Иванович\tдиректор\tм" << QStringList{"Иванов Иван Иванович", "директор", "м"};
    QTest::newRow("tab columns trimmed") << " Петров \t  отдел 5  " << QStringList{"Петров", "отдел 5"};
    QTest::newRow("';' inside a tab line stays") << "Петров; Пётр\tотдел; сектор" << QStringList{"Петров; Пётр", "отдел; сектор"};
    QTest::newRow("quotes in a tab line are text") << "\"Петров\"\tx" << QStringList{"\"Петров\"", "x"};
    QTest::newRow("empty tab columns") << "a\t\t\tb" << QStringList{"a", "", "", "b"};
    QTest::newRow("trailing tab") << "a\t" << QStringList{"a", ""};
    QTest::newRow("only a tab") << "\t" << QStringList{"", ""};
    // ';' as spreadsheets write CSV.
    QTest::newRow("semicolons") << "Иванов Иван;директор;м" << QStringList{"Иванов Иван", "директор", "м"};
    QTest::newRow("semicolon columns trimmed") << "  a  ;  b  " << QStringList{"a", "b"};
    QTest::newRow("empty columns") << "a;;c" << QStringList{"a", "", "c"};
    QTest::newRow("trailing separator") << "Иванов Иван;" << QStringList{"Иванов Иван", ""};
    QTest::newRow("leading separator") << ";b" << QStringList{"", "b"};
    QTest::newRow("only a separator") << ";" << QStringList{"", ""};
    QTest::newRow("quoted with ';' inside") << "\"Сидоров; Сидор\";ОАО \"Рога\"" << QStringList{"Сидоров; Сидор", "ОАО \"Рога\""};
    QTest::newRow("doubled quotes") << "\"ООО \"\"Ромашка\"\"\";x" << QStringList{"ООО \"Ромашка\"", "x"};
    QTest::newRow("quoted, spaces outside trimmed") << "  \"a;b\"  ; c" << QStringList{"a;b", "c"};
    QTest::newRow("quoted keeps its inner spaces") << "\" a \";b" << QStringList{" a ", "b"};
    QTest::newRow("empty quotes") << "\"\";b" << QStringList{"", "b"};
    QTest::newRow("quoted last column") << "a;\"b;c\"" << QStringList{"a", "b;c"};
    QTest::newRow("text after the closing quote") << "\"a;b\" c ;d" << QStringList{"a;b c", "d"};
    QTest::newRow("unclosed quote is text") << "\"Иванов;м" << QStringList{"\"Иванов", "м"};
    QTest::newRow("quote inside a column is text") << "Иванов \"Ваня\";м" << QStringList{"Иванов \"Ваня\"", "м"};
    QTest::newRow("more than nine") << "1;2;3;4;5;6;7;8;9;10"
                                   << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
}

void TstColumns::splits() {
    QFETCH(QString, line);
    QFETCH(QStringList, columns);
    QCOMPARE(SplitColumns(line), columns);
}

QTEST_APPLESS_MAIN(TstColumns)
#include "tst_columns.moc"
