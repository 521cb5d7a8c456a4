#pragma once
// The session over UNO, shared by the module's files: what one connection holds, what one
// document holds, and the listeners the office calls back on its bridge threads.
#include "office/Session.h"

#include "officemodule/Uno.h"

#include <com/sun/star/awt/XPrinterServer2.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDispatchHelper.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/DateTime.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>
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
    Reference<css::awt::XPrinterServer2> printers;
};

// What giving a document back to the state it was loaded in needs (see Restore.cpp).
struct KeptState {
    OUString loadedFrom; // the template's URL
    Reference<css::document::XUndoManager> undo;
    Reference<css::document::XDocumentProperties> properties;
    // The properties that storing and printing may set, as loaded; which of them they were seen
    // to set (the print date always is).
    OUString printedBy, modifiedBy;
    css::util::DateTime printDate, modificationDate;
    sal_Int16 editingCycles = 0;
    sal_Int32 editingDuration = 0;
    bool propertiesLearnt = false;
    unsigned changing = 0;
    css::uno::Sequence<css::beans::NamedValue> statistics; // pages, words, ...
    // The pages as laid out, asked through the (hidden) view's cursor.
    Reference<css::text::XTextViewCursor> view;
    Reference<css::text::XPageCursor> pageCursor;
    sal_Int16 pages = 0;
    bool viewMoved = false; // the view's cursor is not at the start, where a load leaves it
    // The document is as it was loaded; or changed by a replace since.
    bool pristine = true;
    bool replaced = false;
    bool replacedMore = false; // more than one replace, each a step to undo
    // Where the first replace found the marker, with the text around it before the replace, so
    // that the next name needs no search.
    QString marker;
    Reference<css::text::XTextCursor> place;
    Reference<css::text::XText> container;
    OUString containerText;
    // What the last replace of a pattern learnt of its matches while the document was as loaded:
    // given back to that state, the same search finds the same matches, so the next name asks
    // the office only for each match and its new text.
    struct Match {
        bool main = false;  // in the main text
        bool split = false; // its formatting changes inside it
        OUString text;
    };
    QString matchesOf; // the pattern
    std::vector<Match> matches;
};

// The interfaces of one document, each asked for once: a second question would be a message.
struct DocumentParts {
    Reference<css::lang::XComponent> component;
    Reference<css::util::XSearchable> searchable;
    Reference<css::text::XText> body;
    Reference<css::frame::XStorable> storable;
    Reference<css::view::XPrintable> printable;
    Reference<css::document::XDocumentProperties> properties;
    Reference<css::awt::XWindow> window;
    rtl::Reference<PrintJobWatcher> watcher;
    QString printer; // the queue the document was last set to print on
    bool frameKnown = false;
    Reference<css::frame::XFrame> frame;
    std::unique_ptr<KeptState> kept; // set by Remember
    // The text of every table cell reachable from the body, nested ones included, found once
    // (see Patterns.cpp).
    std::optional<std::vector<Reference<css::text::XText>>> mainCells;
    // The names of its character properties, asked once; the search for a pattern, made once.
    std::optional<css::uno::Sequence<OUString>> characterProperties;
    Reference<css::util::XSearchDescriptor> patternSearch;
    QString patternSearched;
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
    void SetWindowTitle(SessionDocument& doc, const QString& title) override;
    std::optional<QRect> WindowPlace(SessionDocument& doc) override;
    void PlaceWindow(SessionDocument& doc, const QRect& place) override;
    bool ReplaceFirst(SessionDocument& doc, const QString& findText, const QString& replaceWith) override;
    QStringList FindAll(SessionDocument& doc, const QString& pattern) override;
    int ReplaceAll(SessionDocument& doc, const QString& pattern,
                   const std::function<QString(const QString&)>& valueOf) override;
    void StoreAs(SessionDocument& doc, const QString& url, bool copy) override;
    void ExportPdf(SessionDocument& doc, const QString& url, const QString& title) override;
    PrintResult Print(SessionDocument& doc, const QString& titleUrl, std::chrono::milliseconds printerCheck,
                      const QString& printer) override;
    bool KnowsPrinter(const QString& printer) override;
    void Preview(SessionDocument& doc) override;
    void Close(SessionDocument& doc) override;
    QList<QStringList> ReadTable(const QString& url, const QString& path) override;
    bool Remember(SessionDocument& doc) override;
    bool Restore(SessionDocument& doc) override;
    void Release() noexcept override;

private:
    // Runs f, turning a UNO failure into the layer's error with these facts.
    template <class F>
    auto Guard(FailureFacts facts, F&& f) -> decltype(f());
    // Every match of `pattern`, in and out of the main text; and whether a text is the body or
    // a cell of a table reachable from it.
    Reference<css::container::XIndexAccess> Search(DocumentParts& d, const QString& pattern);
    static bool IsMainText(DocumentParts& d, const Reference<css::text::XText>& where);
    // Stores the document as `url` with `filter`, every question of the office answered no; a
    // copy (`as` false) leaves the document where and as it is.
    void Store(DocumentParts& d, const QString& url, const char* filter, Operation operation = Operation::Saving,
               bool as = true, const css::uno::Sequence<css::beans::PropertyValue>& filterData = {});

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
