// The sample on the real office: it looks as the greeting prints, follows the template on disk and
// survives its office being killed; through the window it is read by a screen reader, writes and
// prints nothing and shows no window of the office; a stopped office is told in the window, not in
// a box; and a run with the window open prints exactly what it prints without it.
#include "office/OfficeFixture.h"
#include "support/SmallDisk.h"
#include "support/FakeBoxes.h"
#include "support/FakeOffice.h"
#include "support/VelmoraTest.h"

#include "app/Form1.h"
#include "office/Sample.h"
#include "os/ExePath.h"
#include "ui/SampleWindow.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"

#include <QAccessible>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <sys/mount.h>
#include <optional>

using namespace officetest;

namespace {

// Bounds short enough for a stopped office to be given up within the test.
OfficeBounds Short() {
    OfficeBounds bounds;
    bounds.start = std::chrono::milliseconds(20'000);
    bounds.call = std::chrono::milliseconds(3'000);
    return bounds;
}

std::optional<SampleResult> Sample(ISampleMaker& maker, const QString& tpl, const QString& line) {
    QObject receiver;
    std::optional<SampleResult> got;
    maker.Make({tpl, line}, &receiver, [&got](const SampleResult& r) { got = r; });
    WaitUntil([&] { return got.has_value(); }, 90'000);
    return got;
}

QString PdfText(const QByteArray& pdf) {
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    WaitUntil([&] { return doc.status() == QPdfDocument::Status::Ready || doc.status() == QPdfDocument::Status::Error; },
              10'000);
    QStringList pages;
    for (int i = 0; i < doc.pageCount(); ++i)
        pages << doc.getAllText(i).text();
    return pages.join(u'\n');
}

// The pages of a PDF file rendered at 100 dpi, grey.
QList<QImage> Render(const QString& pdf, const QString& prefix) {
    Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"),
                                      QStringLiteral("-png"), pdf, prefix});
    QList<QImage> pages;
    const QFileInfo at(prefix);
    for (const QString& name : QDir(at.path()).entryList({at.fileName() + QStringLiteral("-*.png")}, QDir::Files,
                                                         QDir::Name))
        pages << QImage(at.path() + u'/' + name).convertToFormat(QImage::Format_Grayscale8);
    return pages;
}

// A 3 × 3 box blur: glyph edges anti-aliased one way or the other come out alike.
QImage Blur(const QImage& in) {
    QImage out(in.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            int sum = 0, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int yy = y + dy, xx = x + dx;
                    if (yy < 0 || xx < 0 || yy >= in.height() || xx >= in.width())
                        continue;
                    sum += in.constScanLine(yy)[xx];
                    ++n;
                }
            out.scanLine(y)[x] = uchar(sum / n);
        }
    return out;
}

// The pixels that differ by more than an eighth of the grey scale, once both are blurred.
qint64 Differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return qint64(a.width()) * a.height() + 1;
    const QImage ba = Blur(a), bb = Blur(b);
    qint64 differing = 0;
    for (int y = 0; y < ba.height(); ++y)
        for (int x = 0; x < ba.width(); ++x)
            if (qAbs(int(ba.constScanLine(y)[x]) - int(bb.constScanLine(y)[x])) > 32)
                ++differing;
    return differing;
}

// Two renderings of one greeting differ in at most so many pixels a page (of 827 × 1169 at
// 100 dpi); three letters of a name at 12 points come to about 90.
constexpr qint64 kSameBound = 20;

QList<qint64> SampleOffice(const ISampleMaker& maker) {
    const QString profile = office::SampleProfileFolder(maker);
    return profile.isEmpty() ? QList<qint64>() : office::ProcessesOnProfile(profile);
}

void SignalSampleOffice(const ISampleMaker& maker, int sig) {
    for (qint64 pid : SampleOffice(maker))
        ::kill(pid_t(pid), sig);
}

// The new PDF files of the test queue since `before`, oldest first.
QStringList NewPdfs(const QStringList& before) {
    QDir dir(qEnvironmentVariable("VELMORA_TEST_PDF_DIR"));
    QStringList fresh;
    for (const QString& name : dir.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed))
        if (!before.contains(name))
            fresh << dir.filePath(name);
    return fresh;
}

QString Description(QWidget* widget) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    return a ? a->text(QAccessible::Description) : QString();
}

} // namespace

