#pragma once
// Helpers for the tests against a real office: template files written as flat ODF and turned
// into other formats by the office itself, reading a saved document's text back, and finding
// (and signalling) the processes of a server's office.
#include "office/Office.h"
#include "office/LibreOffice.h"
#include "os/RunningProcesses.h"
#include "support/Files.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/XFootnotesSupplier.hpp>
#include <com/sun/star/text/XEndnotesSupplier.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextFramesSupplier.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace officetest {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

inline OUString OU(const QString& s) { return OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), s.size()); }
inline QString QS(const OUString& s) { return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength()); }

inline OUString Url(const QString& path) {
    OUString url;
    osl::FileBase::getFileURLFromSystemPath(OU(QFileInfo(path).absoluteFilePath()), url);
    return url;
}

// A flat ODF text document: `styles` goes into the automatic styles, `master` into the master
// page (header, footer), `body` into the text.
inline QByteArray FlatOdf(const QString& body, const QString& master = {}, const QString& styles = {}) {
    return QStringLiteral(
               R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles><style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/><style:header-style/><style:footer-style/></style:page-layout>%3</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1">%2</style:master-page></office:master-styles>
<office:body><office:text>%1</office:text></office:body></office:document>
)")
        .arg(body, master, styles)
        .toUtf8();
}

// A plain UNO client on an office of its own (own pipe and profile), for making templates and
// reading results back. Two clients of one office in one process would share the office's
// objects between their bridges, so the layer's office is left to the layer alone.
class RawOffice {
public:
    explicit RawOffice(const QString& workDir) {
        const QString pipe = QStringLiteral("velmora-test-helper-%1").arg(QCoreApplication::applicationPid());
        process_.setProgram(QStringLiteral("/usr/lib/libreoffice/program/soffice"));
        process_.setArguments({QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                               QStringLiteral("--nodefault"), QStringLiteral("--nolockcheck"),
                               QStringLiteral("-env:UserInstallation=") + QS(Url(workDir + QStringLiteral("/helper-profile"))),
                               QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe)});
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")); // Cyrillic file names
        process_.setProcessEnvironment(env);
        process_.start();
        setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc", 0);
        local_ = cppu::defaultBootstrap_InitialComponentContext();
        auto resolver = css::bridge::UnoUrlResolver::create(local_);
        const OUString url = OU(QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe));
        for (int i = 0; i < 600 && !remote_.is(); ++i) {
            try {
                remote_.set(resolver->resolve(url), UNO_QUERY_THROW);
            } catch (const css::connection::NoConnectException&) {
                QThread::msleep(100);
            }
        }
        if (!remote_.is())
            throw std::runtime_error("the helper office did not start");
        desktop_ = css::frame::Desktop::create(remote_);
    }
    ~RawOffice() {
        try {
            desktop_->terminate();
        } catch (const css::uno::Exception&) {
        }
        desktop_.clear();
        remote_.clear();
        Reference<css::lang::XComponent>(local_, UNO_QUERY)->dispose();
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished(5000);
    }

    // Opens for editing (a lock file appears beside it); `runMacros` lets its macros run unasked
    // (a hidden document never hears of its opening, so the macros want `hidden` false).
    Reference<css::lang::XComponent> Load(const QString& path, bool runMacros = false, bool hidden = true) {
        css::uno::Sequence<css::beans::PropertyValue> args(runMacros ? 2 : 1);
        args.getArray()[0].Name = "Hidden";
        args.getArray()[0].Value <<= hidden;
        if (runMacros) {
            args.getArray()[1].Name = "MacroExecutionMode";
            args.getArray()[1].Value <<= sal_Int16(4); // ALWAYS_EXECUTE_NO_WARN
        }
        Reference<css::frame::XComponentLoader> loader(desktop_, UNO_QUERY_THROW);
        return loader->loadComponentFromURL(Url(path), "_blank", 0, args);
    }

    static void CloseDoc(const Reference<css::lang::XComponent>& doc) {
        Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
    }

    // Stores `from` as `to` with the office filter for the extension of `to`, encrypted when a
    // password is given.
    void Convert(const QString& from, const QString& to, const QString& password = {}) {
        const QString ext = QFileInfo(to).suffix().toLower();
        const char* filter = ext == "doc" ? "MS Word 97" : ext == "docx" ? "MS Word 2007 XML"
                           : ext == "rtf" ? "Rich Text Format" : ext == "odt" ? "writer8"
                           : ext == "ods" ? "calc8" : ext == "xlsx" ? "Calc MS Excel 2007 XML"
                           : ext == "xls" ? "MS Excel 97" : "";
        auto doc = Load(from);
        css::uno::Sequence<css::beans::PropertyValue> args(password.isEmpty() ? 2 : 3);
        args.getArray()[0].Name = "FilterName";
        args.getArray()[0].Value <<= OUString::createFromAscii(filter);
        args.getArray()[1].Name = "Overwrite";
        args.getArray()[1].Value <<= true;
        if (!password.isEmpty()) {
            args.getArray()[2].Name = "Password";
            args.getArray()[2].Value <<= OU(password);
        }
        Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)->storeToURL(Url(to), args);
        CloseDoc(doc);
    }

    struct Texts {
        QString main;  // body paragraphs and, in brackets, table cells (nested ones too)
        QString other; // frames, shapes, headers, footers, foot- and endnotes
    };

    Texts Read(const QString& path) {
        auto doc = Load(path);
        Texts t;
        t.main = MainText(Reference<css::text::XTextDocument>(doc, UNO_QUERY_THROW)->getText());
        QStringList other;
        if (Reference<css::text::XTextFramesSupplier> s{doc, UNO_QUERY}; s.is()) {
            auto frames = s->getTextFrames();
            for (const auto& name : frames->getElementNames())
                if (Reference<css::text::XText> text{frames->getByName(name), UNO_QUERY}; text.is())
                    other << MainText(text);
        }
        if (Reference<css::drawing::XDrawPageSupplier> s{doc, UNO_QUERY}; s.is()) {
            auto page = s->getDrawPage();
            for (sal_Int32 i = 0; i < page->getCount(); ++i)
                if (Reference<css::text::XText> text{page->getByIndex(i), UNO_QUERY}; text.is())
                    other << QS(text->getString());
        }
        auto notes = [&](const Reference<css::container::XIndexAccess>& list) {
            for (sal_Int32 i = 0; list.is() && i < list->getCount(); ++i)
                if (Reference<css::text::XText> text{list->getByIndex(i), UNO_QUERY}; text.is())
                    other << QS(text->getString());
        };
        if (Reference<css::text::XFootnotesSupplier> s{doc, UNO_QUERY}; s.is())
            notes(s->getFootnotes());
        if (Reference<css::text::XEndnotesSupplier> s{doc, UNO_QUERY}; s.is())
            notes(s->getEndnotes());
        Reference<css::style::XStyleFamiliesSupplier> styles(doc, UNO_QUERY_THROW);
        Reference<css::container::XNameAccess> pages(styles->getStyleFamilies()->getByName("PageStyles"), UNO_QUERY_THROW);
        for (const auto& name : pages->getElementNames()) {
            Reference<css::beans::XPropertySet> page(pages->getByName(name), UNO_QUERY_THROW);
            for (const char* part : {"HeaderText", "HeaderTextFirst", "HeaderTextLeft", "FooterText", "FooterTextFirst", "FooterTextLeft"}) {
                try {
                    Reference<css::text::XText> text(page->getPropertyValue(OUString::createFromAscii(part)), UNO_QUERY);
                    if (text.is())
                        other << QS(text->getString());
                } catch (const css::uno::Exception&) {
                }
            }
        }
        CloseDoc(doc);
        t.other = other.join(QLatin1Char('\n'));
        return t;
    }

    static QString MainText(const Reference<css::text::XText>& text) {
        QStringList parts;
        Reference<css::container::XEnumerationAccess> access(text, UNO_QUERY_THROW);
        auto items = access->createEnumeration();
        while (items->hasMoreElements()) {
            auto item = items->nextElement();
            if (Reference<css::text::XTextTable> table{item, UNO_QUERY}; table.is()) {
                QStringList cells;
                for (const auto& name : table->getCellNames())
                    cells << MainText(Reference<css::text::XText>(table->getCellByName(name), UNO_QUERY_THROW));
                parts << QLatin1Char('[') + cells.join(QLatin1Char('|')) + QLatin1Char(']');
            } else if (Reference<css::text::XTextRange> para{item, UNO_QUERY}; para.is()) {
                parts << QS(para->getString());
            }
        }
        return parts.join(QLatin1Char('\n'));
    }

