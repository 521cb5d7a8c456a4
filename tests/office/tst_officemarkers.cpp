// A template's markers on the real office: which ones a template holds (the main text and its
// tables, however formatting splits them), every one replaced by the value a list line gives, in
// the formatting of its first character, and the kept template given back exactly afterwards.
#include "OfficeFixture.h"

#include "files/Markers.h"
#include "office/LibreOffice.h"
#include "office/Office.h"
#include "util/Exceptions.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>

#include <QTemporaryDir>
#include <QtTest>

using namespace officetest;

namespace {

const QString kStyles = QStringLiteral(
    R"(<style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>)"
    R"(<style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>)");

QString Bold(const QString& text) { return QStringLiteral("<text:span text:style-name=\"B\">%1</text:span>").arg(text); }

QString Cell(const QString& text) {
    return QStringLiteral("<table:table table:name=\"T\"><table:table-column table:number-columns-repeated=\"2\"/>"
                          "<table:table-row><table:table-cell><text:p>Кому</text:p></table:table-cell>"
                          "<table:table-cell><text:p>%1</text:p></table:table-cell></table:table-row></table:table>")
        .arg(text);
}

// Everything a greeting may hold: every kind of marker, in the body, a table, split by formatting,
// and markers outside the main text, which stay.
const QString kBody =
    QStringLiteral("<text:p>@{Уважаемый|Уважаемая} @Имя @Отчество!</text:p>"
                   "<text:p>Для @Фамилия (@1), %1, @3.</text:p>")
        .arg(Bold(QStringLiteral("@")) + QStringLiteral("2")) +
    Cell(QStringLiteral("@имя, @{Дорогой|Дорогая} @{|ая} коллега")) +
    QStringLiteral("<text:p><draw:frame draw:name=\"F\" text:anchor-type=\"paragraph\" svg:width=\"6cm\" svg:height=\"2cm\">"
                   "<draw:text-box><text:p>В рамке @Имя</text:p></draw:text-box></draw:frame>Конец @9</text:p>");
const QString kHeader = QStringLiteral("<style:header><text:p>Шапка @1 @Имя</text:p></style:header>");

// The text of the saved document's main text with every bold run in <B></B>.
QString BoldRuns(const Reference<css::text::XText>& text) {
    QStringList lines;
    Reference<css::container::XEnumerationAccess> access(text, UNO_QUERY_THROW);
    auto paragraphs = access->createEnumeration();
    while (paragraphs->hasMoreElements()) {
        Reference<css::container::XEnumerationAccess> paragraph(paragraphs->nextElement(), UNO_QUERY);
        if (!paragraph.is())
            continue; // a table: this helper reads paragraphs of the body
        QString line;
        auto portions = paragraph->createEnumeration();
        while (portions->hasMoreElements()) {
            Reference<css::text::XTextRange> portion(portions->nextElement(), UNO_QUERY_THROW);
            float weight = 0;
            Reference<css::beans::XPropertySet>(portion, UNO_QUERY_THROW)->getPropertyValue("CharWeight") >>= weight;
            const QString s = QS(portion->getString());
            line += weight > 100 ? QStringLiteral("<B>") + s + QStringLiteral("</B>") : s;
        }
        lines << line.replace(QStringLiteral("</B><B>"), QString());
    }
    return lines.join(u'\n');
}

// Word files want a paragraph after a table; empty paragraphs carry nothing here.
QString Normal(QString text) {
    static const QRegularExpression emptyLines(QStringLiteral("\n+"));
    text.replace(emptyLines, QStringLiteral("\n"));
    text.replace(QStringLiteral("\n]"), QStringLiteral("]"));
    text.replace(QStringLiteral("[\n"), QStringLiteral("["));
    return text.trimmed();
}

} // namespace

class TestOfficeMarkers : public QObject {
    Q_OBJECT

    std::unique_ptr<IOfficeServer> kept_;  // keeps the template between names, as a run does
    std::unique_ptr<IOfficeServer> fresh_; // loads it for every name, as a reference
    std::unique_ptr<RawOffice> raw_;
    QTemporaryDir tmp_;
    int serial_ = 0;

    QString Path(const QString& name) const { return tmp_.path() + u'/' + name; }

    QString Template(const QString& body, const QString& format, const QString& header = {}) {
        const QString base = Path(QStringLiteral("шаблон %1").arg(++serial_));
        WriteBytes(base + ".fodt", FlatOdf(body, header, kStyles));
        if (format == "fodt")
            return base + ".fodt";
        raw_->Convert(base + ".fodt", base + "." + format);
        return base + "." + format;
    }

