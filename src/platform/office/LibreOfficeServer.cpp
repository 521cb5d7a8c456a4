// IOfficeServer over LibreOffice Writer: Velmora's own office (OfficeInstance), reached over
// UNO (Session, in the office module loaded on first use) from one worker thread (OfficeWorker),
// every call bounded.
//
// The office is started headless: it needs no display to print. Only the kept-open window and
// the print preview need one; a headless office cannot show a window, so it is then ended and
// started again able to, its open documents carried over as copies, unseen by the caller.
//
// The objects here live on the window thread and hand each call to the worker; they never touch
// UNO themselves. A call past its bound ends the hung office and gives up the worker; the next
// use starts both afresh. A lost bridge (office closed or killed) drops the connection, so that
// the next use connects again.
#include "platform/office/LibreOffice.h"

#include "platform/Exceptions.h"
#include "platform/Office.h"
#include "platform/OfficeCall.h"
#include "platform/office/Module.h"
#include "platform/office/OfficeInstance.h"
#include "platform/office/Session.h"
#include "platform/office/Worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace office {

namespace {

constexpr const char* kUreBootstrap = "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc";
// Letting go of the office never waits longer than this.
constexpr auto kReleaseBound = std::chrono::milliseconds(10'000);
// How often a run held up by a full printer queue asks whether room has come free.
constexpr auto kFullQueuePoll = std::chrono::milliseconds(1000);

// The office's window was asked for, and this session has nowhere to show it.
[[noreturn]] void NoWindowsHere() {
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    Raise(wayland ? QStringLiteral(
                        "Окно офисного пакета показать негде: в этом сеансе Wayland нет X-дисплея (XWayland), "
                        "а модуль Wayland для LibreOffice (пакет libreoffice-gtk3) не установлен. Установите "
                        "пакет libreoffice-gtk3 или снимите флажки «Держать WORD открытым  во время печати» и "
                        "«Вместо печати предв.просмотр», чтобы печатать без окна")
                  : QStringLiteral(
                        "Окно офисного пакета показать негде: у программы нет экрана (переменная DISPLAY не "
                        "задана). Снимите флажки «Держать WORD открытым  во время печати» и «Вместо печати "
                        "предв.просмотр», чтобы печатать без окна, или запустите программу в графическом сеансе"),
          kFail);
}

// The slot of our office: taken (and an office that a program which died left on it ended)
// on the worker as soon as the server exists, so that this is done before the first print and
// never on the window's thread.
struct Slot {
    std::mutex mutex;
    std::shared_ptr<OfficeInstance> instance;
    bool offline = true;

    // Raises when no slot can be had; the next call tries again.
    std::shared_ptr<OfficeInstance> Take() {
        std::lock_guard lock(mutex);
        if (!instance)
            instance = std::make_shared<OfficeInstance>(offline);
        return instance;
    }
    std::shared_ptr<OfficeInstance> Taken() {
        std::lock_guard lock(mutex);
        return instance;
    }
};

QString Duration(std::chrono::milliseconds d) {
    if (d >= std::chrono::minutes(2) && d.count() % 60'000 == 0)
        return QStringLiteral("%1 min").arg(d.count() / 60'000);
    return QStringLiteral("%1 s").arg(double(d.count()) / 1000.0, 0, 'g', 3);
}

// A file name for the print copy: the job's title as it is, less what a file name cannot hold.
QString JobFileName(const QString& title) {
    QString name = title;
    for (QChar& c : name) {
        if (c == u'/')
            c = QChar(0x2215); // the division slash looks the same in the queue
        else if (c.unicode() < 0x20)
            c = u' ';
    }
    while (name.toUtf8().size() > 200 || (!name.isEmpty() && name.back().isHighSurrogate()))
        name.chop(1);
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QStringLiteral("greeting");
    return name;
}

class LibreOfficeServer;

class LibreOfficeDocument final : public IOfficeDocument {
public:
    LibreOfficeDocument(LibreOfficeServer& server, std::shared_ptr<Session> session, std::shared_ptr<OpenDocument> doc)
        : server_(&server), session_(std::move(session)), doc_(std::move(doc)) {}

    bool ReplaceFirst(const QString& findText, const QString& replaceWith) override;
    void SaveAs(const QString& path) override;
    void PrintOut(const QString& jobTitle) override;
    void PrintPreview() override;
    void Close() override;

    bool IsOpen() const { return server_ && doc_ && session_->Usable(); }
    ~LibreOfficeDocument() override { RemoveCarried(); }
    // The document goes on in another office, from a copy in `carried` (removed with it).
    void Rebind(LibreOfficeServer& server, std::shared_ptr<Session> session, std::shared_ptr<OpenDocument> doc,
                const QString& carried) {
        server_ = &server;
        session_ = std::move(session);
        doc_ = std::move(doc);
        RemoveCarried();
        carried_ = carried;
    }
    const std::shared_ptr<Session>& SessionOf() const { return session_; }
    const std::shared_ptr<OpenDocument>& Doc() const { return doc_; }
    // The connection goes: hands over what refers into the office, so it is let go of there.
    std::shared_ptr<OpenDocument> Forget() noexcept {
        server_ = nullptr;
        return std::move(doc_);
    }

private:
    void CheckOpen() const {
        if (!IsOpen())
            Raise(QStringLiteral("The object invoked has disconnected from its clients"), kDisconnected);
    }

    void RemoveCarried() {
        if (!carried_.isEmpty())
            QDir(carried_).removeRecursively();
        carried_.clear();
    }

    LibreOfficeServer* server_;
    std::shared_ptr<Session> session_;
    std::shared_ptr<OpenDocument> doc_;
    QString carried_; // the folder of the copy it was carried over from
};

class LibreOfficeServer final : public IOfficeServer {
public:
    explicit LibreOfficeServer(const OfficeBounds& bounds) : bounds_(bounds), slot_(std::make_shared<Slot>()) {
        // Without it the UNO runtime aborts instead of throwing when it cannot find its types.
        setenv("URE_BOOTSTRAP", kUreBootstrap, 0);
        slot_->offline = bounds.officeOffline;
        worker_ = std::make_unique<OfficeWorker>();
        worker_->Post([slot = slot_] {
            try {
                slot->Take();
            } catch (...) {
                // Told when the office is first needed.
            }
        });
    }
    ~LibreOfficeServer() override {
        EndOffice();
        worker_.reset();
        instance_.reset();
        slot_.reset();
    }

    void Connect() override;
    bool Connected() const override { return session_ && session_->Usable(); }
    void Disconnect() noexcept override;
    void EndOffice() noexcept override;
    std::shared_ptr<IOfficeDocument> Open(const QString& path) override;
    std::shared_ptr<IOfficeDocument> ActiveDocument() override;
    bool Visible() override;
    void SetVisible(bool visible) override;

    QString Profile() const { return instance_ ? instance_->ProfileFolder() : QString(); }
    bool Offline() const { return instance_ && Connected() && instance_->Offline(); }
    // Makes sure that the office can show windows; raises when none can be had here.
    void NeedWindows();
    const OfficeBounds& Bounds() const { return bounds_; }

    // Runs `task` on the worker within `bound`; `operation` names it in the error when the
    // office does not answer in time.
    template <class R, class F>
    R Call(const char* operation, std::chrono::milliseconds bound, F task);
    template <class F>
    void Run(const char* operation, std::chrono::milliseconds bound, F task) {
        Call<bool>(operation, bound, [task = std::move(task)]() mutable {
            task();
            return true;
        });
    }

    void Print(LibreOfficeDocument& doc, const QString& jobTitle);
    void Closed(LibreOfficeDocument* doc) {
        if (active_.lock().get() == doc)
            active_.reset();
    }

private:
    [[noreturn]] void Hung(const char* operation, std::chrono::milliseconds bound);
    void DropIfLost() noexcept;
    std::vector<std::shared_ptr<OpenDocument>> ForgetDocuments() noexcept;
    std::vector<std::shared_ptr<LibreOfficeDocument>> OpenDocuments();

    OfficeBounds bounds_;
    std::shared_ptr<Slot> slot_;
    std::shared_ptr<OfficeInstance> instance_;
    std::unique_ptr<OfficeWorker> worker_;
    std::shared_ptr<Session> session_;
    std::shared_ptr<std::atomic<bool>> connecting_; // set to give up a start in progress
    std::vector<std::weak_ptr<LibreOfficeDocument>> documents_;
    std::weak_ptr<LibreOfficeDocument> active_;
    bool visible_ = false;
    bool restartOffice_ = false; // its list of printers is out of date
    bool windowsWanted_ = false; // the next office is started able to show windows
    bool officeShows_ = false;   // the running office was started able to
};

// ---- server ------------------------------------------------------------------------------

template <class R, class F>
R LibreOfficeServer::Call(const char* operation, std::chrono::milliseconds bound, F task) {
    if (!worker_)
        worker_ = std::make_unique<OfficeWorker>();
    std::optional<R> result;
    try {
        result = worker_->Call<R>(std::move(task), std::chrono::steady_clock::now() + bound);
    } catch (...) {
        DropIfLost();
        throw;
    }
    if (!result)
        Hung(operation, bound);
    DropIfLost();
    return std::move(*result);
}

void LibreOfficeServer::Hung(const char* operation, std::chrono::milliseconds bound) {
    // The worker stays in its call until the office is gone; the next use starts both afresh.
    worker_->Abandon();
    worker_.reset();
    if (connecting_)
        connecting_->store(true);
    if (instance_)
        instance_->End(std::chrono::milliseconds(0)); // a stopped process only dies of SIGKILL
    ForgetDocuments();
    session_.reset();
    Raise(QStringLiteral("The office suite did not answer within %1 while %2; it has been ended")
              .arg(Duration(bound), QString::fromLatin1(operation)),
          kTimeout);
}

void LibreOfficeServer::DropIfLost() noexcept {
    if (session_ && !session_->Usable())
        Disconnect();
}

void LibreOfficeServer::Connect() {
    if (Connected())
        return;
    Disconnect();
    const bool headless = !((windowsWanted_ || visible_) && OfficeCanShowWindows());
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::atomic<bool>>(false);
    connecting_ = cancelled;
    const auto deadline = std::chrono::steady_clock::now() + bounds_.start;
    try {
        // A little longer than the start's own deadline, so that its clearer message wins.
        session_ = Call<std::shared_ptr<Session>>(
            "starting the office suite", bounds_.start + std::chrono::milliseconds(500),
            [slot = slot_, headless, deadline, cancelled, started] {
                return OfficeModule().Connect(slot->Take(), headless, deadline, cancelled, started);
            });
        instance_ = slot_->Taken();
        if (started->load())
            officeShows_ = !headless;
    } catch (const EOleException&) {
        instance_ = slot_->Taken();
        connecting_.reset();
        // An office we launched that never answered: end it, and give the next start a new profile.
        if (started->load() && instance_) {
            instance_->End(std::chrono::milliseconds(0));
            instance_->DiscardProfile();
        }
        throw;
    }
    connecting_.reset();
}

std::vector<std::shared_ptr<OpenDocument>> LibreOfficeServer::ForgetDocuments() noexcept {
    std::vector<std::shared_ptr<OpenDocument>> docs;
    for (auto& weak : documents_)
        if (auto doc = weak.lock())
            if (auto d = doc->Forget())
                docs.push_back(std::move(d));
    documents_.clear();
    active_.reset();
    return docs;
}

void LibreOfficeServer::Disconnect() noexcept {
    std::vector<std::shared_ptr<OpenDocument>> docs = ForgetDocuments();
    std::shared_ptr<Session> session = std::move(session_);
    if (session && worker_) {
        try {
            // Every reference into the office goes on the worker, then the bridge.
            const bool done = worker_->Run(
                [session, docs = std::move(docs)]() mutable {
                    docs.clear();
                    session->Release();
                },
                std::chrono::steady_clock::now() + std::min(bounds_.call, std::chrono::milliseconds(kReleaseBound)));
            if (!done) {
                worker_->Abandon();
                if (instance_)
                    instance_->End(std::chrono::milliseconds(0));
            }
        } catch (...) {
        }
        worker_.reset();
    }
}

void LibreOfficeServer::EndOffice() noexcept {
    Disconnect();
    if (instance_)
        instance_->End(kEndGrace);
    restartOffice_ = false;
}

std::vector<std::shared_ptr<LibreOfficeDocument>> LibreOfficeServer::OpenDocuments() {
    std::vector<std::shared_ptr<LibreOfficeDocument>> open;
    std::erase_if(documents_, [&](const std::weak_ptr<LibreOfficeDocument>& weak) {
        auto doc = weak.lock();
        if (!doc || !doc->IsOpen())
            return true;
        open.push_back(std::move(doc));
        return false;
    });
    return open;
}

std::shared_ptr<IOfficeDocument> LibreOfficeServer::Open(const QString& path) {
    if (!QFileInfo(path).isFile())
        Raise(QStringLiteral("This file could not be found (%1)").arg(QDir::toNativeSeparators(path)), kInvalidArg);
    const QString url = OfficeModule().FileUrl(path);
    if (restartOffice_) {
        // It reads the printers only when it starts: one added since is seen by a new office.
        EndOffice();
    }
    // The office may have gone since the last call (or restarted itself after its first start
    // on a new profile, even while we connect): one fresh connection, then give up.
    for (int attempt = 0;; ++attempt) {
        try {
            Connect();
            const bool show = visible_;
            auto doc = Call<std::shared_ptr<OpenDocument>>(
                "opening the document", bounds_.call,
                [session = session_, url, path, show] { return session->Load(url, path, show); });
            auto facade = std::make_shared<LibreOfficeDocument>(*this, session_, std::move(doc));
            documents_.push_back(facade);
            active_ = facade;
            return facade;
        } catch (const EOleException& e) {
            // Not when it could not be started or reached, nor when it hung and was ended on purpose.
            if (attempt == 0 && !Connected() && e.ErrorCode() != kTimeout && e.ErrorCode() != kServerExecFailure)
                continue;
            throw;
        }
    }
}

std::shared_ptr<IOfficeDocument> LibreOfficeServer::ActiveDocument() {
    auto doc = active_.lock();
    if (doc && !doc->IsOpen())
        doc.reset();
    return doc;
}

bool LibreOfficeServer::Visible() {
    if (auto doc = active_.lock(); doc && doc->IsOpen()) {
        const auto shown = Call<std::optional<bool>>(
            "looking at its window", bounds_.call,
            [session = doc->SessionOf(), d = doc->Doc()] { return session->WindowVisible(*d); });
        if (shown)
            return *shown;
    }
    return visible_;
}

void LibreOfficeServer::NeedWindows() {
    if (Connected() && officeShows_)
        return;
    if (!OfficeCanShowWindows())
        NoWindowsHere();
    windowsWanted_ = true;
    if (!Connected())
        return; // the next start shows them
    // Carry the open documents over, as they are now, into an office that can show them.
    struct Carried {
        std::shared_ptr<LibreOfficeDocument> doc;
        QString folder, url;
    };
    std::vector<Carried> carried;
    const auto active = active_.lock();
    int n = 0;
    for (const auto& doc : OpenDocuments()) {
        const QString folder = instance_->JobsFolder() + QStringLiteral("/carried-%1").arg(++n);
        QDir(folder).removeRecursively();
        if (!QDir().mkpath(folder))
            Raise(QStringLiteral("Cannot make the folder %1").arg(folder), kCantSave);
        const QString folderUrl = OfficeModule().FileUrl(folder);
        const QString url = Call<QString>("keeping the document for its window", bounds_.call,
                                          [session = session_, d = doc->Doc(), folderUrl] {
                                              return session->StoreCopy(*d, folderUrl);
                                          });
        carried.push_back({doc, folder, url});
    }
    EndOffice();
    Connect();
    for (const Carried& c : carried) {
        const bool show = visible_;
        auto d = Call<std::shared_ptr<OpenDocument>>(
            "opening the document", bounds_.call,
            [session = session_, url = c.url, path = c.folder, show] { return session->Load(url, path, show, "writer8"); });
        c.doc->Rebind(*this, session_, std::move(d), c.folder);
        documents_.push_back(c.doc);
    }
    if (active && active->IsOpen())
        active_ = active;
}

void LibreOfficeServer::SetVisible(bool visible) {
    if (visible)
        NeedWindows();
    visible_ = visible;
    const auto open = OpenDocuments();
    if (open.empty())
        return;
    std::vector<std::shared_ptr<OpenDocument>> docs;
    for (const auto& doc : open)
        docs.push_back(doc->Doc());
    Run(visible ? "showing its window" : "hiding its window", bounds_.call,
        [session = session_, docs = std::move(docs), visible] {
            for (const auto& d : docs)
                session->SetWindowVisible(*d, visible);
        });
}

void LibreOfficeServer::Print(LibreOfficeDocument& doc, const QString& jobTitle) {
    OfficeCallScope inFlight; // the whole print, waits for a full queue included
    const auto session = doc.SessionOf();
    const auto d = doc.Doc();
    const auto check = bounds_.printerCheck;
    // Two questions to the scheduler, each within its own bound, which comes first.
    const auto askBound = 2 * check + std::chrono::milliseconds(1000);
    const QString titleFile = jobTitle.isEmpty() || !instance_ ? QString()
                                                               : instance_->JobsFolder() + u'/' + JobFileName(jobTitle);
    const QString titleUrl = titleFile.isEmpty() ? QString() : OfficeModule().FileUrl(titleFile);
    auto print = [&](const QString& title) {
        try {
            return Call<PrintResult>("printing the document", bounds_.call,
                                     [session, d, title, check] { return session->Print(*d, title, check); });
        } catch (const EOleException& e) {
            if (e.ErrorCode() == kNoPrinter)
                restartOffice_ = true;
            throw;
        }
    };

    PrintResult result = print(titleUrl);
    if (result == PrintResult::Printed) {
        QFile::remove(titleFile);
        return;
    }

    // The office only says that it could not spool the job. With the printer ready and jobs
    // waiting, the scheduler's limit of waiting jobs is reached: wait until one leaves, then try again.
    const QString printer = Call<QString>("asking for its printer", bounds_.call,
                                          [session, d] { return session->PrinterName(*d); });
    auto waitingJobs = [&] {
        return Call<int>("asking the print scheduler", askBound,
                         [printer, check] { return OfficeModule().UnfinishedJobs(printer, check); });
    };
    const auto giveUp = std::chrono::steady_clock::now() + bounds_.fullQueue;
    int waiting = waitingJobs();
    for (;;) {
        if (waiting == 0)
            Raise(QStringLiteral("The document could not be printed on %1").arg(printer), kFail);
        const auto now = std::chrono::steady_clock::now();
        if (now >= giveUp)
            Raise(QStringLiteral("The queue of the printer %1 is full: no room came free within %2")
                      .arg(printer, Duration(bounds_.fullQueue)),
                  kFail);
        OfficeCallSignal never;
        WaitForOfficeCall(never, std::min(giveUp, now + kFullQueuePoll));
        const int stillWaiting = waitingJobs();
        if (stillWaiting >= waiting) {
            waiting = stillWaiting;
            continue;
        }
        if (print(QString()) == PrintResult::Printed) {
            QFile::remove(titleFile);
            return;
        }
        waiting = waitingJobs();
    }
}

// ---- document ----------------------------------------------------------------------------

bool LibreOfficeDocument::ReplaceFirst(const QString& findText, const QString& replaceWith) {
    CheckOpen();
    return server_->Call<bool>("replacing the text", server_->Bounds().call,
                               [session = session_, d = doc_, findText, replaceWith] {
                                   return session->ReplaceFirst(*d, findText, replaceWith);
                               });
}

void LibreOfficeDocument::SaveAs(const QString& path) {
    const QString url = OfficeModule().FileUrl(path);
    CheckOpen();
    server_->Run("saving the document", server_->Bounds().call,
                 [session = session_, d = doc_, url] { session->StoreAs(*d, url); });
}

void LibreOfficeDocument::PrintOut(const QString& jobTitle) {
    CheckOpen();
    server_->Print(*this, jobTitle);
}

void LibreOfficeDocument::PrintPreview() {
    CheckOpen();
    server_->NeedWindows();
    CheckOpen();
    server_->Run("showing the print preview", server_->Bounds().call,
                 [session = session_, d = doc_] { session->Preview(*d); });
}

void LibreOfficeDocument::Close() {
    if (!doc_)
        return;
    if (!IsOpen()) {
        doc_.reset();
        return;
    }
    LibreOfficeServer* server = server_;
    // The document's references go with the call, so that they are let go of on the worker.
    server->Run("closing the document", server->Bounds().call,
                [session = session_, d = std::move(doc_)] { session->Close(*d); });
    server->Closed(this);
}

} // namespace

QString ProfileFolder(const IOfficeServer& server) {
    const auto* ours = dynamic_cast<const LibreOfficeServer*>(&server);
    return ours ? ours->Profile() : QString();
}

bool Offline(const IOfficeServer& server) {
    const auto* ours = dynamic_cast<const LibreOfficeServer*>(&server);
    return ours && ours->Offline();
}

} // namespace office

std::unique_ptr<IOfficeServer> CreateLibreOfficeServer(const OfficeBounds& bounds) {
    return std::make_unique<office::LibreOfficeServer>(bounds);
}
