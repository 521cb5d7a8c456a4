// The session over UNO: the office module's side of Session.h.
#include "platform/office/Session.h"

#include "platform/office/Module.h"
#include "platform/office/PrintScheduler.h"
#include "platform/office/Uno.h"

#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/DispatchResultEvent.hpp>
#include <com/sun/star/frame/DispatchResultState.hpp>
#include <com/sun/star/frame/XController2.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XDispatchHelper.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <com/sun/star/view/PrintJobEvent.hpp>
#include <com/sun/star/view/XPrintJobBroadcaster.hpp>
#include <com/sun/star/view/XPrintJobListener.hpp>
#include <com/sun/star/view/XPrintable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace office {

using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

// How often connecting looks again once the office has been started.
constexpr auto kConnectRetry = std::chrono::milliseconds(10);
// After print() returns, how long the job's final state may take to arrive.
constexpr auto kPrintStateTimeout = std::chrono::seconds(30);

// The office's print-job events arrive on a bridge thread.
class PrintJobWatcher : public cppu::WeakImplHelper1<css::view::XPrintJobListener> {
public:
    // States are queued instead of keeping just the latest, so one that arrives before WaitForEnd
    // starts to wait is still found there.
    void SAL_CALL printJobEvent(const css::view::PrintJobEvent& event) override {
        std::lock_guard lock(mutex_);
        states_.push_back(event.State);
        changed_.notify_all();
    }
    // Wakes a waiting WaitForEnd when the document goes away, so that it does not sit out its
    // whole timeout for a state that can no longer come.
    void SAL_CALL disposing(const css::lang::EventObject&) override {
        std::lock_guard lock(mutex_);
        disposed_ = true;
        changed_.notify_all();
    }

    // One watcher serves each print of its document. Without this, the COMPLETED left by the first
    // job would end the wait for the second at once.
    void Forget() {
        std::lock_guard lock(mutex_);
        states_.clear();
    }

