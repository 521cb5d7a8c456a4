#pragma once
// What can go wrong in the office layer, and the one error it raises: the kind of failure with
// its facts. The layer decides by the kind; the words the user reads are made from kind and
// facts in one place, at the layer's edge (ErrorText.cpp).
#include "util/Exceptions.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>

namespace office {

// What the office was busy with when a call failed or did not answer.
enum class Operation {
    None,
    Starting,
    Opening,
    Replacing,
    Saving,
    ExportingPdf,
    Printing,
    AskingPrinter,   // which printer the office prints on
    AskingScheduler, // how many jobs wait at the print service
    Previewing,
    Closing,
    ShowingWindow,
    HidingWindow,
    LookingAtWindow,
    ReadingTable,    // a spreadsheet opened as a list: the document kinds then speak of the table
    Searching, // for the markers a template holds
};

enum class Failure {
    // Velmora's own office
    ModuleMissing,        // our part that speaks to the office is not there, or not ours (detail)
    ModuleNoMemory,       // it cannot be loaded for want of memory (detail: the loader's words)
    ModuleLibraryMissing, // a library it needs is not installed (path: the library's file name)
    ModuleNotLoaded,      // it cannot be loaded for another reason (detail: the loader's words)
    ProfileNotMade,       // the office's profile cannot be made (path, systemError when known)
    OfficeNotInstalled,   // no office program to start (program)
    OfficeIncomplete,     // the office lacks a file the word processor or the template's format needs (path)
    OfficeNotStarted,     // starting it failed (program, systemError)
    OfficeExitedAtStart,  // it ended without ever answering, also on a new profile
    OfficeStartEnded,     // the start was given up on purpose
    OfficeStartTimedOut,  // started, but did not answer within the bound (bound)
    OfficeUnreachable,    // no connection to it could be made (detail)
    OfficeUnfit,          // it answered without what printing needs
    OfficeHung,           // a call did not return within the bound; the office was ended (bound, operation)
    OfficeWaitEnded,      // the user ended the wait for a call; the office was ended (operation)
    ConnectionLost,       // the office went away during the call (closed or killed)
    CallFailed,           // the office refused a call (operation, detail)
    NoDocument,           // a document call with no document open
    ReplaceAllUnsupported,// only the first occurrence can be replaced
    // Documents
    DocumentMissing,      // (path)
    DocumentNotADocument, // the office does not know the file's format (path)
    DocumentDamaged,      // (path)
    DocumentPassword,     // (path)
    DocumentNotOpened,    // any other reason (path, detail)
    FileNameUnusable,     // the office cannot be given this file name (path)
    StoreNoSpace,         // (path)
    StoreLocked,          // the file is open in another program (path)
    StoreFailed,          // any other reason (path, detail)
    // Printers and the print service
    NoPrinterInstalled,
    PrinterMissing,       // the print service knows no printer of that name (printer)
    PrinterUnavailable,   // the print service refused to tell about it (printer, detail)
    PrinterStopped,       // (printer)
    PrinterNotAccepting,  // (printer)
    JobRefused,           // the office could not hand the job over, the queue not full (printer)
    JobNotConfirmed,      // no word on the job from the office (printer)
    JobCancelled,         // (printer)
    QueueFull,            // no room came free within the bound (printer, bound)
    QueueWaitEnded,       // the user ended the wait for room (printer)
    SchedulerUnreachable, // the print service cannot be reached
    SchedulerNoAnswer,    // it did not answer within the bound (bound)
    SchedulerWaitEnded,   // the user ended the wait for its answer
    PrinterListUnavailable, // it did not list its queues (detail)
    ChosenPrinterMissing, // the queue chosen on the page "Настройка" is not there (printer, printers)
    DefaultPrinterMissing,// the user's default names a queue that is not there (printer, printers)
    NoDefaultPrinter,     // no default is set and no queue chosen (printers)
    PrinterUnknownToOffice, // the office started before the queue was added (printer)
    // Print preview and the kept-open window
    NoWindowHere,         // no window can be shown in this session (detail "wayland" on Wayland alone)
    PreviewNoDisplay,     // the office runs without a display
    PreviewNoWindow,      // the document has no window
    PreviewFailed,
};
// One past the last kind, for tables over all of them.
inline constexpr int kFailureKinds = int(Failure::PreviewFailed) + 1;

// What is known about a failure; each kind uses the facts its comment names.
struct FailureFacts {
    Operation operation = Operation::None;
    QString path;    // a file as the user named it
    QString printer; // a printer by its name at the print service
    QString program; // the office's program file
    std::chrono::milliseconds bound{0};
    int systemError = 0; // errno of the call that failed, only when it is the cause
    QString detail;      // the office's or the print service's own words, when nothing better is known
    QStringList printers; // the queues the print service has, for the kinds that name them
};

// The error the office layer raises. It is the EOleException of the merge step's vocabulary,
// with its message and code made from the kind at the layer's edge.
class OfficeError : public EOleException {
public:
    OfficeError(Failure kind, FailureFacts facts);
    Failure Kind() const noexcept { return kind_; }
    const FailureFacts& Facts() const noexcept { return facts_; }

private:
    Failure kind_;
    FailureFacts facts_;
};

[[noreturn]] void Raise(Failure kind, FailureFacts facts = {});

// The text the user reads for a failure (ErrorText.cpp). Never empty.
QString FailureText(Failure kind, const FailureFacts& facts);

// The COM-like result code the user's error carries for a kind.
std::uint32_t FailureCode(Failure kind);

// The office never came to answer: starting again at once would fail the same way.
bool IsStartFailure(Failure kind);

// The office's own list of printers may be out of date (it reads it only when it starts).
bool PrinterListMayBeStale(Failure kind);

} // namespace office