class TstOfficeSample : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sampleLooksAsPrinted();
    void followsTheTemplateFileAndOutlivesItsOffice();
    void fullDiskToldAndGotOver();
    void markersFilledAndWhatALineLacksTold();
    void windowReadsTheGreetingAndLeavesNothingBehind();
    void stoppedOfficeToldInTheWindow();
    void runWithTheSampleOpenPrintsTheSame();

private:
    QTemporaryDir dir_;
    QString template_;
};

void TstOfficeSample::initTestCase() {
    if (qEnvironmentVariableIsEmpty("VELMORA_TEST_PDF_DIR"))
        QSKIP("needs scripts/with-office-env.sh");
    SetExecutablePathForTesting(dir_.path() + QStringLiteral("/velmora"));
    template_ = dir_.path() + QStringLiteral("/Поздравление.fodt");
    WriteBytes(template_,
               FlatOdf(QStringLiteral("<text:p text:style-name=\"P1\">Поздравляем!</text:p>"
                                      "<text:p>Дорогой @1!</text:p>"
                                      "<text:p>От всей души поздравляем Вас с праздником. Пусть этот день будет "
                                      "светлым и радостным, а каждый следующий приносит новые добрые встречи.</text:p>"),
                       {}, QStringLiteral("<style:style style:name=\"P1\" style:family=\"paragraph\">"
                                          "<style:text-properties fo:font-size=\"24pt\" fo:font-weight=\"bold\"/>"
                                          "</style:style>")));
}

