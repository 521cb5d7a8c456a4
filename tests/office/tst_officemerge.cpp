// The office layer against a real LibreOffice: where the marker is found and replaced, for each
// template format, and how failures come out.
#include "OfficeFixture.h"

#include "util/Exceptions.h"
#include "office/Office.h"
#include "office/LibreOffice.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace officetest;

namespace {

// Style "B" is what the "split by formatting" layout refers to: its span covers the "@" but not
// the "1", so the marker has to be found across a change of formatting.
const QString kBold = QStringLiteral(
    R"(<style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>)");

// One shape of template. `body` and `master` are handed to FlatOdf as markup, and `inMain` is the
// result that replacesInMainTextOnly expects from the merge.
struct Layout {
    const char* name;
    QString body;
    QString master;
    bool inMain; // the marker is in the main text, so it is replaced
};

// Test rows refer to a layout by its index in this list. Index 0 is also used directly by the
// tests for overwriting, failed saving and a killed office, so the first entry must keep a marker
// in the main text.
QList<Layout> Layouts() {
    // The %1 is filled by QString::arg where the layout is built. The marker @1 is plain text to
    // arg and passes through unchanged.
    const QString table = QStringLiteral(
        "<table:table table:name=\"T\"><table:table-column table:number-columns-repeated=\"2\"/>"
        "<table:table-row><table:table-cell><text:p>Кому</text:p></table:table-cell>"
        "<table:table-cell><text:p>%1</text:p></table:table-cell></table:table-row></table:table>");
    const QString inner = QStringLiteral(
        "<table:table table:name=\"Inner\"><table:table-column/><table:table-row><table:table-cell>"
        "<text:p>Адресат: @1</text:p></table:table-cell></table:table-row></table:table>");
    return {
        {"twice in the body", "<text:p>Дорогой @1, и снова @1.</text:p>", {}, true},
        {"table cell", "<text:p>Начало</text:p>" + table.arg("Уважаемый @1"), {}, true},
        {"nested table",
         "<text:p>Начало</text:p><table:table table:name=\"Outer\"><table:table-column/><table:table-row>"
         "<table:table-cell><text:p>Снаружи</text:p>" + inner + "</table:table-cell></table:table-row></table:table>",
         {}, true},
        {"section", "<text:p>Начало</text:p><text:section text:name=\"S\"><text:p>В разделе @1</text:p></text:section>", {}, true},
        {"split by formatting", "<text:p>Здравствуйте, <text:span text:style-name=\"B\">@</text:span>1!</text:p>", {}, true},
        {"header and body", "<text:p>В теле @1</text:p>", "<style:header><text:p>Шапка @1</text:p></style:header>", true},
        {"only in a frame",
         "<text:p><draw:frame draw:name=\"F\" text:anchor-type=\"paragraph\" svg:width=\"6cm\" svg:height=\"2cm\">"
         "<draw:text-box><text:p>В рамке @1</text:p></draw:text-box></draw:frame>Тело без метки</text:p>",
         {}, false},
        {"only in a header", "<text:p>Тело без метки</text:p>", "<style:header><text:p>Шапка @1</text:p></style:header>", false},
        {"only in a footer", "<text:p>Тело без метки</text:p>", "<style:footer><text:p>Подвал @1</text:p></style:footer>", false},
        {"only in a footnote",
         "<text:p>Тело без метки<text:note text:id=\"n1\" text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
         "<text:note-body><text:p>Сноска @1</text:p></text:note-body></text:note></text:p>",
         {}, false},
        {"none", "<text:p>Тело без метки</text:p>", {}, false},
    };
}

// Word files want a paragraph after a table that ends a cell; empty paragraphs carry nothing here.
QString Normal(QString text) {
    // Runs of line breaks are collapsed first, so that at most one is left beside a bracket and a
    // single replacement removes it. "[Кому\n\n]" becomes "[Кому\n]" and then "[Кому]".
    static const QRegularExpression emptyLines(QStringLiteral("\n+"));
    text.replace(emptyLines, QStringLiteral("\n"));
    text.replace(QStringLiteral("\n]"), QStringLiteral("]"));
    text.replace(QStringLiteral("[\n"), QStringLiteral("["));
    while (text.endsWith('\n'))
        text.chop(1);
    while (text.startsWith('\n'))
        text.remove(0, 1);
    return text;
}

} // namespace

// Merges through one office server shared by the whole class, and checks the files it writes by
// reading them with a separate RawOffice. Qt Test runs the slots in the order they are declared,
// so each test has to leave the server usable and without an active document for the next one.
// Even the test that kills the office ends with a successful merge, which
// disconnectLeavesOfficeRunning relies on to find processes running.
class TestOfficeMerge : public QObject {
    Q_OBJECT

