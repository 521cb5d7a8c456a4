// IOfficeServer over LibreOffice Writer: Velmora's own office (OfficeInstance), reached over
// UNO (Session, in the office module loaded on first use) from one worker thread (OfficeWorker),
// every call bounded.
//
// The objects here live on the window thread and hand each call to the worker; they never touch
// UNO themselves, and hold no object of the office either: the worker keeps the connection and
// its documents, and they name them (Kept). A call past its bound ends the hung office and gives
// up the worker, which keeps what it held until its call returns; the next use starts both
// afresh. A lost bridge (office closed or killed) drops the connection, so that the next use
// connects again.
//
// The office is started headless: it needs no display to print. Only the kept-open window and
// the print preview need one; a headless office cannot show a window, so it is then ended and
// started again able to, its open documents carried over as copies, unseen by the caller.
#include "office/LibreOfficeServer.h"

#include "office/Installation.h"
#include "office/LibreOffice.h"
#include "office/Module.h"
#include "office/OfficeCall.h"
#include "util/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdlib>
#include <mutex>

namespace office {

namespace {

constexpr const char* kUreBootstrap = "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc";
// Letting go of the office never waits longer than this.
constexpr auto kReleaseBound = std::chrono::milliseconds(10'000);
// How long the server's end waits for workers given up: their office has been ended, so a call
// still in it returns as soon as the connection notices.
constexpr auto kAbandonedJoinBound = std::chrono::milliseconds(5'000);

// The office's window was asked for, and this session has nowhere to show it.
[[noreturn]] void NoWindowsHere() {
    Raise(Failure::NoWindowHere,
          {.detail = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? QString() : QStringLiteral("wayland")});
}

} // namespace


} // namespace office

namespace {

// Without it the UNO runtime aborts instead of throwing when it cannot find its types. Written
// while the program is loaded, before main, when it has one thread: once others run (the window
// system's, a test framework's watchdog) they may read the environment at any moment, and a
// write then can pull it from under them.
[[maybe_unused]] const bool ureBootstrapNamed = ::setenv("URE_BOOTSTRAP", office::kUreBootstrap, 0) == 0;

} // namespace

void PrepareProcessForOffice() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The office may close its end of our pipe at any moment (it quit, was killed, restarted
        // itself): a write to it then fails as that call's error instead of ending this program.
        // The programs we start get their signals back to the default (Process.h).
        std::signal(SIGPIPE, SIG_IGN);
    });
}

