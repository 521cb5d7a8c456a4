// Processor time spent while the print run waits on its timer (goal: below 1 % of one core).
//   bench_wait [seconds]   (default 10; QT_QPA_PLATFORM=offscreen unless a display is set)
#include "app/Form1.h"
#include "app/Program.h"
#include "ui/Application.h"
#include "os/ExePath.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpinEdit.h"
#include "FakeOfficeWindow.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int seconds = argc > 1 ? std::max(1, std::min(60, std::atoi(argv[1]))) : 10;
    TApplication app(argc, argv);
    PrepareApplication(app);
    FakeOfficeWindow window;
    TForm1& form = *window.form;
    form.Memo1->SetText(QStringLiteral("Один"));
    form.RadioGroup1->SetItemIndex(1);
    form.SpinEdit1->SetValue(seconds);

    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    form.SpeedButton4Click(); // one name, then the full timed wait
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    std::printf("timed wait of %d s: wall %.2f s, processor %.4f s, %.3f %% of one core (goal < 1 %%)\n", seconds,
                wall, cpu, 100.0 * cpu / wall);
    form.close();
    return 0;
}
