// Spreadsheets opened as a list: a CSV file read here in any of the list's encodings with its own
// separator, the others through the office; the headings question and its answers; the table
// becomes a new list that no file holds, and a save never writes over the table.
#include "inputs/ListCommands.h"
#include "support/FakeBoxes.h"
#include "support/FakeDialogs.h"
#include "support/FakeOffice.h"
#include "support/Files.h"
#include "util/Exceptions.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr qsizetype kCapacity = qsizetype(64) * 1024 * 1024;

const QString kHeadings = QStringLiteral("Первая строка таблицы «%1» — заголовки столбцов ?");

} // namespace

class TstListTables : public QObject {
    Q_OBJECT
private slots:
    void init();
    void csvFiles_data();
    void csvFiles();
    void spreadsheetsThroughTheOffice_data();
    void spreadsheetsThroughTheOffice();
    void tableBecomesANewList();
    void saveNeverWritesTheTable_data();
    void saveNeverWritesTheTable();
    void isTable_data();
    void isTable();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    QScopedPointer<QTemporaryDir> dir_;
    FakeBoxes boxes_;
    FakeOfficeLog office_;
};

void TstListTables::init() {
    dir_.reset(new QTemporaryDir);
    QVERIFY(dir_->isValid());
    boxes_.Clear();
    office_ = FakeOfficeLog();
}

void TstListTables::csvFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("headings"); // -1 not asked, 0 answered No, 1 answered Yes
    QTest::addColumn<QString>("text");  // the editor's
    auto cp = [](const QString& s) -> QByteArray { return QStringEncoder("windows-1251").encode(s); };
    const QString table = QStringLiteral("Фамилия;Имя;Отчество\r\nИванов;Иван;Иванович\r\nПетрова;Анна;\r\n");
    // What Russian offices write: ';' and Windows-1251 without a mark.
    QTest::newRow("Excel, Windows-1251, headings kept") << cp(table) << 1
                                                        << "#Фамилия;Имя;Отчество\r\nИванов;Иван;Иванович\r\nПетрова;Анна";
    QTest::newRow("Excel, Windows-1251, no headings") << cp(table) << 0
                                                      << "Фамилия;Имя;Отчество\r\nИванов;Иван;Иванович\r\nПетрова;Анна";
    QTest::newRow("UTF-8 with a mark") << "\xEF\xBB\xBF" + table.toUtf8() << 1
                                       << "#Фамилия;Имя;Отчество\r\nИванов;Иван;Иванович\r\nПетрова;Анна";
    QTest::newRow("UTF-16 LE")
        << QByteArray(QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom).encode(table)) << 1
        << "#Фамилия;Имя;Отчество\r\nИванов;Иван;Иванович\r\nПетрова;Анна";
    QTest::newRow("commas, LF") << QStringLiteral("Surname,Name\nSmith,\"John; Jr.\"\nZoë,Ann\n").toUtf8() << 0
                                << "Surname;Name\r\nSmith;\"John; Jr.\"\r\nZoë;Ann";
    QTest::newRow("tabs") << cp(QStringLiteral("Имя\tГород\nАнна\tТула")) << 1 << "#Имя;Город\r\nАнна;Тула";
    QTest::newRow("quotes and breaks in cells")
        << cp(QStringLiteral("\"ООО \"\"Ромашка\"\"\";\"Иванов\r\nИван\"\r\n2;Петров\r\n")) << 0
        << "\"ООО \"\"Ромашка\"\"\";Иванов Иван\r\n2;Петров";
    QTest::newRow("numbers first: not asked") << cp(QStringLiteral("1;Иванов\r\n2;Петров")) << -1 << "1;Иванов\r\n2;Петров";
    QTest::newRow("one row: not asked") << cp(QStringLiteral("Иванов;Иван")) << -1 << "Иванов;Иван";
    QTest::newRow("empty file") << QByteArray() << -1 << "";
}

void TstListTables::csvFiles() {
    QFETCH(QByteArray, file);
    QFETCH(int, headings);
    QFETCH(QString, text);
    WriteBytes(path("Список.csv"), file);
    FakeOffice office(office_);
    TOpenDialog od2;
    TSaveDialog sd1;
    od2.FileName = path("Список.csv");
    QString listFileName = QStringLiteral("/earlier/list.dat");
    if (headings >= 0)
        boxes_.yesNoAnswers = {headings == 1};
    const std::optional<OpenedList> opened = OpenPickedList(od2, sd1, listFileName, {kCapacity, &office});
    QVERIFY(opened);
    QCOMPARE(opened->text, text);
    QVERIFY(opened->table);
    QCOMPARE(boxes_.Texts("yesno"), headings >= 0 ? QStringList{kHeadings.arg("Список.csv")} : QStringList{});
    QVERIFY(office_.calls.isEmpty()); // a CSV file needs no office
}

void TstListTables::spreadsheetsThroughTheOffice_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("ods") << "Список.ods";
    QTest::newRow("xlsx") << "Список.XLSX";
    QTest::newRow("xls") << "Список.xls";
}

