// The session's work on documents over UNO: load, find and replace, store, print, preview, close.
#include "officemodule/UnoSession.h"

#include "officemodule/Failures.h"
#include "officemodule/Interaction.h"
#include "officemodule/PrintScheduler.h"

#include <com/sun/star/awt/PosSize.hpp>
#include <com/sun/star/awt/PrinterServer.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/DispatchResultEvent.hpp>
#include <com/sun/star/frame/DispatchResultState.hpp>
#include <com/sun/star/frame/XController2.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>
#include <com/sun/star/view/XPrintJobBroadcaster.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstdint>
#include <future>
#include <sys/stat.h>

namespace office {

namespace {

// After print() returns, how long the job's final state may take to arrive.
constexpr auto kPrintStateTimeout = std::chrono::seconds(30);

// findFirst falls back to frames, headers, footers and notes when the body has no match, so a
// hit counts only when it lies in the body or in a cell of a table reachable from the body.
bool InMainText(const Reference<css::text::XText>& where, const Reference<css::text::XText>& body) {
    if (where == body)
        return true;
    if (!Reference<css::table::XCell>(where, UNO_QUERY).is())
        return false;
    for (const auto& cell : TableCellsOf(body))
        if (cell == where)
            return true;
    return false;
}

// What tells a file written anew from the one that was there.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0, changed = 0; // ns
    bool operator==(const FileState&) const = default;
};

std::optional<FileState> StateOf(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileState{st.st_dev, st.st_ino, st.st_size,
                     std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                     std::int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

} // namespace

SessionDocument::SessionDocument(std::unique_ptr<DocumentParts> parts) : parts_(std::move(parts)) {}
SessionDocument::~SessionDocument() = default;

Reference<css::frame::XFrame> Frame(DocumentParts& d) {
    if (!d.frameKnown) {
        Reference<css::frame::XModel> model(d.component, UNO_QUERY_THROW);
        if (Reference<css::frame::XController> controller = model->getCurrentController(); controller.is())
            d.frame = controller->getFrame();
        if (d.frame.is())
            d.window = d.frame->getContainerWindow();
        d.frameKnown = true;
    }
    return d.frame;
}

void Show(DocumentParts& d, bool visible) {
    // Shown, a kept template has its cursor at the start, as a document just loaded does.
    if (visible && d.kept && d.kept->viewMoved) {
        d.kept->view->gotoStart(false);
        d.kept->viewMoved = false;
    }
    Frame(d);
    if (!d.window.is())
        return;
    d.window->setVisible(visible);
    if (visible)
        if (Reference<css::awt::XTopWindow> top{d.window, UNO_QUERY}; top.is())
            top->toFront();
}

std::shared_ptr<SessionDocument> UnoSession::Load(const QString& url, const QString& path, bool show,
                                                  const QString& filter) {
    if (!Usable())
        Raise(Failure::ConnectionLost);
    const rtl::Reference<DecliningHandler> asked = new DecliningHandler;
    try {
        // Read-only: no lock file beside the template, and one open elsewhere still opens. No
        // question of the office reaches the desktop: the handler says no to each, and a box it
        // shows by itself is closed.
        std::vector<css::beans::PropertyValue> args{
            Prop("Hidden", Any(true)), Prop("ReadOnly", Any(true)),
            Prop("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
            Prop("UpdateDocMode", Any(css::document::UpdateDocMode::NO_UPDATE)),
            Prop("InteractionHandler", Any(Reference<css::task::XInteractionHandler>(asked.get())))};
        if (!filter.isEmpty())
            args.push_back(Prop("FilterName", Any(ToOU(filter))));
        Reference<css::lang::XComponent> component;
        {
            DialogCloser closer(parts_->remote, asked);
            component = parts_->loader->loadComponentFromURL(
                ToOU(url), "_blank", 0, css::uno::Sequence<css::beans::PropertyValue>(args.data(), sal_Int32(args.size())));
        }
        if (!component.is())
            Raise(LoadFailure(asked->What(), Failure::DocumentNotOpened), {.operation = Operation::Opening, .path = path});
        auto parts = std::make_unique<DocumentParts>();
        parts->component = component;
        auto doc = std::make_shared<SessionDocument>(std::move(parts));
        if (show)
            Show(doc->Parts(), true);
        return doc;
    } catch (const css::uno::Exception& e) {
        const Failure kind = CurrentFailure(Operation::Opening);
        if (kind == Failure::ConnectionLost)
            parts_->lost->store(true);
        // The office names the file by its URL, percent-encoded: the user knows it by its path.
        Raise(LoadFailure(asked->What(), kind),
              {.operation = Operation::Opening, .path = path, .detail = NamePathInMessage(Description(e), url, path)});
    }
}

QString UnoSession::StoreCopy(SessionDocument& doc, const QString& folderUrl) {
    return Guard({.operation = Operation::ShowingWindow}, [&] {
        DocumentParts& d = doc.Parts();
        if (!d.storable.is())
            d.storable.set(d.component, UNO_QUERY_THROW);
        QString name = FromOU(Reference<css::frame::XModel>(d.component, UNO_QUERY_THROW)->getURL());
        name = name.mid(name.lastIndexOf(u'/') + 1);
        if (name.isEmpty())
            name = QStringLiteral("document");
        const QString url = folderUrl + u'/' + name;
        d.storable->storeToURL(ToOU(url), Props({Prop("FilterName", Any(OUString("writer8"))),
                                                 Prop("Overwrite", Any(true))}));
        return url;
    });
}

std::optional<bool> UnoSession::WindowVisible(SessionDocument& doc) {
    return Guard({.operation = Operation::LookingAtWindow}, [&]() -> std::optional<bool> {
        DocumentParts& d = doc.Parts();
        Frame(d);
        if (Reference<css::awt::XWindow2> window{d.window, UNO_QUERY}; window.is())
            return window->isVisible();
        return std::nullopt;
    });
}

void UnoSession::SetWindowVisible(SessionDocument& doc, bool visible) {
    Guard({.operation = visible ? Operation::ShowingWindow : Operation::HidingWindow},
          [&] { Show(doc.Parts(), visible); });
}

void UnoSession::SetWindowTitle(SessionDocument& doc, const QString& title) {
    Guard({.operation = Operation::ShowingWindow}, [&] {
        // Set on the frame, the title stays when the document is stored under another name.
        if (Reference<css::frame::XTitle> titled{Frame(doc.Parts()), UNO_QUERY}; titled.is())
            titled->setTitle(ToOU(title));
    });
}

std::optional<QRect> UnoSession::WindowPlace(SessionDocument& doc) {
    return Guard({.operation = Operation::LookingAtWindow}, [&]() -> std::optional<QRect> {
        DocumentParts& d = doc.Parts();
        Frame(d);
        const Reference<css::awt::XWindow2> window{d.window, UNO_QUERY};
        if (!window.is() || !window->isVisible())
            return std::nullopt;
        const css::awt::Rectangle r = window->getPosSize();
        return QRect(r.X, r.Y, r.Width, r.Height);
    });
}

void UnoSession::PlaceWindow(SessionDocument& doc, const QRect& place) {
    Guard({.operation = Operation::ShowingWindow}, [&] {
        DocumentParts& d = doc.Parts();
        Frame(d);
        if (d.window.is())
            d.window->setPosSize(place.x(), place.y(), place.width(), place.height(), css::awt::PosSize::POSSIZE);
    });
}

bool UnoSession::ReplaceFirst(SessionDocument& doc, const QString& findText, const QString& replaceWith) {
    if (findText.isEmpty())
        return false;
    return Guard({.operation = Operation::Replacing}, [&] {
        DocumentParts& d = doc.Parts();
        KeptState* kept = d.kept.get();
        const bool pristine = kept && kept->pristine;
        if (kept)
            kept->pristine = false;
        // A document given back to its loaded state has the marker where it was found before.
        if (pristine && kept->place.is() && kept->marker == findText) {
            kept->replaced = true;
            kept->place->setString(ToOU(replaceWith));
            return true;
        }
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
            if (InMainText(range->getText(), d.body)) {
                if (kept)
                    kept->replaced = true;
                if (pristine) {
                    kept->marker = findText;
                    kept->place.set(range, UNO_QUERY);
                    kept->container = range->getText();
                    kept->containerText = kept->container->getString();
                }
                range->setString(ToOU(replaceWith));
                return true;
            }
            found = d.searchable->findNext(found, descriptor);
        }
        return false;
    });
}

void UnoSession::StoreAs(SessionDocument& doc, const QString& url, bool copy) {
    Guard({.operation = Operation::Saving, .path = QDir::toNativeSeparators(QUrl(url).toLocalFile())}, [&] {
        DocumentParts& d = doc.Parts();
        if (!d.storable.is())
            d.storable.set(d.component, UNO_QUERY_THROW);
        // Stored where it was stored last (a kept template shown through a run), it first lets go
        // of that file, stored once more beside it as plain text (quick), which then goes: the
        // office does not store a document over the file it holds.
        if (!copy && d.storable->hasLocation() && d.storable->getLocation() == ToOU(url)) {
            const QString scratch = QFileInfo(LocalPath(url)).path() + QStringLiteral("/.~velmora-kept.txt");
            Store(d, FileUrl(scratch), "Text");
            Store(d, url, "MS Word 97");
            QFile::remove(scratch);
            return;
        }
        Store(d, url, "MS Word 97", Operation::Saving, !copy);
    });
}

void UnoSession::Store(DocumentParts& d, const QString& url, const char* filter, Operation operation, bool as,
                       const css::uno::Sequence<css::beans::PropertyValue>& filterData) {
    const rtl::Reference<DecliningHandler> asked = new DecliningHandler;
    // The written document is about as large as the one it was loaded from.
    const auto room = [&] {
        // (A kept template has been stored under the last name's job title since: the template.)
        if (d.kept)
            return 2 * QFileInfo(LocalPath(FromOU(d.kept->loadedFrom))).size();
        if (Reference<css::frame::XModel> model{d.component, UNO_QUERY}; model.is())
            return 2 * QFileInfo(LocalPath(FromOU(model->getURL()))).size();
        return qint64(0);
    };
    const QString path = QDir::toNativeSeparators(LocalPath(url));
    const std::optional<FileState> before = StateOf(LocalPath(url));
    try {
        std::vector<css::beans::PropertyValue> args{
            Prop("FilterName", Any(OUString::createFromAscii(filter))), Prop("Overwrite", Any(true)),
            Prop("InteractionHandler", Any(Reference<css::task::XInteractionHandler>(asked.get())))};
        if (filterData.hasElements())
            args.push_back(Prop("FilterData", Any(filterData)));
        const css::uno::Sequence<css::beans::PropertyValue> props(args.data(), sal_Int32(args.size()));
        if (as)
            d.storable->storeAsURL(ToOU(url), props);
        else
            d.storable->storeToURL(ToOU(url), props);
    } catch (const css::uno::Exception& e) {
        const Failure kind = CurrentFailure(operation);
        if (kind == Failure::ConnectionLost)
            parts_->lost->store(true);
        Raise(kind == Failure::ConnectionLost ? kind : StoreFailure(asked->What(), path, room(), kind),
              {.operation = operation, .path = path, .detail = NamePathInMessage(Description(e), url, path)});
    }
    // A copy that the disk could not take may be passed over in silence: the file is looked at.
    if (!as) {
        const std::optional<FileState> after = StateOf(LocalPath(url));
        if (!after || after == before || after->size == 0)
            Raise(StoreFailure(asked->What(), path, room(), Failure::StoreFailed), {.operation = operation, .path = path});
    }
}

bool UnoSession::KnowsPrinter(const QString& printer) {
    return Guard({.operation = Operation::AskingPrinter}, [&] {
        if (!parts_->printers.is())
            parts_->printers = css::awt::PrinterServer::create(parts_->remote);
        const OUString name = ToOU(printer);
        for (const OUString& known : parts_->printers->getPrinterNames())
            if (known == name)
                return true;
        return false;
    });
}

PrintResult UnoSession::Print(SessionDocument& doc, const QString& titleUrl, std::chrono::milliseconds printerCheck,
                              const QString& printer) {
    return Guard({.operation = Operation::Printing}, [&] {
        DocumentParts& d = doc.Parts();
        if (!d.storable.is())
            d.storable.set(d.component, UNO_QUERY_THROW);
        if (!d.printable.is())
            d.printable.set(d.component, UNO_QUERY_THROW);
        // The scheduler is asked about the printer while the office stores the title, so that the
        // question costs no time of its own; its answer comes before the office is asked about
        // printers, so that a scheduler that does not answer is told within our bound.
        std::future<void> ready =
            std::async(std::launch::async, [printer, printerCheck] { CheckPrinterReady(printer, printerCheck); });
        // The job is titled after the document's file name: store it once more under the title,
        // as plain text (quick), beside our profile. The temporary document is not touched. (A kept
        // template printed for the same name as the last one is there already, and, loaded
        // read-only, could not be stored over itself.)
        if (!titleUrl.isEmpty() && d.storable->getLocation() != ToOU(titleUrl))
            Store(d, titleUrl, "Text");
        ready.get();
        if (d.printer != printer) {
            const OUString name = ToOU(printer);
            auto current = [&] {
                OUString now;
                for (const auto& p : d.printable->getPrinter())
                    if (p.Name == "Name")
                        p.Value >>= now;
                return now;
            };
            if (current() != name) {
                d.printable->setPrinter(Props({Prop("Name", Any(name))}));
                // An office keeps a printer it does not know to itself and prints elsewhere.
                if (current() != name)
                    Raise(Failure::PrinterUnknownToOffice, {.printer = printer});
            }
            d.printer = printer;
        }

        if (!d.watcher.is()) {
            d.watcher = new PrintJobWatcher;
            // The listener goes with the document when it closes.
            Reference<css::view::XPrintJobBroadcaster>(d.component, UNO_QUERY_THROW)->addPrintJobListener(d.watcher.get());
        }
        d.watcher->Forget();
        d.printable->print(Props({Prop("Wait", Any(true))}));
        const auto end = d.watcher->WaitForEnd(kPrintStateTimeout);
        using namespace css::view;
        if (!end)
            Raise(Failure::JobNotConfirmed, {.printer = printer});
        if (*end == PrintableState_JOB_SPOOLING_FAILED || *end == PrintableState_JOB_FAILED)
            return PrintResult::Refused;
        if (*end == PrintableState_JOB_ABORTED)
            Raise(Failure::JobCancelled, {.printer = printer});
        return PrintResult::Printed;
    });
}

void UnoSession::Preview(SessionDocument& doc) {
    Guard({.operation = Operation::Previewing}, [&] {
        // A headless office says yes to showing windows and shows nothing.
        if (parts_->headless)
            Raise(Failure::PreviewNoDisplay);
        DocumentParts& d = doc.Parts();
        Reference<css::frame::XFrame> frame = Frame(d);
        if (!frame.is())
            Raise(Failure::PreviewNoWindow);
        Show(d, true);
        if (!parts_->dispatcher.is())
            parts_->dispatcher = css::frame::DispatchHelper::create(parts_->remote);
        const Any result = parts_->dispatcher->executeDispatch(Reference<css::frame::XDispatchProvider>(frame, UNO_QUERY_THROW),
                                                               ".uno:PrintPreview", OUString(), 0, {});
        css::frame::DispatchResultEvent event;
        bool shown = (result >>= event) && event.State == css::frame::DispatchResultState::SUCCESS;
        if (!shown && (result >>= event) && event.State == css::frame::DispatchResultState::DONTKNOW)
            if (Reference<css::frame::XController2> view{frame->getController(), UNO_QUERY}; view.is())
                shown = view->getViewControllerName() == "PrintPreview";
        if (!shown)
            Raise(Failure::PreviewFailed);
    });
}

void UnoSession::Close(SessionDocument& doc) {
    Guard({.operation = Operation::Closing}, [&] {
        DocumentParts& d = doc.Parts();
        if (Reference<css::util::XCloseable> closeable{d.component, UNO_QUERY}; closeable.is())
            closeable->close(true);
        else
            d.component->dispose();
    });
}

} // namespace office
