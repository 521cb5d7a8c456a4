// The start of a print run over a long list: from the print button to the first name handed to the
// office (the list taken from the editor, shown in the list box, the first line highlighted), side by
// side with filling a one-widget-per-name list with the same names, as the list box once did.
//   bench_runstart [names] [rounds]   (defaults 200000 and 5; QT_QPA_PLATFORM=offscreen unless a display is set)
#include "app/Form1.h"
#include "app/Program.h"
#include "ui/Application.h"
#include "os/ExePath.h"
#include "ui/widgets/Memo.h"
#include "FakeOfficeWindow.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int names = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    TApplication app(argc, argv);
    PrepareApplication(app);
    FakeOfficeWindow window;
    TForm1& form = *window.form;
    FakeOfficeLog& log = window.log;

    QStringList lines;
    lines.reserve(names);
    for (int i = 0; i < names; ++i)
        lines << QStringLiteral("Иванов Иван Иванович %1").arg(i);
    form.Memo1->SetText(lines.join(QStringLiteral("\r\n")));

    // The first name handed to the office ends the round.
    QElapsedTimer clock;
    double reached = 0;
    log.onCall = [&](const QString& call) {
        if (call == QStringLiteral("Open")) {
            reached = clock.nsecsElapsed() / 1e6;
            throw EOleException(QStringLiteral("round over"));
        }
    };

    std::vector<double> ours, widgets;
    for (int round = 0; round < rounds; ++round) {
        clock.start();
        try {
            form.SpeedButton4Click();
        } catch (const EOleException&) {
        }
        ours.push_back(reached);

        QListWidget old;
        old.setUniformItemSizes(true);
        clock.start();
        for (const QString& line : lines) {
            auto* item = new QListWidgetItem(line, &old);
            item->setSizeHint(QSize(-1, 13));
        }
        old.setCurrentRow(0);
        old.scrollToItem(old.item(0));
        widgets.push_back(clock.nsecsElapsed() / 1e6);
    }
    const double a = Median(ours), b = Median(widgets);
    std::printf("run start with %d names: print button to first name %.1f ms; one list widget item per name %.1f ms; "
                "ratio %.2f (goal: well under a second)\n",
                names, a, b, a / b);
    return 0;
}