void TstListTables::spreadsheetsThroughTheOffice() {
    QFETCH(QString, name);
    WriteBytes(path(name), "not read here");
    office_.tables[path(name)] = {{"Фамилия", "Имя", "", ""}, {"Иванов", "Иван"}, {"", ""}, {"Петров; Пётр", "\"П\""}};
    FakeOffice office(office_);
    TOpenDialog od2;
    TSaveDialog sd1;
    od2.FileName = path(name);
    QString listFileName;
    boxes_.yesNoAnswers = {true};
    const std::optional<OpenedList> opened = OpenPickedList(od2, sd1, listFileName, {kCapacity, &office});
    QCOMPARE(office_.calls, QStringList{"ReadTable:" + path(name)});
    QVERIFY(opened);
    QCOMPARE(opened->text, QStringLiteral("#Фамилия;Имя\r\nИванов;Иван\r\n\r\n\"Петров; Пётр\";\"\"\"П\"\"\""));
    QCOMPARE(boxes_.Texts("yesno"), QStringList{kHeadings.arg(name)});
    // Without the office no spreadsheet can be read: said, nothing changed.
    sd1.FileName = QStringLiteral("/kept.dat");
    QVERIFY_THROWS_EXCEPTION(Exception, OpenPickedList(od2, sd1, listFileName, {kCapacity, nullptr}));
    QCOMPARE(sd1.FileName, QStringLiteral("/kept.dat"));
}

void TstListTables::tableBecomesANewList() {
    WriteBytes(path("Сотрудники.2024.csv"), "Иванов;Иван\r\n");
    FakeOffice office(office_);
    TOpenDialog od2;
    TSaveDialog sd1;
    od2.FileName = path("Сотрудники.2024.csv");
    sd1.FileName = QStringLiteral("/old/list.dat");
    QString listFileName = QStringLiteral("/old/list.dat");
    const std::optional<OpenedList> opened = OpenPickedList(od2, sd1, listFileName, {kCapacity, &office});
    QVERIFY(opened && opened->table);
    // No list file holds it: nothing is remembered, and a save proposes a list file beside it.
    QCOMPARE(listFileName, QString());
    QCOMPARE(sd1.FileName, path("Сотрудники.2024.dat"));
    QCOMPARE(opened->format, ListFormat());
    QCOMPARE(od2.FileName, path("Сотрудники.2024.csv"));
}

void TstListTables::saveNeverWritesTheTable_data() {
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("tableSource");
    QTest::addColumn<bool>("saved");
    QTest::newRow("the table read") << "t.csv" << "t.csv" << false;
    QTest::newRow("another spreadsheet") << "other.xlsx" << "t.csv" << false;
    QTest::newRow("an ods without a table read") << "x.ods" << "" << false;
    QTest::newRow("another CSV file") << "list.csv" << "t.csv" << true;
    QTest::newRow("a list file") << "t.dat" << "t.csv" << true;
}

void TstListTables::saveNeverWritesTheTable() {
    QFETCH(QString, pick);
    QFETCH(QString, tableSource);
    QFETCH(bool, saved);
    for (const char* name : {"t.csv", "other.xlsx", "x.ods", "list.csv", "t.dat"})
        WriteBytes(path(QString::fromLatin1(name)), "table");
    FakeDialogs dialogs;
    dialogs.pick = path(pick);
    TOpenDialog od2;
    TSaveDialog sd1;
    QString listFileName;
    const auto written = SaveList(sd1, od2, QStringLiteral("Иванов;Иван"), listFileName, {}, {},
                                  tableSource.isEmpty() ? QString() : path(tableSource));
    QCOMPARE(bool(written), saved);
    QCOMPARE(ReadBytes(path(pick)), saved ? QByteArray("\xC8\xE2\xE0\xED\xEE\xE2;\xC8\xE2\xE0\xED") : QByteArray("table"));
    QCOMPARE(listFileName, saved ? path(pick) : QString());
    QCOMPARE(boxes_.Texts("message").size(), saved ? 0 : 1);
    if (!saved)
        QVERIFY(boxes_.Texts("message")[0].contains(QStringLiteral("Выберите имя с расширением .dat")));
}

void TstListTables::isTable_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("table");
    QTest::newRow("csv") << "/a/b.csv" << true;
    QTest::newRow("CSV") << "/a/b.CSV" << true;
    QTest::newRow("ods") << "b.ods" << true;
    QTest::newRow("xlsx") << "b.Xlsx" << true;
    QTest::newRow("xls") << "b.xls" << true;
    QTest::newRow("dat") << "b.dat" << false;
    QTest::newRow("txt") << "b.txt" << false;
    QTest::newRow("csv folder") << "/a.csv/b" << false;
    QTest::newRow("no extension") << "csv" << false;
}

void TstListTables::isTable() {
    QFETCH(QString, name);
    QFETCH(bool, table);
    QCOMPARE(IsTableFile(name), table);
}

QTEST_MAIN(TstListTables)
#include "tst_listtables.moc"
