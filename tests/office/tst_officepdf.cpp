// The greeting made into a PDF by the office's own export and printed by Velmora: the export on
// its own (its title, its fonts, its text, no job, no temporary document), and every job titled
// after its person on the chosen queue with the pages the office's own printing made of it
// (today's path, kept for the benchmarks), both rendered at 100 dpi and compared after a blur.
#include "OfficeFixture.h"

#include "office/Office.h"
#include "util/Exceptions.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cups/cups.h>

#include <cmath>

using namespace officetest;

namespace {

// The titles of the jobs the scheduler has had on the queue, oldest first.
QStringList JobTitles(const QString& queue) {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    QStringList titles;
    for (int i = 0; i < n; ++i)
        titles << QString::fromUtf8(jobs[i].title);
    cupsFreeJobs(n, jobs);
    return titles;
}

// The first page of a PDF at 100 dpi, in grey.
QImage Page(const QString& pdf, const QString& work) {
    const QString base = work + QStringLiteral("/page");
    QFile::remove(base + QStringLiteral(".pgm"));
    if (!Run(QStringLiteral("pdftoppm"), {"-r", "100", "-gray", "-singlefile", pdf, base}))
        return {};
    return QImage(base + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
}

// A Gaussian blur of 1.5 px: what is left of anti-aliasing along the glyphs' edges goes.
QImage Blurred(const QImage& image) {
    const double sigma = 1.5;
    const int radius = 4;
    std::vector<double> kernel;
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel.push_back(std::exp(-double(i * i) / (2 * sigma * sigma)));
        sum += kernel.back();
    }
    for (double& k : kernel)
        k /= sum;
    const int w = image.width(), h = image.height();
    std::vector<double> across(size_t(w) * h), down(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i)
                v += kernel[i + radius] * image.constScanLine(y)[std::clamp(x + i, 0, w - 1)];
            across[size_t(y) * w + x] = v;
        }
    QImage out(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i)
                v += kernel[i + radius] * across[size_t(std::clamp(y + i, 0, h - 1)) * w + x];
            out.scanLine(y)[x] = uchar(std::lround(v));
        }
    return out;
}

// How many pixels of two pages of one size differ by more than a third of the grey scale.
int DifferingPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x])) > 85)
                ++n;
    return n;
}

// The inked pixels of a page: a page that prints nothing is no page to compare.
int Inked(const QImage& page) {
    int n = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.constScanLine(y)[x] < 128)
                ++n;
    return n;
}

} // namespace

class TstOfficePdf : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString queue_, chosen_, template_;

    QString Path(const QString& name) const { return tmp_.path() + u'/' + name; }

    // Prints the name through the server to the chosen queue; the PDF the queue wrote of it.
    QString PrintedPdf(IOfficeServer& server, const QString& name) {
        WaitForQueue(chosen_);
        const QStringList before = Pdfs();
        server.ChoosePrinter(chosen_);
        PrintGreeting(server, template_, Path(QStringLiteral("~~Tmp.doc")), name);
        WaitForQueue(chosen_);
        QStringList added;
        WaitUntil([&] {
            added = Pdfs();
            for (const QString& old : before)
                added.removeAll(old);
            return added.size() == 1;
        }, 30000);
        return added.size() == 1 ? QDir(qEnvironmentVariable("VELMORA_TEST_PDF_DIR")).filePath(added.first()) : QString();
    }