    // The final state of the job, or nothing when none came in time.
    std::optional<css::view::PrintableState> WaitForEnd(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        std::optional<css::view::PrintableState> end;
        // The predicate runs under the lock and before the first sleep, so a job that has already
        // ended returns without waiting. It leaves its answer in end: with STARTED, SPOOLED,
        // COMPLETED queued, the result is SPOOLED, the first final one. The queue is searched
        // before disposed_ is looked at, so a final state wins over a disposal. A timeout or a
        // bare disposal leaves end empty.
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

    // SPOOLED counts as an end, so a wait is over once the job is handed on, without staying for
    // the printer. States not listed here, such as JOB_STARTED, keep WaitForEnd waiting.
    static bool IsFinal(css::view::PrintableState s) {
        using namespace css::view;
        return s == PrintableState_JOB_SPOOLED || s == PrintableState_JOB_COMPLETED ||
               s == PrintableState_JOB_ABORTED || s == PrintableState_JOB_FAILED ||
               s == PrintableState_JOB_SPOOLING_FAILED;
    }

private:
    // Guards states_ and disposed_, which a bridge thread writes while the printing thread reads
    // them.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<css::view::PrintableState> states_;
    // Set once and not taken back by Forget: a disposed broadcaster sends no more events.
    bool disposed_ = false;
};

// Notices when the bridge goes down (the office quit or was killed); runs on a bridge thread.
class BridgeWatcher : public cppu::WeakImplHelper1<css::lang::XEventListener> {
public:
    // The flag is shared and not a pointer into the session, so an event that arrives late, after
    // the session is gone, still writes to live memory.
    explicit BridgeWatcher(std::shared_ptr<std::atomic<bool>> lost) : lost_(std::move(lost)) {}
    void SAL_CALL disposing(const css::lang::EventObject&) override { lost_->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> lost_;
};

} // namespace

struct SessionParts {
    // This process's own UNO context, which makes the connector and the bridge. The remote one
    // below belongs to the office and is reached through that bridge.
    Reference<css::uno::XComponentContext> local;
    Reference<css::bridge::XBridge> bridge;
    Reference<css::uno::XComponentContext> remote;
    Reference<css::frame::XComponentLoader> loader;
    // Empty until the first Preview, then kept for the session.
    Reference<css::frame::XDispatchHelper> dispatcher;
    // Goes from false to true and never back. It is set by BridgeWatcher, and by Guard and Load
    // when a call fails with kDisconnected.
    std::shared_ptr<std::atomic<bool>> lost = std::make_shared<std::atomic<bool>>(false);
    bool headless = false; // the office was started (or is to be) without a display
    std::atomic<bool> released{false};
    // The printer's name once PrinterName has learned it; empty means not known yet.
    QString printer;
};

// The interfaces of one document, each asked for once: a second question would be a message.
struct DocumentParts {
    Reference<css::lang::XComponent> component;
    Reference<css::util::XSearchable> searchable;
    Reference<css::text::XText> body;
    Reference<css::frame::XStorable> storable;
    Reference<css::view::XPrintable> printable;
    // Filled by Frame() along with the frame, so call that before reading it.
    Reference<css::awt::XWindow> window;
    // Made by the first Print. It is held by its class and not as an interface, because Print also
    // needs Forget and WaitForEnd.
    rtl::Reference<PrintJobWatcher> watcher;
    // Tells "not asked yet" from "asked, and there is none": a null frame alone could mean either.
    bool frameKnown = false;
    Reference<css::frame::XFrame> frame;
};

OpenDocument::OpenDocument(std::unique_ptr<DocumentParts> parts) : parts_(std::move(parts)) {}
// Drops the references held in parts_ and no more; closing the document in the office is the work
// of Close. It is defined here, where DocumentParts is a complete type that unique_ptr can delete.
OpenDocument::~OpenDocument() = default;

namespace {

// Goes from model to controller to frame to container window, and remembers the outcome in d, a
// missing frame included. May return null, so callers have to check.
Reference<css::frame::XFrame> Frame(DocumentParts& d) {
    if (!d.frameKnown) {
        Reference<css::frame::XModel> model(d.component, UNO_QUERY_THROW);
        if (Reference<css::frame::XController> controller = model->getCurrentController(); controller.is())
            d.frame = controller->getFrame();
        if (d.frame.is())
            d.window = d.frame->getContainerWindow();
        // Set last: if one of the calls above throws, the next caller asks again instead of taking
        // a half-filled answer as final.
        d.frameKnown = true;
    }
    return d.frame;
}

void Show(DocumentParts& d, bool visible) {
    // Called for its side effect, which is to fill d.window. A document without a window is left
    // alone, with no error.
    Frame(d);
    if (!d.window.is())
        return;
    // Visible first and raised second, since bringing a hidden window to the front would show
    // nothing.
    d.window->setVisible(visible);
    if (visible)
        if (Reference<css::awt::XTopWindow> top{d.window, UNO_QUERY}; top.is())
            top->toFront();
}

// findFirst falls back to frames, headers, footers and notes when the body has no match, so a
// hit counts only when it lies in the body or in a cell of a table reachable from the body.
bool InMainText(const Reference<css::text::XText>& where, const Reference<css::text::XText>& body) {
    // Comparing two references asks whether they are the same UNO object, not whether their text
    // is equal.
    if (where == body)
        return true;
    // A text that is neither the body nor a cell, such as a header or a note, is turned down here
    // without the costly walk below. A cell of a table inside a header passes this test, but the
    // walk does not meet it and the answer is still false.
    if (!Reference<css::table::XCell>(where, UNO_QUERY).is())
        return false;
    // Walk the body's tables, nested ones included, looking for that cell.
    std::vector<Reference<css::text::XText>> texts{body};
    // Breadth first: texts grows while it is walked, so it has to be indexed, as push_back would
    // invalidate iterators. With one table of two cells it becomes body, A1, B1; a table nested in
    // A1 adds its cells after B1. The limit of 10000 texts bounds the number of messages to the
    // office.
    for (std::size_t i = 0; i < texts.size() && i < 10000; ++i) {
        Reference<css::container::XEnumerationAccess> access(texts[i], UNO_QUERY);
        if (!access.is())
            continue;
        auto items = access->createEnumeration();
        while (items->hasMoreElements()) {
            // The enumeration yields paragraphs as well as tables; for a paragraph the query gives
            // null and it is passed over.
            Reference<css::text::XTextTable> table(items->nextElement(), UNO_QUERY);
            if (!table.is())
                continue;
            for (const OUString& name : table->getCellNames()) {
                Reference<css::text::XText> cell(table->getCellByName(name), UNO_QUERY);
                if (!cell.is())
                    continue;
                if (cell == where)
                    return true;
                // Queued so that tables nested in this cell are searched in their turn.
                texts.push_back(cell);
            }
        }
    }
    return false;
}

} // namespace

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
    std::shared_ptr<OpenDocument> Load(const QString& url, const QString& path, bool show, const QString& filter) override;
    QString StoreCopy(OpenDocument& doc, const QString& folderUrl) override;
    std::optional<bool> WindowVisible(OpenDocument& doc) override;
    void SetWindowVisible(OpenDocument& doc, bool visible) override;
    bool ReplaceFirst(OpenDocument& doc, const QString& findText, const QString& replaceWith) override;
    void StoreAs(OpenDocument& doc, const QString& url) override;
    PrintResult Print(OpenDocument& doc, const QString& titleUrl, std::chrono::milliseconds printerCheck) override;
    QString PrinterName(OpenDocument& doc) override;
    void Preview(OpenDocument& doc) override;
    void Close(OpenDocument& doc) override;
    void Release() noexcept override;

private:
    // Wraps the calls that talk to the office: it refuses an unusable session, and turns UNO
    // exceptions into the errors that callers of Session expect. Calls may nest, as when Print
    // calls PrinterName.
    template <class F>
    auto Guard(F&& f) -> decltype(f());

