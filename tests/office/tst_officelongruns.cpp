// Long runs on the real office: the template kept loaded between names is given back exactly as
// it was loaded, a template changed on disk is loaded again, and an office recycled in the middle
// of a run leaves every greeting as it would have been; so too with the office's window kept open
// through the run, whose place and size the next window takes when one has to go.
#include "office/OfficeFixture.h"
#include "support/FakeBoxes.h"
#include "support/WindowlessRun.h"

#include "office/LibreOffice.h"
#include "office/Office.h"
#include "printing/Merge.h"
#include "printing/PrintRun.h"

#include <QCryptographicHash>
#include <QMap>
#include <QRect>
#include <QTemporaryDir>

#include <cups/cups.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace officetest;

namespace {

const QString kStyles = QStringLiteral(
    R"(<style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>)");

QString Layout(const QString& which) {
    if (which == "table cell")
        return QStringLiteral(
            "<text:p>Поздравляем!</text:p><table:table table:name=\"T\"><table:table-column table:number-columns-repeated=\"2\"/>"
            "<table:table-row><table:table-cell><text:p>Кому</text:p></table:table-cell>"
            "<table:table-cell><text:p>Уважаемый @1, с праздником</text:p></table:table-cell></table:table-row></table:table>"
            "<text:p>И ещё раз @1.</text:p>");
    if (which == "split by formatting")
        return QStringLiteral("<text:p>Здравствуйте, <text:span text:style-name=\"B\">@</text:span>1! Всего доброго.</text:p>");
    return QStringLiteral("<text:p>Дорогой @1! С праздником!</text:p><text:p>Второй абзац, и снова @1.</text:p>");
}

// Waits until the test queue has written `count` whole PDFs.
bool PdfsWritten(int count) {
    const QDir dir(qEnvironmentVariable("VELMORA_TEST_PDF_DIR"));
    return WaitUntil([&] {
        const QStringList pdfs = Pdfs();
        if (pdfs.size() < count)
            return false;
        for (const QString& pdf : pdfs)
            if (!Run(QStringLiteral("pdfinfo"), {dir.filePath(pdf)}))
                return false; // still being written
        return true;
    }, 120000);
}

// The `count` PDFs of the test queue, once written, each as a hash of its pages drawn at a low
// resolution (the files themselves carry the time they were made), in order of the hashes.
QList<QByteArray> DrawnPdfs(int count) {
    QList<QByteArray> drawn;
    if (!PdfsWritten(count))
        return drawn;
    const QDir dir(qEnvironmentVariable("VELMORA_TEST_PDF_DIR"));
    QTemporaryDir out;
    for (const QString& pdf : Pdfs()) {
        const QString prefix = out.filePath(QString::number(drawn.size()));
        if (!Run(QStringLiteral("pdftoppm"), {"-r", "40", "-gray", dir.filePath(pdf), prefix}))
            continue;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const QString& page : QDir(out.path()).entryList({QFileInfo(prefix).fileName() + "-*.pgm"}, QDir::Files, QDir::Name))
            hash.addData(ReadBytes(out.filePath(page)));
        drawn << hash.result().toHex();
    }
    std::sort(drawn.begin(), drawn.end());
    return drawn;
}

// The office's one visible window on the test display: its id, place and size; no id when it
// shows none, or more than one.
struct ShownWindow {
    QString id;
    QRect place;
};
ShownWindow ShownOfficeWindow() {
    QString ids;
    Run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--class", "libreoffice"}, &ids);
    const QStringList shown = ids.split('\n', Qt::SkipEmptyParts);
    if (shown.size() != 1)
        return {};
    QString geometry;
    Run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", shown.first()}, &geometry);
    QMap<QString, int> v;
    for (const QString& line : geometry.split('\n', Qt::SkipEmptyParts))
        v.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
    return {shown.first(), QRect(v.value("X"), v.value("Y"), v.value("WIDTH"), v.value("HEIGHT"))};
}

// Moves and sizes the office's window as a user would, and waits until the display has done it.
bool MoveShownOfficeWindow(const QRect& to) {
    const QString id = ShownOfficeWindow().id;
    if (id.isEmpty())
        return false;
    Run(QStringLiteral("xdotool"), {"windowsize", id, QString::number(to.width()), QString::number(to.height())});
    Run(QStringLiteral("xdotool"), {"windowmove", id, QString::number(to.x()), QString::number(to.y())});
    return WaitUntil([&] { return ShownOfficeWindow().place == to; }, 10000);
}

