// Settings and list file costs: the four settings reads of start-up and the four writes of
// closing, on a usual settings file and on a 50 MB one; a print run's place kept at every name on a
// usual settings file and on a 13 MB one, side by side; and loading and saving a long list.
//   build/bench/bench_inputs [names]     (default 100000)
#include "files/IniFile.h"
#include "files/RunPlaceStore.h"
#include "files/ListFile.h"
#include "ui/widgets/Memo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Ends the program with status 1 when the file can't be opened or is written short, so no figure
// is taken on partial input. Truncating lets the second settings file replace the first under the
// same path.
void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::exit(1);
}

// Returns the milliseconds of the reads alone. The writes change the file, so each measurement
// needs a newly put one.
double StartAndClose(const QString& ini) {
    QElapsedTimer t;
    t.start();
    ReadIniInteger(ini, "DELAY", "Mode");
    ReadIniInteger(ini, "DELAY", "Time");
    ReadIniString(ini, "ANY", "Etalon");
    ReadIniString(ini, "ANY", "ListName");
    // The timer runs on from here, so the time of the writes is the total less this figure.
    const double reads = t.nsecsElapsed() / 1e6;
    WriteIniString(ini, "ANY", "Etalon", "/opt/velmora/Velmora.doc");
    WriteIniString(ini, "ANY", "ListName", "/home/user/list.dat");
    WriteIniInteger(ini, "DELAY", "Mode", 1);
    WriteIniInteger(ini, "DELAY", "Time", 30);
    std::printf("  4 reads %.2f ms, 4 writes %.2f ms\n", reads, t.nsecsElapsed() / 1e6 - reads);
    return reads;
}

// A run of `names` names keeping its place as the print run does: the offer's look-up and the
// first name (where the place is found), then two keeps per name; then what closing does with it.
struct PlaceCost {
    double start, perName, closing; // milliseconds
};
PlaceCost RunPlaces(const QString& ini, int names) {
    const QString list = QStringLiteral("0123456789abcdef");
    QElapsedTimer t;
    t.start();
    RunPlaceStore store(ini);
    store.PlaceOf(list);
    store.Keep(list, 1);
    store.Keep(list, 2);
    const double start = t.nsecsElapsed() / 1e6;
    t.restart();
    for (int i = 2; i <= names; ++i) {
        store.Keep(list, i);
        store.Keep(list, i + 1);
    }
    const double perName = t.nsecsElapsed() / 1e6 / (names - 1);
    store.Keep(list, 0);
    t.restart();
    store.ForgetFinished();
    return {start, perName, t.nsecsElapsed() / 1e6};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int names = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString ini = dir.filePath("Velmora.ini");

    std::printf("usual settings file:\n");
    Put(ini, "[ANY]\r\nEtalon=/opt/velmora/Velmora.doc\r\nListName=\r\n\r\n[DELAY]\r\nMode=0\r\nTime=5\r\n");
    StartAndClose(ini);

    std::printf("50 MB settings file, the sections at its end:\n");
    QByteArray big;
    while (big.size() < 50 * 1024 * 1024)
        big += "[S" + QByteArray::number(big.size()) + "]\r\nKey=some value here\r\n";
    Put(ini, big + "[ANY]\r\nEtalon=x\r\n[DELAY]\r\nMode=0\r\n");
    StartAndClose(ini);

    {
        const int runNames = 200;
        const QByteArray usual = "[ANY]\r\nEtalon=/opt/velmora/Velmora.doc\r\nListName=\r\n\r\n[DELAY]\r\nMode=0\r\nTime=5\r\n";
        QByteArray huge = usual;
        while (huge.size() < 13 * 1024 * 1024)
            huge += "[S" + QByteArray::number(huge.size()) + "]\r\nKey=some value here\r\n";
        PlaceCost small{}, large{};
        for (int round = 0; round < 3; ++round) { // interleaved; the last round counts
            Put(ini, usual);
            small = RunPlaces(ini, runNames);
            Put(ini, huge);
            large = RunPlaces(ini, runNames);
        }
        std::printf("a run's place over %d names (the first name, then each name, then closing):\n"
                    "  usual file  %.2f ms, %.4f ms a name, %.2f ms\n"
                    "  13 MB file  %.2f ms, %.4f ms a name, %.2f ms\n"
                    "  per name 13 MB / usual: %.2fx\n",
                    runNames, small.start, small.perName, small.closing, large.start, large.perName, large.closing,
                    large.perName / small.perName);
    }

    QByteArray list;
    for (int i = 0; i < names; ++i)
        list += "\xC8\xE2\xE0\xED\xEE\xE2 \xC8\xE2\xE0\xED " + QByteArray::number(i) + "\r\n";
    const QString dat = dir.filePath("list.dat");
    Put(dat, list);
    TMemo memo;
    QElapsedTimer t;
    t.start();
    memo.SetText(LoadListFile(dat, TMemo::Capacity).text);
    const double load = t.nsecsElapsed() / 1e6;
    t.restart();
    SaveListFile(dir.filePath("saved.dat"), memo.Text());
    std::printf("list of %d names (%lld bytes): load %.1f ms, save %.1f ms\n", names, (long long)list.size(), load,
                t.nsecsElapsed() / 1e6);
    return 0;
}
