// The office layer side by side with a bare UNO client making the same office calls directly,
// on the shipped sample template, printing into the test queue (jobs held, see BareClient.h):
//   - warm, per greeting: open, replace, save, close; and with the title and the print, the
//     layer loading the template for every name as the bare client does; and, printing, the
//     layer keeping the template loaded between names, as a print run does;
//   - cold, the first print: from starting the office to the first job handed over, on a new
//     profile and on one made before;
//   - one `soffice --convert-to doc` process per document, for scale.
// The layer prints as the bare client does, through the office (today's path, which it keeps for
// such comparisons: OfficeBounds::PrintingInTheOffice); the PDF that Velmora prints itself is
// bench_pdf's.
//   scripts/with-office-env.sh build/bench/bench_merge [rounds] [template]   (default 60, build/Velmora.doc)
#include "BareClient.h"
#include "BenchArgs.h"

#include "office/Office.h"
#include "office/LibreOffice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// One greeting through the layer, as the merge step makes it.
void LayerGreeting(IOfficeServer& server, const QString& templatePath, const QString& name, const QString& tempPath,
                   bool print) {
    auto doc = server.Open(templatePath);
    doc->ReplaceFirst(QStringLiteral("@1"), name);
    doc->SaveAs(tempPath);
    if (print)
        doc->PrintOut(name);
    doc->Close();
}

void Report(const char* what, int n, double layer, double bare) {
    std::printf("%-44s layer %8.1f ms   bare %8.1f ms   layer/bare %5.3fx  (n=%d)\n", what, layer, bare, layer / bare, n);
}

} // namespace

int Run(int argc, char** argv);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        return Run(argc, argv);
    } catch (const com::sun::star::uno::Exception& e) {
        std::fprintf(stderr, "office error: %s\n", qPrintable(QString(reinterpret_cast<const QChar*>(e.Message.getStr()), e.Message.getLength())));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
    return 1;
}

