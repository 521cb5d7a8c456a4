// IOfficeServer over LibreOffice Writer, driven through UNO across a named pipe.
//
// The office runs as its own process; we reach it on a pipe named per user and HOME, start it
// detached when nobody listens there, and let go of it without asking it to quit. Every UNO
// failure leaves this file as EOleException; a lost bridge (office closed or killed) marks the
// connection dead so that the next use connects afresh.
#include "platform/office/LibreOffice.h"

#include "platform/Exceptions.h"
#include "platform/Office.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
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
#include <osl/file.hxx>
#include <rtl/ref.hxx>

#include <cups/cups.h>

#include <atomic>
#include <langinfo.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace css = com::sun::star;
using rtl::OUString;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace office {

namespace {

constexpr const char* kOfficeBinary = "/usr/lib/libreoffice/program/soffice";
constexpr const char* kUreBootstrap = "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc";
constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kRetryEvery = std::chrono::milliseconds(100);
// After print() returns, how long we wait for the job's final state to arrive.
constexpr auto kPrintStateTimeout = std::chrono::seconds(30);

QString HomeDir() {
    if (const char* h = std::getenv("HOME"); h && *h)
        return QString::fromLocal8Bit(h);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return QString::fromLocal8Bit(pw->pw_dir);
    return QStringLiteral("/");
}

// FNV-1a: stable across runs and Qt versions, unlike qHash.
std::uint32_t StableHash(const QByteArray& bytes) {
    std::uint32_t h = 2166136261u;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

OUString ToOU(const QString& s) {
    return OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), s.size());
}

QString FromOU(const OUString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength());
}

// The office's text for a failure, without the source location some builds append.
QString Description(const css::uno::Exception& e) {
    static const QRegularExpression where(QStringLiteral(R"(\s+at\s+\S+:\d+\s*$)"));
    QString text = FromOU(e.Message);
    text.remove(where);
    return text;
}

