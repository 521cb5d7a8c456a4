// Recycling the office: its memory grows with every printed job and only comes back when it
// ends, so between two names, once it has printed a set number of jobs or grown a set amount,
// it is ended and the next name starts a fresh one, as document-conversion servers do. Nothing of
// the run changes: the next name's open starts the office as the first name's did, and a start
// that fails fails that open, as any start of the office would.
#include "office/LibreOfficeServer.h"

#include <QFile>

#include <unistd.h>

namespace office {

namespace {

// The office's memory is looked at after its first job and then every so many jobs.
constexpr int kMemoryCheckEvery = 25;
// Ending the office waits this long for it to quit, then kills it; the bound covers both.
constexpr auto kRecycleEndBound = kEndGrace + std::chrono::milliseconds(3000);

// Resident memory of these processes, in KiB.
std::int64_t ResidentKiB(const QList<pid_t>& pids) {
    static const std::int64_t pageKiB = ::sysconf(_SC_PAGESIZE) / 1024;
    std::int64_t total = 0;
    for (pid_t pid : pids) {
        QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
        if (!statm.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = statm.readAll().split(' ');
        if (fields.size() > 1)
            total += fields.at(1).toLongLong() * pageKiB;
    }
    return total;
}

} // namespace

void LibreOfficeServer::Printed() {
    ++jobsPrinted_;
    if (bounds_.recycleAfterGrowthKiB <= 0 || !instance_)
        return;
    if (jobsPrinted_ != 1 && jobsPrinted_ % kMemoryCheckEvery != 0)
        return;
    const std::int64_t now = ResidentKiB(instance_->Processes());
    if (jobsPrinted_ == 1)
        baselineKiB_ = now;
    else if (now - baselineKiB_ > bounds_.recycleAfterGrowthKiB)
        grown_ = true;
}

bool LibreOfficeServer::RecycleDue() {
    if (!Connected())
        return false;
    const bool due = (bounds_.recycleAfterJobs > 0 && jobsPrinted_ >= bounds_.recycleAfterJobs) || grown_;
    // Only between two names: never under a document still open.
    return due && DocumentsOpen().empty();
}

void LibreOfficeServer::Recycle() {
    KeepShownPlace(); // the run's window goes with the office
    Disconnect();
    jobsPrinted_ = 0;
    grown_ = false;
    restartOffice_ = false;
    if (!instance_)
        return;
    // On the worker, so that the window keeps painting while the office quits; part of starting
    // the next one, as the user would name it should it not end.
    Run(Operation::Starting, kRecycleEndBound, [instance = instance_](WorkerObjects&) { instance->End(kEndGrace); });
}

} // namespace office
