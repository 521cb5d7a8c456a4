// The sample window on the real office with the shipped sample template, side by side in one run:
//   - warm: from a cursor move to the new sample set in the window, against the office's PDF
//     export of that document alone (a bare UNO client on the sample's own office: the template
//     merged once, then for each turn the name changed untimed and the export timed), in turns;
//   - cold: from F3 in a window just made to its first sample, against the cold first print (a
//     server just made: the office started, the template opened, merged, saved and printed);
//   - a print run with the window open against the same run with it closed: each name's own time
//     (from the box after one name closing to the box after the next), with the boxes answered
//     after a pause that lets the sample of each name be made at the worst moment (just as the
//     next name starts), at once (no sample is made during the run), and after a second;
//   - the memory of the sample's office beside the printing office's.
//   scripts/with-office-env.sh build/bench/bench_sample [rounds] [runs] [template]   (default 40, 4)
#include "BareClient.h"
#include "BenchArgs.h"

#include "app/Form1.h"
#include "app/Program.h"
#include "office/LibreOffice.h"
#include "office/Sample.h"
#include "os/ExePath.h"
#include "support/FakeBoxes.h"
#include "support/FakeOffice.h"
#include "ui/Application.h"
#include "ui/SampleWindow.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Serves events until `done`, at most `ms`; false when it did not come.
template <class F>
bool WaitFor(F done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void Pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double MB(const QString& profile) {
    double kib = 0;
    for (qint64 pid : profile.isEmpty() ? QList<qint64>() : office::ProcessesOnProfile(profile)) {
        QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
        if (statm.open(QIODevice::ReadOnly))
            kib += statm.readAll().split(' ').value(1).toDouble() * double(::sysconf(_SC_PAGESIZE)) / 1024.0;
    }
    return kib / 1024.0;
}

QStringList Names(int count) {
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("Получатель Номер %1").arg(i + 1);
    return names;
}

// The window's sample is set anew: the moment the view takes the new document.
struct NewSample {
    QElapsedTimer clock;
    double at = -1;
    QMetaObject::Connection watch;
    explicit NewSample(SampleWindow* w) {
        watch = QObject::connect(w->Pages(), &QPdfView::documentChanged, [this] { at = Ms(clock); });
    }
    ~NewSample() { QObject::disconnect(watch); }
    void Start() {
        at = -1;
        clock.start();
    }
};

void MoveCursor(TForm1& form, int line) {
    form.Memo1->setTextCursor(QTextCursor(form.Memo1->document()->findBlockByNumber(line)));
}

} // namespace

