// Spreadsheets read as lists by our office: the first sheet's used rows, each cell as the sheet
// shows it (dates, formulas, breaks inside a cell), from an .ods and an .xlsx made by the office
// itself; loaded as templates are, so a macro bound to the table's opening never runs; a file
// that is no table, or none at all, is told in words about tables.
#include "OfficeFixture.h"

#include "files/Csv.h"
#include "office/Failure.h"
#include "office/Office.h"
#include "util/Exceptions.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace officetest;

namespace {

using Rows = QList<QStringList>;

const QString kNamespaces = QStringLiteral(
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
    " xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\""
    " xmlns:script=\"urn:oasis:names:tc:opendocument:xmlns:script:1.0\""
    " xmlns:ooo=\"http://openoffice.org/2004/office\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " xmlns:dom=\"http://www.w3.org/2001/xml-events\"");

// A flat ODF spreadsheet of two sheets: names with a heading row on the first, another list on the
// second; with `canary`, a Basic macro bound to its opening appends to that file.
QByteArray FlatTable(const QString& canary = {}) {
    const QString scripts = canary.isEmpty() ? QString() : QStringLiteral(
        "<office:scripts><office:script script:language=\"ooo:Basic\"><ooo:libraries>"
        "<ooo:library-embedded ooo:name=\"Standard\"><ooo:module ooo:name=\"Module1\"><ooo:source-code>"
        "Sub Canary(Optional e)\n  Dim n As Integer\n  n = FreeFile\n"
        "  Open \"%1\" For Append As #n\n  Print #n, \"ran\"\n  Close #n\nEnd Sub\n"
        "</ooo:source-code></ooo:module></ooo:library-embedded></ooo:libraries></office:script>"
        "<office:event-listeners><script:event-listener script:language=\"ooo:script\" script:event-name=\"dom:load\" "
        "xlink:href=\"vnd.sun.star.script:Standard.Module1.Canary?language=Basic&amp;location=document\" "
        "xlink:type=\"simple\"/></office:event-listeners></office:scripts>").arg(canary);
    auto cell = [](const QString& text) { return QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p>%1</text:p></table:table-cell>").arg(text); };
    const QString empty = QStringLiteral("<table:table-cell/>");
    const QString first =
        "<table:table table:name=\"Список\">"
        "<table:table-row>" + cell("Фамилия") + cell("Имя") + cell("Родился") + "</table:table-row>"
        "<table:table-row>" + cell("Иванов") + cell("Иван") +
        "<table:table-cell table:style-name=\"ce1\" office:value-type=\"date\" office:date-value=\"1980-02-01\"><text:p>01.02.1980</text:p></table:table-cell>"
        "</table:table-row>"
        "<table:table-row>" + cell("Петрова; Анна") + cell("&quot;Аня&quot;") + empty + "</table:table-row>"
        "<table:table-row>" + empty + empty + empty + "</table:table-row>"
        "<table:table-row>" + cell("Сидоров") +
        "<table:table-cell office:value-type=\"string\"><text:p>Пётр</text:p><text:p>Петрович</text:p></table:table-cell>"
        "<table:table-cell table:formula=\"of:=2+3\" office:value-type=\"float\" office:value=\"5\"><text:p>5</text:p></table:table-cell>"
        "</table:table-row></table:table>";
    const QString second = "<table:table table:name=\"Другой\"><table:table-row>" + cell("не читать") +
                           "</table:table-row></table:table>";
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document") + kNamespaces +
            " office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">" + scripts +
            "<office:automatic-styles>"
            "<number:date-style style:name=\"N1\"><number:day number:style=\"long\"/><number:text>.</number:text>"
            "<number:month number:style=\"long\"/><number:text>.</number:text><number:year number:style=\"long\"/></number:date-style>"
            "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:parent-style-name=\"Default\" style:data-style-name=\"N1\"/>"
            "</office:automatic-styles><office:body><office:spreadsheet>" + first + second +
            "</office:spreadsheet></office:body></office:document>\n")
        .toUtf8();
}

const Rows kExpected{{"Фамилия", "Имя", "Родился"},
                     {"Иванов", "Иван", "01.02.1980"},
                     {"Петрова; Анна", "\"Аня\"", ""},
                     {"", "", ""},
                     {"Сидоров", "Пётр\nПетрович", "5"}};

} // namespace

class TestOfficeTables : public QObject {
    Q_OBJECT

