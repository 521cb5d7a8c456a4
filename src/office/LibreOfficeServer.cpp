// IOfficeServer over LibreOffice Writer: Velmora's own office (OfficeInstance), reached over
// UNO (Session, in the office module loaded on first use) from one worker thread (OfficeWorker),
// every call bounded.
//
// The objects here live on the window thread and hand each call to the worker; they never touch
// UNO themselves. A call past its bound ends the hung office and gives up the worker; the next
// use starts both afresh. A lost bridge (office closed or killed) drops the connection, so that
// the next use connects again.
#include "office/LibreOfficeServer.h"

#include "office/LibreOffice.h"
#include "office/Module.h"
#include "office/OfficeCall.h"
#include "office/Printers.h"
#include "util/Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <mutex>

namespace office {

namespace {

constexpr const char* kUreBootstrap = "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc";
// Letting go of the office never waits longer than this.
constexpr auto kReleaseBound = std::chrono::milliseconds(10'000);

} // namespace

// Whether answers of the print server may still be handed to the window: not once the server is gone.
struct LibreOfficeServer::Answers {
    std::mutex mutex;
    bool wanted = true;
};

LibreOfficeServer::LibreOfficeServer(const OfficeBounds& bounds)
    : bounds_(bounds), answers_(std::make_shared<Answers>()) {
    // Without it the UNO runtime aborts instead of throwing when it cannot find its types.
    setenv("URE_BOOTSTRAP", kUreBootstrap, 0);
}

LibreOfficeServer::~LibreOfficeServer() {
    {
        std::lock_guard lock(answers_->mutex);
        answers_->wanted = false;
    }
    // A question still out ends within its bound on its own; nobody waits for it.
    if (queuesWorker_)
        queuesWorker_->Abandon();
    EndOffice();
    instance_.reset();
}

void LibreOfficeServer::Hung(Operation operation, std::chrono::milliseconds bound) {
    // The worker stays in its call until the office is gone; the next use starts both afresh.
    worker_->Abandon();
    worker_.reset();
    printerKnown_.clear();
    if (connecting_)
        connecting_->store(true);
    if (instance_)
        instance_->End(std::chrono::milliseconds(0)); // a stopped process only dies of SIGKILL
    ForgetDocuments();
    session_.reset();
    Raise(Failure::OfficeHung, {.operation = operation, .bound = bound});
}

void LibreOfficeServer::DropIfLost() noexcept {
    if (session_ && !session_->Usable())
        Disconnect();
}

void LibreOfficeServer::Connect() {
    if (Connected())
        return;
    Disconnect();
    if (!instance_)
        instance_ = std::make_shared<OfficeInstance>();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::atomic<bool>>(false);
    connecting_ = cancelled;
    const auto deadline = std::chrono::steady_clock::now() + bounds_.start;
    try {
        // A little longer than the start's own deadline, so that its clearer message wins.
        session_ = Call<std::shared_ptr<Session>>(
            Operation::Starting, bounds_.start + std::chrono::milliseconds(500),
            [instance = instance_, deadline, cancelled, started] {
                return OfficeModule().Connect(instance, deadline, cancelled, started);
            });
    } catch (const OfficeError&) {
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

std::vector<std::shared_ptr<SessionDocument>> LibreOfficeServer::ForgetDocuments() noexcept {
    std::vector<std::shared_ptr<SessionDocument>> docs;
    for (auto& weak : documents_)
        if (auto doc = weak.lock())
            if (auto d = doc->Forget())
                docs.push_back(std::move(d));
    documents_.clear();
    active_.reset();
    return docs;
}

void LibreOfficeServer::Disconnect() noexcept {
    printerKnown_.clear();
    std::vector<std::shared_ptr<SessionDocument>> docs = ForgetDocuments();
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
    }
    worker_.reset();
}

void LibreOfficeServer::EndOffice() noexcept {
    Disconnect();
    if (instance_)
        instance_->End(kEndGrace);
    restartOffice_ = false;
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
    const QString url = OfficeModule().FileUrl(path);
    // The office reads its printers once: for a queue it does not know a new office is started.
    if (!printer_.isEmpty() && Connected() && !restartOffice_ && printerKnown_ != printer_) {
        if (Call<bool>(Operation::AskingPrinter, bounds_.call,
                       [session = session_, printer = printer_] { return session->KnowsPrinter(printer); }))
            printerKnown_ = printer_;
        else
            restartOffice_ = true;
    }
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
            auto doc = Call<std::shared_ptr<SessionDocument>>(
                Operation::Opening, bounds_.call,
                [session = session_, url, path, show] { return session->Load(url, path, show); });
            auto facade = std::make_shared<LibreOfficeDocument>(*this, session_, std::move(doc));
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

std::shared_ptr<IOfficeDocument> LibreOfficeServer::ActiveDocument() {
    auto doc = active_.lock();
    if (doc && !doc->IsOpen())
        doc.reset();
    return doc;
}

bool LibreOfficeServer::Visible() {
    if (auto doc = active_.lock(); doc && doc->IsOpen()) {
        const auto shown = Call<std::optional<bool>>(
            Operation::LookingAtWindow, bounds_.call,
            [session = doc->SessionOf(), d = doc->Doc()] { return session->WindowVisible(*d); });
        if (shown)
            return *shown;
    }
    return visible_;
}

void LibreOfficeServer::SetVisible(bool visible) {
    visible_ = visible;
    const auto open = DocumentsOpen();
    if (open.empty())
        return;
    std::vector<std::shared_ptr<SessionDocument>> docs;
    for (const auto& doc : open)
        docs.push_back(doc->Doc());
    Run(visible ? Operation::ShowingWindow : Operation::HidingWindow, bounds_.call,
        [session = session_, docs = std::move(docs), visible] {
            for (const auto& d : docs)
                session->SetWindowVisible(*d, visible);
        });
}

void LibreOfficeServer::ChoosePrinter(const QString& queue) {
    chosenPrinter_ = queue;
    printer_.clear();
}

void LibreOfficeServer::CheckPrinter() {
    const auto check = bounds_.printerCheck;
    // Connecting and three questions, each within the scheduler's own bound, which comes first.
    const PrintQueues queues = Call<PrintQueues>(Operation::AskingScheduler, 4 * check + std::chrono::milliseconds(2000),
                                                 [check] { return OfficeModule().Queues(check); });
    printer_ = ResolveQueue(queues, chosenPrinter_);
}

void LibreOfficeServer::AskQueues(QObject* receiver,
                                  std::function<void(const std::optional<PrintQueues>&)> answered) {
    if (!queuesWorker_)
        queuesWorker_ = std::make_unique<OfficeWorker>();
    const auto check = bounds_.printerCheck;
    // Handed back through the application, which outlives the server, to the receiver if it is still there.
    auto deliver = [answers = answers_, target = QPointer<QObject>(receiver),
                    answered = std::move(answered)](std::optional<PrintQueues> queues) {
        std::lock_guard lock(answers->mutex);
        if (!answers->wanted || !QCoreApplication::instance())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [answers, target, answered, queues = std::move(queues)] {
                if (answers->wanted && target)
                    answered(queues);
            },
            Qt::QueuedConnection);
    };
    // Not waited for: the deadline has passed as the question is asked.
    queuesWorker_->Run(
        [deliver = std::move(deliver), check] {
            std::optional<PrintQueues> queues;
            try {
                queues = OfficeModule().Queues(check);
            } catch (...) {
                // Nothing to show: the list stays as it was.
            }
            deliver(std::move(queues));
        },
        std::chrono::steady_clock::now());
}

QString ProfileFolder(const IOfficeServer& server) {
    const auto* ours = dynamic_cast<const LibreOfficeServer*>(&server);
    return ours ? ours->Profile() : QString();
}

} // namespace office

std::unique_ptr<IOfficeServer> CreateLibreOfficeServer(const OfficeBounds& bounds) {
    return std::make_unique<office::LibreOfficeServer>(bounds);
}
