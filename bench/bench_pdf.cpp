// One rendering, two outlets: print runs through the window on the real office with the shipped
// sample template, side by side in one run, each writing the temporary document:
//   - today's path: the office prints each greeting itself, its job named by a copy stored under
//     the person's name (OfficeBounds::PrintingInTheOffice, kept for this comparison);
//   - printing: the greeting made into a PDF by the office, which Velmora prints through libcups;
//   - files only: the same PDF kept as the person's file, nothing printed;
//   - both: printed and kept.
// In turns of one run each (25 names) whose order turns round; the test queue holds the jobs, so
// that the PDF writer's work does not stand in the figures. The boxes between two names are
// answered at once: the figures are the program's own cost per name.
//   scripts/with-office-env.sh build/bench/bench_pdf [names] [names per run] [template]
//   (default 300 and 25)
#include "BareClient.h"
#include "BenchArgs.h"

#include "app/Form1.h"
#include "app/Program.h"
#include "office/TemporaryDocument.h"
#include "os/ExePath.h"
#include "support/FakeBoxes.h"
#include "support/FakeDialogs.h"
#include "ui/Application.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpeedButton.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cups/cups.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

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

QStringList Names(int first, int count) {
    QStringList list;
    for (int i = first; i < first + count; ++i)
        list << QStringLiteral("Получатель номер %1").arg(i + 1);
    return list;
}

enum Side { Today, Printing, FilesOnly, Both, kSides };
const char* const kSideNames[kSides] = {"today's path (the office prints)", "printing (Velmora prints the PDF)",
                                        "files only", "printed and kept"};

struct Window {
    std::unique_ptr<TForm1> form;
    QString folder; // the PDF files' folder, for the sides that keep them
    Window(std::unique_ptr<IOfficeServer> server, const QString& tpl, const QString& pdfFolder, bool save, bool only)
        : form(std::make_unique<TForm1>(std::move(server))), folder(pdfFolder) {
        form->Edit1->setText(tpl);
        form->RadioGroup1->SetItemIndex(0); // the box after each name, answered at once
        if (!save)
            return;
        QDir().mkpath(folder);
        FakeDialogs dialogs;
        dialogs.pick = folder;
        form->SpeedButton7->click();
        form->CheckBox3->click();
        if (only)
            form->CheckBox4->click();
    }
    void Print(const QStringList& names) {
        form->Memo1->SetText(names.join(QStringLiteral("\r\n")));
        form->SpeedButton4Click();
    }
    int Files() const { return folder.isEmpty() ? 0 : int(QDir(folder).entryList({"*.pdf"}, QDir::Files).size()); }
};

} // namespace

int main(int argc, char** argv) {
    if (!bench::InOfficeEnvironment())
        return 2;
    const int names = bench::CountArgument(argc, argv, 1, 10, 300);
    const int perRun = bench::CountArgument(argc, argv, 2, 1, 25);
    bench::OffscreenUnlessChosen();
    TApplication app(argc, argv);
    PrepareApplication(app);
    const QString tpl = bench::TemplateArgument(argc, argv, 3);
    if (tpl.isEmpty())
        return 2;
    QTemporaryDir dir;
    SetExecutablePathForTesting(dir.path() + QStringLiteral("/velmora"));
    FakeBoxes boxes;
    bench::HeldQueue held;

    std::vector<std::unique_ptr<Window>> windows;
    windows.push_back(std::make_unique<Window>(CreateLibreOfficeServer(OfficeBounds::PrintingInTheOffice()), tpl, QString(),
                                               false, false));
    windows.push_back(std::make_unique<Window>(CreateLibreOfficeServer(), tpl, QString(), false, false));
    windows.push_back(std::make_unique<Window>(CreateLibreOfficeServer(), tpl, dir.path() + QStringLiteral("/only"), true, true));
    windows.push_back(std::make_unique<Window>(CreateLibreOfficeServer(), tpl, dir.path() + QStringLiteral("/both"), true, false));
    // Warm: each office starts and loads its filters once.
    for (int side = 0; side < kSides; ++side)
        windows[side]->Print({QStringLiteral("Разогрев %1").arg(side)});

    std::vector<double> ms[kSides];
    int blocks = 0, sameOutput = 0;
    QElapsedTimer t;
    for (int block = 0; block * perRun < names; ++block, ++blocks) {
        held.Clear(); // between the timed blocks
        const QStringList list = Names(block * perRun, perRun);
        QByteArray temp[kSides];
        int filesBefore[kSides];
        for (int side = 0; side < kSides; ++side)
            filesBefore[side] = windows[side]->Files();
        for (int turn = 0; turn < kSides; ++turn) {
            const int side = (turn + block) % kSides;
            t.start();
            windows[side]->Print(list);
            ms[side].push_back(double(t.nsecsElapsed()) / 1e6 / perRun);
            // Each window is a copy of its own, with its own temporary document, in the order made.
            QFile f(dir.path() + u'/' + office::TemporaryDocumentName(side + 1));
            f.open(QIODevice::ReadOnly);
            temp[side] = f.readAll();
        }
        // The same output: each side's temporary document for the block's last name is the same
        // file; the queue holds one job titled after each person from each printing side; each
        // keeping side has a file more for each person.
        QStringList expected = list + list + list;
        expected.sort();
        bool same = WaitingTitles() == expected;
        for (int side = 1; side < kSides; ++side)
            same = same && temp[side] == temp[0];
        same = same && windows[FilesOnly]->Files() == filesBefore[FilesOnly] + perRun &&
               windows[Both]->Files() == filesBefore[Both] + perRun;
        if (same)
            ++sameOutput;
    }

    double median[kSides];
    std::printf("per name, median of %d runs of %d names (jobs held; temporary document written):\n", blocks, perRun);
    for (int side = 0; side < kSides; ++side) {
        median[side] = Median(ms[side]);
        std::printf("  %-36s %8.1f ms\n", kSideNames[side], median[side]);
    }
    std::printf("  printing / today's path              %8.3fx  (goal <= 0.75x)\n", median[Printing] / median[Today]);
    std::printf("  files only / today's path            %8.3fx  (goal <= 0.5x)\n", median[FilesOnly] / median[Today]);
    std::printf("  printed and kept / printing          %8.3fx  (goal <= 1.1x)\n", median[Both] / median[Printing]);
    std::printf("  same output on every side            %d of %d blocks\n", sameOutput, blocks);
    for (auto& window : windows)
        window->form->close();
    return 0;
}
