#pragma once
// The office layer's IOfficeServer over LibreOffice Writer and its documents, as the layer's own
// files share them (see LibreOfficeServer.cpp).
#include "office/Failure.h"
#include "office/KeptTemplate.h"
#include "office/LibreOffice.h"
#include "office/Office.h"
#include "office/OfficeCall.h"
#include "office/OfficeInstance.h"
#include "office/Recycling.h"
#include "office/Session.h"
#include "office/Worker.h"

#include <QDir>
#include <QRect>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace office {

// The object the worker keeps under that name; raises as for an office gone away when it keeps
// none (a name of an earlier connection). On the worker only.
template <class T>
T& Use(WorkerObjects& objects, Kept<T> name) {
    if (T* object = objects.Find(name))
        return *object;
    Raise(Failure::ConnectionLost);
}

class LibreOfficeServer;

// The slot of our office: taken (and an office that a program which died left on it ended) on
// the worker as soon as the server exists, so that this is done before the first print and never
// on the window's thread.
struct Slot {
    std::mutex mutex;
    std::shared_ptr<OfficeInstance> instance;
    bool offline = true;
    bool prints = false; // the office prints itself (OfficeBounds::officePrints)

    // Raises when no slot can be had; the next call tries again.
    std::shared_ptr<OfficeInstance> Take() {
        std::lock_guard lock(mutex);
        if (!instance)
            instance = std::make_shared<OfficeInstance>(offline, prints);
        return instance;
    }
    std::shared_ptr<OfficeInstance> Taken() {
        std::lock_guard lock(mutex);
        return instance;
    }
};

// A document as the merge step holds it: the name of the document the worker keeps.
class LibreOfficeDocument final : public IOfficeDocument {
public:
    // `kept`: the template the server keeps loaded; closing gives it back instead (KeptTemplate.cpp).
    LibreOfficeDocument(LibreOfficeServer& server, Kept<SessionDocument> doc, bool kept = false)
        : server_(&server), doc_(doc), kept_(kept) {}

    bool ReplaceFirst(const QString& findText, const QString& replaceWith) override;
    QStringList FindAll(const QString& pattern) override;
    int ReplaceAll(const QString& pattern, const std::function<QString(const QString&)>& valueOf) override;
    void SaveAs(const QString& path) override;
    void ExportPdf(const QString& path, const QString& title) override;
    void PrintOut(const QString& jobTitle) override;
    void PrintPreview() override;
    void Close() override;

    ~LibreOfficeDocument() override { RemoveCarried(); }
    bool IsOpen() const;
    Kept<SessionDocument> Doc() const { return doc_; }
    // The document goes on in another office, from a copy in the folder `carried` (removed with it).
    void Rebind(LibreOfficeServer& server, Kept<SessionDocument> doc, const QString& carried) {
        server_ = &server;
        doc_ = doc;
        RemoveCarried();
        carried_ = carried;
    }
    // The connection goes, and the document with it.
    void Forget() noexcept {
        server_ = nullptr;
        doc_ = {};
    }
    bool IsKeptTemplate() const { return kept_; }
    // From now on an ordinary document: closing closes it, and it is the file it was last saved
    // as (see SaveAs).
    void NoLongerKept();
    // Saved as a copy (see SaveAs), it becomes that file now, as a save makes it.
    void BecomeSaved();
    // Nothing was done to it since it was opened for its name.
    bool Untouched() const { return !touched_; }

private:
    void CheckOpen() const {
        if (!IsOpen())
            Raise(Failure::ConnectionLost);
    }

    void RemoveCarried() {
        if (!carried_.isEmpty())
            QDir(carried_).removeRecursively();
        carried_.clear();
    }

    LibreOfficeServer* server_;
    Kept<SessionDocument> doc_;
    bool kept_;
    // A kept template is saved as a copy: it stays the template, read-only, and holds no lock
    // beside the file for the names to come (the file is the same either way). Once it is no
    // longer kept, and shown, it becomes that file, as a save makes it.
    QString savedCopy_; // the URL of the copy saved last
    bool storedSincePrint_ = false;
    bool touched_ = false;
    QString carried_; // the folder of the copy it was carried over from
};

