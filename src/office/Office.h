#pragma once
// What the program needs of the word processor, as an interface: the real one drives
// LibreOffice Writer through UNO; tests put a recording fake in its place.
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QObject;

// The print server's queues.
struct PrintQueues {
    QStringList names;   // its printers and classes, in the order it lists them
    QString defaultName; // the user's default queue; empty when none is set
};

class IOfficeDocument {
public:
    virtual ~IOfficeDocument() = default;
    // Replaces the first occurrence of findText in the main text (body and its tables,
    // nested tables included; not frames, text boxes, headers, footers or notes). True when found.
    virtual bool ReplaceFirst(const QString& findText, const QString& replaceWith) = 0;
    // Every text that the regular expression `pattern` (the office's, any case) matches in the
    // main text, in the order of the text: what a template holds, learnt without changing it.
    virtual QStringList FindAll(const QString& pattern) = 0;
    // Replaces every match of `pattern` in the main text by valueOf(the matched text), each
    // taking the formatting of its first character; returns how many it replaced. `valueOf` runs
    // on another thread while the call lasts: it must hold its own copy of what it reads.
    virtual int ReplaceAll(const QString& pattern, const std::function<QString(const QString&)>& valueOf) = 0;
    // Saves in Word 97 format, replacing an existing file.
    virtual void SaveAs(const QString& path) = 0;
    // Writes the document as it is now as a PDF at `path` (its fonts embedded, `title` the PDF's
    // title), replacing a file there; the document itself, its name and what it was saved as stay.
    // Needs nothing else of the merge: no save before it, no printer.
    virtual void ExportPdf(const QString& path, const QString& title) = 0;
    // Prints on the server's chosen queue (see IOfficeServer::ChoosePrinter), whatever printer the
    // document names, as a job titled jobTitle (the saved file keeps its name and content): the
    // document made into a PDF once and that PDF printed (IOfficeServer::PrintPdf). Raises when
    // the job could not be handed to the printer.
    virtual void PrintOut(const QString& jobTitle) = 0;
    // Shows the print preview; raises when it could not be shown.
    virtual void PrintPreview() = 0;
    // Closes without saving. Closing a closed document does nothing.
    virtual void Close() = 0;
};

class IOfficeServer {
public:
    virtual ~IOfficeServer() = default;
    // Use our office when it runs, else start it. Raises OfficeError (Failure.h) when none can be reached.
    virtual void Connect() = 0;
    virtual bool Connected() const = 0;
    // Lets go of the connection; never asks the office to quit. Never raises.
    virtual void Disconnect() noexcept = 0;
    // Ends the office that this program started (never one of the user's); a later use starts
    // it again. Call after Disconnect. Never raises.
    virtual void EndOffice() noexcept = 0;
    // Opens a document hidden and read-only; it becomes the active document. Raises OfficeError.
    virtual std::shared_ptr<IOfficeDocument> Open(const QString& path) = 0;
    // The texts that `pattern` matches in the main text of the document at `path` (see
    // IOfficeDocument::FindAll): opened as Open opens it and closed again, so that a template
    // kept loaded between names stays loaded for the first. Raises OfficeError.
    virtual QStringList FindInDocument(const QString& path, const QString& pattern) = 0;
    // The document opened last and not yet closed (nullptr when none).
    virtual std::shared_ptr<IOfficeDocument> ActiveDocument() = 0;
    // Whether the office's window is shown; showing applies to the open documents and those opened later.
    virtual bool Visible() = 0;
    virtual void SetVisible(bool visible) = 0;

    // Every later print job goes to `queue`, or, when it is empty, to the print server's default
    // queue as it is at the next CheckPrinter (or print). Asks nothing.
    virtual void ChoosePrinter(const QString& queue) = 0;
    // Makes sure that queue exists, asking the print server within its bound: raises EOleException
    // naming the queues there are when it does not.
    virtual void CheckPrinter() = 0;
    // Asks the print server for its queues without waiting: `answered` runs later on the window
    // thread with them (nothing when the server could not be asked), unless `receiver` has gone.
    virtual void AskQueues(QObject* receiver, std::function<void(const std::optional<PrintQueues>&)> answered) = 0;

