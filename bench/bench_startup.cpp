// Start-up to the first shown window, and the idle program's peak memory, side by side with an
// empty Qt window built the same way.
//   bench_startup [runs]        (defaults: 20 runs each, QT_QPA_PLATFORM=offscreen unless set)
#include "app/AboutBox.h"
#include "app/Form1.h"
#include "app/Program.h"
#include "platform/Application.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Quits once the window has been shown and the loop has painted it; idles first when asked.
int Child(bool velmora, int idleMs, int argc, char** argv) {
    TApplication app(argc, argv);
    std::unique_ptr<QWidget> window;
    std::unique_ptr<TAboutBox> about;
    if (velmora) {
        PrepareApplication(app);
        auto form = std::make_unique<TForm1>();
        about = std::make_unique<TAboutBox>(form.get());
        form->SetAboutBox(about.get());
        window = std::move(form);
    } else {
        window = std::make_unique<QWidget>();
        window->resize(324, 383);
    }
    window->show();
    QTimer::singleShot(idleMs, &app, &QCoreApplication::quit);
    app.exec();
    return 0;
}

struct Sample {
    double ms;
    long maxRssKb;
};

Sample RunOnce(const char* self, const char* kind, int idleMs) {
    std::string idle = std::to_string(idleMs);
    char* args[] = {const_cast<char*>(self), const_cast<char*>("--child"), const_cast<char*>(kind),
                    idle.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, args, environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0)
        return Child(std::strcmp(argv[2], "velmora") == 0, std::atoi(argv[3]), argc, argv);

    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;

    RunOnce(self, "velmora", 0); // warm the file cache for both
    RunOnce(self, "empty", 0);
    std::vector<double> tv, te, mv, me;
    for (int i = 0; i < runs; ++i) {
        const Sample v = RunOnce(self, "velmora", 0);
        const Sample e = RunOnce(self, "empty", 0);
        tv.push_back(v.ms);
        te.push_back(e.ms);
    }
    for (int i = 0; i < 5; ++i) {
        mv.push_back(double(RunOnce(self, "velmora", 1000).maxRssKb));
        me.push_back(double(RunOnce(self, "empty", 1000).maxRssKb));
    }
    const double t1 = Median(tv), t0 = Median(te), m1 = Median(mv), m0 = Median(me);
    std::printf("start to first window (median of %d): velmora %.1f ms, empty window %.1f ms, ratio %.2f (goal <= 1.5)\n",
                runs, t1, t0, t1 / t0);
    std::printf("peak memory, idle:                   velmora %.0f KiB, empty window %.0f KiB, ratio %.2f (goal <= 1.3)\n",
                m1, m0, m1 / m0);
    return 0;
}