    std::unique_ptr<SessionParts> parts_;
};

UnoSession::UnoSession() : parts_(std::make_unique<SessionParts>()) {}

// Release may have run already; a second run finds empty references and does nothing more.
UnoSession::~UnoSession() { Release(); }

// Reads two local flags and sends nothing to the office. True therefore means that no loss has
// been noticed so far, and the next call can still fail with kDisconnected.
bool UnoSession::Usable() const { return !parts_->released && !parts_->lost->load(); }

template <class F>
auto UnoSession::Guard(F&& f) -> decltype(f()) {
    // Has to come before f runs: after Release the references that f would use are null.
    if (!Usable())
        Raise(QStringLiteral("The object invoked has disconnected from its clients"), kDisconnected);
    try {
        return f();
    } catch (const css::uno::Exception& e) {
        const std::uint32_t code = CurrentCode();
        // Marks the session lost right away, without waiting for the bridge's own event, so that
        // the next Usable() already says no.
        if (code == kDisconnected)
            parts_->lost->store(true);
        Raise(Description(e), code);
    }
}

// Tries the pipe first and starts an office only when nothing listens there, so one that is
// already running is used again. After that it retries until the office answers, the caller
// cancels or the deadline passes. The caller shares started: if it is already true on entry, the
// first failed attempt does not start a process.
std::shared_ptr<Session> UnoSession::Connect(std::shared_ptr<IOfficeProcess> instance, bool headless,
                                          std::chrono::steady_clock::time_point deadline,
                                          std::shared_ptr<std::atomic<bool>> cancelled,
                                          std::shared_ptr<std::atomic<bool>> started) {
    std::shared_ptr<UnoSession> session(new UnoSession);
    SessionParts& s = *session->parts_;
    s.headless = headless;
    try {
        s.local = cppu::defaultBootstrap_InitialComponentContext();
    } catch (const css::uno::Exception& e) {
        Raise(Description(e), kServerExecFailure);
    }

    const OUString pipe = ToOU(QStringLiteral("pipe,name=%1").arg(instance->PipeName()));
    // Serves the timeout message alone; the loop compares with the deadline itself. A deadline 45
    // s ahead gives about 44999 ms, which three significant digits print as "45".
    const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    bool remade = false;
    try {
        auto connector = css::connection::Connector::create(s.local);
        auto factory = css::bridge::BridgeFactory::create(s.local);
        for (;;) {
            try {
                // Comes before the checks for cancelling and for the deadline, so at least one
                // attempt is made even if the deadline is already past. Only NoConnectException
                // leads to a retry; other UNO exceptions leave the loop for the handlers below.
                auto connection = connector->connect(pipe);
                // The empty name asks for a new bridge that is not registered under a name. The
                // null provider means that this side offers the office no objects of its own.
                s.bridge = factory->createBridge(OUString(), "urp", connection, nullptr);
                break;
            } catch (const css::connection::NoConnectException&) {
                // Checked ahead of Start, so a connect that is already cancelled does not launch
                // an office.
                if (cancelled->load())
                    Raise(QStringLiteral("Starting the office suite was given up"), kServerExecFailure);
                if (!started->load()) {
                    instance->Start(s.headless);
                    // Set after Start returns: if that throws, the flag still says that nothing
                    // was started.
                    started->store(true);
                } else if (instance->StartedProcessEnded() && instance->Processes().isEmpty()) {
                    // It went without ever listening: a profile it cannot use. Once more on a new one.
                    if (remade)
                        Raise(QStringLiteral("The office suite exited at start"), kServerExecFailure);
                    // Allows one new profile for each Connect. A second early exit then raises,
                    // where otherwise the loop would go on discarding profiles until the deadline.
                    remade = true;
                    instance->DiscardProfile();
                    instance->Start(s.headless);
                }
                if (std::chrono::steady_clock::now() >= deadline)
                    Raise(QStringLiteral("The office suite did not answer on pipe %1 within %2 s")
                              .arg(instance->PipeName())
                              .arg(double(bound.count()) / 1000.0, 0, 'g', 3),
                          kServerExecFailure);
                std::this_thread::sleep_for(kConnectRetry);
            }
        }
        // Registered before the first object is fetched through the bridge, so a loss during the
        // rest of the set-up is noticed too. The listener container takes a counted reference,
        // which owns the new watcher.
        Reference<css::lang::XComponent>(s.bridge, UNO_QUERY_THROW)->addEventListener(new BridgeWatcher(s.lost));
        // The office's root object, from which its other services are made. A plain query leaves
        // null on failure, so that the check below can raise its own message and code.
        s.remote.set(s.bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY);
        if (!s.remote.is())
            Raise(QStringLiteral("Interface not supported"), 0x80004002u);
        s.loader.set(css::frame::Desktop::create(s.remote), UNO_QUERY_THROW);
    } catch (const EOleException&) {
        // Errors raised in our own form keep their text and code; only the connection has to be
        // taken down first.
        session->Release();
        throw;
    } catch (const css::uno::Exception& e) {
        // Read before Release, which makes UNO calls and handles exceptions of its own.
        const std::uint32_t code = CurrentCode();
        session->Release();
        Raise(Description(e), code);
    }
    return session;
}