void RemovePdfs() {
    const QDir dir(qEnvironmentVariable("VELMORA_TEST_PDF_DIR"));
    for (const QString& pdf : Pdfs())
        QFile::remove(dir.filePath(pdf));
}

// Titles of the test queue's jobs, oldest first.
QStringList JobTitles() {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, qEnvironmentVariable("VELMORA_TEST_QUEUE").toUtf8().constData(), 0,
                               CUPS_WHICHJOBS_ALL);
    QStringList titles;
    for (int i = 0; i < n; ++i)
        titles << QString::fromUtf8(jobs[i].title);
    cupsFreeJobs(n, jobs);
    return titles;
}

// Stores what the server opens from `templatePath`, unchanged, and prints it as a print run would.
void StoreUnchanged(IOfficeServer& server, const QString& templatePath, const QString& target) {
    auto doc = server.Open(templatePath);
    doc->SaveAs(target);
    doc->PrintOut(QStringLiteral("Шаблон"));
    doc->Close();
}

// A print run as the window makes it, on an office of its own recycled after every second job.
class RecycledRun {
public:
    RecycledRun(const QStringList& names, const QString& templatePath, const QString& tempDocument,
                bool keepOfficeVisible)
        : word_(CreateLibreOfficeServer(Bounds())), merge_(word_, document_, boxes_) {
        view_.editor = names;
        view_.templateText = templatePath;
        view_.tempDocument = tempDocument;
        view_.keepOfficeVisible = keepOfficeVisible;
        run_ = std::make_unique<PrintRun>(view_, merge_, word_, boxes_);
    }

    struct Refs {
        FakeBoxes& boxes;
        TWordApplication& word;
        FakeRunView& view;
        PrintRun& run;
    };
    Refs Parts() { return {boxes_, word_, view_, *run_}; }

private:
    static OfficeBounds Bounds() {
        OfficeBounds bounds;
        bounds.recycleAfterJobs = 2;
        return bounds;
    }

    FakeBoxes boxes_;
    TWordApplication word_;
    TWordDocument document_;
    MergeStep merge_;
    FakeRunView view_;
    std::unique_ptr<PrintRun> run_;
};

} // namespace