private slots:
    void initTestCase() {
        queue_ = qEnvironmentVariable("VELMORA_TEST_QUEUE");
        if (queue_.isEmpty() || qEnvironmentVariableIsEmpty("VELMORA_TEST_PDF_DIR"))
            QSKIP("needs scripts/with-office-env.sh");
        // A queue of its own, writing where the test queue writes, which is not the default.
        chosen_ = queue_ + QStringLiteral("-chosen");
        QStringList args{"-p", chosen_, "-E", "-v", "cups-pdf:/" + queue_};
        if (!qEnvironmentVariableIsEmpty("VELMORA_TEST_PPD"))
            args << "-P" << qEnvironmentVariable("VELMORA_TEST_PPD");
        QString out;
        QVERIFY2(Run(QStringLiteral("lpadmin"), args, &out), qPrintable(out));
        QVERIFY(Run(QStringLiteral("cupsenable"), {chosen_}) && Run(QStringLiteral("cupsaccept"), {chosen_}));
        template_ = QCoreApplication::applicationDirPath() + QStringLiteral("/../Velmora.doc");
        QVERIFY2(QFileInfo(template_).isFile(), qPrintable(template_));
    }

    void cleanupTestCase() { Run(QStringLiteral("lpadmin"), {"-x", chosen_}); }

    // Merge a line and export it to a path of one's own: nothing else is needed (no save before
    // it, no printer), nothing is printed, and the PDF keeps its text, its fonts and the title.
    void exportOnItsOwn() {
        auto server = CreateLibreOfficeServer();
        const int jobs = JobTitles(queue_).size() + JobTitles(chosen_).size();
        const QString pdf = Path(QStringLiteral("Образец.pdf"));
        const QString name = QStringLiteral("Ёлкина Ольга Петровна");
        auto doc = server->Open(template_);
        QVERIFY(doc->ReplaceFirst(QStringLiteral("@1"), name));
        doc->ExportPdf(pdf, name);
        doc->Close();
        QString info, fonts, text;
        QVERIFY(Run(QStringLiteral("pdfinfo"), {pdf}, &info));
        QVERIFY2(info.contains(QStringLiteral("Title:           ") + name + u'\n'), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
        QVERIFY(Run(QStringLiteral("pdffonts"), {pdf}, &fonts));
        const QStringList fontLines = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
        QVERIFY(!fontLines.isEmpty());
        for (const QString& line : fontLines) // the columns emb, sub, uni
            QVERIFY2(line.contains(QRegularExpression(QStringLiteral("\\syes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"))),
                     qPrintable(line));
        QVERIFY(Run(QStringLiteral("pdftotext"), {pdf, "-"}, &text));
        QVERIFY2(text.contains(name), qPrintable(text));
        QVERIFY(!QFileInfo::exists(Path(QStringLiteral("~~Tmp.doc"))));
        QCOMPARE(JobTitles(queue_).size() + JobTitles(chosen_).size(), jobs);
        // The next name is the template's again, with its own title.
        doc = server->Open(template_);
        QVERIFY(doc->ReplaceFirst(QStringLiteral("@1"), QStringLiteral("Второй")));
        doc->ExportPdf(Path(QStringLiteral("Второй.pdf")), QStringLiteral("Второй"));
        doc->Close();
        QVERIFY(Run(QStringLiteral("pdftotext"), {Path(QStringLiteral("Второй.pdf")), "-"}, &text));
        QVERIFY2(text.contains(QStringLiteral("Второй")) && !text.contains(name), qPrintable(text));
        QCOMPARE(office::DocumentsLoaded(*server), 1); // one load for both
    }

    // Every job titled after its person on the chosen queue, with the pages the office's own
    // printing gives the same greeting.
    void jobsLikeTheOfficesOwn() {
        const QStringList names{QStringLiteral("Иванов Иван Иванович"), QStringLiteral("Ёлкин Пётр / Ёлкина Ольга"),
                                QStringLiteral("Константинопольский-Задунайский Вольдемар Аполлинарьевич")};
        auto ours = CreateLibreOfficeServer();
        auto office = CreateLibreOfficeServer(OfficeBounds::PrintingInTheOffice());
        const int jobsBefore = JobTitles(chosen_).size();
        QStringList printed, printedByOffice;
        for (const QString& name : names)
            printed << PrintedPdf(*ours, name);
        QCOMPARE(JobTitles(chosen_).mid(jobsBefore), names);
        for (const QString& name : names)
            printedByOffice << PrintedPdf(*office, name);
        QCOMPARE(JobTitles(queue_).filter(names[0]).size(), 0); // not one on the default queue
        for (int i = 0; i < names.size(); ++i) {
            QVERIFY2(!printed[i].isEmpty() && !printedByOffice[i].isEmpty(), qPrintable(names[i]));
            const QImage a = Page(printed[i], tmp_.path()), b = Page(printedByOffice[i], tmp_.path());
            QVERIFY(!a.isNull() && !b.isNull());
            QCOMPARE(a.size(), b.size());
            QVERIFY(Inked(a) > 1000);
            const int differing = DifferingPixels(Blurred(a), Blurred(b));
            qInfo() << names[i] << "pixels differing after the blur:" << differing << "of" << a.width() * a.height();
            // Anti-aliasing along the glyphs' edges aside, the same page.
            QVERIFY2(differing <= a.width() * a.height() / 10000, qPrintable(QString::number(differing)));
        }
        // The control: another person's page is told apart.
        const QImage a = Page(printed[0], tmp_.path()), other = Page(printedByOffice[1], tmp_.path());
        QVERIFY(DifferingPixels(Blurred(a), Blurred(other)) > a.width() * a.height() / 10000);
    }
};

QTEST_GUILESS_MAIN(TstOfficePdf)
#include "tst_officepdf.moc"