namespace office {

LibreOfficeServer::LibreOfficeServer(const OfficeBounds& bounds)
    : bounds_(bounds), slot_(std::make_shared<Slot>()), answers_(NewAnswers()),
      recycling_(bounds.recycleAfterJobs, bounds.recycleAfterGrowthKiB) {
    PrepareProcessForOffice();
    slot_->offline = bounds.officeOffline;
    slot_->prints = bounds.officePrints;
    worker_.Post([slot = slot_](WorkerObjects&) {
        try {
            // No folder of ours yet: no office can have been left behind, and nothing is made.
            if (QFileInfo(CacheFolder()).isDir())
                slot->Take();
        } catch (...) {
            // Told when the office is first needed.
        }
    });
}

LibreOfficeServer::~LibreOfficeServer() {
    StopAnswers();
    EndOffice();
    worker_.Stop(kReleaseBound);
    slot_.reset();
    JoinAbandonedWorkers(kAbandonedJoinBound);
}

void LibreOfficeServer::Hung(Operation operation, std::chrono::milliseconds bound, bool endedByUser) {
    // The worker was given up in its call, with the connection and the documents it keeps; it
    // lets go of them once the office is gone. The next use starts both afresh.
    printerKnown_.clear();
    if (connecting_)
        connecting_->store(true);
    if (instance_)
        instance_->End(std::chrono::milliseconds(0)); // a stopped process only dies of SIGKILL
    ForgetDocuments();
    session_ = {};
    lost_.reset();
    if (endedByUser)
        Raise(Failure::OfficeWaitEnded, {.operation = operation});
    Raise(Failure::OfficeHung, {.operation = operation, .bound = bound});
}

void LibreOfficeServer::DropIfLost() noexcept {
    if (session_ && !Connected())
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
    struct Connection {
        Kept<Session> session;
        std::shared_ptr<const std::atomic<bool>> lost;
    };
    try {
        // A little longer than the start's own deadline, so that its clearer message wins.
        const Connection c = Call<Connection>(
            Operation::Starting, bounds_.start + std::chrono::milliseconds(500),
            [slot = slot_, headless, deadline, cancelled, started](WorkerObjects& objects) {
                std::shared_ptr<Session> session =
                    OfficeModule().Connect(slot->Take(), headless, deadline, cancelled, started);
                auto lost = session->Lost();
                return Connection{objects.Keep(std::move(session)), std::move(lost)};
            });
        session_ = c.session;
        lost_ = c.lost;
        instance_ = slot_->Taken();
        if (started->load()) {
            officeShows_ = !headless;
            if (instance_)
                instance_->NotePipes();
        }
    } catch (const OfficeError&) {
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
    if (started->load())
        recycling_.OfficeStarted();
}

void LibreOfficeServer::ForgetDocuments() noexcept {
    for (auto& weak : documents_)
        if (auto doc = weak.lock())
            doc->Forget();
    documents_.clear();
    active_.reset();
    kept_.reset(); // the worker lets go of it with the connection
}

void LibreOfficeServer::Disconnect() noexcept {
    printerKnown_.clear();
    const bool connected = bool(session_);
    ForgetDocuments();
    session_ = {};
    lost_.reset();
    // Without a connection the worker stays: it may still be taking the slot, and waiting for that
    // here would hold the window's thread.
    if (!connected)
        return;
    // The worker lets go of the documents, then of the connection, and ends.
    if (!worker_.Stop(std::min(bounds_.call, kReleaseBound)) && instance_)
        instance_->End(std::chrono::milliseconds(0));
}

void LibreOfficeServer::EndOffice() noexcept {
    Disconnect();
    if (instance_)
        instance_->End(kEndGrace);
    restartOffice_ = false;
    recycling_.OfficeStarted(); // the next one is counted from its start
}

std::vector<std::shared_ptr<LibreOfficeDocument>> LibreOfficeServer::DocumentsOpen() {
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
        Raise(Failure::DocumentMissing, {.path = QDir::toNativeSeparators(path)});
    // An office without the word processor, or without the template's filter, answers yet
    // opens nothing: say so before anything is started.
    if (const QString missing = MissingOfficeFile(OfficeProgramFolder(), path); !missing.isEmpty())
        Raise(Failure::OfficeIncomplete, {.operation = Operation::Opening, .path = missing});
    const QString url = OfficeModule().FileUrl(path);
    // An office that prints reads its printers once: for a queue it does not know a new office is
    // started. (One that only renders needs none.)
    if (bounds_.officePrints && !printer_.isEmpty() && Connected() && !restartOffice_ && printerKnown_ != printer_) {
        if (Call<bool>(Operation::AskingPrinter, bounds_.call, [session = session_, printer = printer_](WorkerObjects& objects) {
                return Use(objects, session).KnowsPrinter(printer);
            }))
            printerKnown_ = printer_;
        else
            restartOffice_ = true;
    }
    // It reads the printers only when it starts: one added since is seen by a new office. And
    // its memory only comes back when it ends.
    if (restartOffice_ || RecycleDue())
        Recycle();
    if (auto kept = LendKept(path))
        return kept;
    // The office may have gone since the last call (or restarted itself after its first start
    // on a new profile, even while we connect): one fresh connection, then give up.
    for (int attempt = 0;; ++attempt) {
        try {
            Connect();
            // Taken before the load, so that a change made meanwhile is seen at the next name.
            const bool keep = bounds_.keepTemplate && !kept_;
            const auto stamp = keep ? FileStamp::Of(path) : std::nullopt;
            const Loaded loaded = LoadTemplate(path, keep, visible_);
            auto facade = std::make_shared<LibreOfficeDocument>(*this, loaded.doc, loaded.kept && stamp);
            if (facade->IsKeptTemplate())
                kept_ = KeptTemplate{KeptTemplateSource(path, stamp, session_), loaded.doc, facade};
            documents_.push_back(facade);
            active_ = facade;
            return facade;
        } catch (const OfficeError& e) {
            // Not when it could not be started or reached, nor when it hung and was ended on purpose.
            if (attempt == 0 && !Connected() && !IsStartFailure(e.Kind()) && e.Kind() != Failure::OfficeHung &&
                e.Kind() != Failure::OfficeWaitEnded && e.Kind() != Failure::SchedulerNoAnswer)
                continue;
            throw;
        }
    }
}

LibreOfficeServer::Loaded LibreOfficeServer::LoadTemplate(const QString& path, bool keep, bool show) {
    const QString url = OfficeModule().FileUrl(path);
    const std::optional<QRect> place = show ? shownPlace_ : std::nullopt;
    const Loaded loaded =
        Call<Loaded>(Operation::Opening, bounds_.call, [session = session_, url, path, keep, show, place](WorkerObjects& objects) {
            Session& s = Use(objects, session);
            // Remembered while hidden: counting its pages moves the view.
            std::shared_ptr<SessionDocument> doc = s.Load(url, path, false);
            bool kept = false;
            try {
                kept = keep && s.Remember(*doc);
            } catch (const OfficeError&) {
                if (!s.Usable())
                    throw;
            }
            if (show) {
                s.SetWindowVisible(*doc, true);
                if (place) // once shown: a window not yet on the screen has no place to take
                    s.PlaceWindow(*doc, *place);
            }
            return Loaded{objects.Keep(std::move(doc)), kept};
        });
    ++loads_;
    return loaded;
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
            Operation::LookingAtWindow, bounds_.call, [session = session_, d = doc->Doc()](WorkerObjects& objects) {
                return Use(objects, session).WindowVisible(Use(objects, d));
            });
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
        return; // the next start can show them
    // Carry the open documents over, as they are now, into an office that can show them. The
    // template kept for the run, untouched as yet by the name it was lent to, is loaded afresh
    // from its file instead, and kept again: every name's document stays the template's.
    struct Carried {
        std::shared_ptr<LibreOfficeDocument> doc;
        QString folder, url;
    };
    std::vector<Carried> carried;
    const auto active = active_.lock();
    const std::optional<KeptTemplate> kept = kept_;
    std::shared_ptr<LibreOfficeDocument> reload;
    int n = 0;
    for (const auto& doc : DocumentsOpen()) {
        if (kept && doc->Doc() == kept->doc && doc->IsKeptTemplate() && doc->Untouched()) {
            reload = doc;
            continue;
        }
        const QString folder = instance_->JobsFolder() + QStringLiteral("/carried-%1").arg(++n);
        QDir(folder).removeRecursively();
        if (!QDir().mkpath(folder))
            Raise(Failure::ProfileNotMade, {.path = folder});
        const QString folderUrl = OfficeModule().FileUrl(folder);
        const QString url = Call<QString>(Operation::ShowingWindow, bounds_.call,
                                          [session = session_, d = doc->Doc(), folderUrl](WorkerObjects& objects) {
                                              return Use(objects, session).StoreCopy(Use(objects, d), folderUrl);
                                          });
        carried.push_back({doc, folder, url});
    }
    EndOffice();
    Connect();
    if (reload)
        ReloadKept(reload, kept->source.Path());
    for (const Carried& c : carried) {
        const bool show = visible_;
        const Kept<SessionDocument> d = Call<Kept<SessionDocument>>(
            Operation::Opening, bounds_.call,
            [session = session_, url = c.url, path = c.folder, show](WorkerObjects& objects) {
                return objects.Keep(Use(objects, session).Load(url, path, show, QStringLiteral("writer8")));
            });
        c.doc->Rebind(*this, d, c.folder);
        documents_.push_back(c.doc);
    }
    if (active && active->IsOpen())
        active_ = active;
}

void LibreOfficeServer::SetVisible(bool visible) {
    // Hidden at the end of a run, which ends the kept template with it; shown, it stays for
    // every name, in a window that stays open.
    if (!visible) {
        CloseKept();
        shownPlace_.reset();
        titled_ = {};
    }
    if (visible)
        NeedWindows();
    visible_ = visible;
    const auto open = DocumentsOpen();
    if (open.empty())
        return;
    // Shown, a document saved as a copy while hidden is the file it was saved as, as a save makes it.
    if (visible)
        for (const auto& doc : open)
            doc->BecomeSaved();
    std::vector<Kept<SessionDocument>> docs;
    for (const auto& doc : open)
        docs.push_back(doc->Doc());
    Run(visible ? Operation::ShowingWindow : Operation::HidingWindow, bounds_.call,
        [session = session_, docs = std::move(docs), visible](WorkerObjects& objects) {
            for (const auto& d : docs)
                Use(objects, session).SetWindowVisible(Use(objects, d), visible);
        });
}

QString ProfileFolder(const IOfficeServer& server) {
    const auto* ours = dynamic_cast<const LibreOfficeServer*>(&server);
    return ours ? ours->Profile() : QString();
}

int DocumentsLoaded(const IOfficeServer& server) {
    const auto* ours = dynamic_cast<const LibreOfficeServer*>(&server);
    return ours ? ours->Loads() : 0;
}

bool Offline(const IOfficeServer& server) {
    const auto* ours = dynamic_cast<const LibreOfficeServer*>(&server);
    return ours && ours->Offline();
}

} // namespace office

std::unique_ptr<IOfficeServer> CreateLibreOfficeServer(const OfficeBounds& bounds) {
    return std::make_unique<office::LibreOfficeServer>(bounds);
}