class LibreOfficeServer final : public IOfficeServer {
public:
    explicit LibreOfficeServer(const OfficeBounds& bounds);
    ~LibreOfficeServer() override;

    void Connect() override;
    bool Connected() const override { return session_ && !lost_->load(); }
    void Disconnect() noexcept override;
    void EndOffice() noexcept override;
    std::shared_ptr<IOfficeDocument> Open(const QString& path) override;
    QStringList FindInDocument(const QString& path, const QString& pattern) override;
    std::shared_ptr<IOfficeDocument> ActiveDocument() override;
    bool Visible() override;
    void SetVisible(bool visible) override;
    void ChoosePrinter(const QString& queue) override;
    void CheckPrinter() override;
    void AskQueues(QObject* receiver, std::function<void(const std::optional<PrintQueues>&)> answered) override;
    void PrintPdf(const QString& pdf, const QString& jobTitle) override;
    QString RenderFolder() override;
    QList<QStringList> ReadTable(const QString& path) override;

    QString Profile() const { return instance_ ? instance_->ProfileFolder() : QString(); }
    int Loads() const { return loads_; }
    bool Offline() const { return instance_ && Connected() && instance_->Offline(); }
    // The office's window is asked for: the open documents are shown, and those opened later.
    bool WindowsShown() const { return visible_; }
    // Makes sure that the office can show windows: a headless one is ended and started again
    // able to, its open documents carried over. Raises when no window can be had here.
    void NeedWindows();
    const OfficeBounds& Bounds() const { return bounds_; }
    // The connection as the worker keeps it.
    Kept<Session> SessionName() const { return session_; }

    // Runs `task` (given the worker's objects) on the worker within `bound`, a wait the user sees
    // (as a wait for `subject`) and may end; `operation` names it in the error when the office
    // does not answer in time or the user ended the wait.
    template <class R, class F>
    R Call(Operation operation, std::chrono::milliseconds bound, F task, const WaitSubject& subject = {});
    template <class F>
    void Run(Operation operation, std::chrono::milliseconds bound, F task) {
        Call<bool>(operation, bound, [task = std::move(task)](WorkerObjects& objects) mutable {
            task(objects);
            return true;
        });
    }

    // The document printed as a job titled jobTitle: made into a PDF that we print, or (on the
    // comparison path, OfficeBounds::officePrints) printed by the office.
    void Print(LibreOfficeDocument& doc, const QString& jobTitle);
    // Counts a job printed or rendered by the office now running, towards its recycling.
    void Printed();
    // Before the office writes `path`: a link at its place or its lock's, and a lock beside it
    // that no running office holds, are removed; one of a live office of the user's is told
    // (and raised).
    void ClearLockBeside(const QString& path);
    void Closed(LibreOfficeDocument* doc) {
        if (active_.lock().get() == doc)
            active_.reset();
    }

    // The kept template (KeptTemplate.cpp). Closing it: true when it stays for the next name,
    // false when it is to be closed as any other document.
    bool GiveBack(Kept<SessionDocument> doc);
    // It is to be previewed or closed: the server keeps it no longer.
    void LetGoOfKept(Kept<SessionDocument> doc);

    // The window kept open through a run (KeptTemplate.cpp): titled after the name whose
    // greeting it shows, from that name's print on; a window titled so is titled after each
    // name as its marker is replaced.
    void TitleWindow(LibreOfficeDocument& doc, const QString& name);
    bool Titled(Kept<SessionDocument> doc) const { return visible_ && doc && titled_ == doc; }

private:
    struct KeptTemplate {
        KeptTemplateSource source; // what it was loaded from: whether an open may have it back
        Kept<SessionDocument> doc;
        std::weak_ptr<LibreOfficeDocument> lent; // the merge's document while a name uses it
    };

