// Whole print runs on the real office with the shipped sample template, through the window and
// the layer, side by side in one run:
//   - per name: the run as it is (the template loaded once per run), the run loading the template
//     for every name (the layer's reload path), and a bare UNO client that reloads (BareClient.h),
//     in turns of one run each (25 names) whose order turns round; the test queue holds the jobs;
//     every side writes the temporary document and prints a job titled after the person (the
//     print runs a PDF that Velmora prints, the bare client through an office of its own that
//     prints itself, as Velmora's did before);
//   - the office's memory after 100, 1000 and 3000 names, for the run as it is (recycling its
//     office) and for the reload path on one office, and what one recycle costs;
//   - one run whose jobs the PDF queue writes, to the last file.
//   scripts/with-office-env.sh build/bench/bench_printrun [names] [memory names] [names per run] [template]
//   (default 300, 3000 and 25)
// The boxes between two names are answered at once, so the figures are the program's own cost
// per name: merge, save, hand the job to the scheduler.
#include "BareClient.h"
#include "BenchArgs.h"

#include "app/Form1.h"
#include "app/Program.h"
#include "office/LibreOffice.h"
#include "office/TemporaryDocument.h"
#include "os/ExePath.h"
#include "support/FakeBoxes.h"
#include "ui/Application.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

int PdfCount() {
    return QDir(qEnvironmentVariable("VELMORA_TEST_PDF_DIR")).entryList({QStringLiteral("*.pdf")}, QDir::Files).size();
}

bool QueueEmpty() {
    QProcess p;
    p.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), qEnvironmentVariable("VELMORA_TEST_QUEUE")});
    p.waitForFinished(30000);
    return p.readAllStandardOutput().trimmed().isEmpty();
}

// Titles of the jobs waiting in the test queue.
QStringList WaitingTitles() {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, qEnvironmentVariable("VELMORA_TEST_QUEUE").toUtf8().constData(),
                               0, CUPS_WHICHJOBS_ACTIVE);
    QStringList titles;
    for (int i = 0; i < n; ++i)
        titles << QString::fromUtf8(jobs[i].title);
    cupsFreeJobs(n, jobs);
    titles.sort();
    return titles;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString Name(int i) { return QStringLiteral("Получатель номер %1").arg(i + 1); }

QStringList Names(int first, int count) {
    QStringList list;
    for (int i = first; i < first + count; ++i)
        list << Name(i);
    return list;
}

// The resident memory of the server's office, in MB.
double OfficeMB(IOfficeServer& server) {
    const QString profile = office::ProfileFolder(server);
    double kib = 0;
    for (qint64 pid : profile.isEmpty() ? QList<qint64>() : office::ProcessesOnProfile(profile)) {
        QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
        if (statm.open(QIODevice::ReadOnly))
            kib += statm.readAll().split(' ').value(1).toDouble() * double(::sysconf(_SC_PAGESIZE)) / 1024.0;
    }
    return kib / 1024.0;
}

struct Window {
    std::unique_ptr<TForm1> form;
    Window(std::unique_ptr<IOfficeServer> server, const QString& tpl) : form(std::make_unique<TForm1>(std::move(server))) {
        form->Edit1->setText(tpl);
        form->RadioGroup1->SetItemIndex(0); // the box after each name, answered at once
    }
    IOfficeServer& Server() { return form->WordApplication1.Server(); }
    void Print(const QStringList& names) {
        form->Memo1->SetText(names.join(QStringLiteral("\r\n")));
        form->SpeedButton4Click();
    }
};

struct LongRun {
    std::vector<std::pair<int, double>> memory; // after so many names, MB
    std::vector<double> recycleMs, otherMs;     // names that started a fresh office, and the rest
    double At(int names) const {
        for (const auto& [n, mb] : memory)
            if (n == names)
                return mb;
        return 0;
    }
};

// Where the memory is looked at: the figures the goal names, and the steps between.
bool MemoryPoint(int done, int count) {
    return done == count || (done <= 500 && done % 50 == 0) || done % 500 == 0;
}

