#pragma once
// One connection to our office and the documents open in it, as the rest of the layer sees it.
// The connection itself speaks UNO and lives in the office module (see Module.h), loaded on
// first use; everything here runs on the office worker's thread, which keeps the session and its
// documents (see Worker.h). Every failure leaves as OfficeError (Failure.h), and a lost bridge
// (the office quit or was killed) makes the session unusable.
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace office {

struct DocumentParts;

// A document open in the office, as the worker holds it; made and understood by the session.
class SessionDocument {
public:
    explicit SessionDocument(std::unique_ptr<DocumentParts> parts);
    ~SessionDocument();
    DocumentParts& Parts() { return *parts_; }

private:
    std::unique_ptr<DocumentParts> parts_;
};

// What one print attempt came to.
enum class PrintResult {
    Printed, // handed to the scheduler
    Refused, // not taken (e.g. the queue is full): the office says no more; the scheduler said so
};

// What connecting needs of Velmora's own office process (see OfficeInstance.h).
class IOfficeProcess {
public:
    virtual ~IOfficeProcess() = default;
    virtual QString PipeName() const = 0;
    // Starts the office detached, headless when there is no display.
    virtual void Start(bool headless) = 0;
    // The process that Start launched has ended (the office itself may live on in its child).
    virtual bool StartedProcessEnded() const = 0;
    // Ids of this user's processes running on our profile.
    virtual QList<pid_t> Processes() const = 0;
    // The next Start makes the profile anew.
    virtual void DiscardProfile() noexcept = 0;
};

class Session {
public:
    virtual ~Session() = default;

    // False once the bridge went down or Release ran.
    virtual bool Usable() const = 0;
    // Set once the bridge went down. Read on any thread, and outlives the session: the window's
    // side of the layer asks it instead of holding the session, which lives on the worker.
    virtual std::shared_ptr<const std::atomic<bool>> Lost() const = 0;

    // Opens `url` (the file `path` as the caller named it) hidden, read-only, with macros off
    // and no links updated; shows its window when `show`. `filter` names the office's import
    // filter when the file's own type is not to be guessed.
    virtual std::shared_ptr<SessionDocument> Load(const QString& url, const QString& path, bool show,
                                                  const QString& filter = {}) = 0;
    // Writes the document as it is now, in the office's own format, into the folder at
    // `folderUrl` under the name it has (the document keeps its own); returns the copy's URL.
    virtual QString StoreCopy(SessionDocument& doc, const QString& folderUrl) = 0;
    virtual std::optional<bool> WindowVisible(SessionDocument& doc) = 0;
    virtual void SetWindowVisible(SessionDocument& doc, bool visible) = 0;
    // The window's title, in place of the one the office makes from the file it was last stored as.
    virtual void SetWindowTitle(SessionDocument& doc, const QString& title) = 0;
    // Where the window is on the screen and how large, while it is shown; and placing it there.
    virtual std::optional<QRect> WindowPlace(SessionDocument& doc) = 0;
    virtual void PlaceWindow(SessionDocument& doc, const QRect& place) = 0;
    virtual bool ReplaceFirst(SessionDocument& doc, const QString& findText, const QString& replaceWith) = 0;
    // The matches of a regular expression in the main text, and every one of them replaced (see
    // IOfficeDocument::FindAll and ReplaceAll).
    virtual QStringList FindAll(SessionDocument& doc, const QString& pattern) = 0;
    virtual int ReplaceAll(SessionDocument& doc, const QString& pattern,
                           const std::function<QString(const QString&)>& valueOf) = 0;
    // Saves the document as `url`, which it then is; or, `copy`, writes it there and it stays
    // what and where it was.
    virtual void StoreAs(SessionDocument& doc, const QString& url, bool copy = false) = 0;
    // Writes the document as it is now as a PDF at `url`, its fonts embedded and `title` (when
    // given) its title; the document keeps its name, its location, its state and its properties.
    virtual void ExportPdf(SessionDocument& doc, const QString& url, const QString& title = {}) = 0;
    // Gives the document the name `titleUrl` (when not empty) so that its job carries that
    // name, checks the queue `printer` with the scheduler, and prints there, whatever printer
    // the document names.
    virtual PrintResult Print(SessionDocument& doc, const QString& titleUrl, std::chrono::milliseconds printerCheck,
                              const QString& printer) = 0;
    // Whether the office knows the queue: it reads the list of printers only once.
    virtual bool KnowsPrinter(const QString& printer) = 0;
    virtual void Preview(SessionDocument& doc) = 0;
    virtual void Close(SessionDocument& doc) = 0;

    // Loads the spreadsheet at `url` (the file `path`) hidden as Load does, reads the used rows of
    // its first sheet (each cell's text as shown) and closes it.
    virtual QList<QStringList> ReadTable(const QString& url, const QString& path) = 0;

    // Readies a document just loaded to be given back to that state after use (see Restore).
    // False when it cannot be (its changes could not be undone): it is closed after use then.
    virtual bool Remember(SessionDocument& doc) = 0;
    // Gives a remembered document back to the state it was loaded in: every change undone, the
    // properties that storing and printing set put back, the text around the marker checked.
    // False when that cannot be made sure of; the document is to be closed then.
    virtual bool Restore(SessionDocument& doc) = 0;

    // Lets go of the office: every reference, the bridge, our local context. Never raises.
    virtual void Release() noexcept = 0;
};

} // namespace office