int main(int argc, char** argv) {
    if (!bench::InOfficeEnvironment())
        return 2;
    const int rounds = bench::CountArgument(argc, argv, 1, 5, 40);
    const int runs = bench::CountArgument(argc, argv, 2, 1, 4);
    TApplication app(argc, argv);
    PrepareApplication(app);
    const QString tpl = bench::TemplateArgument(argc, argv, 3);
    if (tpl.isEmpty())
        return 2;
    QTemporaryDir dir;
    SetExecutablePathForTesting(dir.path() + QStringLiteral("/velmora"));
    FakeBoxes boxes;
    bench::HeldQueue held;
    const QStringList names = Names(25);

    // --- warm: a cursor move to the new sample, against the export alone ----------------------
    std::vector<double> moveMs, exportMs, renderMs;
    double sampleOfficeMB = 0, printOfficeMB = 0;
    {
        FakeOfficeLog log;
        auto made = CreateLibreOfficeSampleMaker();
        ISampleMaker& maker = *made;
        TForm1 form(std::make_unique<FakeOffice>(log), std::move(made));
        form.Edit1->setText(tpl);
        form.Memo1->SetText(names.join(QStringLiteral("\r\n")));
        form.show();
        form.SampleCommand();
        SampleWindow* w = form.SampleShown();
        NewSample sample(w);
        sample.Start();
        if (!WaitFor([&] { return sample.at >= 0; }, 120'000)) {
            std::fprintf(stderr, "no first sample: %s\n", qPrintable(w->Text()->text()));
            return 1;
        }
        bench::BareClient bare(office::PipeName(office::SampleProfileFolder(maker)));
        com::sun::star::uno::Reference<com::sun::star::text::XTextRange> name;
        auto merged = bare.Merged(tpl, names[0], &name);
        const QString pdf = dir.path() + QStringLiteral("/export.pdf");
        bench::BareClient::ExportPdf(merged, pdf); // its filter loaded once, as the sample's is
        QElapsedTimer t;
        for (int i = 0; i < rounds; ++i) {
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn + i) % 2 == 0) {
                    sample.Start();
                    MoveCursor(form, 1 + i % (names.size() - 1));
                    WaitFor([&] { return sample.at >= 0 && !w->Outdated(); }, 60'000);
                    moveMs.push_back(sample.at);
                    // What the view then does on its own thread: the first page drawn at its size.
                    t.start();
                    w->Pages()->document()->render(0, w->Pages()->viewport()->size());
                    renderMs.push_back(Ms(t));
                } else {
                    // Another name first, as a new merge has it: the export lays out its page.
                    name->setString(bench::OU(names[1 + i % (names.size() - 1)]));
                    t.start();
                    bench::BareClient::ExportPdf(merged, pdf);
                    exportMs.push_back(Ms(t));
                }
            }
        }
        bench::BareClient::Close(merged);
        sampleOfficeMB = MB(office::SampleProfileFolder(maker));
    }

    // --- cold: the first sample after start, against the cold first print ---------------------
    std::vector<double> coldSampleMs, coldPrintMs;
    for (int i = 0; i < 3; ++i) {
        for (int turn = 0; turn < 2; ++turn) {
            QElapsedTimer t;
            if ((turn + i) % 2 == 0) {
                FakeOfficeLog log;
                TForm1 form(std::make_unique<FakeOffice>(log), CreateLibreOfficeSampleMaker());
                form.Edit1->setText(tpl);
                form.Memo1->SetText(names[0]);
                form.show();
                t.start();
                form.SampleCommand();
                SampleWindow* w = form.SampleShown();
                WaitFor([&] { return w->PageShown(); }, 120'000);
                coldSampleMs.push_back(Ms(t));
            } else {
                auto server = CreateLibreOfficeServer();
                t.start();
                auto doc = server->Open(tpl);
                doc->ReplaceFirst(QStringLiteral("@1"), names[0]);
                doc->SaveAs(dir.path() + QStringLiteral("/~~Tmp.doc"));
                doc->PrintOut(names[0]);
                doc->Close();
                coldPrintMs.push_back(Ms(t));
                server->Disconnect();
                server->EndOffice();
            }
        }
        held.Clear();
    }

    // --- a print run with the window open and closed -------------------------------------------
    struct Side {
        std::vector<double> perName;
    };
    // The rest starts as a name is highlighted, some 35 ms before its box: closed after 280 ms the box
    // lets the sample be asked for just as the next name starts.
    const int pauses[] = {0, int(kSampleRest.count()) - 20, 1000};
    Side open[3], closed[3];
    {
        TForm1 form;
        form.Edit1->setText(tpl);
        form.RadioGroup1->SetItemIndex(0); // the box after each name
        form.show();
        form.Memo1->SetText(QStringLiteral("Разогрев"));
        form.SpeedButton4Click();
        form.SampleCommand();
        WaitFor([&] { return form.SampleShown()->PageShown(); }, 120'000);
        form.SampleCommand();
        printOfficeMB = MB(office::ProfileFolder(form.WordApplication1.Server()));
        form.Memo1->SetText(names.join(QStringLiteral("\r\n")));
        for (int run = 0; run < runs; ++run)
            for (int p = 0; p < 3; ++p)
                for (int turn = 0; turn < 2; ++turn) {
                    const bool withWindow = (turn + run + p) % 2 == 0;
                    if (withWindow != bool(form.SampleShown())) {
                        form.SampleCommand();
                        if (withWindow)
                            WaitFor([&] { return form.SampleShown()->PageShown(); }, 120'000);
                    }
                    Side& side = withWindow ? open[p] : closed[p];
                    QElapsedTimer sinceBox;
                    int shown = 0;
                    boxes.onShow = [&](const QString&, const QString& text) {
                        if (!text.startsWith(QStringLiteral("По окончанию")))
                            return;
                        if (shown++ > 0)
                            side.perName.push_back(Ms(sinceBox));
                        if (pauses[p] > 0)
                            Pause(pauses[p]);
                        sinceBox.start();
                    };
                    form.SpeedButton4Click();
                    boxes.onShow = nullptr;
                    held.Clear();
                }
        if (form.SampleShown())
            form.SampleCommand();
    }

    std::printf("template %s\n", qPrintable(QFileInfo(tpl).fileName()));
    const double rest = double(kSampleRest.count());
    std::printf("warm, a cursor move to the new sample set in the window  %8.1f ms (the rest %.0f ms, then %.1f ms)\n",
                Median(moveMs), rest, Median(moveMs) - rest);
    std::printf("warm, the office's PDF export of the document alone      %8.1f ms\n", Median(exportMs));
    std::printf("   sample after the rest / export alone %5.2fx (goal <= 1.5x); the view then draws the page in %.1f ms "
                "(n=%d)\n",
                (Median(moveMs) - rest) / Median(exportMs), Median(renderMs), rounds);
    std::printf("cold, F3 to the first sample shown                       %8.1f ms\n", Median(coldSampleMs));
    std::printf("cold, the first print                                     %8.1f ms\n", Median(coldPrintMs));
    std::printf("   first sample / first print %5.2fx (n=3)\n", Median(coldSampleMs) / Median(coldPrintMs));
    for (int p = 0; p < 3; ++p)
        std::printf("run, boxes answered after %4d ms: a name %6.1f ms with the window open, %6.1f ms closed: %5.3fx "
                    "(n=%zu)\n",
                    pauses[p], Median(open[p].perName), Median(closed[p].perName),
                    Median(open[p].perName) / Median(closed[p].perName), open[p].perName.size());
    std::printf("memory: the sample's office %.1f MB, the printing office %.1f MB\n", sampleOfficeMB, printOfficeMB);
    return 0;
}