void UnoSession::Release() noexcept {
    SessionParts& s = *parts_;
    // Set before anything is cleared, so that Guard and Load turn new calls away instead of using
    // null references.
    s.released = true;
    try {
        // The order matters: the office's objects are let go while the bridge can still carry the
        // message, then the bridge is disposed, and last the local context that made it. Errors
        // are swallowed because an office that has died must not stop the clean-up, and because
        // the method is noexcept.
        s.dispatcher.clear();
        s.loader.clear();
        s.remote.clear();
        if (Reference<css::lang::XComponent> c{s.bridge, UNO_QUERY}; c.is())
            c->dispose();
    } catch (...) {
    }
    // Outside the try, so the reference is dropped even when dispose throws.
    s.bridge.clear();
    try {
        if (Reference<css::lang::XComponent> c{s.local, UNO_QUERY}; c.is())
            c->dispose();
    } catch (...) {
    }
    s.local.clear();
}

// Does Guard's work by itself, since its error text must also have the URL replaced by the path,
// which Guard knows nothing of. The document is loaded hidden, with macros and link updates off,
// and is shown afterwards if asked for.
std::shared_ptr<OpenDocument> UnoSession::Load(const QString& url, const QString& path, bool show,
                                               const QString& filter) {
    if (!Usable())
        Raise(QStringLiteral("The object invoked has disconnected from its clients"), kDisconnected);
    try {
        // Read-only: no lock file beside the template, and one open elsewhere still opens.
        std::vector<css::beans::PropertyValue> args{
            Prop("Hidden", Any(true)), Prop("ReadOnly", Any(true)),
            Prop("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
            Prop("UpdateDocMode", Any(css::document::UpdateDocMode::NO_UPDATE))};
        // Without a filter name the office detects the file type by itself.
        if (!filter.isEmpty())
            args.push_back(Prop("FilterName", Any(ToOU(filter))));
        // "_blank" gives the document a new frame of its own, so documents that are already open
        // are not replaced.
        Reference<css::lang::XComponent> component = parts_->loader->loadComponentFromURL(
            ToOU(url), "_blank", 0, css::uno::Sequence<css::beans::PropertyValue>(args.data(), sal_Int32(args.size())));
        // The loader may report failure by returning null instead of throwing, so both ways have
        // to be handled.
        if (!component.is())
            Raise(QStringLiteral("Cannot open the document %1").arg(path), kInvalidArg);
        auto parts = std::make_unique<DocumentParts>();
        parts->component = component;
        auto doc = std::make_shared<OpenDocument>(std::move(parts));
        if (show)
            Show(doc->Parts(), true);
        return doc;
    } catch (const css::uno::Exception& e) {
        const std::uint32_t code = CurrentCode();
        if (code == kDisconnected)
            parts_->lost->store(true);
        // The office names the file by its URL, percent-encoded: the user knows it by its path.
        Raise(NamePathInMessage(Description(e), url, path), code);
    }
}

// Writes a copy in the office's own text format and returns its URL. The document stays tied to
// its present file, because storeToURL, unlike storeAsURL, does not move it.
QString UnoSession::StoreCopy(OpenDocument& doc, const QString& folderUrl) {
    return Guard([&] {
        DocumentParts& d = doc.Parts();
        if (!d.storable.is())
            d.storable.set(d.component, UNO_QUERY_THROW);
        QString name = FromOU(Reference<css::frame::XModel>(d.component, UNO_QUERY_THROW)->getURL());
        name = name.mid(name.lastIndexOf(u'/') + 1);
        if (name.isEmpty())
            name = QStringLiteral("document");
        // The slash is added here, so folderUrl is expected without one at its end.
        const QString url = folderUrl + u'/' + name;
        d.storable->storeToURL(ToOU(url), Props({Prop("FilterName", Any(OUString("writer8"))),
                                                 Prop("Overwrite", Any(true))}));
        return url;
    });
}

// Nothing is returned when the document has no window or the window cannot be asked, which is not
// the same as hidden.
std::optional<bool> UnoSession::WindowVisible(OpenDocument& doc) {
    return Guard([&]() -> std::optional<bool> {
        DocumentParts& d = doc.Parts();
        Frame(d);
        if (Reference<css::awt::XWindow2> window{d.window, UNO_QUERY}; window.is())
            return window->isVisible();
        return std::nullopt;
    });
}

void UnoSession::SetWindowVisible(OpenDocument& doc, bool visible) {
    Guard([&] { Show(doc.Parts(), visible); });
}

bool UnoSession::ReplaceFirst(OpenDocument& doc, const QString& findText, const QString& replaceWith) {
    // Answered before Guard, so an empty search is a plain false even on a lost session.
    if (findText.isEmpty())
        return false;
    return Guard([&] {
        DocumentParts& d = doc.Parts();
        // Both are fetched together, so one test covers them. The body is kept because InMainText
        // compares each hit's text with it.
        if (!d.searchable.is()) {
            d.searchable.set(d.component, UNO_QUERY_THROW);
            d.body = Reference<css::text::XTextDocument>(d.component, UNO_QUERY_THROW)->getText();
        }
        // A new descriptor searches literal text, any case, inside words too: as a plain find does.
        Reference<css::util::XSearchDescriptor> descriptor = d.searchable->createSearchDescriptor();
        descriptor->setSearchString(ToOU(findText));
        Reference<css::uno::XInterface> found = d.searchable->findFirst(descriptor);
        // Hits outside the main text come after all hits in it; a few steps on is enough to be sure.
        for (int step = 0; found.is() && step < 64; ++step) {
            Reference<css::text::XTextRange> range(found, UNO_QUERY);
            if (!range.is())
                break;
            // getText() names the text that directly holds the hit: the body, a cell, a header and
            // so on.
            if (InMainText(range->getText(), d.body)) {
                // An empty replaceWith deletes the match.
                range->setString(ToOU(replaceWith));
                return true;
            }
            // Goes on from the rejected hit. After 64 hits outside the main text the search gives
            // up and reports no match.
            found = d.searchable->findNext(found, descriptor);
        }
        return false;
    });
}

// storeAsURL ties the document to the new file, so a later StoreCopy takes its name from this URL.
// The filter decides the format, whatever extension the URL has.
void UnoSession::StoreAs(OpenDocument& doc, const QString& url) {
    Guard([&] {
        DocumentParts& d = doc.Parts();
        if (!d.storable.is())
            d.storable.set(d.component, UNO_QUERY_THROW);
        d.storable->storeAsURL(ToOU(url), Props({Prop("FilterName", Any(OUString("MS Word 97"))),
                                                 Prop("Overwrite", Any(true))}));
    });
}

QString UnoSession::PrinterName(OpenDocument& doc) {
    return Guard([&] {
        // The office reads its printers once, when it starts, and every document prints on its
        // default: one question per session is enough.
        if (parts_->printer.isEmpty()) {
            DocumentParts& d = doc.Parts();
            if (!d.printable.is())
                d.printable.set(d.component, UNO_QUERY_THROW);
            OUString name;
            // The printer comes as a list of named values. If there is no "Name", the result stays
            // empty and is not taken as known, so the next call asks again.
            for (const auto& p : d.printable->getPrinter())
                if (p.Name == "Name")
                    p.Value >>= name;
            parts_->printer = FromOU(name);
        }
        return parts_->printer;
    });
}

PrintResult UnoSession::Print(OpenDocument& doc, const QString& titleUrl, std::chrono::milliseconds printerCheck) {
    return Guard([&] {
        DocumentParts& d = doc.Parts();
        if (!d.storable.is())
            d.storable.set(d.component, UNO_QUERY_THROW);
        if (!d.printable.is())
            d.printable.set(d.component, UNO_QUERY_THROW);
        // The scheduler is asked about the printer while the office stores the title, so that
        // the question costs no time of its own. The first time, before the office is asked for
        // its printer: a scheduler that does not answer is told within our bound, not the office's.
        const QString known = parts_->printer;
        // A future from std::async waits for its task when destroyed. If storing the title throws,
        // leaving this scope therefore still waits for the printer check to finish.
        std::future<void> ready;
        if (!known.isEmpty())
            ready = std::async(std::launch::async, [known, printerCheck] { CheckPrinterReady(known, printerCheck); });
        else
            PrintScheduler(printerCheck).Ping();
        // The job is titled after the document's file name: store it once more under the title,
        // as plain text (quick), beside our profile. The temporary document is not touched.
        if (!titleUrl.isEmpty())
            d.storable->storeAsURL(ToOU(titleUrl), Props({Prop("FilterName", Any(OUString("Text"))),
                                                          Prop("Overwrite", Any(true))}));
        // After the first time this returns the remembered name without a message to the office.
        const QString printer = PrinterName(doc);
        // get() rethrows here whatever the check threw on its thread, so a printer that is not
        // ready stops us before a job exists. On the first print the name has only just become
        // known, and the check runs here directly.
        if (ready.valid())
            ready.get();
        else
            CheckPrinterReady(printer, printerCheck);

        if (!d.watcher.is()) {
            d.watcher = new PrintJobWatcher;
            // The listener goes with the document when it closes.
            Reference<css::view::XPrintJobBroadcaster>(d.component, UNO_QUERY_THROW)->addPrintJobListener(d.watcher.get());
        }
        // The order has to be forget, print, wait: clearing after print() could throw away the
        // state of the very job we wait for.
        d.watcher->Forget();
        // "Wait" makes print() return only when the job has been dealt with. Its events travel on
        // another thread and may come a little later, hence the wait that follows.
        d.printable->print(Props({Prop("Wait", Any(true))}));
        const auto end = d.watcher->WaitForEnd(kPrintStateTimeout);
        using namespace css::view;
        if (!end)
            Raise(QStringLiteral("The printer %1 did not confirm the print job").arg(printer), kFail);
        // A failed job is an answer for the caller to act on, while a missing or cancelled one is
        // raised as an error.
        if (*end == PrintableState_JOB_SPOOLING_FAILED || *end == PrintableState_JOB_FAILED)
            return PrintResult::Refused;
        if (*end == PrintableState_JOB_ABORTED)
            Raise(QStringLiteral("Printing on %1 was cancelled").arg(printer), kFail);
        // What remains is SPOOLED or COMPLETED, so Printed can mean that the job was handed on and
        // not that paper has come out.
        return PrintResult::Printed;
    });
}

void UnoSession::Preview(OpenDocument& doc) {
    Guard([&] {
        // A headless office says yes to showing windows and shows nothing.
        if (parts_->headless)
            Raise(QStringLiteral("Print preview needs a display, and the office suite has none"), kFail);
        DocumentParts& d = doc.Parts();
        Reference<css::frame::XFrame> frame = Frame(d);
        if (!frame.is())
            Raise(QStringLiteral("The document has no window"), kFail);
        // Documents are loaded hidden, so the window has to be shown before the preview is opened
        // in it.
        Show(d, true);
        // Made from the remote context, so the helper lives in the office and the dispatch runs
        // there.
        if (!parts_->dispatcher.is())
            parts_->dispatcher = css::frame::DispatchHelper::create(parts_->remote);
        const Any result = parts_->dispatcher->executeDispatch(Reference<css::frame::XDispatchProvider>(frame, UNO_QUERY_THROW),
                                                               ".uno:PrintPreview", OUString(), 0, {});
        // The extraction fails if the result holds something other than this event, and shown then
        // stays false.
        css::frame::DispatchResultEvent event;
        bool shown = (result >>= event) && event.State == css::frame::DispatchResultState::SUCCESS;
        // DONTKNOW means that the command ran without reporting success, so the view itself is
        // asked. The controller is fetched anew from the frame, because opening the preview
        // changes the view.
        if (!shown && (result >>= event) && event.State == css::frame::DispatchResultState::DONTKNOW)
            if (Reference<css::frame::XController2> view{frame->getController(), UNO_QUERY}; view.is())
                shown = view->getViewControllerName() == "PrintPreview";
        if (!shown)
            Raise(QStringLiteral("The print preview could not be shown"), kFail);
    });
}

void UnoSession::Close(OpenDocument& doc) {
    Guard([&] {
        DocumentParts& d = doc.Parts();
        // Passing true hands over ownership: whoever vetoes the close has to close the document
        // later. The veto itself still arrives as an exception and leaves through Guard. A
        // component that cannot be closed this way is disposed instead.
        if (Reference<css::util::XCloseable> closeable{d.component, UNO_QUERY}; closeable.is())
            closeable->close(true);
        else
            d.component->dispose();
    });
}

// ---- the module's entry ----------------------------------------------------------------

namespace {

// Holds no state of its own; what belongs to a connection lives in the UnoSession that Connect
// returns, so one module object can serve several sessions.
class UnoModule final : public IOfficeModule {
public:
    std::shared_ptr<Session> Connect(std::shared_ptr<IOfficeProcess> process, bool headless,
                                     std::chrono::steady_clock::time_point deadline,
                                     std::shared_ptr<std::atomic<bool>> cancelled,
                                     std::shared_ptr<std::atomic<bool>> started) override {
        return UnoSession::Connect(std::move(process), headless, deadline, std::move(cancelled), std::move(started));
    }
    // The office:: is needed: inside the class the plain name finds this method, which would call
    // itself without end. The same holds for PrintServer below.
    QString FileUrl(const QString& path) override { return office::FileUrl(path); }
    int UnfinishedJobs(const QString& printer, std::chrono::milliseconds bound) override {
        PrintScheduler scheduler(bound);
        // Checked before counting, so an error about the printer is reported in place of a number.
        CheckPrinterReady(scheduler, printer);
        return scheduler.ActiveJobs();
    }
    PrintServerName PrintServer() override { return office::PrintServer(); }
};

} // namespace

} // namespace office

// C linkage keeps the name unmangled, so that a host can look it up by its plain text, and the
// attribute exports it even when the library is built with hidden symbols.
extern "C" __attribute__((visibility("default"))) office::IOfficeModule* velmora_office_module() {
    // Made on the first call, once, even if several threads call together. The caller borrows the
    // pointer and must not delete it.
    static office::UnoModule module;
    return &module;
}
