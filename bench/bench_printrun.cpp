// Whole print runs on the real office with the shipped sample template, side by side with a bare
// UNO client making the same office calls for the same names (BareClient.h), in blocks of ten
// names whose order alternates; the test queue holds the jobs meanwhile. Then one run whose jobs
// the PDF queue writes, to the last file.
//   scripts/with-office-env.sh build/bench/bench_printrun [names] [template]   (default 300)
// The boxes between two names are answered at once, so the figures are the program's own cost
// per name: merge, save, hand the job to the scheduler.
#include "BareClient.h"

#include "app/Form1.h"
#include "app/Program.h"
#include "ui/Application.h"
#include "os/ExePath.h"
#include "office/LibreOffice.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"
#include "support/FakeBoxes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString Names(int first, int count) {
    QStringList list;
    for (int i = first; i < first + count; ++i)
        list << QStringLiteral("Получатель номер %1").arg(i + 1);
    return list.join(QStringLiteral("\r\n"));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("VELMORA_TEST_PDF_DIR")) {
        std::fprintf(stderr, "run under scripts/with-office-env.sh\n");
        return 2;
    }
    const int names = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication app(argc, argv);
    PrepareApplication(app);
    const QString tpl =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QCoreApplication::applicationDirPath() + QStringLiteral("/../Velmora.doc");
    if (!QFileInfo(tpl).isFile()) {
        std::fprintf(stderr, "no template at %s\n", qPrintable(tpl));
        return 2;
    }
    QTemporaryDir dir;
    SetExecutablePathForTesting(dir.path() + QStringLiteral("/velmora"));

    FakeBoxes boxes;
    TForm1 form;
    form.Edit1->setText(tpl);
    form.RadioGroup1->SetItemIndex(0);
    const QString tempPath = dir.path() + QStringLiteral("/~~Tmp.doc");

    std::vector<double> runPerName, barePerName;
    {
        bench::HeldQueue held;
        // Warm: the office starts and loads its filters once, for both sides.
        form.Memo1->SetText(QStringLiteral("Разогрев"));
        form.SpeedButton4Click();
        bench::BareClient bare(office::PipeName(office::ProfileFolder(form.WordApplication1.Server())));
        bare.Greeting(tpl, QStringLiteral("Разогрев"), tempPath, dir.path() + QStringLiteral("/Разогрев"));

        constexpr int kBlock = 10;
        QElapsedTimer t;
        for (int block = 0; block * kBlock < names; ++block) {
            held.Clear(); // between the timed blocks
            for (int side = 0; side < 2; ++side) {
                t.start();
                if ((side + block) % 2 == 0) {
                    form.Memo1->SetText(Names(block * kBlock, kBlock));
                    form.SpeedButton4Click();
                    runPerName.push_back(double(t.nsecsElapsed()) / 1e6 / kBlock);
                } else {
                    for (int i = block * kBlock; i < (block + 1) * kBlock; ++i) {
                        const QString name = QStringLiteral("Получатель номер %1").arg(i + 1);
                        bare.Greeting(tpl, name, tempPath, dir.path() + u'/' + name);
                    }
                    barePerName.push_back(double(t.nsecsElapsed()) / 1e6 / kBlock);
                }
            }
        }
    }

    // One run printed by the queue to its last PDF.
    while (!QueueEmpty())
        QThread::msleep(100);
    const int printed = std::min(names, 100);
    form.Memo1->SetText(Names(0, printed));
    const int before = PdfCount();
    QElapsedTimer t;
    t.start();
    form.SpeedButton4Click();
    const double runMs = double(t.elapsed());
    while (PdfCount() < before + printed || !QueueEmpty()) {
        if (t.elapsed() > 600000)
            break;
        QThread::msleep(100);
    }
    const double allMs = double(t.elapsed());

    const double run = Median(runPerName), bare = Median(barePerName);
    std::printf("per name, median of %zu blocks of 10 (jobs held):\n", runPerName.size());
    std::printf("  print run through the window and the layer %8.1f ms\n", run);
    std::printf("  bare client, the same office calls        %8.1f ms\n", bare);
    std::printf("  run / bare                                 %8.3fx  (goal <= 1.03x)\n", run / bare);
    std::printf("%d names printed to the PDF queue: run %.0f ms (%.1f ms per name); every PDF written after %.0f ms (%d PDFs)\n",
                printed, runMs, runMs / printed, allMs, PdfCount() - before);
    form.close();
    return 0;
}