    // Velmora itself, not the office, prints the PDF file at `pdf` on the chosen queue (checked
    // first when it was not yet: see CheckPrinter), as one job titled jobTitle on which the queue's
    // own defaults apply. While the queue is full it waits for room, within its bound, a wait the
    // user sees and may end. Raises when the job could not be handed over.
    virtual void PrintPdf(const QString& pdf, const QString& jobTitle) = 0;
    // A folder of the office's own, which only this user may read, for the PDFs on their way to
    // the printer and the files; made when missing. Raises when it cannot be had.
    virtual QString RenderFolder() = 0;

    // The used rows of a spreadsheet's first sheet (.ods, .xlsx, .xls), each cell's text as the
    // sheet shows it. The file is loaded hidden and read-only as a template is (no macro runs, no
    // link is followed) and closed again. Raises OfficeError.
    virtual QList<QStringList> ReadTable(const QString& path) = 0;
};

// How long the office and the print scheduler may take before a call gives up with an error.
inline constexpr std::chrono::milliseconds kOfficeStartBound{30'000};     // start and connect
inline constexpr std::chrono::milliseconds kOfficeCallBound{120'000};     // open, save, print, ...
inline constexpr std::chrono::milliseconds kPrinterCheckBound{5'000};     // one question to the scheduler
inline constexpr std::chrono::milliseconds kFullQueueBound{600'000};      // waiting for room in a full queue

// Long runs. The office's memory grows with every printed job and never comes back, so the
// office is started afresh between two names once it has printed this many jobs, or once its
// memory has grown this much since its first job. Measured on the sample template (bench/README.md):
// it grows about 110 KB a job over its first few hundred jobs, from about 150 MB, and a fresh
// start costs about 0.4 s, once in so many names; a heavier template is caught by its growth.
inline constexpr int kRecycleAfterJobs = 300;
inline constexpr std::int64_t kRecycleAfterGrowthKiB = 40 * 1024;

struct OfficeBounds {
    std::chrono::milliseconds start = kOfficeStartBound;
    std::chrono::milliseconds call = kOfficeCallBound;
    std::chrono::milliseconds printerCheck = kPrinterCheckBound;
    std::chrono::milliseconds fullQueue = kFullQueueBound;
    // While the office's window is hidden, the template is loaded once and given back to its
    // loaded state after each name; false loads it for every name (benchmarks compare the two).
    bool keepTemplate = true;
    int recycleAfterJobs = kRecycleAfterJobs;                  // 0: never
    std::int64_t recycleAfterGrowthKiB = kRecycleAfterGrowthKiB; // 0: never
    // The office runs without a network; only the tests of that barrier switch it off, to show
    // what it stops.
    bool officeOffline = true;
    // The office prints each greeting itself, from a copy stored under the job's title, and its
    // sandbox keeps its way to the local print scheduler. Only the benchmarks set it, to compare
    // with the way a greeting is printed now (made into a PDF, which Velmora prints).
    bool officePrints = false;

    // The path a kept template replaces, which benchmarks and tests hold it against: the template
    // loaded for every name, the office never recycled.
    static OfficeBounds ReloadingEachName() {
        OfficeBounds bounds;
        bounds.keepTemplate = false;
        bounds.recycleAfterJobs = 0;
        bounds.recycleAfterGrowthKiB = 0;
        return bounds;
    }

    // The print path a greeting took before Velmora printed the office's PDF itself: the office
    // prints, its job named by a copy stored under the person's name. For the benchmarks alone;
    // a print server on another machine is out of its reach.
    static OfficeBounds PrintingInTheOffice() {
        OfficeBounds bounds;
        bounds.officePrints = true;
        return bounds;
    }
};

// What the office's runtime needs of this process (pipes that may close): done once, by the
// first server. Its environment is set while the program is loaded, before main, since it must
// not change while another thread reads it.
void PrepareProcessForOffice();

// The LibreOffice implementation (src/office/). Tests shorten the bounds.
std::unique_ptr<IOfficeServer> CreateLibreOfficeServer(const OfficeBounds& bounds = {});
