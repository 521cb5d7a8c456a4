// Recycling the office (the rule in Recycling.h), as document-conversion servers do. Nothing of the
// run changes: the next name's open starts the office as the first name's did, and a start that
// fails fails that open, as any start of the office would.
#include "office/LibreOfficeServer.h"

#include <QFile>

#include <unistd.h>

namespace office {

namespace {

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
    if (!instance_)
        recycling_.Printed({});
    else
        recycling_.Printed([&] { return ResidentKiB(instance_->Processes()); });
}

bool LibreOfficeServer::RecycleDue() {
    return Connected() && recycling_.Due(!DocumentsOpen().empty());
}

void LibreOfficeServer::Recycle() {
    KeepShownPlace(); // the run's window goes with the office
    Disconnect();
    recycling_.OfficeStarted(); // the next open starts it
    restartOffice_ = false;
    if (!instance_)
        return;
    // On the worker, so that the window keeps painting while the office quits; part of starting
    // the next one, as the user would name it should it not end.
    Run(Operation::Starting, kRecycleEndBound, [instance = instance_](WorkerObjects&) { instance->End(kEndGrace); });
}

} // namespace office