// One run of `count` names, the office's memory looked at after the 100th, the 1000th and the
// last name; the queue is emptied now and then so that the scheduler's limit is never reached.
LongRun MeasureLongRun(Window& window, FakeBoxes& boxes, bench::HeldQueue& held, int count) {
    LongRun result;
    int done = 0;
    QList<qint64> office;
    QElapsedTimer sinceLast;
    bool cleared = false;
    boxes.onShow = [&](const QString&, const QString& text) {
        if (!text.startsWith(QStringLiteral("По окончанию")))
            return;
        ++done;
        const double ms = double(sinceLast.nsecsElapsed()) / 1e6;
        const QList<qint64> now = office::ProcessesOnProfile(office::ProfileFolder(window.Server()));
        if (done > 1 && !cleared)
            (now != office ? result.recycleMs : result.otherMs).push_back(ms);
        office = now;
        cleared = false;
        if (MemoryPoint(done, count))
            result.memory.emplace_back(done, OfficeMB(window.Server()));
        if (done % 200 == 150) {
            held.Clear();
            cleared = true;
        }
        sinceLast.start();
    };
    sinceLast.start();
    window.Print(Names(0, count));
    boxes.onShow = nullptr;
    held.Clear();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (!bench::InOfficeEnvironment())
        return 2;
    const int names = bench::CountArgument(argc, argv, 1, 10, 300);
    const int longNames = bench::CountArgument(argc, argv, 2, 100, 3000);
    const int perRun = bench::CountArgument(argc, argv, 3, 1, 25);
    bench::OffscreenUnlessChosen();
    TApplication app(argc, argv);
    PrepareApplication(app);
    const QString tpl = bench::TemplateArgument(argc, argv, 4);
    if (tpl.isEmpty())
        return 2;
    QTemporaryDir dir;
    SetExecutablePathForTesting(dir.path() + QStringLiteral("/velmora"));
    // The bare client's temporary document; each window is a copy of its own, with its own, in the
    // order made.
    const QString tempPath = dir.path() + QStringLiteral("/~~Tmp-bare.doc");
    const QString windowTemp[2] = {dir.path() + u'/' + office::TemporaryDocumentName(1),
                                   dir.path() + u'/' + office::TemporaryDocumentName(2)};
    FakeBoxes boxes;

    // --- per name, three sides -------------------------------------------------------------
    std::vector<double> keptMs, reloadMs, bareMs;
    int blocks = 0, sameOutput = 0;
    {
        bench::HeldQueue held;
        Window kept(CreateLibreOfficeServer(), tpl);
        Window reload(CreateLibreOfficeServer(OfficeBounds::ReloadingEachName()), tpl);
        // Warm: each office starts and loads its filters once.
        kept.Print({QStringLiteral("Разогрев")});
        reload.Print({QStringLiteral("Разогрев")});
        // The bare client's office: our office has no way to the print service.
        const QString bareProfile = dir.path() + QStringLiteral("/bare-profile");
        QDir().mkpath(bareProfile + QStringLiteral("/user"));
        QFile settings(bareProfile + QStringLiteral("/user/registrymodifications.xcu"));
        settings.open(QIODevice::WriteOnly);
        settings.write(office::ProfileSettings());
        settings.close();
        const QString barePipe = QStringLiteral("velmora-bench-printrun-bare-%1").arg(QCoreApplication::applicationPid());
        bench::StartOffice(bareProfile, barePipe, true); // headless, as ours prints
        struct EndBareOffice {
            QString profile;
            ~EndBareOffice() {
                // Asked to quit first, so that it takes its pipes away; killed if it will not.
                for (qint64 pid : office::ProcessesOnProfile(profile))
                    ::kill(pid_t(pid), SIGTERM);
                for (int i = 0; i < 100 && !office::ProcessesOnProfile(profile).isEmpty(); ++i)
                    QThread::msleep(50);
                for (qint64 pid : office::ProcessesOnProfile(profile))
                    ::kill(pid_t(pid), SIGKILL);
            }
        } endBare{bareProfile};
        // An office on a new profile restarts once after its first start: connected again then.
        auto bareClient = std::make_unique<bench::BareClient>(barePipe);
        try {
            bareClient->Greeting(tpl, QStringLiteral("Разогрев"), tempPath, dir.path() + QStringLiteral("/Разогрев"));
        } catch (const com::sun::star::lang::DisposedException&) {
            bareClient.reset();
            bareClient = std::make_unique<bench::BareClient>(barePipe);
            bareClient->Greeting(tpl, QStringLiteral("Разогрев"), tempPath, dir.path() + QStringLiteral("/Разогрев"));
        }
        bench::BareClient& bare = *bareClient;

        QElapsedTimer t;
        for (int block = 0; block * perRun < names; ++block, ++blocks) {
            held.Clear(); // between the timed blocks
            const QStringList list = Names(block * perRun, perRun);
            QByteArray temp[3];
            for (int turn = 0; turn < 3; ++turn) {
                const int side = (turn + block) % 3;
                t.start();
                if (side == 0) {
                    kept.Print(list);
                    keptMs.push_back(double(t.nsecsElapsed()) / 1e6 / perRun);
                } else if (side == 1) {
                    reload.Print(list);
                    reloadMs.push_back(double(t.nsecsElapsed()) / 1e6 / perRun);
                } else {
                    for (const QString& name : list)
                        bare.Greeting(tpl, name, tempPath, dir.path() + u'/' + name);
                    bareMs.push_back(double(t.nsecsElapsed()) / 1e6 / perRun);
                }
                QFile f(side < 2 ? windowTemp[side] : tempPath);
                f.open(QIODevice::ReadOnly);
                temp[side] = f.readAll();
            }
            // The same output: each side's temporary document for the block's last name is the same
            // file, and the queue holds one job titled after each person from each side.
            QStringList expected = list + list + list;
            expected.sort();
            if (temp[0] == temp[1] && temp[1] == temp[2] && WaitingTitles() == expected)
                ++sameOutput;
        }
    }

    // --- memory over long runs, and one recycle -----------------------------------------------
    LongRun recycled, oneOffice;
    {
        bench::HeldQueue held;
        Window kept(CreateLibreOfficeServer(), tpl);
        recycled = MeasureLongRun(kept, boxes, held, longNames);
    }
    {
        bench::HeldQueue held;
        Window reload(CreateLibreOfficeServer(OfficeBounds::ReloadingEachName()), tpl);
        oneOffice = MeasureLongRun(reload, boxes, held, longNames);
    }

    // --- one run printed by the queue to its last PDF ------------------------------------------
    while (!QueueEmpty())
        QThread::msleep(100);
    Window kept(CreateLibreOfficeServer(), tpl);
    kept.Print({QStringLiteral("Разогрев")});
    while (!QueueEmpty())
        QThread::msleep(100);
    const int printed = std::min(names, 100);
    const int before = PdfCount();
    QElapsedTimer t;
    t.start();
    kept.Print(Names(0, printed));
    const double runMs = double(t.elapsed());
    while (PdfCount() < before + printed || !QueueEmpty()) {
        if (t.elapsed() > 600000)
            break;
        QThread::msleep(100);
    }
    const double allMs = double(t.elapsed());

    const double k = Median(keptMs), r = Median(reloadMs), b = Median(bareMs);
    std::printf("per name, median of %zu runs of %d names (jobs held; temporary document written, job titled after the person):\n",
                keptMs.size(), perRun);
    std::printf("  print run, template loaded once per run    %8.1f ms\n", k);
    std::printf("  print run, template loaded for every name  %8.1f ms\n", r);
    std::printf("  bare client, reloading                     %8.1f ms\n", b);
    std::printf("  once / every name                          %8.3fx  (goal <= 0.6x)\n", k / r);
    std::printf("  once / bare client                         %8.3fx\n", k / b);
    std::printf("  same output on every side                  %d of %d blocks\n", sameOutput, blocks);
    std::printf("office memory, MB            after 100   after 1000   after %d\n", longNames);
    std::printf("  recycled after %d jobs     %8.1f   %10.1f   %10.1f   (goal: last within 30 MB of 100)\n",
                kRecycleAfterJobs, recycled.At(100), recycled.At(1000), recycled.At(longNames));
    std::printf("  one office, reloading       %8.1f   %10.1f   %10.1f\n", oneOffice.At(100), oneOffice.At(1000),
                oneOffice.At(longNames));
    std::printf("  step by step (names: recycled / one office):");
    for (std::size_t i = 0; i < recycled.memory.size() && i < oneOffice.memory.size(); ++i)
        std::printf("%s %d: %.1f / %.1f", i % 6 == 0 ? "\n   " : "", recycled.memory[i].first, recycled.memory[i].second,
                    oneOffice.memory[i].second);
    std::printf("\n");
    std::printf("per name over the long run (median, not counting names that started an office): recycled %.1f ms, "
                "one office reloading %.1f ms: %.3fx\n",
                Median(recycled.otherMs), Median(oneOffice.otherMs), Median(recycled.otherMs) / Median(oneOffice.otherMs));
    std::printf("one recycle: a name that starts a fresh office %.1f ms against %.1f ms (median of %zu recycles): +%.1f ms\n",
                Median(recycled.recycleMs), Median(recycled.otherMs), recycled.recycleMs.size(),
                Median(recycled.recycleMs) - Median(recycled.otherMs));
    std::printf("%d names printed to the PDF queue: run %.0f ms (%.1f ms per name); every PDF written after %.0f ms (%d PDFs)\n",
                printed, runMs, runMs / printed, allMs, PdfCount() - before);
    kept.form->close();
    return 0;
}
