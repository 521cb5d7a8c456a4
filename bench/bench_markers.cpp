// The per-name cost of a template with five markers against the same template with "@1" alone,
// side by side in one run: each through the merge step as a print run makes it (the template kept
// loaded between names, the temporary document stored, a job titled after the person printed
// into the test queue, its jobs held), on an office of its own, in turns whose order changes.
//   scripts/with-office-env.sh build/bench/bench_markers [names]   (default 300 per side)
#include "BareClient.h"
#include "BenchArgs.h"

#include "files/Markers.h"
#include "office/LibreOffice.h"
#include "office/Office.h"
#include "office/Word.h"
#include "printing/Merge.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

class SilentPrompts final : public IRunPrompts {
public:
    void ShowMessage(const QString&) override {}
    bool Confirm(const QString&) override { return true; }
    Choice ConfirmYesNoCancel(const QString&) override { return Choice::Yes; }
    bool MessageOrStop(const QString&) override { return false; }
};

// One side: its own office, the window's two components and the merge step over them.
struct Side {
    TWordApplication word{CreateLibreOfficeServer()};
    TWordDocument document;
    SilentPrompts prompts;
    MergeStep merge{word, document, prompts};
    MergeOptions options;
    bool allMarkers = false;
    std::vector<double> ms;

    Side(const QString& templatePath, const QString& tempPath) {
        options.templatePath = templatePath;
        options.tempDocumentPath = tempPath;
        // As a run begins: the template looked at once, and kept loaded for the names.
        allMarkers = !merge.TemplateMarkersOf(options).OnlyFirstColumn();
    }
    void Greeting(const QString& line) {
        QElapsedTimer t;
        t.start();
        const RecipientLine recipient(line);
        const bool printed = allMarkers ? merge.PrintGreeting(options, recipient)
                                        : merge.PrintGreeting(options, QString::fromLatin1(kFirstColumnMarker), recipient.Person());
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!printed)
            throw std::runtime_error("a marker was not found");
    }
};

// The sample's source with its line of address as given, made a Word 97 document by the office.
QString MakeTemplate(IOfficeServer& office, const QString& folder, const QString& name, const QString& address) {
    QFile source(QStringLiteral(VELMORA_TEMPLATE_SOURCE));
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error("no template source");
    QString xml = QString::fromUtf8(source.readAll());
    const QString line = QStringLiteral("Дорогой друг, @1!");
    if (!xml.contains(line))
        throw std::runtime_error("the template source has changed");
    xml.replace(line, address);
    const QString flat = folder + u'/' + name + QStringLiteral(".fodt");
    QFile out(flat);
    out.open(QIODevice::WriteOnly);
    out.write(xml.toUtf8());
    out.close();
    const QString doc = folder + u'/' + name + QStringLiteral(".doc");
    auto d = office.Open(flat);
    d->SaveAs(doc);
    d->Close();
    return doc;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("VELMORA_TEST_QUEUE")) {
        std::fprintf(stderr, "run under scripts/with-office-env.sh\n");
        return 2;
    }
    const int names = bench::CountArgument(argc, argv, 1, 10, 300);
    try {
        QTemporaryDir tmp;
        bench::HeldQueue held;
        QString first, five;
        {
            auto maker = CreateLibreOfficeServer(OfficeBounds::ReloadingEachName());
            first = MakeTemplate(*maker, tmp.path(), QStringLiteral("first"), QStringLiteral("Дорогой друг, @1!"));
            five = MakeTemplate(*maker, tmp.path(), QStringLiteral("five"),
                                QStringLiteral("@{Дорогой|Дорогая} @Имя @Отчество (@Фамилия, @2)!"));
        }
        Side one(first, tmp.path() + QStringLiteral("/one/~~Tmp.doc"));
        Side all(five, tmp.path() + QStringLiteral("/five/~~Tmp.doc"));
        if (one.allMarkers || !all.allMarkers)
            throw std::runtime_error("the templates are not what they should be");
        // Warm both offices before anything is timed.
        for (int i = 0; i < 5; ++i) {
            one.Greeting(QStringLiteral("Разогрев Иван Иванович;x"));
            all.Greeting(QStringLiteral("Разогрев Иван Иванович;x"));
        }
        one.ms.clear();
        all.ms.clear();
        for (int i = 0; i < names; ++i) {
            if (i % 50 == 0)
                held.Clear(); // between the timed names
            const QString line = QStringLiteral("Константинов%1 Пётр Ильич;главный инженер").arg(i);
            if (i % 2 == 0) {
                one.Greeting(line);
                all.Greeting(line);
            } else {
                all.Greeting(line);
                one.Greeting(line);
            }
        }
        const double a = Median(one.ms), b = Median(all.ms);
        std::printf("per name, %d names each, the template kept, printing:\n", names);
        std::printf("  \"@1\" alone      %7.1f ms\n", a);
        std::printf("  five markers    %7.1f ms\n", b);
        std::printf("  five / \"@1\"     %7.3fx   (goal: <= 1.15x)\n", b / a);
        one.word.Disconnect();
        all.word.Disconnect();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
    return 1;
}
