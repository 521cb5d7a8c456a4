#pragma once
// The baseline of the office benchmarks: a bare UNO client that makes the same office calls as
// the layer does for one greeting (the main-text check, the title's store, the printer's name
// once, the job listener among them), directly on the calling thread, with no worker, no bound
// and no question to the print scheduler.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QThread>
#include <QUrl>

#include <csignal>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <com/sun/star/view/PrintJobEvent.hpp>
#include <com/sun/star/view/XPrintJobBroadcaster.hpp>
#include <com/sun/star/view/XPrintJobListener.hpp>
#include <com/sun/star/view/XPrintable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <osl/file.hxx>
#include <rtl/ref.hxx>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace bench {

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

inline OUString OU(const QString& s) { return OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), s.size()); }

inline OUString Url(const QString& path) {
    OUString url;
    osl::FileBase::getFileURLFromSystemPath(OU(QFileInfo(path).absoluteFilePath()), url);
    return url;
}

inline css::uno::Sequence<css::beans::PropertyValue> Args(std::initializer_list<std::pair<const char*, Any>> list) {
    css::uno::Sequence<css::beans::PropertyValue> seq(static_cast<sal_Int32>(list.size()));
    int i = 0;
    for (const auto& [name, value] : list) {
        seq.getArray()[i].Name = OUString::createFromAscii(name);
        seq.getArray()[i++].Value = value;
    }
    return seq;
}

// Waits for the job's spooled state, as the layer does.
class JobEnd : public cppu::WeakImplHelper1<css::view::XPrintJobListener> {
public:
    void SAL_CALL printJobEvent(const css::view::PrintJobEvent& e) override {
        std::lock_guard lock(m_);
        if (e.State != css::view::PrintableState_JOB_STARTED) {
            ended_ = true;
            cv_.notify_all();
        }
    }
    void SAL_CALL disposing(const css::lang::EventObject&) override {}
    void Wait() {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, std::chrono::seconds(30), [&] { return ended_; });
        ended_ = false;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool ended_ = false;
};

class BareClient {
public:
    // Connects to the office on `pipe`, trying every 10 ms for up to 60 s.
    explicit BareClient(const QString& pipe) {
        setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc", 0);
        local_ = cppu::defaultBootstrap_InitialComponentContext();
        auto resolver = css::bridge::UnoUrlResolver::create(local_);
        const OUString url = OU(QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe));
        QElapsedTimer t;
        t.start();
        while (!remote_.is()) {
            try {
                remote_.set(resolver->resolve(url), UNO_QUERY_THROW);
            } catch (const css::connection::NoConnectException&) {
                if (t.elapsed() > 60000)
                    throw std::runtime_error("no office on the pipe");
                QThread::msleep(10);
            }
        }
        loader_.set(css::frame::Desktop::create(remote_), UNO_QUERY_THROW);
    }
    ~BareClient() {
        loader_.clear();
        remote_.clear();
        Reference<css::lang::XComponent>(local_, css::uno::UNO_QUERY)->dispose();
    }

    // Open read-only, replace the marker (a hit in the main text), save as the temporary document,
    // and, when a title is given, store under it, print and wait for the job to be spooled; close.
    void Greeting(const QString& templatePath, const QString& name, const QString& tempPath, const QString& titlePath) {
        auto doc = loader_->loadComponentFromURL(
            Url(templatePath), "_blank", 0,
            Args({{"Hidden", Any(true)}, {"ReadOnly", Any(true)}, {"MacroExecutionMode", Any(sal_Int16(0))},
                  {"UpdateDocMode", Any(sal_Int16(0))}}));
        Reference<css::util::XSearchable> search(doc, UNO_QUERY_THROW);
        auto descriptor = search->createSearchDescriptor();
        descriptor->setSearchString("@1");
        Reference<css::text::XTextRange> hit(search->findFirst(descriptor), UNO_QUERY_THROW);
        // Only a hit in the main text counts, as for the layer.
        const Reference<css::text::XText> body = Reference<css::text::XTextDocument>(doc, UNO_QUERY_THROW)->getText();
        if (hit->getText() != body)
            throw std::runtime_error("the marker is not in the main text");
        hit->setString(OU(name));
        Reference<css::frame::XStorable> storable(doc, UNO_QUERY_THROW);
        storable->storeAsURL(Url(tempPath), Args({{"FilterName", Any(OUString("MS Word 97"))}, {"Overwrite", Any(true)}}));
        if (!titlePath.isEmpty()) {
            storable->storeAsURL(Url(titlePath), Args({{"FilterName", Any(OUString("Text"))}, {"Overwrite", Any(true)}}));
            Reference<css::view::XPrintable> printable(doc, UNO_QUERY_THROW);
            if (!printerKnown_) {
                printable->getPrinter();
                printerKnown_ = true;
            }
            rtl::Reference<JobEnd> end = new JobEnd;
            Reference<css::view::XPrintJobBroadcaster>(doc, UNO_QUERY_THROW)->addPrintJobListener(end.get());
            printable->print(Args({{"Wait", Any(true)}}));
            end->Wait();
        }
        Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
    }

    // The template opened read-only with the marker replaced, as a merge leaves it before it stores;
    // `place` (when given) gets the name's range, to be given another name later.
    Reference<css::lang::XComponent> Merged(const QString& templatePath, const QString& name,
                                            Reference<css::text::XTextRange>* place = nullptr) {
        auto doc = loader_->loadComponentFromURL(
            Url(templatePath), "_blank", 0,
            Args({{"Hidden", Any(true)}, {"ReadOnly", Any(true)}, {"MacroExecutionMode", Any(sal_Int16(0))},
                  {"UpdateDocMode", Any(sal_Int16(0))}}));
        Reference<css::util::XSearchable> search(doc, UNO_QUERY_THROW);
        auto descriptor = search->createSearchDescriptor();
        descriptor->setSearchString("@1");
        Reference<css::text::XTextRange> hit(search->findFirst(descriptor), UNO_QUERY_THROW);
        hit->setString(OU(name));
        if (place)
            *place = hit;
        return Reference<css::lang::XComponent>(doc, UNO_QUERY_THROW);
    }

    // The office's PDF export of the document as it is, with the standard fonts embedded.
    static void ExportPdf(const Reference<css::lang::XComponent>& doc, const QString& pdfPath) {
        const auto filterData = Args({{"EmbedStandardFonts", Any(true)}});
        Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)
            ->storeToURL(Url(pdfPath), Args({{"FilterName", Any(OUString("writer_pdf_Export"))},
                                             {"Overwrite", Any(true)},
                                             {"FilterData", Any(filterData)}}));
    }

    static void Close(const Reference<css::lang::XComponent>& doc) {
        Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
    }

