#pragma once
// Questions to the print scheduler (CUPS), each bounded, and the greetings' PDFs handed to it as
// jobs of their own: Velmora prints, the office only renders.
#include "office/Session.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

typedef struct _http_s http_t;

namespace office {

struct QueueState {
    bool stopped = false;
    bool accepting = true;
};

class PrintScheduler {
public:
    // Connects within `bound`; every answer must then come within `bound` too, else the
    // question raises SchedulerNoAnswer.
    explicit PrintScheduler(std::chrono::milliseconds bound);
    ~PrintScheduler();
    PrintScheduler(const PrintScheduler&) = delete;
    PrintScheduler& operator=(const PrintScheduler&) = delete;

    // Raises unless the scheduler answers.
    void Ping();
    // The state of a printer or class; nothing when the scheduler knows none of that name.
    std::optional<QueueState> Queue(const QString& name);
    // How many printers the scheduler has.
    int PrinterCount();
    // The names of its printers and classes, in its order.
    QStringList QueueNames();
    // The user's default queue (their own setting first, then the scheduler's); empty when none.
    QString DefaultQueue();
    // How many jobs, on any of its queues, have not finished yet (the scheduler's limit counts those).
    int ActiveJobs();
    // The PDF file at `path` as one job titled `title` on `printer`, no options given: Refused
    // when the scheduler takes no more jobs now; raises for anything else that keeps the job out.
    PrintResult SubmitPdf(const QString& printer, const QString& path, const QString& title);

private:
    struct Answer;
    Answer Ask(void* request, const char* resource);
    [[noreturn]] void NoAnswer();
    void Allow() { deadline_ = std::chrono::steady_clock::now() + bound_; }

    static int KeepWaiting(http_t*, void* self);

    http_t* http_ = nullptr;
    std::chrono::milliseconds bound_;
    std::chrono::steady_clock::time_point deadline_;
    bool timedOut_ = false;
};

// Raises the error for a printer the office cannot print on, or returns when it is ready:
// no printer at all, an unknown one, stopped, not accepting jobs, or a scheduler that does
// not answer (see PrinterListMayBeStale for the kinds that may mean an out-of-date list).
void CheckPrinterReady(PrintScheduler& scheduler, const QString& name);
void CheckPrinterReady(const QString& name, std::chrono::milliseconds bound);

struct PrintServerName;
// The server the CUPS client settings name (CUPS_SERVER, client.conf, else the local scheduler).
PrintServerName PrintServer();

} // namespace office