    std::unique_ptr<IOfficeServer> server_;
    std::unique_ptr<RawOffice> raw_;
    QTemporaryDir tmp_;
    QString dir_;

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("VELMORA_TEST_QUEUE"))
            QSKIP("needs scripts/with-office-env.sh");
        dir_ = tmp_.path() + QStringLiteral("/Таблицы");
        QVERIFY(QDir().mkpath(dir_));
        raw_ = std::make_unique<RawOffice>(tmp_.path());
        WriteBytes(dir_ + "/Список.fods", FlatTable());
        raw_->Convert(dir_ + "/Список.fods", dir_ + "/Список.ods");
        raw_->Convert(dir_ + "/Список.fods", dir_ + "/Список.xlsx");
        QVERIFY(QFileInfo(dir_ + "/Список.ods").size() > 0 && QFileInfo(dir_ + "/Список.xlsx").size() > 0);
        server_ = CreateLibreOfficeServer();
    }

    void cleanupTestCase() {
        raw_.reset();
        server_.reset();
    }

    void firstSheetAsShown_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("ods") << "Список.ods";
        QTest::newRow("xlsx") << "Список.xlsx";
    }

    void firstSheetAsShown() {
        QFETCH(QString, name);
        const Rows rows = server_->ReadTable(dir_ + u'/' + name);
        QCOMPARE(rows, kExpected);
        // And as the list takes it, the headings kept as a note.
        QCOMPARE(ListTextOfRows(rows, FirstRowMayBeHeadings(rows)),
                 QStringLiteral("#Фамилия;Имя;Родился\r\nИванов;Иван;01.02.1980\r\n\"Петрова; Анна\";\"\"\"Аня\"\"\"\r\n\r\n"
                                "Сидоров;Пётр Петрович;5"));
    }

    // The macro does run where it is let, so that the row below proves something.
    void macroOfTheTableNeverRuns() {
        const QString canary = tmp_.path() + "/canary";
        WriteBytes(dir_ + "/Макрос.fods", FlatTable(canary));
        RawOffice::CloseDoc(raw_->Load(dir_ + "/Макрос.fods", true, false));
        QVERIFY2(QFile::exists(canary), "the macro did not run even when allowed");
        QVERIFY(QFile::remove(canary));
        raw_->Convert(dir_ + "/Макрос.fods", dir_ + "/Макрос.ods");
        QCOMPARE(server_->ReadTable(dir_ + "/Макрос.ods"), kExpected);
        QTest::qWait(500);
        QVERIFY(!QFile::exists(canary));
    }

    void notATable_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("a text document under a table's name") << "text" << "не является таблицей";
        QTest::newRow("noise") << "noise" << "не является таблицей";
        QTest::newRow("no such file") << "missing" << "не найден";
    }

    void notATable() {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        const QString path = dir_ + "/Не таблица.xlsx";
        QFile::remove(path);
        if (kind == "text") {
            WriteBytes(dir_ + "/text.fodt", FlatOdf(QStringLiteral("<text:p>Иванов</text:p>")));
            raw_->Convert(dir_ + "/text.fodt", dir_ + "/text.odt");
            QVERIFY(QFile::copy(dir_ + "/text.odt", path));
        } else if (kind == "noise") {
            WriteBytes(path, QByteArray(4096, '\x13'));
        }
        try {
            server_->ReadTable(path);
            QFAIL("read");
        } catch (const office::OfficeError& e) {
            QVERIFY2(e.Message().contains(said) && e.Message().contains(path), qPrintable(e.Message()));
            QVERIFY2(!e.Message().contains(QStringLiteral("шаблон")) && !e.Message().contains(QStringLiteral("печать")),
                     qPrintable(e.Message()));
        }
        // The office is fine afterwards.
        QCOMPARE(server_->ReadTable(dir_ + "/Список.ods"), kExpected);
    }

    // A stopped office costs the bound, not the program: told as a table's, and the next read
    // is done by a fresh office.
    void stoppedOffice() {
        OfficeBounds bounds;
        bounds.call = std::chrono::milliseconds(3000);
        auto server = CreateLibreOfficeServer(bounds);
        QCOMPARE(server->ReadTable(dir_ + "/Список.ods"), kExpected);
        SignalOffice(*server, SIGSTOP);
        QElapsedTimer took;
        took.start();
        try {
            server->ReadTable(dir_ + "/Список.xlsx");
            QFAIL("read from a stopped office");
        } catch (const office::OfficeError& e) {
            QCOMPARE(e.Kind(), office::Failure::OfficeHung);
            QVERIFY2(e.Message().contains(QStringLiteral("при чтении таблицы")) &&
                         e.Message().contains(QStringLiteral("Откройте таблицу ещё раз")),
                     qPrintable(e.Message()));
        }
        QVERIFY(took.elapsed() < 30'000);
        QCOMPARE(server->ReadTable(dir_ + "/Список.xlsx"), kExpected);
    }
};

QTEST_MAIN(TestOfficeTables)
#include "tst_officetables.moc"
