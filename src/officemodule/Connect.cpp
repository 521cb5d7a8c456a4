// Connecting to our office over its pipe, letting go of it, and the module's entry point.
#include "officemodule/UnoSession.h"

#include "office/Module.h"
#include "officemodule/PrintScheduler.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <cppuhelper/bootstrap.hxx>

#include <cstdlib>
#include <thread>

namespace office {

namespace {

// How often connecting looks again once the office has been started.
constexpr auto kConnectRetry = std::chrono::milliseconds(10);

} // namespace

UnoSession::UnoSession() : parts_(std::make_unique<SessionParts>()) {}

UnoSession::~UnoSession() { Release(); }

// `released` is set by our own Release, `lost` by BridgeWatcher from a bridge thread. True is only
// a snapshot: the bridge may go down right after.
bool UnoSession::Usable() const { return !parts_->released && !parts_->lost->load(); }

std::shared_ptr<Session> UnoSession::Connect(std::shared_ptr<IOfficeProcess> instance, bool headless,
                                          std::chrono::steady_clock::time_point deadline,
                                          std::shared_ptr<std::atomic<bool>> cancelled,
                                          std::shared_ptr<std::atomic<bool>> started) {
    std::shared_ptr<UnoSession> session(new UnoSession);
    SessionParts& s = *session->parts_;
    s.headless = headless;
    try {
        s.local = cppu::defaultBootstrap_InitialComponentContext();
        PrepareExceptionHandOver();
    } catch (const css::uno::Exception& e) {
        Raise(Failure::OfficeUnreachable, {.operation = Operation::Starting, .detail = Description(e)});
    }

    const OUString pipe = ToOU(QStringLiteral("pipe,name=%1").arg(instance->PipeName()));
    const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    bool remade = false;
    try {
        auto connector = css::connection::Connector::create(s.local);
        auto factory = css::bridge::BridgeFactory::create(s.local);
        for (;;) {
            try {
                auto connection = connector->connect(pipe);
                s.bridge = factory->createBridge(OUString(), "urp", connection, nullptr);
                break;
            } catch (const css::connection::NoConnectException&) {
                if (cancelled->load())
                    Raise(Failure::OfficeStartEnded);
                if (!started->load()) {
                    instance->Start(s.headless);
                    started->store(true);
                } else if (instance->StartedProcessEnded() && instance->Processes().isEmpty()) {
                    // It went without ever listening: a profile it cannot use. Once more on a new one.
                    if (remade)
                        Raise(Failure::OfficeExitedAtStart);
                    remade = true;
                    instance->DiscardProfile();
                    instance->Start(s.headless);
                }
                if (std::chrono::steady_clock::now() >= deadline)
                    Raise(Failure::OfficeStartTimedOut, {.bound = bound});
                std::this_thread::sleep_for(kConnectRetry);
            }
        }
        Reference<css::lang::XComponent>(s.bridge, UNO_QUERY_THROW)->addEventListener(new BridgeWatcher(s.lost));
        s.remote.set(s.bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY);
        if (!s.remote.is())
            Raise(Failure::OfficeUnfit);
        s.loader.set(css::frame::Desktop::create(s.remote), UNO_QUERY_THROW);
    } catch (const OfficeError&) {
        session->Release();
        throw;
    } catch (const css::uno::Exception& e) {
        const Failure kind = CurrentFailure(Operation::Starting);
        session->Release();
        Raise(kind, {.operation = Operation::Starting, .detail = Description(e)});
    }
    return session;
}

// Runs twice after a failed connect, once from its handler and once from the destructor; by then
// the references are null and nothing is left to dispose. The office's objects are let go of
// before the bridge that carries their release, and the local context goes last.
void UnoSession::Release() noexcept {
    SessionParts& s = *parts_;
    s.released = true;
    try {
        s.dispatcher.clear();
        s.printers.clear();
        s.loader.clear();
        s.remote.clear();
        if (Reference<css::lang::XComponent> c{s.bridge, UNO_QUERY}; c.is())
            c->dispose();
    } catch (...) {
    }
    s.bridge.clear();
    // A try of its own, so that a bridge failing to dispose does not keep the local context from
    // being disposed.
    try {
        if (Reference<css::lang::XComponent> c{s.local, UNO_QUERY}; c.is())
            c->dispose();
    } catch (...) {
    }
    s.local.clear();
}

// ---- the module's entry ----------------------------------------------------------------

namespace {

class UnoModule final : public IOfficeModule {
public:
    std::shared_ptr<Session> Connect(std::shared_ptr<IOfficeProcess> process, bool headless,
                                     std::chrono::steady_clock::time_point deadline,
                                     std::shared_ptr<std::atomic<bool>> cancelled,
                                     std::shared_ptr<std::atomic<bool>> started) override {
        return UnoSession::Connect(std::move(process), headless, deadline, std::move(cancelled), std::move(started));
    }
    QString FileUrl(const QString& path) override { return office::FileUrl(path); }
    int UnfinishedJobs(const QString& printer, std::chrono::milliseconds bound) override {
        PrintScheduler scheduler(bound);
        CheckPrinterReady(scheduler, printer);
        return scheduler.ActiveJobs();
    }
    PrintQueues Queues(std::chrono::milliseconds bound) override {
        PrintScheduler scheduler(bound);
        PrintQueues queues;
        queues.names = scheduler.QueueNames();
        queues.defaultName = scheduler.DefaultQueue();
        return queues;
    }
    PrintResult SubmitPdf(const QString& printer, const QString& path, const QString& title,
                          std::chrono::milliseconds bound) override {
        PrintScheduler scheduler(bound);
        CheckPrinterReady(scheduler, printer);
        return scheduler.SubmitPdf(printer, path, title);
    }
    PrintServerName PrintServer() override { return office::PrintServer(); }
};

} // namespace

} // namespace office

// C linkage keeps the name unmangled for a lookup by name, and the attribute exports it even where
// symbols are hidden by default. The module is made at the first call and stays the property of
// this function: the caller must not delete it.
extern "C" __attribute__((visibility("default"))) office::IOfficeModule* velmora_office_module() {
    static office::UnoModule module;
    return &module;
}