    // The office did not answer: past the bound, or the user ended the wait. Ends it.
    [[noreturn]] void Hung(Operation operation, std::chrono::milliseconds bound, bool endedByUser);
    void DropIfLost() noexcept;
    void ForgetDocuments() noexcept;
    std::vector<std::shared_ptr<LibreOfficeDocument>> DocumentsOpen();

    std::shared_ptr<LibreOfficeDocument> LendKept(const QString& path);
    // The kept template goes: closed, or left to the merge using it to close.
    void CloseKept();
    // A document of the template loaded hidden, remembered to be kept when `keep`, and shown
    // (where the run's window was) when `show`.
    struct Loaded {
        Kept<SessionDocument> doc;
        bool kept = false;
    };
    Loaded LoadTemplate(const QString& path, bool keep, bool show);
    // The kept template, untouched by the name it was lent to, loaded again in a new office.
    void ReloadKept(const std::shared_ptr<LibreOfficeDocument>& doc, const QString& path);
    // Before the run's window goes with its office: where it was, for the next one.
    void KeepShownPlace();

    bool RecycleDue();
    void Recycle();

    // Tries `attempt` until the print service takes the job: while it says no with jobs
    // waiting (`waitingJobs`), room is waited for within the bound, a wait the user sees.
    void UntilTaken(const QString& printer, const std::function<PrintResult()>& attempt,
                    const std::function<int()>& waitingJobs);
    // Runs `task` on the print service's worker within `bound`.
    template <class R, class F>
    R AskPrintService(std::chrono::milliseconds bound, const QString& printer, F task);

    OfficeBounds bounds_;
    std::shared_ptr<Slot> slot_;
    std::shared_ptr<OfficeInstance> instance_;
    OfficeWorker worker_;
    Kept<Session> session_;
    std::shared_ptr<const std::atomic<bool>> lost_; // the session's, while there is one
    std::shared_ptr<std::atomic<bool>> connecting_; // set to give up a start in progress
    std::vector<std::weak_ptr<LibreOfficeDocument>> documents_;
    std::weak_ptr<LibreOfficeDocument> active_;
    bool visible_ = false;
    bool restartOffice_ = false; // its list of printers is out of date
    QString chosenPrinter_;      // as the user chose it: empty for the default
    QString printer_;            // the queue every job goes to; empty until CheckPrinter found it
    QString printerKnown_;       // a queue the office of this connection knows
    // The print server's queues are asked on a worker of their own.
    OfficeWorker queuesWorker_;
    struct Answers;
    static std::shared_ptr<Answers> NewAnswers();
    void StopAnswers() noexcept; // no answer of the print service is handed on from now on
    std::shared_ptr<Answers> answers_;
    bool windowsWanted_ = false; // the next office is started able to show windows
    bool officeShows_ = false;   // the running office was started able to
    std::optional<KeptTemplate> kept_;
    Kept<SessionDocument> titled_;   // the document whose window is titled after its name
    std::optional<QRect> shownPlace_; // where the run's shown window was, when it had to go
    int loads_ = 0;
    RecyclingRule recycling_;
};

// The title of the window kept open through a run, showing the greeting for `name`.
QString KeptWindowTitle(const QString& name);
// Titles the shown window; a failure that leaves the office usable is no failure of the name's.
// On the worker.
void TitleShown(Session& session, SessionDocument& doc, const QString& title);

inline bool LibreOfficeDocument::IsOpen() const { return server_ && doc_ && server_->Connected(); }

template <class R, class F>
inline R LibreOfficeServer::Call(Operation operation, std::chrono::milliseconds bound, F task,
                                 const WaitSubject& subject) {
    std::optional<R> result;
    VisibleWait wait(subject);
    try {
        result = worker_.Call<R>(std::move(task), std::chrono::steady_clock::now() + bound);
    } catch (...) {
        DropIfLost();
        throw;
    }
    if (!result)
        Hung(operation, bound, wait.Ended());
    DropIfLost();
    return std::move(*result);
}

} // namespace office