css::beans::PropertyValue Prop(const char* name, const Any& value) {
    css::beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

Sequence<css::beans::PropertyValue> Props(std::initializer_list<css::beans::PropertyValue> list) {
    Sequence<css::beans::PropertyValue> seq(static_cast<sal_Int32>(list.size()));
    auto* out = seq.getArray();
    for (const auto& p : list)
        *out++ = p;
    return seq;
}

bool DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

QString FileUrl(const QString& path) {
    const QString abs = QFileInfo(path).absoluteFilePath();
    OUString url;
    if (osl::FileBase::getFileURLFromSystemPath(ToOU(QDir::cleanPath(abs)), url) != osl::FileBase::E_None)
        throw EOleException(ErrorMessage(QStringLiteral("Invalid file name: %1").arg(path), kInvalidArg), kInvalidArg);
    return FromOU(url);
}

// The code for the UNO exception being handled (call only inside a catch block).
std::uint32_t CurrentCode() {
    try {
        throw;
    } catch (const css::lang::DisposedException&) {
        return kDisconnected;
    } catch (const css::connection::NoConnectException&) {
        return kServerExecFailure;
    } catch (const css::lang::IllegalArgumentException&) {
        return kInvalidArg;
    } catch (const css::io::IOException&) {
        return kCantSave;
    } catch (...) {
        return kFail;
    }
}

[[noreturn]] void Raise(const QString& description, std::uint32_t code) {
    throw EOleException(ErrorMessage(description, code), code);
}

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

// The child we start must be reaped, or it stays a zombie once the office quits.
struct Child {
    std::atomic<bool> exited{false};
    std::atomic<int> status{0};
};

// The office maps file URLs to names in its locale's encoding: without a UTF-8 locale it
// cannot find a file whose name holds Cyrillic letters. Give it one when ours is not.
std::vector<QByteArray> OfficeEnvironment() {
    std::vector<QByteArray> env;
    const bool utf8 = QByteArray(nl_langinfo(CODESET)) == "UTF-8";
    for (char** e = environ; *e; ++e) {
        if (!utf8 && QByteArray(*e).startsWith("LC_ALL="))
            continue;
        env.emplace_back(*e);
    }
    if (!utf8)
        env.emplace_back("LC_ALL=C.UTF-8");
    return env;
}

std::shared_ptr<Child> SpawnOffice(bool headless) {
    const QByteArray accept =
        QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(PipeName()).toLocal8Bit();
    const bool absolute = access(kOfficeBinary, X_OK) == 0;
    const char* program = absolute ? kOfficeBinary : "soffice";
    std::vector<char*> argv{const_cast<char*>(program),
                            const_cast<char*>(headless ? "--headless" : "--invisible"),
                            const_cast<char*>("--norestore"),
                            const_cast<char*>("--nologo"),
                            const_cast<char*>("--nodefault"),
                            const_cast<char*>("--nolockcheck"),
                            const_cast<char*>(accept.constData()),
                            nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Its own session: the office outlives us and ignores our terminal's signals.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<QByteArray> envStrings = OfficeEnvironment();
    std::vector<char*> envp;
    for (QByteArray& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int rc = absolute ? posix_spawn(&pid, program, &actions, &attr, argv.data(), envp.data())
                            : posix_spawnp(&pid, program, &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        Raise(QStringLiteral("Cannot start the office suite (%1): %2")
                  .arg(QString::fromLocal8Bit(program), QString::fromLocal8Bit(strerror(rc))),
              kServerExecFailure);

    auto child = std::make_shared<Child>();
    std::thread([pid, child] {
        int st = 0;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        child->status = st;
        child->exited = true;
    }).detach();
    return child;
}

// The office hands a job to a stopped queue without complaint and it never comes out, so
// ask the print scheduler (the one the office uses) about the queue first.
void CheckPrinterReady(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, utf8.constData(), nullptr);
    if (!dest)
        Raise(QStringLiteral("The printer %1 is not available: %2")
                  .arg(name, QString::fromUtf8(cupsLastErrorString())),
              kFail);
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const bool stopped = state && std::strcmp(state, "5") == 0;
    const bool rejecting = accepting && std::strcmp(accepting, "false") == 0;
    cupsFreeDests(1, dest);
    if (stopped)
        Raise(QStringLiteral("The printer %1 is stopped").arg(name), kFail);
    if (rejecting)
        Raise(QStringLiteral("The printer %1 does not accept jobs").arg(name), kFail);
}

class LibreOfficeServer;

// What one live connection holds. Documents keep it alive and notice when it went away.
struct Session {
    Reference<css::uno::XComponentContext> local;
    Reference<css::bridge::XBridge> bridge;
    Reference<css::uno::XComponentContext> remote;
    Reference<css::frame::XDesktop2> desktop;
    std::shared_ptr<std::atomic<bool>> lost = std::make_shared<std::atomic<bool>>(false);
    bool headless = false; // we started the office without a display
    bool alive = true;

    bool Usable() const { return alive && !lost->load(); }

    // Drops every reference into the office, then the bridge and our local context.
    void Close() noexcept {
        alive = false;
        try {
            desktop.clear();
            remote.clear();
            if (Reference<css::lang::XComponent> c{bridge, UNO_QUERY}; c.is())
                c->dispose();
        } catch (...) {
        }
        bridge.clear();
        try {
            if (Reference<css::lang::XComponent> c{local, UNO_QUERY}; c.is())
                c->dispose();
        } catch (...) {
        }
        local.clear();
    }
};

class LibreOfficeDocument final : public IOfficeDocument {
public:
    LibreOfficeDocument(LibreOfficeServer& server, std::shared_ptr<Session> session,
                        Reference<css::lang::XComponent> component)
        : server_(&server), session_(std::move(session)), component_(std::move(component)) {}

    bool ReplaceFirst(const QString& findText, const QString& replaceWith) override;
    void SaveAs(const QString& path) override;
    void PrintOut() override;
    void PrintPreview() override;
    void Close() override;

    bool IsOpen() const { return !closed_ && session_->Usable(); }
    void SetWindowVisible(bool visible);
    std::optional<bool> WindowVisible();
    // Called when the connection goes: the references are dead.
    void Forget() noexcept {
        closed_ = true;
        component_.clear();
        server_ = nullptr;
    }

private:
    template <class F>
    auto Call(F&& f) -> decltype(f());
    Reference<css::frame::XFrame> Frame();
    bool InMainText(const Reference<css::text::XTextRange>& hit, const Reference<css::text::XText>& body);

    LibreOfficeServer* server_;
    std::shared_ptr<Session> session_;
    Reference<css::lang::XComponent> component_;
    bool closed_ = false;
};

class LibreOfficeServer final : public IOfficeServer {
public:
    ~LibreOfficeServer() override { Disconnect(); }

    void Connect() override;
    bool Connected() const override { return session_ && session_->Usable(); }
    void Disconnect() noexcept override;
    std::shared_ptr<IOfficeDocument> Open(const QString& path) override;
    std::shared_ptr<IOfficeDocument> ActiveDocument() override;
    bool Visible() override;
    void SetVisible(bool visible) override;

    // Maps a UNO failure to EOleException; a lost office drops the connection first.
    [[noreturn]] void Fail(const css::uno::Exception& e);
    bool ShowsWindows() const { return visible_; }
    void Closed(LibreOfficeDocument* doc);

private:
    std::shared_ptr<Session> Bootstrap(bool mayStart);
    std::vector<std::shared_ptr<LibreOfficeDocument>> OpenDocuments();

    std::shared_ptr<Session> session_;
    std::vector<std::weak_ptr<LibreOfficeDocument>> documents_;
    std::weak_ptr<LibreOfficeDocument> active_;
    bool visible_ = false;
};

// ---- server ------------------------------------------------------------------------------

std::shared_ptr<Session> LibreOfficeServer::Bootstrap(bool mayStart) {
    // Without it the UNO runtime aborts instead of throwing when it cannot find its types.
    setenv("URE_BOOTSTRAP", kUreBootstrap, 0);
    auto s = std::make_shared<Session>();
    try {
        s->local = cppu::defaultBootstrap_InitialComponentContext();
    } catch (const css::uno::Exception& e) {
        Raise(Description(e), kServerExecFailure);
    }

    const OUString pipe = ToOU(QStringLiteral("pipe,name=%1").arg(PipeName()));
    std::shared_ptr<Child> child;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    try {
        auto connector = css::connection::Connector::create(s->local);
        auto factory = css::bridge::BridgeFactory::create(s->local);
        for (;;) {
            try {
                auto connection = connector->connect(pipe);
                s->bridge = factory->createBridge(OUString(), "urp", connection, nullptr);
                break;
            } catch (const css::connection::NoConnectException&) {
                if (!mayStart)
                    throw;
                if (!child) {
                    s->headless = !DisplayAvailable();
                    child = SpawnOffice(s->headless);
                } else if (child->exited && child->status != 0) {
                    // A second start hands its arguments to a running office and exits with 0;
                    // anything else means it failed.
                    Raise(QStringLiteral("The office suite exited at start (status %1)")
                              .arg(WIFEXITED(child->status.load()) ? WEXITSTATUS(child->status.load())
                                                                   : 128 + WTERMSIG(child->status.load())),
                          kServerExecFailure);
                }
                if (std::chrono::steady_clock::now() >= deadline)
                    Raise(QStringLiteral("The office suite did not answer on pipe %1 within %2 s")
                              .arg(PipeName())
                              .arg(std::chrono::duration_cast<std::chrono::seconds>(kStartTimeout).count()),
                          kServerExecFailure);
                std::this_thread::sleep_for(kRetryEvery);
            }
        }
        Reference<css::lang::XComponent>(s->bridge, UNO_QUERY_THROW)
            ->addEventListener(new BridgeWatcher(s->lost));
        s->remote.set(s->bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY);
        if (!s->remote.is())
            Raise(QStringLiteral("Interface not supported"), 0x80004002u);
        s->desktop = css::frame::Desktop::create(s->remote);
    } catch (const EOleException&) {
        s->Close();
        throw;
    } catch (const css::uno::Exception& e) {
        s->Close();
        Raise(Description(e), CurrentCode());
    }
    return s;
}

void LibreOfficeServer::Connect() {
    if (Connected())
        return;
    Disconnect();
    session_ = Bootstrap(true);
}

void LibreOfficeServer::Disconnect() noexcept {
    for (auto& weak : documents_)
        if (auto doc = weak.lock())
            doc->Forget();
    documents_.clear();
    active_.reset();
    if (session_) {
        session_->Close();
        session_.reset();
    }
}

void LibreOfficeServer::Fail(const css::uno::Exception& e) {
    const std::uint32_t code = CurrentCode();
    const QString message = Description(e);
    // Either the call itself saw the bridge die, or the watcher did meanwhile.
    if (code == kDisconnected || (session_ && session_->lost->load()))
        Disconnect();
    Raise(message, code);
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

void LibreOfficeServer::Closed(LibreOfficeDocument* doc) {
    if (active_.lock().get() == doc)
        active_.reset();
}

std::shared_ptr<IOfficeDocument> LibreOfficeServer::Open(const QString& path) {
    if (!QFileInfo(path).isFile())
        Raise(QStringLiteral("This file could not be found (%1)").arg(QDir::toNativeSeparators(path)), kInvalidArg);
    const OUString url = ToOU(FileUrl(path));

    // The office may have gone since the last call: one fresh connection, then give up.
    for (int attempt = 0;; ++attempt) {
        Connect();
        try {
            Reference<css::frame::XComponentLoader> loader(session_->desktop, UNO_QUERY_THROW);
            Reference<css::lang::XComponent> component =
                loader->loadComponentFromURL(url, "_blank", 0, Props({Prop("Hidden", Any(true))}));
            if (!component.is())
                Raise(QStringLiteral("Cannot open the document %1").arg(QDir::toNativeSeparators(path)), kInvalidArg);
            auto doc = std::make_shared<LibreOfficeDocument>(*this, session_, component);
            documents_.push_back(doc);
            active_ = doc;
            if (visible_)
                doc->SetWindowVisible(true);
            return doc;
        } catch (const css::lang::DisposedException& e) {
            if (attempt == 0) {
                Disconnect();
                continue;
            }
            Fail(e);
        } catch (const css::uno::Exception& e) {
            if (attempt == 0 && session_ && session_->lost->load()) {
                Disconnect();
                continue;
            }
            Fail(e);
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
    if (auto doc = active_.lock(); doc && doc->IsOpen())
        if (auto shown = doc->WindowVisible())
            return *shown;
    return visible_;
}

void LibreOfficeServer::SetVisible(bool visible) {
    visible_ = visible;
    for (auto& doc : OpenDocuments())
        doc->SetWindowVisible(visible);
}

// ---- document ----------------------------------------------------------------------------

template <class F>
auto LibreOfficeDocument::Call(F&& f) -> decltype(f()) {
    if (closed_ || !session_->Usable() || !server_)
        Raise(QStringLiteral("The object invoked has disconnected from its clients"), kDisconnected);
    try {
        return f();
    } catch (const css::uno::Exception& e) {
        server_->Fail(e);
    }
}

Reference<css::frame::XFrame> LibreOfficeDocument::Frame() {
    Reference<css::frame::XModel> model(component_, UNO_QUERY_THROW);
    Reference<css::frame::XController> controller = model->getCurrentController();
    if (!controller.is())
        return {};
    return controller->getFrame();
}

void LibreOfficeDocument::SetWindowVisible(bool visible) {
    Call([&] {
        if (auto frame = Frame(); frame.is())
            if (auto window = frame->getContainerWindow(); window.is()) {
                window->setVisible(visible);
                if (visible)
                    if (Reference<css::awt::XTopWindow> top{window, UNO_QUERY}; top.is())
                        top->toFront();
            }
    });
}

std::optional<bool> LibreOfficeDocument::WindowVisible() {
    return Call([&]() -> std::optional<bool> {
        if (auto frame = Frame(); frame.is())
            if (Reference<css::awt::XWindow2> window{frame->getContainerWindow(), UNO_QUERY}; window.is())
                return window->isVisible();
        return std::nullopt;
    });
}

// findFirst falls back to frames, headers, footers and notes when the body has no match, so a
// hit counts only when it lies in the body or in a cell of a table reachable from the body.
bool LibreOfficeDocument::InMainText(const Reference<css::text::XTextRange>& hit,
                                     const Reference<css::text::XText>& body) {
    const Reference<css::text::XText> where = hit->getText();
    if (where == body)
        return true;
    if (!Reference<css::table::XCell>(where, UNO_QUERY).is())
        return false;
    // Walk the body's tables, nested ones included, looking for that cell.
    std::vector<Reference<css::text::XText>> texts{body};
    for (std::size_t i = 0; i < texts.size() && i < 10000; ++i) {
        Reference<css::container::XEnumerationAccess> access(texts[i], UNO_QUERY);
        if (!access.is())
            continue;
        auto items = access->createEnumeration();
        while (items->hasMoreElements()) {
            Reference<css::text::XTextTable> table(items->nextElement(), UNO_QUERY);
            if (!table.is())
                continue;
            for (const OUString& name : table->getCellNames()) {
                Reference<css::text::XText> cell(table->getCellByName(name), UNO_QUERY);
                if (!cell.is())
                    continue;
                if (cell == where)
                    return true;
                texts.push_back(cell);
            }
        }
    }
    return false;
}

bool LibreOfficeDocument::ReplaceFirst(const QString& findText, const QString& replaceWith) {
    if (findText.isEmpty())
        return false;
    return Call([&] {
        Reference<css::util::XSearchable> searchable(component_, UNO_QUERY_THROW);
        Reference<css::text::XTextDocument> text(component_, UNO_QUERY_THROW);
        const Reference<css::text::XText> body = text->getText();
        Reference<css::util::XSearchDescriptor> descriptor = searchable->createSearchDescriptor();
        descriptor->setSearchString(ToOU(findText));
        Reference<css::beans::XPropertySet> options(descriptor, UNO_QUERY_THROW);
        // Literal text, any case, as a plain find does by default.
        options->setPropertyValue("SearchCaseSensitive", Any(false));
        options->setPropertyValue("SearchRegularExpression", Any(false));
        options->setPropertyValue("SearchWords", Any(false));

        Reference<css::uno::XInterface> found = searchable->findFirst(descriptor);
        // Hits outside the main text come after all hits in it; a few steps on is enough to be sure.
        for (int step = 0; found.is() && step < 64; ++step) {
            Reference<css::text::XTextRange> range(found, UNO_QUERY);
            if (!range.is())
                break;
            if (InMainText(range, body)) {
                range->setString(ToOU(replaceWith));
                return true;
            }
            found = searchable->findNext(found, descriptor);
        }
        return false;
    });
}

void LibreOfficeDocument::SaveAs(const QString& path) {
    const OUString url = ToOU(FileUrl(path));
    Call([&] {
        Reference<css::frame::XStorable> storable(component_, UNO_QUERY_THROW);
        storable->storeAsURL(url, Props({Prop("FilterName", Any(OUString("MS Word 97"))),
                                         Prop("Overwrite", Any(true))}));
    });
}

void LibreOfficeDocument::PrintOut() {
    Call([&] {
        Reference<css::view::XPrintable> printable(component_, UNO_QUERY_THROW);
        OUString printer;
        for (const auto& p : printable->getPrinter())
            if (p.Name == "Name")
                p.Value >>= printer;
        if (printer.isEmpty())
            Raise(QStringLiteral("No printer is installed"), kFail);
        CheckPrinterReady(FromOU(printer));

        rtl::Reference<PrintJobWatcher> watcher = new PrintJobWatcher;
        Reference<css::view::XPrintJobBroadcaster> broadcaster(component_, UNO_QUERY_THROW);
        broadcaster->addPrintJobListener(watcher.get());
        struct Unhook {
            Reference<css::view::XPrintJobBroadcaster> b;
            rtl::Reference<PrintJobWatcher> w;
            ~Unhook() {
                try {
                    b->removePrintJobListener(w.get());
                } catch (...) {
                }
            }
        } unhook{broadcaster, watcher};

        printable->print(Props({Prop("Wait", Any(true))}));
        const auto end = watcher->WaitForEnd(kPrintStateTimeout);
        using namespace css::view;
        if (!end)
            Raise(QStringLiteral("The printer %1 did not confirm the print job").arg(FromOU(printer)), kFail);
        if (*end == PrintableState_JOB_SPOOLING_FAILED || *end == PrintableState_JOB_FAILED)
            Raise(QStringLiteral("The document could not be printed on %1").arg(FromOU(printer)), kFail);
        if (*end == PrintableState_JOB_ABORTED)
            Raise(QStringLiteral("Printing on %1 was cancelled").arg(FromOU(printer)), kFail);
    });
}

void LibreOfficeDocument::PrintPreview() {
    Call([&] {
        // A headless office says yes to showing windows and shows nothing.
        if (!DisplayAvailable() || session_->headless)
            Raise(QStringLiteral("Print preview needs a display, and the office suite has none"), kFail);
        Reference<css::frame::XFrame> frame = Frame();
        if (!frame.is())
            Raise(QStringLiteral("The document has no window"), kFail);
        if (auto window = frame->getContainerWindow(); window.is()) {
            window->setVisible(true);
            if (Reference<css::awt::XTopWindow> top{window, UNO_QUERY}; top.is())
                top->toFront();
        }
        Reference<css::frame::XDispatchHelper> helper = css::frame::DispatchHelper::create(session_->remote);
        Reference<css::frame::XDispatchProvider> provider(frame, UNO_QUERY_THROW);
        helper->executeDispatch(provider, ".uno:PrintPreview", OUString(), 0, {});
    });
}

void LibreOfficeDocument::Close() {
    if (closed_)
        return;
    if (!session_->Usable() || !server_) {
        closed_ = true;
        component_.clear();
        return;
    }
    Call([&] {
        if (Reference<css::util::XCloseable> closeable{component_, UNO_QUERY}; closeable.is())
            closeable->close(true);
        else
            component_->dispose();
    });
    closed_ = true;
    component_.clear();
    if (server_)
        server_->Closed(this);
}

} // namespace

// ---- free functions ----------------------------------------------------------------------

QString PipeName() {
    return QStringLiteral("velmora-%1-%2")
        .arg(getuid())
        .arg(StableHash(HomeDir().toUtf8()), 8, 16, QLatin1Char('0'));
}

QString ConnectUrl() { return QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(PipeName()); }

namespace {
QString TrimTail(QString s) {
    qsizetype n = s.size();
    while (n > 0) {
        const QChar c = s.at(n - 1);
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == QLatin1Char('.') || c.category() == QChar::Other_Control)
            --n;
        else
            break;
    }
    s.truncate(n);
    return s;
}

QString SystemText(std::uint32_t code) {
    switch (code) {
    case 0x80004005u: return QStringLiteral("Unspecified error");
    case 0x80004002u: return QStringLiteral("No such interface supported");
    case 0x80070057u: return QStringLiteral("The parameter is incorrect.");
    case 0x80010108u: return QStringLiteral("The object invoked has disconnected from its clients.");
    case 0x80080005u: return QStringLiteral("Server execution failed");
    case 0x80030103u: return QStringLiteral("Can't save.");
    default: return {};
    }
}
} // namespace

QString ErrorMessage(const QString& description, std::uint32_t code) {
    QString text = TrimTail(description);
    if (text.isEmpty())
        text = TrimTail(SystemText(code));
    if (text.isEmpty())
        text = QString::asprintf("OLE error %.8x", code);
    return text;
}

} // namespace office

std::unique_ptr<IOfficeServer> CreateLibreOfficeServer() { return std::make_unique<office::LibreOfficeServer>(); }