private:
    Reference<css::uno::XComponentContext> local_;
    Reference<css::uno::XComponentContext> remote_;
    Reference<css::frame::XDesktop2> desktop_;
    QProcess process_;
};

// Ids of the processes of the server's office (the office's launcher and the office itself).
inline QList<qint64> OfficePids(const IOfficeServer& server) {
    const QString profile = office::ProfileFolder(server);
    return profile.isEmpty() ? QList<qint64>() : office::ProcessesOnProfile(profile);
}

// Sends a signal to the server's office (every process of its profile).
inline void SignalOffice(const IOfficeServer& server, int sig) {
    for (qint64 pid : OfficePids(server))
        ::kill(static_cast<pid_t>(pid), sig);
}

// Ends the server's office, as a crash would.
inline void KillOffice(const IOfficeServer& server) {
    SignalOffice(server, SIGKILL);
    for (int i = 0; i < 100 && !OfficePids(server).isEmpty(); ++i)
        QThread::msleep(50);
}

// Runs a command of the test environment (lpadmin, cupsdisable, ...); true when it succeeded.
inline bool Run(const QString& program, const QStringList& args, QString* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Waits up to `ms` until `done()`, letting events through meanwhile.
template <class F>
bool WaitUntil(F done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(50);
    }
    return true;
}

// The PDF files the test queue has written so far.
inline QStringList Pdfs() {
    return QDir(qEnvironmentVariable("VELMORA_TEST_PDF_DIR")).entryList({QStringLiteral("*.pdf")}, QDir::Files);
}

// Waits until the test queue holds no job and the last PDF is written.
inline void WaitForQueue(const QString& queue = qEnvironmentVariable("VELMORA_TEST_QUEUE")) {
    WaitUntil([&] {
        QString jobs;
        return !Run(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue}, &jobs) || jobs.trimmed().isEmpty();
    }, 60000);
    QThread::msleep(300);
}

// Ids of the visible top-level windows of the test display whose title holds `title`.
inline QStringList VisibleWindows(const QString& title) {
    QString out;
    Run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", QRegularExpression::escape(title)}, &out);
    return out.split('\n', Qt::SkipEmptyParts);
}

// One greeting through the layer as the merge makes it: open, replace the marker, save as
// `tempDocument`, print as a job titled with the name, close (also when printing fails).
inline void PrintGreeting(IOfficeServer& server, const QString& templatePath, const QString& tempDocument,
                          const QString& name) {
    auto doc = server.Open(templatePath);
    QVERIFY(doc->ReplaceFirst(QStringLiteral("@1"), name));
    doc->SaveAs(tempDocument);
    try {
        doc->PrintOut(name);
    } catch (...) {
        doc->Close();
        throw;
    }
    doc->Close();
}

} // namespace officetest