int Run(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("VELMORA_TEST_QUEUE")) {
        std::fprintf(stderr, "run under scripts/with-office-env.sh\n");
        return 2;
    }
    const int rounds = bench::CountArgument(argc, argv, 1, 1, 60);
    const QString templatePath = bench::TemplateArgument(argc, argv, 2);
    if (templatePath.isEmpty())
        return 2;
    QTemporaryDir tmp;
    const QString tempPath = tmp.path() + QStringLiteral("/~~Tmp.doc");
    bench::HeldQueue held;

    // --- cold: office start to the first job handed over ------------------------------------
    std::vector<double> coldNewLayer, coldOldLayer, coldNewBare, coldOldBare;
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    for (int i = 0; i < 3; ++i) {
        const QString cache = tmp.path() + QStringLiteral("/cold-cache-%1").arg(i);
        qputenv("XDG_CACHE_HOME", cache.toUtf8());
        for (auto* figures : {&coldNewLayer, &coldOldLayer}) {
            auto server = CreateLibreOfficeServer(OfficeBounds::PrintingInTheOffice());
            QElapsedTimer t;
            t.start();
            LayerGreeting(*server, templatePath, QStringLiteral("Первый"), tempPath, true);
            figures->push_back(Ms(t));
        } // the server ends its office; the second pass finds the profile made
        // On the settings our profiles start with, so that only the ways of calling differ.
        const QString profile = tmp.path() + QStringLiteral("/bare-profile-%1").arg(i);
        QDir().mkpath(profile + QStringLiteral("/user"));
        QFile settings(profile + QStringLiteral("/user/registrymodifications.xcu"));
        settings.open(QIODevice::WriteOnly);
        settings.write(office::ProfileSettings());
        settings.close();
        const QString pipe = QStringLiteral("velmora-bench-bare-%1-%2").arg(QCoreApplication::applicationPid()).arg(i);
        for (auto* figures : {&coldNewBare, &coldOldBare}) {
            QElapsedTimer t;
            t.start();
            bench::StartOffice(profile, pipe);
            // An office on a new profile restarts once after its first start: the layer connects
            // again then, and so does the bare client.
            for (int attempt = 0;; ++attempt) {
                try {
                    bench::BareClient bare(pipe);
                    bare.Greeting(templatePath, QStringLiteral("Первый"), tempPath, tmp.path() + QStringLiteral("/Первый"));
                    break;
                } catch (const com::sun::star::lang::DisposedException&) {
                    if (attempt > 0)
                        throw;
                    std::fprintf(stderr, "bare: the office restarted\n");
                }
            }
            figures->push_back(Ms(t));
            for (qint64 pid : office::ProcessesOnProfile(profile))
                ::kill(pid_t(pid), SIGKILL);
            while (!office::ProcessesOnProfile(profile).isEmpty())
                QThread::msleep(20);
        }
    }
    qputenv("XDG_CACHE_HOME", savedCache);

    // --- warm, interleaved: the same office serves both sides ---------------------------------
    OfficeBounds reloading = OfficeBounds::ReloadingEachName();
    reloading.officePrints = true;
    auto server = CreateLibreOfficeServer(reloading);
    LayerGreeting(*server, templatePath, QStringLiteral("разогрев"), tempPath, true);
    bench::BareClient bare(office::PipeName(office::ProfileFolder(*server)));
    bare.Greeting(templatePath, QStringLiteral("разогрев"), tempPath, tmp.path() + QStringLiteral("/разогрев"));
    // Its own office, recycled as a print run's would be.
    auto kept = CreateLibreOfficeServer(OfficeBounds::PrintingInTheOffice());
    LayerGreeting(*kept, templatePath, QStringLiteral("разогрев"), tempPath, true);
    // Rounds of the sides in turn, the side that goes first changing every round.
    std::vector<double> layerMerge, bareMerge, layerPrint, barePrint, keptPrint;
    QElapsedTimer t;
    for (bool print : {false, true})
        for (int i = 0; i < rounds; ++i) {
            if (i % 20 == 0)
                held.Clear(); // between the timed rounds
            const QString name = QStringLiteral("Иванов Иван %1").arg(i);
            // Kept only between printed greetings: one stored and not printed is closed.
            const int sides = print ? 3 : 2;
            for (int turn = 0; turn < sides; ++turn) {
                const int side = (turn + i) % sides;
                t.start();
                if (side == 0) {
                    LayerGreeting(*server, templatePath, name, tempPath, print);
                    (print ? layerPrint : layerMerge).push_back(Ms(t));
                } else if (side == 1) {
                    bare.Greeting(templatePath, name, tempPath, print ? tmp.path() + u'/' + name : QString());
                    (print ? barePrint : bareMerge).push_back(Ms(t));
                } else {
                    LayerGreeting(*kept, templatePath, name, tempPath, print);
                    keptPrint.push_back(Ms(t));
                }
            }
        }

    // --- one converting process per document ------------------------------------------------
    const QString outDir = tmp.path() + QStringLiteral("/convert");
    QDir().mkpath(outDir);
    const QStringList convertArgs{"--headless", "--norestore", "--nologo", "--nolockcheck",
                                  "-env:UserInstallation=file://" + tmp.path() + "/convert-profile",
                                  "--convert-to", "doc:MS Word 97", "--outdir", outDir, templatePath};
    auto convert = [&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(QStringLiteral("/usr/lib/libreoffice/program/soffice"), convertArgs);
        p.waitForFinished(120000);
    };
    convert();
    std::vector<double> processMs;
    for (int i = 0; i < std::min(rounds, 5); ++i) {
        t.start();
        convert();
        processMs.push_back(Ms(t));
    }

    std::printf("template %s\n", qPrintable(QFileInfo(templatePath).fileName()));
    Report("warm: open, replace, save, close", rounds, Median(layerMerge), Median(bareMerge));
    Report("warm: ... with title and print", rounds, Median(layerPrint), Median(barePrint));
    Report("warm, template kept: ... with title and print", rounds, Median(keptPrint), Median(barePrint));
    Report("cold first print, new profile", 3, Median(coldNewLayer), Median(coldNewBare));
    Report("cold first print, profile made before", 3, Median(coldOldLayer), Median(coldOldBare));
    std::printf("goal: warm with print <= 1.03x\n");
    std::printf("process per document %8.1f ms, %.1fx the layer's warm merge\n", Median(processMs),
                Median(processMs) / Median(layerMerge));
    server->Disconnect();
    kept->Disconnect();
    return 0;
}