void TstOfficeSample::sampleLooksAsPrinted() {
    const QString name = QStringLiteral("Иванов Иван Петрович");
    // Held against the page the office itself prints: the PDF that Velmora prints goes through
    // the PDF queue's own rendering once more (its anti-aliasing differs, by tst_officepdf's
    // measure nothing else).
    auto server = CreateLibreOfficeServer(OfficeBounds::PrintingInTheOffice());
    const QStringList before = QDir(qEnvironmentVariable("VELMORA_TEST_PDF_DIR")).entryList({QStringLiteral("*.pdf")});
    PrintGreeting(*server, template_, dir_.path() + QStringLiteral("/~~Tmp.doc"), name);
    WaitForQueue();
    QStringList printed;
    QVERIFY(WaitUntil([&] { return !(printed = NewPdfs(before)).isEmpty(); }, 30'000));

    auto maker = CreateLibreOfficeSampleMaker();
    const auto sample = Sample(*maker, template_, QStringLiteral("  ") + name + QStringLiteral(" "));
    QVERIFY(sample);
    QCOMPARE(sample->kind, SampleResult::Page);
    QVERIFY(PdfText(sample->pdf).contains(QStringLiteral("Дорогой ") + name + u'!'));
    const QString samplePdf = dir_.path() + QStringLiteral("/sample.pdf");
    WriteBytes(samplePdf, sample->pdf);

    const QList<QImage> ours = Render(samplePdf, dir_.path() + QStringLiteral("/s"));
    const QList<QImage> theirs = Render(printed.first(), dir_.path() + QStringLiteral("/p"));
    QCOMPARE(ours.size(), theirs.size());
    QVERIFY(!ours.isEmpty());
    for (int i = 0; i < ours.size(); ++i) {
        const qint64 differing = Differing(ours[i], theirs[i]);
        qInfo("page %d: %lld pixels differ", i + 1, differing);
        QVERIFY2(differing <= kSameBound, qPrintable(QString::number(differing)));
    }
    // The bound tells greetings apart: a name three letters off is beyond it.
    const auto other = Sample(*maker, template_, QStringLiteral("Иванов Иван Петровна"));
    QVERIFY(other && other->kind == SampleResult::Page);
    WriteBytes(samplePdf, other->pdf);
    const QList<QImage> another = Render(samplePdf, dir_.path() + QStringLiteral("/o"));
    qInfo("a name three letters off: %lld pixels differ", Differing(another.first(), theirs.first()));
    QVERIFY(Differing(another.first(), theirs.first()) > kSameBound);
    server->Disconnect();
    server->EndOffice();
}

void TstOfficeSample::followsTheTemplateFileAndOutlivesItsOffice() {
    const QString tpl = dir_.path() + QStringLiteral("/Меняется.fodt");
    WriteBytes(tpl, FlatOdf(QStringLiteral("<text:p>Здравствуйте, @1!</text:p>")));
    auto maker = CreateLibreOfficeSampleMaker();
    // The template kept between two samples is given back in between: no name of the last one stays.
    for (const QString& name : {QStringLiteral("Первый"), QStringLiteral("Второй")}) {
        const auto r = Sample(*maker, tpl, name);
        QVERIFY(r && r->kind == SampleResult::Page);
        const QString text = PdfText(r->pdf);
        QVERIFY2(text.contains(QStringLiteral("Здравствуйте, ") + name + u'!'), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Первый")) || name == QStringLiteral("Первый"));
    }
    // Written anew on disk, the template is loaded again.
    WriteBytes(tpl, FlatOdf(QStringLiteral("<text:p>Добрый вечер, @1!</text:p>")));
    auto r = Sample(*maker, tpl, QStringLiteral("Третий"));
    QVERIFY(r && r->kind == SampleResult::Page);
    QVERIFY(PdfText(r->pdf).contains(QStringLiteral("Добрый вечер, Третий!")));
    // Without its marker, nothing is exported.
    WriteBytes(tpl, FlatOdf(QStringLiteral("<text:p>Без метки</text:p>")));
    r = Sample(*maker, tpl, QStringLiteral("Четвёртый"));
    QVERIFY(r);
    QCOMPARE(r->kind, SampleResult::NoMarker);
    QCOMPARE(r->marker, QStringLiteral("@1"));
    // Its office killed, the next sample starts one afresh.
    WriteBytes(tpl, FlatOdf(QStringLiteral("<text:p>Здравствуйте, @1!</text:p>")));
    QVERIFY(!SampleOffice(*maker).isEmpty());
    SignalSampleOffice(*maker, SIGKILL);
    QVERIFY(WaitUntil([&] { return SampleOffice(*maker).isEmpty(); }, 10'000));
    r = Sample(*maker, tpl, QStringLiteral("Пятый"));
    QVERIFY(r);
    QVERIFY2(r->kind == SampleResult::Page, qPrintable(r->message));
    QVERIFY(PdfText(r->pdf).contains(QStringLiteral("Здравствуйте, Пятый!")));
}

void TstOfficeSample::fullDiskToldAndGotOver() {
    // The samples' office and files on a small file system of their own (root only).
    const QString cache = dir_.path() + QStringLiteral("/small-cache");
    SmallDisk disk(cache, 8 * 1024, "0700");
    if (!disk.Mounted())
        QSKIP("a small file system needs root (mount)");
    struct RestoreCache {
        QByteArray saved = qgetenv("XDG_CACHE_HOME");
        ~RestoreCache() { qputenv("XDG_CACHE_HOME", saved); }
    } restoreCache;
    qputenv("XDG_CACHE_HOME", cache.toUtf8());
    auto maker = CreateLibreOfficeSampleMaker();
    auto r = Sample(*maker, template_, QStringLiteral("Первый"));
    QVERIFY(r);
    QVERIFY2(r->kind == SampleResult::Page, qPrintable(r->message));
    // Full: told in the user's words; the office's leftovers do not stand in the way afterwards.
    const QString filler = cache + QStringLiteral("/filler");
    {
        QFile fill(filler);
        QVERIFY(fill.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'x');
        while (fill.write(block) == block.size()) {
        }
    }
    r = Sample(*maker, template_, QStringLiteral("Второй"));
    QVERIFY(r);
    QCOMPARE(r->kind, SampleResult::Failed);
    QVERIFY2(r->message.startsWith(QStringLiteral("Недостаточно места на диске")), qPrintable(r->message));
    QFile::remove(filler);
    r = Sample(*maker, template_, QStringLiteral("Третий"));
    QVERIFY(r);
    QVERIFY2(r->kind == SampleResult::Page, qPrintable(r->message));
    QVERIFY(PdfText(r->pdf).contains(QStringLiteral("Дорогой Третий!")));
    maker.reset(); // its office ends before the file system goes
}

void TstOfficeSample::markersFilledAndWhatALineLacksTold() {
    const QString tpl = dir_.path() + QStringLiteral("/Метки.fodt");
    WriteBytes(tpl, FlatOdf(QStringLiteral("<text:p>@{Уважаемый|Уважаемая} @Имя @Отчество!</text:p>"
                                           "<text:p>Отдел: @3. Для @1.</text:p>")));
    auto maker = CreateLibreOfficeSampleMaker();
    struct Case {
        QString line, text;
        QStringList lacking;
    };
    const QList<Case> cases{
        {QStringLiteral("Иванова Анна Сергеевна;директор;Бухгалтерия"),
         QStringLiteral("Уважаемая Анна Сергеевна!\nОтдел: Бухгалтерия. Для Иванова Анна Сергеевна."), {}},
        // What the line lacks stays as the template writes it, and is told under the page.
        {QStringLiteral("Петров Пётр Ильич"), QStringLiteral("Уважаемый Пётр Ильич!\nОтдел: @3. Для Петров Пётр Ильич."),
         {QStringLiteral("@3")}},
        {QStringLiteral("Smith John;;Отдел кадров"), QStringLiteral("Отдел: Отдел кадров. Для Smith John."),
         {QStringLiteral("@{Уважаемый|Уважаемая}"), QStringLiteral("@Имя"), QStringLiteral("@Отчество")}},
    };
    for (const Case& c : cases) {
        const auto r = Sample(*maker, tpl, c.line);
        QVERIFY(r);
        QVERIFY2(r->kind == SampleResult::Page, qPrintable(r->message));
        const QString text = PdfText(r->pdf).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QVERIFY2(text.contains(c.text), qPrintable(text));
        QCOMPARE(r->lacking, c.lacking);
    }
}

void TstOfficeSample::windowReadsTheGreetingAndLeavesNothingBehind() {
    FakeBoxes boxes;
    FakeOfficeLog office;
    for (const QString& name : QDir(dir_.path()).entryList({QStringLiteral("~~Tmp*")}, QDir::Files))
        QFile::remove(dir_.path() + u'/' + name); // an earlier test's print
    auto made = CreateLibreOfficeSampleMaker();
    ISampleMaker& maker = *made;
    TForm1 form(std::make_unique<FakeOffice>(office), std::move(made));
    const QStringList before = QDir(qEnvironmentVariable("VELMORA_TEST_PDF_DIR")).entryList({QStringLiteral("*.pdf")});
    form.Edit1->setText(template_);
    form.Memo1->SetText(QStringLiteral("Иванов Иван Петрович\r\nПетрова Анна"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.SampleCommand();
    SampleWindow* w = form.SampleShown();
    QVERIFY(w);
    QVERIFY(WaitUntil([&] { return w->PageShown(); }, 90'000));
    // What a screen reader reads of the page is the greeting.
    QVERIFY2(Description(w->Pages()).contains(QStringLiteral("Дорогой Иванов Иван Петрович!")),
             qPrintable(Description(w->Pages())));
    QVERIFY(Description(w->Pages()).contains(QStringLiteral("От всей души поздравляем Вас с праздником")));
    // Its own office, headless: no window of it on the display; nothing printed, no temporary
    // document, nothing asked of the office that prints.
    const QString profile = office::SampleProfileFolder(maker);
    QVERIFY(!profile.isEmpty());
    const QList<qint64> pids = office::ProcessesOnProfile(profile);
    QVERIFY(!pids.isEmpty());
    for (qint64 pid : pids) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QVERIFY(cmdline.open(QIODevice::ReadOnly));
        QVERIFY(cmdline.readAll().split('\0').contains("--headless"));
    }
    QVERIFY(VisibleWindows(QStringLiteral("Поздравление")).isEmpty());
    QVERIFY(VisibleWindows(QStringLiteral("LibreOffice")).isEmpty());
    WaitForQueue();
    QVERIFY(NewPdfs(before).isEmpty());
    QVERIFY(QDir(form.folders.tempDir).entryList({QStringLiteral("~~Tmp*")}, QDir::Files).isEmpty());
    QVERIFY(office.calls.isEmpty());
    QVERIFY(boxes.shown.isEmpty());
    // Closed, its office ends and its files go with the slot's folder.
    const QString slotJobs = QFileInfo(profile).path() + QStringLiteral("/jobs");
    QVERIFY(QFileInfo(slotJobs + QStringLiteral("/sample")).isDir());
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(!form.SampleShown());
    QVERIFY(WaitUntil([&] { return office::ProcessesOnProfile(profile).isEmpty(); }, 15'000));
    QVERIFY(WaitUntil([&] { return !QFileInfo::exists(slotJobs); }, 15'000));
}

void TstOfficeSample::stoppedOfficeToldInTheWindow() {
    FakeBoxes boxes;
    FakeOfficeLog office;
    auto made = CreateLibreOfficeSampleMaker(Short());
    ISampleMaker& maker = *made;
    TForm1 form(std::make_unique<FakeOffice>(office), std::move(made));
    form.Edit1->setText(template_);
    form.Memo1->SetText(QStringLiteral("Иванов Иван\r\nПетрова Анна\r\nСидоров Пётр"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.SampleCommand();
    SampleWindow* w = form.SampleShown();
    QVERIFY(WaitUntil([&] { return w->PageShown(); }, 90'000));
    const QString profile = office::SampleProfileFolder(maker);
    const QList<qint64> stopped = office::ProcessesOnProfile(profile);
    SignalSampleOffice(maker, SIGSTOP);

    // The next line's sample waits for an office that does not answer; the window thread never does.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longestGap = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    ticks.start(20);
    form.Memo1->setTextCursor(QTextCursor(form.Memo1->document()->findBlockByNumber(1)));
    QVERIFY(WaitUntil([&] { return w->Text()->isVisible() && w->Text()->text().contains(QStringLiteral("не ответил")); },
                      30'000));
    ticks.stop();
    qInfo("told after %lld ms: %s", clock.elapsed(), qPrintable(w->Text()->text()));
    QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));
    QVERIFY(boxes.shown.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
    // The main window is in use meanwhile and after.
    form.Memo1->setFocus();
    QTest::keyClick(form.Memo1, Qt::Key_End);
    QTest::sendKeyEvent(QTest::Click, form.Memo1, Qt::Key_A, QStringLiteral("а"), {});
    QCOMPARE(form.Memo1->Line(1), QStringLiteral("Петрова Аннаа"));
    // The stopped office has been ended; the next line gets a fresh one.
    QVERIFY(WaitUntil([&] {
        const QList<qint64> now = office::ProcessesOnProfile(profile);
        return std::none_of(stopped.begin(), stopped.end(), [&](qint64 pid) { return now.contains(pid); });
    }, 15'000));
    form.Memo1->setTextCursor(QTextCursor(form.Memo1->document()->findBlockByNumber(2)));
    QVERIFY(WaitUntil([&] { return w->PageShown() && !w->Outdated(); }, 90'000));
    QVERIFY(Description(w->Pages()).contains(QStringLiteral("Сидоров Пётр")));
}

void TstOfficeSample::runWithTheSampleOpenPrintsTheSame() {
    FakeBoxes boxes;
    TForm1 form;
    form.Edit1->setText(template_);
    const QStringList names{QStringLiteral("Иванов Иван"), QStringLiteral("Петрова Анна"), QStringLiteral("Сидоров Пётр")};
    form.Memo1->SetText(names.join(QStringLiteral("\r\n")));
    form.RadioGroup1->SetItemIndex(0); // the box after each name, answered at once
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto print = [&](QStringList& boxesShown) {
        const QStringList before = QDir(qEnvironmentVariable("VELMORA_TEST_PDF_DIR")).entryList({QStringLiteral("*.pdf")});
        boxes.shown.clear();
        form.SpeedButton4Click();
        boxesShown = boxes.shown;
        WaitForQueue();
        QStringList printed;
        WaitUntil([&] { return (printed = NewPdfs(before)).size() >= names.size(); }, 60'000);
        return printed;
    };
    QStringList shownWithout, shownWith;
    const QStringList without = print(shownWithout);
    QCOMPARE(without.size(), names.size());

    form.SampleCommand();
    SampleWindow* w = form.SampleShown();
    QVERIFY(WaitUntil([&] { return w->PageShown(); }, 90'000));
    QStringList titles;
    connect(w, &QWidget::windowTitleChanged, this, [&titles](const QString& title) { titles << title; });
    // Each box after a name waits a little, so that the sample of the name printed is made meanwhile.
    boxes.onShow = [](const QString&, const QString&) { QTest::qWait(int(kSampleRest.count()) + 200); };
    const QStringList with = print(shownWith);
    boxes.onShow = nullptr;
    QCOMPARE(with.size(), names.size());
    QCOMPARE(shownWith, shownWithout);
    for (int i = 0; i < names.size(); ++i) {
        const QList<QImage> a = Render(without[i], dir_.path() + QStringLiteral("/without%1").arg(i));
        const QList<QImage> b = Render(with[i], dir_.path() + QStringLiteral("/with%1").arg(i));
        QCOMPARE(a.size(), b.size());
        for (int page = 0; page < a.size(); ++page)
            QVERIFY2(Differing(a[page], b[page]) == 0, qPrintable(with[i]));
    }
    // It showed the names being printed, and shows the cursor's line again after the run.
    QVERIFY2(titles.contains(SampleCaption(names[1])) && titles.contains(SampleCaption(names[2])),
             qPrintable(titles.join(u'|')));
    QVERIFY(WaitUntil([&] { return w->windowTitle() == SampleCaption(names.first()) && !w->Outdated(); }, 30'000));
}

VELMORA_TEST_MAIN(TstOfficeSample)
#include "tst_officesample.moc"
