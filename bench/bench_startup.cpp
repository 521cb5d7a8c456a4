// Start-up to the first shown and painted window, and the idle program's peak memory, side by side
// with a plain Qt window in a program of its own that links Qt Widgets only (bench_emptywindow).
// The Velmora side starts exactly as the program does and links everything the program links.
//   bench_startup [runs]   (default 20 runs each; on the display when one is set, else offscreen)
#include "FirstPaint.h"
#include "app/Program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

long long NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Sample {
    double ms = 0;       // spawn to the first painted window
    long maxRssKb = 0;
};

// Runs one program, reads the moment of its first paint from its standard output.
Sample RunOnce(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const long long start = NowNs();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buf[64];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const long long painted = std::atoll(text.c_str());
    if (painted <= 0) {
        std::fprintf(stderr, "%s reported no painted window\n", program.c_str());
        std::exit(1);
    }
    return {double(painted - start) / 1e6, usage.ru_maxrss};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--velmora") == 0) {
        // The program's own start, with the reporter watching for the first paint.
        const int idleMs = argc > 2 ? std::atoi(argv[2]) : 0;
        std::unique_ptr<FirstPaintReporter> reporter;
        // The benchmark's own arguments are not the program's.
        return RunVelmora(1, argv, [&] { reporter = std::make_unique<FirstPaintReporter>(idleMs); });
    }

    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    const std::string velmora = self;
    std::string empty = velmora.substr(0, velmora.rfind('/') + 1) + "bench_emptywindow";

    // Warm the file cache for both.
    RunOnce(velmora, {"--velmora", "0"});
    RunOnce(empty, {"0"});
    std::vector<double> tv, te, mv, me;
    for (int i = 0; i < runs; ++i) { // interleaved, so a busy moment hits both sides alike
        tv.push_back(RunOnce(velmora, {"--velmora", "0"}).ms);
        te.push_back(RunOnce(empty, {"0"}).ms);
    }
    for (int i = 0; i < 5; ++i) {
        mv.push_back(double(RunOnce(velmora, {"--velmora", "1000"}).maxRssKb));
        me.push_back(double(RunOnce(empty, {"1000"}).maxRssKb));
    }
    const double t1 = Median(tv), t0 = Median(te), m1 = Median(mv), m0 = Median(me);
    std::printf("platform: %s\n", std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "display");
    std::printf("start to first painted window (median of %d): velmora %.1f ms, plain Qt window %.1f ms, "
                "ratio %.2f (goal <= 1.5)\n",
                runs, t1, t0, t1 / t0);
    std::printf("peak memory, idle 1 s: velmora %.0f KiB, plain Qt window %.0f KiB, ratio %.2f (goal <= 1.3)\n", m1,
                m0, m1 / m0);
    return 0;
}
