// A whole print run on the real office, printing to the test scheduler's PDF queue.
//   scripts/with-office-env.sh build/bench/bench_printrun [names]     (default 100)
// The boxes between two names are answered at once, so the figure is the program's own cost
// per name: merge, save, hand the job to the scheduler.
#include "app/Form1.h"
#include "app/Program.h"
#include "platform/Application.h"
#include "platform/ExePath.h"
#include "platform/widgets/Memo.h"
#include "platform/widgets/RadioGroup.h"
#include "support/FakeBoxes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>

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
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("VELMORA_TEST_PDF_DIR")) {
        std::fprintf(stderr, "run under scripts/with-office-env.sh\n");
        return 2;
    }
    const int names = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication app(argc, argv);
    PrepareApplication(app);
    QTemporaryDir dir;
    SetExecutablePathForTesting(dir.path() + QStringLiteral("/velmora"));
    const QString tpl = dir.path() + QStringLiteral("/t.fodt");
    QFile f(tpl);
    f.open(QIODevice::WriteOnly);
    f.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>
<text:p>Дорогой @1! Поздравляем с праздником!</text:p></office:text></office:body></office:document>
)");
    f.close();

    FakeBoxes boxes;
    TForm1 form;
    form.Edit1->setText(tpl);
    form.RadioGroup1->SetItemIndex(0);

    // Warm: the office starts and loads its filters once.
    form.Memo1->SetText(QStringLiteral("Разогрев"));
    form.SpeedButton4Click();
    while (!QueueEmpty())
        QThread::msleep(100);

    QStringList list;
    for (int i = 0; i < names; ++i)
        list << QStringLiteral("Получатель номер %1").arg(i + 1);
    form.Memo1->SetText(list.join(QStringLiteral("\r\n")));
    const int before = PdfCount();
    QElapsedTimer t;
    t.start();
    form.SpeedButton4Click();
    const double runMs = double(t.elapsed());
    while (PdfCount() < before + names || !QueueEmpty()) {
        if (t.elapsed() > 600000)
            break;
        QThread::msleep(100);
    }
    const double allMs = double(t.elapsed());
    std::printf("%d names: run %.0f ms, %.1f ms per name (merge, save, print hand-over)\n", names, runMs,
                runMs / names);
    std::printf("until every PDF was written by the queue: %.0f ms, %.1f ms per name (%d PDFs)\n", allMs,
                allMs / names, PdfCount() - before);
    form.close();
    return 0;
}