    // One greeting as the merge makes it for a template with markers; how many it replaced.
    static int Merge(IOfficeServer& server, const QString& templatePath, const QString& line, const QString& target,
                     bool print = false) {
        auto doc = server.Open(templatePath);
        const RecipientLine recipient(line);
        const int replaced =
            doc->ReplaceAll(MarkerPattern(), [recipient](const QString& found) { return recipient.ValueOfFound(found); });
        doc->SaveAs(target);
        if (print)
            doc->PrintOut(recipient.Person());
        doc->Close();
        return replaced;
    }

    // What a line makes of a main text as RawOffice reads it.
    static QString Expected(QString text, const QString& line) {
        const RecipientLine recipient(line);
        const QRegularExpression pattern(MarkerPattern(), QRegularExpression::CaseInsensitiveOption);
        QString out;
        qsizetype at = 0;
        for (auto it = pattern.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            out += text.mid(at, m.capturedStart() - at) + recipient.ValueOfFound(m.captured());
            at = m.capturedEnd();
        }
        return out + text.mid(at);
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("VELMORA_TEST_PDF_DIR"))
            QSKIP("needs scripts/with-office-env.sh");
        QVERIFY(tmp_.isValid());
        kept_ = CreateLibreOfficeServer();
        fresh_ = CreateLibreOfficeServer(OfficeBounds::ReloadingEachName());
        raw_ = std::make_unique<RawOffice>(tmp_.path());
    }

    void cleanupTestCase() {
        raw_.reset();
        kept_.reset();
        fresh_.reset();
    }

    // Learnt before a run with one search on the template, which stays loaded for the first name.
    void findsTheMarkersOfTheMainText_data() {
        QTest::addColumn<QString>("format");
        for (const char* format : {"doc", "docx", "odt", "rtf"})
            QTest::newRow(format) << QString(format);
    }

    void findsTheMarkersOfTheMainText() {
        QFETCH(QString, format);
        const QString templatePath = Template(kBody, format, kHeader);
        const int loads = office::DocumentsLoaded(*kept_);
        const QStringList found = kept_->FindInDocument(templatePath, MarkerPattern());
        QCOMPARE(found, (QStringList{"@{Уважаемый|Уважаемая}", "@Имя", "@Отчество", "@Фамилия", "@1", "@2", "@3", "@имя",
                                     "@{Дорогой|Дорогая}", "@{|ая}", "@9"}));
        QVERIFY(!kept_->ActiveDocument());
        // The first name's document is the one searched, not a second load.
        QCOMPARE(Merge(*kept_, templatePath, QStringLiteral("Иванов Иван Иванович;x;y"), Path("~~Tmp.doc"), true), found.size());
        QCOMPARE(office::DocumentsLoaded(*kept_), loads + 1);

        const QString none = Template(QStringLiteral("<text:p>Без меток, e-mail ivan@mail.ru, @{a|b|c}</text:p>"), format, kHeader);
        QCOMPARE(kept_->FindInDocument(none, MarkerPattern()), QStringList());
        QVERIFY_THROWS_EXCEPTION(EOleException, kept_->FindInDocument(Path("нет такого.doc"), MarkerPattern()));
    }

    // Every marker of the main text replaced wherever it stands, values longer and shorter than
    // their markers; what lies outside the main text stays.
    void replacesEveryMarker_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("line");
        const QList<std::pair<const char*, QString>> lines{
            {"a man, longer values", QStringLiteral("Константинопольский Вольдемар Аполлинарьевич\tгенеральный директор\tотдел 5")},
            {"a woman, shorter values", QStringLiteral("Ли Ая Ивановна;Я;Б")},
            {"values holding markers and signs", QStringLiteral("Иванов Иван Иванович;@1 & $1 \\1;<b>@Имя</b>")},
        };
        for (const char* format : {"doc", "docx", "odt", "rtf"})
            for (const auto& [what, line] : lines)
                QTest::addRow("%s: %s", format, what) << QString(format) << line;
    }

    void replacesEveryMarker() {
        QFETCH(QString, format);
        QFETCH(QString, line);
        const QString templatePath = Template(kBody, format, kHeader);
        const QString target = Path("~~Tmp.doc");
        const QByteArray before = ReadBytes(templatePath);
        QCOMPARE(Merge(*fresh_, templatePath, line, target), 11);
        const RawOffice::Texts saved = raw_->Read(target);
        const RawOffice::Texts original = raw_->Read(templatePath);
        QCOMPARE(Normal(saved.main), Normal(Expected(original.main, line)));
        // Frames and headers keep their markers (a .docx frame is stored twice as .doc: not compared whole).
        QVERIFY(original.other.contains(QStringLiteral("@Имя")) && original.other.contains(QStringLiteral("@1")));
        QVERIFY(saved.other.contains(QStringLiteral("@Имя")) && saved.other.contains(QStringLiteral("@1")));
        QVERIFY(!saved.other.contains(RecipientLine(line).Name().name));
        QCOMPARE(ReadBytes(templatePath), before);
    }

    // The value takes the formatting of the marker's first character, however it is split.
    void valueTakesTheFirstCharactersFormatting_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("paragraph");
        QTest::addColumn<QString>("merged");
        const QList<std::tuple<const char*, QString, QString>> rows{
            {"whole marker bold", "x " + Bold("@Имя") + " y", "x <B>Иван</B> y"},
            {"first character bold", "x " + Bold("@") + "Имя y", "x <B>Иван</B> y"},
            {"last characters bold", "x @" + Bold("Имя") + " y", "x Иван y"},
            {"a form split inside", "x @{Уважаем" + Bold("ый") + "|Уважаемая} y", "x Уважаемый y"},
            {"a form beginning bold", Bold("@{") + "Дорогой|Дорогая} y", "<B>Дорогой</B> y"},
            {"at the end of a paragraph", "x " + Bold("@") + "Отчество", "x <B>Иванович</B>"},
            {"two markers side by side", Bold("@") + "Имя" + Bold("@О") + "тчество", "<B>ИванИванович</B>"},
        };
        for (const char* format : {"doc", "odt"})
            for (const auto& [what, paragraph, merged] : rows)
                QTest::addRow("%s: %s", format, what) << QString(format) << paragraph << merged;
    }

    void valueTakesTheFirstCharactersFormatting() {
        QFETCH(QString, format);
        QFETCH(QString, paragraph);
        QFETCH(QString, merged);
        const QString templatePath = Template("<text:p>" + paragraph + "</text:p>", format);
        const QString target = Path("~~Tmp.doc");
        QVERIFY(Merge(*fresh_, templatePath, QStringLiteral("Иванов Иван Иванович"), target) > 0);
        auto doc = raw_->Load(target);
        const QString runs = BoldRuns(Reference<css::text::XTextDocument>(doc, UNO_QUERY_THROW)->getText());
        RawOffice::CloseDoc(doc);
        QCOMPARE(runs, merged);
    }

    // After a name with several markers the kept template is the template again: stored
    // unchanged it is the same file as the template loaded afresh, and the next name's document
    // is the same file as that name merged into a template loaded afresh.
    void keptTemplateGivenBackExactly_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("previous");
        const QList<std::pair<const char*, QString>> names{
            {"longer", QStringLiteral("Константинопольская-Задунайская Олимпиада Аполлинарьевна;генеральный директор;отдел 5")},
            {"shorter", QStringLiteral("Ли Ая Ивановна;Я;Б")},
            {"very long", QStringLiteral("Иванов Иван Иванович;") + QStringLiteral("очень длинная должность ").repeated(120)},
        };
        for (const char* format : {"doc", "odt"})
            for (const auto& [what, name] : names)
                QTest::addRow("%s: %s", format, what) << QString(format) << name;
    }

    void keptTemplateGivenBackExactly() {
        QFETCH(QString, format);
        QFETCH(QString, previous);
        const QString templatePath = Template(kBody, format, kHeader);
        const int loads = office::DocumentsLoaded(*kept_);
        QCOMPARE(kept_->FindInDocument(templatePath, MarkerPattern()).size(), 11);
        QCOMPARE(Merge(*kept_, templatePath, previous, Path("~~Tmp.doc"), true), 11);

        auto unchanged = [&](IOfficeServer& server, const QString& target) {
            auto doc = server.Open(templatePath);
            doc->SaveAs(target);
            doc->PrintOut(QStringLiteral("Шаблон"));
            doc->Close();
        };
        unchanged(*kept_, Path("restored.doc"));
        unchanged(*fresh_, Path("template.doc"));
        QCOMPARE(raw_->Read(Path("restored.doc")).main, raw_->Read(Path("template.doc")).main);
        QVERIFY(ReadBytes(Path("restored.doc")) == ReadBytes(Path("template.doc")));

        const QString next = QStringLiteral("Петров Пётр Петрович;инженер;цех 2");
        QCOMPARE(Merge(*kept_, templatePath, next, Path("~~Tmp.doc"), true), 11);
        QCOMPARE(Merge(*fresh_, templatePath, next, Path("reference.doc"), true), 11);
        QCOMPARE(raw_->Read(Path("~~Tmp.doc")).main, raw_->Read(Path("reference.doc")).main);
        QVERIFY(ReadBytes(Path("~~Tmp.doc")) == ReadBytes(Path("reference.doc")));
        QCOMPARE(office::DocumentsLoaded(*kept_), loads + 1); // one load for the search and the four documents
        WaitForQueue();
    }

    // An office killed with the template kept after the search: the next search, or the name's
    // merge, reports it once at most and then works on a fresh office.
    void officeKilledAfterTheSearch_data() {
        QTest::addColumn<bool>("searchAgain");
        QTest::newRow("searched again") << true;
        QTest::newRow("merged") << false;
    }

    void officeKilledAfterTheSearch() {
        QFETCH(bool, searchAgain);
        const QString templatePath = Template(kBody, "doc", kHeader);
        QCOMPARE(kept_->FindInDocument(templatePath, MarkerPattern()).size(), 11);
        KillOffice(*kept_);
        int errors = 0;
        int found = -1;
        for (int i = 0; i < 2 && found < 0; ++i) {
            try {
                found = searchAgain ? int(kept_->FindInDocument(templatePath, MarkerPattern()).size())
                                    : Merge(*kept_, templatePath, QStringLiteral("Иванов Иван Иванович;x;y"), Path("~~Tmp.doc"));
            } catch (const EOleException& e) {
                ++errors;
                qInfo("reported once: %s", qPrintable(e.Message()));
            }
        }
        QCOMPARE(found, 11);
        QVERIFY(errors <= 1);
        QVERIFY(kept_->Connected());
        QVERIFY(!kept_->ActiveDocument());
    }

    // The samples shipped beside the program: the default template holds "@1" alone; the sample
    // of the markers addresses each person as the person.
    void shippedSamples() {
        const QString dir = QStringLiteral(VELMORA_BUILD_DIR);
        QVERIFY(TemplateMarkers::FromFound(kept_->FindInDocument(dir + "/Velmora.doc", MarkerPattern())).OnlyFirstColumn());
        const QString sample = dir + "/Velmora-markers.doc";
        QCOMPARE(kept_->FindInDocument(sample, MarkerPattern()),
                 (QStringList{"@1", "@2", "@{Уважаемый|Уважаемая}", "@Имя", "@Отчество"}));
        QCOMPARE(Merge(*kept_, sample, QStringLiteral("Петрова Ольга Николаевна;главный бухгалтер"), Path("~~Tmp.doc"), true), 5);
        const QString main = raw_->Read(Path("~~Tmp.doc")).main;
        QVERIFY2(main.startsWith(QStringLiteral("Петрова Ольга Николаевна, главный бухгалтер\nПоздравляем!\nУважаемая Ольга Николаевна!\n")),
                 qPrintable(main));
        QVERIFY(!main.contains(u'@'));
        WaitForQueue();
    }

    // "@1" alone keeps its own call: the first one replaced, the second left.
    void firstColumnAloneIsReplacedOnce() {
        const QString templatePath = Template(QStringLiteral("<text:p>Дорогой @1, и снова @1.</text:p>"), "doc");
        const TemplateMarkers markers = TemplateMarkers::FromFound(kept_->FindInDocument(templatePath, MarkerPattern()));
        QVERIFY(markers.OnlyFirstColumn());
        auto doc = kept_->Open(templatePath);
        QVERIFY(doc->ReplaceFirst(QStringLiteral("@1"), QStringLiteral("Иванов Иван")));
        doc->SaveAs(Path("~~Tmp.doc"));
        doc->Close();
        QCOMPARE(Normal(raw_->Read(Path("~~Tmp.doc")).main), QStringLiteral("Дорогой Иванов Иван, и снова @1."));
    }
};

QTEST_GUILESS_MAIN(TestOfficeMarkers)
#include "tst_officemarkers.moc"