class TstOfficeLongRuns : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    std::unique_ptr<IOfficeServer> kept_;  // keeps the template between names
    std::unique_ptr<IOfficeServer> fresh_; // loads it for every name, as a reference
    std::unique_ptr<RawOffice> raw_;
    int serial_ = 0;

    QString Path(const QString& name) const { return tmp_.path() + u'/' + name; }

    QString DocTemplate(const QString& layout) {
        const QString base = Path(QStringLiteral("шаблон %1").arg(++serial_));
        WriteBytes(base + ".fodt", FlatOdf(Layout(layout), {}, kStyles));
        raw_->Convert(base + ".fodt", base + ".doc");
        return base + ".doc";
    }

    // The run's jobs since `jobsBefore` are titled after `names`, and its pages and last temporary
    // document are those of an office loading the template for every name.
    void PrintedAsReloadingEachName(const QStringList& names, const QString& templatePath, int jobsBefore) {
        WaitForQueue();
        QCOMPARE(JobTitles().mid(jobsBefore), names);
        const QByteArray tempDocument = ReadBytes(Path("~~Tmp.doc"));
        const QList<QByteArray> printed = DrawnPdfs(names.size());
        QCOMPARE(printed.size(), names.size());

        RemovePdfs();
        for (const QString& name : names)
            PrintGreeting(*fresh_, templatePath, Path("reference.doc"), name);
        WaitForQueue();
        QCOMPARE(DrawnPdfs(names.size()), printed);
        QCOMPARE(raw_->Read(Path("~~Tmp.doc")).main, raw_->Read(Path("reference.doc")).main);
        QVERIFY(tempDocument == ReadBytes(Path("reference.doc")));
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

    // After a name of any shape, the kept template is the template again: stored unchanged it
    // is the same file as the template loaded afresh and stored, and the next name's document is
    // the same file as that name's merged into a template loaded afresh.
    void restoredDocumentIsTheTemplate_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("previous");
        const QList<std::pair<const char*, QString>> names{
            {"longer", QStringLiteral("Константинопольский-Задунайский Вольдемар Аполлинарьевич")},
            {"shorter", QStringLiteral("Я")},
            {"a tab only", QStringLiteral("\t")},
            {"holding the marker", QStringLiteral("@1 и снова @1")},
            {"Latin and signs", QStringLiteral("O'Neil & $1 <b>\\1</b>")},
            {"very long", QStringLiteral("Очень длинное имя получателя ").repeated(150)},
        };
        for (const char* layout : {"body", "table cell", "split by formatting"})
            for (const auto& [what, name] : names)
                QTest::addRow("%s: %s", layout, what) << QString(layout) << name;
    }

    void restoredDocumentIsTheTemplate() {
        QFETCH(QString, layout);
        QFETCH(QString, previous);
        const QString templatePath = DocTemplate(layout);
        const int loads = office::DocumentsLoaded(*kept_);

        PrintGreeting(*kept_, templatePath, Path("~~Tmp.doc"), previous);
        StoreUnchanged(*kept_, templatePath, Path("restored.doc"));
        StoreUnchanged(*fresh_, templatePath, Path("template.doc"));
        const RawOffice::Texts restored = raw_->Read(Path("restored.doc"));
        const RawOffice::Texts original = raw_->Read(Path("template.doc"));
        QCOMPARE(restored.main, original.main);
        QCOMPARE(restored.other, original.other);
        QVERIFY(ReadBytes(Path("restored.doc")) == ReadBytes(Path("template.doc")));

        const QString next = QStringLiteral("Петров Пётр");
        PrintGreeting(*kept_, templatePath, Path("~~Tmp.doc"), next);
        PrintGreeting(*fresh_, templatePath, Path("reference.doc"), next);
        QCOMPARE(raw_->Read(Path("~~Tmp.doc")).main, raw_->Read(Path("reference.doc")).main);
        QVERIFY(ReadBytes(Path("~~Tmp.doc")) == ReadBytes(Path("reference.doc")));
        QVERIFY(!kept_->ActiveDocument());
        QCOMPARE(office::DocumentsLoaded(*kept_), loads + 1); // one load for the three names
    }

    // A template changed between two names is loaded again, however it was changed.
    void templateChangedOnDiskIsPickedUp_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("unchanged") << "none";
        QTest::newRow("rewritten, another size") << "size";
        QTest::newRow("rewritten, same size and time") << "in place";
        QTest::newRow("replaced, same size and time") << "replaced";
    }

    void templateChangedOnDiskIsPickedUp() {
        QFETCH(QString, change);
        const QString templatePath = Path(QStringLiteral("меняется %1.fodt").arg(++serial_));
        const QByteArray first = FlatOdf(QStringLiteral("<text:p>Первый вариант: @1</text:p>"));
        // The same length in bytes, so that only the content differs.
        const QByteArray second = FlatOdf(QStringLiteral("<text:p>Второй вариант: @1</text:p>"));
        QCOMPARE(second.size(), first.size());
        WriteBytes(templatePath, first);
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(templatePath).constData(), &before), 0);
        const int loads = office::DocumentsLoaded(*kept_);
        PrintGreeting(*kept_, templatePath, Path("~~Tmp.doc"), QStringLiteral("Анна"));
        QVERIFY(raw_->Read(Path("~~Tmp.doc")).main.contains(QStringLiteral("Первый вариант: Анна")));

        const auto sameTimes = [&](const QString& path) {
            const timespec times[2] = {before.st_atim, before.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        };
        if (change == "size") {
            WriteBytes(templatePath, FlatOdf(QStringLiteral("<text:p>Второй, длиннее, вариант: @1</text:p>")));
        } else if (change == "in place") {
            WriteBytes(templatePath, second);
            sameTimes(templatePath);
        } else if (change == "replaced") {
            const QString beside = templatePath + ".new";
            WriteBytes(beside, second);
            sameTimes(beside);
            QVERIFY(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(templatePath).constData()) == 0);
        }
        PrintGreeting(*kept_, templatePath, Path("~~Tmp.doc"), QStringLiteral("Борис"));
        const QString main = raw_->Read(Path("~~Tmp.doc")).main;
        if (change == "none") {
            QVERIFY2(main.contains(QStringLiteral("Первый вариант: Борис")), qPrintable(main));
            QCOMPARE(office::DocumentsLoaded(*kept_), loads + 1);
        } else {
            QVERIFY2(main.contains(QStringLiteral("Второй")) && main.contains(QStringLiteral("вариант: Борис")), qPrintable(main));
            QVERIFY2(!main.contains(QStringLiteral("Первый")), qPrintable(main));
            QCOMPARE(office::DocumentsLoaded(*kept_), loads + 2);
        }
    }

    // A run whose office is recycled twice prints every greeting as a run on one office loading
    // the template for every name does: the same boxes, job titles, pages and temporary document.
    void recycleInTheMiddleOfARun() {
        const QString templatePath = DocTemplate("table cell");
        const QStringList names{QStringLiteral("Рециклов Первый"), QStringLiteral("Рециклова Вторая"),
                                QStringLiteral("Рециклова Вторая"), QStringLiteral("Рециклов Третий"),
                                QStringLiteral("Рециклова Четвёртая")};
        RecycledRun r(names, templatePath, Path("~~Tmp.doc"), false);
        auto [boxes, word, view, run] = r.Parts();
        QList<QList<qint64>> offices; // the office's processes at each name's box
        boxes.onShow = [&](const QString&, const QString& text) {
            if (text.startsWith(QStringLiteral("По окончанию")))
                offices << OfficePids(word.Server());
        };
        WaitForQueue();
        RemovePdfs();
        const int jobsBefore = JobTitles().size();
        run.Execute();

        QStringList expected{QStringLiteral("confirm: Печатаем ?")};
        for (const QString& name : names)
            expected << QStringLiteral("message: По окончанию печати для : \"%1\" нажмите кнопку Ok").arg(name);
        expected << QStringLiteral("message: Список исчерпан");
        QCOMPARE(boxes.shown, expected);
        QCOMPARE(offices.size(), 5);
        // Recycled after the second and the fourth job: three offices, none sharing a process.
        QCOMPARE(offices[0], offices[1]);
        QCOMPARE(offices[2], offices[3]);
        for (const auto& [a, b] : {std::pair{0, 2}, {2, 4}, {0, 4}})
            for (qint64 pid : offices[a])
                QVERIFY(!offices[b].contains(pid));
        QCOMPARE(office::DocumentsLoaded(word.Server()), 3); // one load per office
        PrintedAsReloadingEachName(names, templatePath, jobsBefore);
        if (QTest::currentTestFailed())
            return;

        // The run's end steps ended its kept template: the next run loads it again.
        view.editor = QStringList{names[0]};
        run.Execute();
        QCOMPARE(office::DocumentsLoaded(word.Server()), 4);
        WaitForQueue();
    }

    // The office's window kept open through the run shows the kept template: every greeting is
    // the one a hidden office loading the template for every name prints. Recycled after the
    // second job, the office takes its window with it; the next window takes its place and size.
    void keptOpenWindowPrintsTheSameGreetings() {
        const QString templatePath = DocTemplate("split by formatting");
        const QStringList names{QStringLiteral("Окнова Первая"), QStringLiteral("Окнов Второй"),
                                QStringLiteral("Константинопольский-Задунайский Вольдемар Аполлинарьевич"),
                                QStringLiteral("Я")};
        RecycledRun r(names, templatePath, Path("~~Tmp.doc"), true);
        auto [boxes, word, view, run] = r.Parts();
        const QRect movedTo(100, 80, 700, 600);
        bool moved = false;
        QList<ShownWindow> windows;   // the office's window at each name's box
        QList<QList<qint64>> offices; // and the office's processes
        boxes.onShow = [&](const QString&, const QString& text) {
            if (!text.startsWith(QStringLiteral("По окончанию")))
                return;
            if (windows.isEmpty()) // the user puts the window where it suits them
                moved = MoveShownOfficeWindow(movedTo);
            windows << ShownOfficeWindow();
            offices << OfficePids(word.Server());
        };
        WaitForQueue();
        RemovePdfs();
        const int jobsBefore = JobTitles().size();
        run.Execute();
        QCOMPARE(boxes.Texts("message").last(), QStringLiteral("Список исчерпан"));
        QVERIFY2(moved, "the office's window was not shown, or could not be moved");
        QCOMPARE(windows.size(), names.size());
        QCOMPARE(windows[1].id, windows[0].id); // one window for the first office's two names
        QCOMPARE(windows[3].id, windows[2].id);
        for (qint64 pid : offices[0]) // the second office's window is another
            QVERIFY(!offices[2].contains(pid));
        QCOMPARE(windows[1].place, movedTo);
        // On this display without a window manager the office's new window takes the place it is
        // given; its size it leaves to a window manager.
        QCOMPARE(windows[2].place.topLeft(), movedTo.topLeft());
        QCOMPARE(windows[3].place.topLeft(), movedTo.topLeft());
        QVERIFY(WaitUntil([] { return ShownOfficeWindow().id.isEmpty(); }, 10000)); // hidden at the end
        PrintedAsReloadingEachName(names, templatePath, jobsBefore);
    }
};

QTEST_GUILESS_MAIN(TstOfficeLongRuns)
#include "tst_officelongruns.moc"