private:
    Reference<css::uno::XComponentContext> local_;
    Reference<css::uno::XComponentContext> remote_;
    Reference<css::frame::XComponentLoader> loader_;
    bool printerKnown_ = false;
};

// Starts an office on a profile folder of its own, as the layer does (detached, invisible or
// headless, in a UTF-8 locale for the Cyrillic file names, its temporary files below the profile).
inline void StartOffice(const QString& profile, const QString& pipe, bool headless = false) {
    QProcess office;
    office.setProgram(QStringLiteral("/usr/lib/libreoffice/program/soffice"));
    const QString tmp = profile + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    office.setArguments({headless ? QStringLiteral("--headless") : QStringLiteral("--invisible"),
                         QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                         QStringLiteral("--nodefault"), QStringLiteral("--nolockcheck"),
                         QStringLiteral("-env:UserInstallation=") + QString::fromUtf8(QUrl::fromLocalFile(profile).toEncoded()),
                         QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe)});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    office.setProcessEnvironment(env);
    office.setStandardOutputFile(QProcess::nullDevice());
    office.setStandardErrorFile(QProcess::nullDevice());
    office.startDetached();
}

// Holds the jobs in the test queue while a benchmark runs, so that the PDF writer's work does
// not stand in the figures; the jobs are cancelled afterwards.
class HeldQueue {
public:
    HeldQueue() : queue_(qEnvironmentVariable("VELMORA_TEST_QUEUE")) {
        QProcess::execute(QStringLiteral("lpadmin"), {"-p", queue_, "-o", "job-hold-until-default=indefinite"});
    }
    ~HeldQueue() {
        Clear();
        QProcess::execute(QStringLiteral("lpadmin"), {"-p", queue_, "-o", "job-hold-until-default=no-hold"});
    }
    // Cancels the jobs held so far: a queue that keeps growing slows every side alike, and
    // would reach the scheduler's limit.
    void Clear() {
        QProcess::execute(QStringLiteral("cancel"), {"-a", queue_});
        while (true) {
            QProcess p;
            p.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue_});
            p.waitForFinished(30000);
            if (p.readAllStandardOutput().trimmed().isEmpty())
                break;
            QThread::msleep(50);
        }
    }

private:
    QString queue_;
};

} // namespace bench
