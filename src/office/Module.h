#pragma once
// The office module: the part of the layer that speaks UNO to the office and asks the print
// scheduler, built as a library of its own (libvelmora-office.so) and loaded the first time the
// office is needed, so that starting the program does not load the office's and the printing
// system's libraries. Nothing outside the module includes a UNO or CUPS header.
#include "office/Failure.h"
#include "office/Office.h"
#include "office/Session.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>

namespace office {

struct PrintServerName {
    QString socket; // a local scheduler's socket; else:
    QByteArray host;
    int port = 631;
};

class IOfficeModule {
public:
    // Connects to the office on the process's pipe, starting it (headless, or able to show
    // windows) when nobody listens there. Gives up at `deadline`, or once `cancelled` is set;
    // sets `started` when it launched the office.
    virtual std::shared_ptr<Session> Connect(std::shared_ptr<IOfficeProcess> process, bool headless,
                                             std::chrono::steady_clock::time_point deadline,
                                             std::shared_ptr<std::atomic<bool>> cancelled,
                                             std::shared_ptr<std::atomic<bool>> started) = 0;
    // The office's file URL of a path (made absolute). Raises for a path that has none.
    virtual QString FileUrl(const QString& path) = 0;
    // Raises unless the printer can print (the scheduler answering within `bound`); else how many
    // jobs, on any queue, have not finished yet (the scheduler's limit counts those).
    virtual int UnfinishedJobs(const QString& printer, std::chrono::milliseconds bound) = 0;
    // The scheduler's queues and the user's default, each question answered within `bound`.
    virtual PrintQueues Queues(std::chrono::milliseconds bound) = 0;
    // Hands the PDF file at `path` to `printer` as one job titled `title`, with no options of
    // ours (the queue's own defaults apply), each answer and each piece of the file within
    // `bound`. Raises unless the printer can print; Refused while the scheduler takes no more
    // jobs (its limit of waiting jobs is reached).
    virtual PrintResult SubmitPdf(const QString& printer, const QString& path, const QString& title,
                                  std::chrono::milliseconds bound) = 0;
    // The print server the user's CUPS settings name, as this thread's CUPS client sees it: a
    // socket's path, or a host and its port.
    virtual PrintServerName PrintServer() = 0;

protected:
    ~IOfficeModule() = default; // the module owns it for the program's lifetime
};

// The module, loaded on the first call; raises OfficeError when it cannot be loaded, of a kind
// that says why (ModuleMissing, ModuleNoMemory, ModuleLibraryMissing, ModuleNotLoaded).
IOfficeModule& OfficeModule();

// Why a load of the module failed, from the loader's words (dlerror) and the error number it left.
struct ModuleLoadError {
    Failure kind;
    FailureFacts facts;
};
ModuleLoadError ModuleLoadFailure(const QString& loaderText, int error);

// The name of the module's entry point: `IOfficeModule* velmora_office_module()`.
inline constexpr const char* kOfficeModuleEntry = "velmora_office_module";
inline constexpr const char* kOfficeModuleFile = "libvelmora-office.so";

} // namespace office
