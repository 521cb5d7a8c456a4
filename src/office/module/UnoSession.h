#pragma once
// The session over UNO, shared by the module's files: what one connection holds, what one
// document holds, and the listeners the office calls back on its bridge threads.
#include "office/Session.h"

#include "office/module/Uno.h"

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDispatchHelper.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <com/sun/star/view/PrintJobEvent.hpp>
#include <com/sun/star/view/XPrintJobListener.hpp>
#include <com/sun/star/view/XPrintable.hpp>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace office {

using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

// The office's print-job events arrive on a bridge thread.
class PrintJobWatcher : public cppu::WeakImplHelper1<css::view::XPrintJobListener> {
public:
    void SAL_CALL printJobEvent(const css::view::PrintJobEvent& event) override {
        std::lock_guard lock(mutex_);
        states_.push_back(event.State);
        changed_.notify_all();
    }
    void SAL_CALL disposing(const css::lang::EventObject&) override {
        std::lock_guard lock(mutex_);
        disposed_ = true;
        changed_.notify_all();
    }

    void Forget() {
        std::lock_guard lock(mutex_);
        states_.clear();
    }

    // The final state of the job, or nothing when none came in time.
    std::optional<css::view::PrintableState> WaitForEnd(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        std::optional<css::view::PrintableState> end;
        changed_.wait_for(lock, timeout, [&] {
            for (auto s : states_)
                if (IsFinal(s)) {
                    end = s;
                    return true;
                }
            return disposed_;
        });
        return end;
    }

    static bool IsFinal(css::view::PrintableState s) {
        using namespace css::view;
        return s == PrintableState_JOB_SPOOLED || s == PrintableState_JOB_COMPLETED ||
               s == PrintableState_JOB_ABORTED || s == PrintableState_JOB_FAILED ||
               s == PrintableState_JOB_SPOOLING_FAILED;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<css::view::PrintableState> states_;
    bool disposed_ = false;
};

// Notices when the bridge goes down (the office quit or was killed); runs on a bridge thread.
class BridgeWatcher : public cppu::WeakImplHelper1<css::lang::XEventListener> {
public:
    explicit BridgeWatcher(std::shared_ptr<std::atomic<bool>> lost) : lost_(std::move(lost)) {}
    void SAL_CALL disposing(const css::lang::EventObject&) override { lost_->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> lost_;
};

struct SessionParts {
    Reference<css::uno::XComponentContext> local;
    Reference<css::bridge::XBridge> bridge;
    Reference<css::uno::XComponentContext> remote;
    Reference<css::frame::XComponentLoader> loader;
    Reference<css::frame::XDispatchHelper> dispatcher;
    std::shared_ptr<std::atomic<bool>> lost = std::make_shared<std::atomic<bool>>(false);
    bool headless = false; // the office was started (or is to be) without a display
    std::atomic<bool> released{false};
    QString printer;
};

// The interfaces of one document, each asked for once: a second question would be a message.
struct DocumentParts {
    Reference<css::lang::XComponent> component;
    Reference<css::util::XSearchable> searchable;
    Reference<css::text::XText> body;
    Reference<css::frame::XStorable> storable;
    Reference<css::view::XPrintable> printable;
    Reference<css::awt::XWindow> window;
    rtl::Reference<PrintJobWatcher> watcher;
    bool frameKnown = false;
    Reference<css::frame::XFrame> frame;
};

// The session over UNO.
class UnoSession final : public Session {
public:
    UnoSession();
    ~UnoSession() override;

    static std::shared_ptr<Session> Connect(std::shared_ptr<IOfficeProcess> instance, bool headless,
                                            std::chrono::steady_clock::time_point deadline,
                                            std::shared_ptr<std::atomic<bool>> cancelled,
                                            std::shared_ptr<std::atomic<bool>> started);

    bool Usable() const override;
    std::shared_ptr<const std::atomic<bool>> Lost() const override { return parts_->lost; }
    std::shared_ptr<SessionDocument> Load(const QString& url, const QString& path, bool show,
                                          const QString& filter) override;
    QString StoreCopy(SessionDocument& doc, const QString& folderUrl) override;
    std::optional<bool> WindowVisible(SessionDocument& doc) override;
    void SetWindowVisible(SessionDocument& doc, bool visible) override;
    bool ReplaceFirst(SessionDocument& doc, const QString& findText, const QString& replaceWith) override;
    void StoreAs(SessionDocument& doc, const QString& url) override;
    PrintResult Print(SessionDocument& doc, const QString& titleUrl, std::chrono::milliseconds printerCheck) override;
    QString PrinterName(SessionDocument& doc) override;
    void Preview(SessionDocument& doc) override;
    void Close(SessionDocument& doc) override;
    void Release() noexcept override;

private:
    // Runs f, turning a UNO failure into the layer's error with these facts.
    template <class F>
    auto Guard(FailureFacts facts, F&& f) -> decltype(f());
    // Stores the document as `url` with `filter`, every question of the office answered no.
    void Store(DocumentParts& d, const QString& url, const char* filter);

    std::unique_ptr<SessionParts> parts_;
};

// The document's frame and window, asked for once; showing brings the window to the front.
Reference<css::frame::XFrame> Frame(DocumentParts& d);
void Show(DocumentParts& d, bool visible);

template <class F>
inline auto UnoSession::Guard(FailureFacts facts, F&& f) -> decltype(f()) {
    if (!Usable())
        Raise(Failure::ConnectionLost);
    try {
        return f();
    } catch (const css::uno::Exception& e) {
        const Failure kind = CurrentFailure(facts.operation);
        if (kind == Failure::ConnectionLost)
            parts_->lost->store(true);
        facts.detail = Description(e);
        Raise(kind, std::move(facts));
    }
}

} // namespace office