    std::unique_ptr<IOfficeServer> server_;
    std::unique_ptr<RawOffice> raw_;
    // Members are destroyed in reverse order, so this folder would go before `raw_`, which was
    // given its path. cleanupTestCase resets `raw_` while the folder still exists.
    QTemporaryDir tmp_;
    QString dir_; // Cyrillic and spaces on purpose
    // Numbers the templates so that no two share a path within a run: "шаблон 1", "шаблон 2" and
    // so on.
    int serial_ = 0;

    // Writes the layout as flat ODF and has `raw_` convert it, so the server under test takes no
    // part in making its own input. The returned path is the file in the requested format.
    QString Template(const Layout& layout, const QString& format) {
        const QString base = dir_ + QStringLiteral("/шаблон %1").arg(++serial_);
        WriteBytes(base + ".fodt", FlatOdf(layout.body, layout.master, kBold));
        if (format == "fodt")
            return base + ".fodt";
        raw_->Convert(base + ".fodt", base + "." + format);
        return base + "." + format;
    }

    // One merge as the program makes it; true when the marker was replaced.
    bool Merge(const QString& templatePath, const QString& name, const QString& target) {
        auto opened = server_->Open(templatePath);
        auto doc = server_->ActiveDocument();
        // Thrown because QVERIFY expands to a bare return, which a function returning bool cannot
        // contain. It is not an EOleException, so the retry loop in recoversFromKilledOffice does
        // not count it as the one tolerated error.
        if (doc != opened)
            throw std::runtime_error("the opened document is not the active one");
        // The document is saved whether or not the marker was found, so the caller has a target to
        // examine for the negative layouts too.
        const bool found = doc->ReplaceFirst(QStringLiteral("@1"), name);
        doc->SaveAs(target);
        doc->Close();
        return found;
    }

private slots:
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        dir_ = tmp_.path() + QStringLiteral("/Папка с шаблонами");
        QVERIFY(QDir().mkpath(dir_));
        server_ = CreateLibreOfficeServer();
        // Creating the server must not connect it; that is left to Connect().
        QVERIFY(!server_->Connected());
        server_->Connect();
        QVERIFY(server_->Connected());
        raw_ = std::make_unique<RawOffice>(tmp_.path());
    }

    void cleanupTestCase() {
        raw_.reset();
        // The server is still null if initTestCase failed before creating it.
        if (server_)
            server_->Disconnect();
    }

    // Four formats times eleven layouts, less the nested table in RTF, plus the special characters
    // row, make 44 rows.
    void replacesInMainTextOnly_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("name");
        const QList<Layout> layouts = Layouts();
        for (const char* format : {"doc", "docx", "odt", "rtf"})
            for (int i = 0; i < layouts.size(); ++i) {
                // The office's RTF export drops nested tables, so that template cannot be made.
                if (QByteArray(format) == "rtf" && QByteArray(layouts[i].name) == "nested table")
                    continue;
                QTest::addRow("%s: %s", format, layouts[i].name) << QString(format) << i << QStringLiteral("Иванов Иван Иванович");
            }
        // Replacement text is literal: no pattern or markup meaning.
        QTest::addRow("doc: special characters") << QStringLiteral("doc") << 0 << QStringLiteral("O'Neil & $1 <b>\\1</b>");
    }

    void replacesInMainTextOnly() {
        QFETCH(QString, format);
        QFETCH(int, layout);
        QFETCH(QString, name);
        const Layout l = Layouts().at(layout);
        const QString templatePath = Template(l, format);
        const QString target = dir_ + QStringLiteral("/~~Tmp.doc");
        // A target left by an earlier row would otherwise satisfy the size check below even if
        // this merge wrote nothing.
        QFile::remove(target);
        const QByteArray before = [&] { QFile f(templatePath); f.open(QIODevice::ReadOnly); return f.readAll(); }();

        const bool found = Merge(templatePath, name, target);
        QCOMPARE(found, l.inMain);
        QVERIFY(QFileInfo(target).size() > 0);
        QVERIFY(!server_->ActiveDocument());

        // Both files are read back the same way, and the expectation is built from the converted
        // template rather than from the layout's markup. Changes made by the conversion itself
        // therefore do not count as differences.
        const RawOffice::Texts saved = raw_->Read(target);
        const RawOffice::Texts original = raw_->Read(templatePath);
        QString expectedMain = original.main;
        // Just the first marker is replaced, the 2 being the length of "@1". "Дорогой @1, и снова
        // @1." is expected as "Дорогой Иванов Иван Иванович, и снова @1."
        if (l.inMain)
            expectedMain.replace(expectedMain.indexOf("@1"), 2, name);
        QCOMPARE(Normal(saved.main), Normal(expectedMain));
        // Text outside the main text is never touched.
        QCOMPARE(saved.other.contains(name), false);
        QCOMPARE(saved.other.contains("@1"), original.other.contains("@1"));
        // Guards the negative layouts: if the conversion had lost the frame, header, footer or
        // footnote text, finding no marker in the main text would prove nothing.
        if (!l.inMain && QByteArray(l.name) != "none")
            QVERIFY2(original.other.contains("@1"), "the converted template has no marker outside the main text");

        // The template itself is never written.
        QFile f(templatePath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // The second merge starts from the template again, not from the first result, so the first
    // name must be gone from the target.
    void secondMergeOverwritesTarget() {
        const QString templatePath = Template(Layouts().at(0), "doc");
        const QString target = dir_ + QStringLiteral("/~~Tmp.doc");
        QVERIFY(Merge(templatePath, QStringLiteral("Первый"), target));
        QVERIFY(Merge(templatePath, QStringLiteral("Второй"), target));
        const QString main = raw_->Read(target).main;
        QVERIFY2(main.contains(QStringLiteral("Второй")) && !main.contains(QStringLiteral("Первый")), qPrintable(main));
    }

    void missingTemplateRaises() {
        try {
            server_->Open(dir_ + QStringLiteral("/нет такого.doc"));
            // QFAIL records the failure and returns without throwing, so the handler below cannot
            // swallow it.
            QFAIL("no error");
        } catch (const EOleException& e) {
            QVERIFY(!e.Message().isEmpty());
            QVERIFY2(!e.Message().endsWith('.'), qPrintable(e.Message()));
        }
        // A failed open must cost neither the connection nor leave a half-opened document active.
        QVERIFY(server_->Connected());
        QVERIFY(!server_->ActiveDocument());
    }

    void unwritableTargetRaises_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("folder is a file") << QStringLiteral("plain file/~~Tmp.doc");
        QTest::newRow("target is a folder") << QStringLiteral("a folder");
    }

    void unwritableTargetRaises() {
        QFETCH(QString, target);
        // Sets up both obstacles: a regular file where the first target needs a folder, and a
        // folder at the very path of the second target.
        WriteBytes(dir_ + "/plain file", "x");
        QDir(dir_).mkpath("a folder");
        auto doc = server_->Open(Template(Layouts().at(0), "doc"));
        QVERIFY(doc->ReplaceFirst("@1", "Имя"));
        try {
            doc->SaveAs(dir_ + "/" + target);
            QFAIL("no error");
        } catch (const EOleException& e) {
            QVERIFY(!e.Message().isEmpty());
            QVERIFY2(!e.Message().endsWith('.') && !e.Message().endsWith(' '), qPrintable(e.Message()));
        }
        // The document is still usable and closes; closing twice is harmless.
        doc->Close();
        doc->Close();
        QVERIFY(!server_->ActiveDocument());
    }

    void recoversFromKilledOffice_data() {
        QTest::addColumn<bool>("documentOpen");
        QTest::newRow("between merges") << false;
        QTest::newRow("while a document is open") << true;
    }

    void recoversFromKilledOffice() {
        QFETCH(bool, documentOpen);
        const QString templatePath = Template(Layouts().at(0), "doc");
        const QString target = dir_ + QStringLiteral("/~~Tmp.doc");
        // A merge before the kill shows that the template and target work, so a later failure
        // comes from the killed office.
        QVERIFY(Merge(templatePath, QStringLiteral("До"), target));

        std::shared_ptr<IOfficeDocument> open;
        if (documentOpen)
            open = server_->Open(templatePath);
        KillOffice(*server_);
        if (open) {
            QVERIFY_THROWS_EXCEPTION(EOleException, open->ReplaceFirst("@1", "x"));
            open->Close(); // harmless on a dead document
        }

        // After the kill, one failed merge is tolerated, but the next must succeed without an
        // explicit Connect() here. If the first try throws, `errors` is 1 and the second try has
        // to set `merged`; if both throw, `merged` stays false and the test fails.
        int errors = 0;
        bool merged = false;
        for (int i = 0; i < 2 && !merged; ++i) {
            try {
                merged = Merge(templatePath, QStringLiteral("После"), target);
            } catch (const EOleException& e) {
                ++errors;
                qInfo("reported once: %s", qPrintable(e.Message()));
            }
        }
        QVERIFY(merged);
        QVERIFY(errors <= 1);
        QVERIFY(server_->Connected());
        QVERIFY(raw_->Read(target).main.contains(QStringLiteral("После")));
    }

    // Disconnecting drops the connection but not the process. The same process ids after
    // Disconnect() and again after Connect() show that the running office was joined again rather
    // than replaced.
    void disconnectLeavesOfficeRunning() {
        const QList<qint64> before = OfficePids(*server_);
        QVERIFY(!before.isEmpty());
        server_->Disconnect();
        QVERIFY(!server_->Connected());
        server_->Disconnect(); // twice is harmless
        QCOMPARE(OfficePids(*server_), before);
        server_->Connect();
        QCOMPARE(OfficePids(*server_), before);
    }
};

// The test program gets a QCoreApplication, as it shows no windows of its own.
QTEST_GUILESS_MAIN(TestOfficeMerge)
#include "tst_officemerge.moc"
