// Showing the office's window: the print preview and the application's Visible flag, under a
// real X display, and the clear error when no window can be shown.
#include "OfficeFixture.h"

#include "office/Failure.h"
#include "util/Exceptions.h"
#include "office/Office.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace officetest;

namespace {

// Window titles come back from the window system in its own encoding, so the documents shown
// here have plain ASCII names.
// Names of the visible top-level windows of the display, as the window system sees them.
QStringList VisibleWindows() {
    QString out;
    Run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "LibreOffice", "getwindowname", "%@"}, &out);
    return out.split('\n', Qt::SkipEmptyParts);
}

bool WindowShown(const QString& title) {
    for (int i = 0; i < 50; ++i) {
        for (const QString& w : VisibleWindows())
            if (w.contains(title))
                return true;
        QThread::msleep(100);
    }
    return false;
}

bool WindowGone(const QString& title) {
    for (int i = 0; i < 50; ++i) {
        bool any = false;
        for (const QString& w : VisibleWindows())
            any = any || w.contains(title);
        if (!any)
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

class TestOfficePreview : public QObject {
    Q_OBJECT

    std::unique_ptr<IOfficeServer> server_;
    QTemporaryDir tmp_;
    QString template_;

    void MakeTemplate() {
        template_ = tmp_.path() + QStringLiteral("/Шаблон.fodt");
        WriteBytes(template_, FlatOdf(QStringLiteral("<text:p>Дорогой @1!</text:p>")));
    }

private slots:
    void initTestCase() {
        MakeTemplate();
        if (qEnvironmentVariable("VELMORA_PREVIEW_CHILD") == "1")
            return;
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs the X display of scripts/with-office-env.sh");
        server_ = CreateLibreOfficeServer();
    }

    void cleanupTestCase() {
        if (server_)
            server_->Disconnect();
    }

    void previewShowsTheWindow() {
        if (!server_)
            QSKIP("parent only");
        const QString saved = tmp_.path() + QStringLiteral("/previewed.doc");
        auto doc = server_->Open(template_);
        QVERIFY(doc->ReplaceFirst("@1", "Иван"));
        doc->SaveAs(saved);
        QVERIFY(WindowGone(QStringLiteral("previewed")));
        doc->PrintPreview();
        QVERIFY2(WindowShown(QStringLiteral("previewed")), qPrintable(VisibleWindows().join(", ")));
        doc->Close();
        QVERIFY(WindowGone(QStringLiteral("previewed")));
        QVERIFY(!server_->ActiveDocument());
        server_->SetVisible(false);
    }

    void visibleFlagAppliesToOpenAndLaterDocuments() {
        if (!server_)
            QSKIP("parent only");
        server_->Connect();
        server_->SetVisible(false);
        auto first = server_->Open(template_);
        first->SaveAs(tmp_.path() + QStringLiteral("/first-visible.doc"));
        QVERIFY(!server_->Visible());
        QVERIFY(WindowGone(QStringLiteral("first-visible")));

        server_->SetVisible(true);
        QVERIFY(server_->Visible());
        QVERIFY(WindowShown(QStringLiteral("first-visible")));
        first->Close();
        QVERIFY(server_->Visible()); // no document: the flag

        auto second = server_->Open(template_);
        second->SaveAs(tmp_.path() + QStringLiteral("/second-visible.doc"));
        QVERIFY(server_->Visible());
        QVERIFY(WindowShown(QStringLiteral("second-visible")));

        server_->SetVisible(false);
        QVERIFY(!server_->Visible());
        QVERIFY(WindowGone(QStringLiteral("second-visible")));
        second->Close();
        QVERIFY(!server_->Visible());
    }

    // A web page opens in the office's web view, which has no print preview: the office says
    // the dispatch failed, and so does the layer, instead of counting it as shown.
    void failedPreviewRaises() {
        if (!server_)
            QSKIP("parent only");
        const QString page = tmp_.path() + QStringLiteral("/page.html");
        WriteBytes(page, "<html><body><p>Dear @1</p></body></html>");
        auto doc = server_->Open(page);
        QVERIFY(doc->ReplaceFirst("@1", "Иван"));
        QString error;
        int kind = -1;
        try {
            doc->PrintPreview();
        } catch (const office::OfficeError& e) {
            error = e.Message();
            kind = int(e.Kind());
        }
        doc->Close();
        server_->SetVisible(false);
        QVERIFY2(kind == int(office::Failure::PreviewFailed), qPrintable(error));
    }

    void previewWithoutDisplayRaises() {
        if (!server_)
            QSKIP("parent only");
        auto doc = server_->Open(template_);
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        bool raised = false;
        try {
            doc->PrintPreview();
        } catch (const office::OfficeError& e) {
            raised = true;
            QVERIFY2(e.Kind() == office::Failure::PreviewNoDisplay, qPrintable(e.Message()));
        }
        qputenv("DISPLAY", display);
        doc->Close();
        QVERIFY(raised);
    }

    // An office started without a display says yes to showing windows and shows none; the
    // layer must refuse the preview even once a display appears. Runs in a child process with
    // its own HOME, so it starts an office of its own, headless.
    void previewOnHeadlessOfficeRaises() {
        if (!server_)
            QSKIP("parent only");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMORA_PREVIEW_CHILD", "1");
        env.insert("VELMORA_SAVED_DISPLAY", env.value("DISPLAY"));
        env.remove("DISPLAY");
        const QString home = qEnvironmentVariable("HOME") + QStringLiteral("/headless-child");
        QDir().mkpath(home);
        env.insert("HOME", home);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("headlessChild")});
        QVERIFY(child.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(child.readAll());
        QVERIFY2(child.exitCode() == 0 && out.contains("PASS   : TestOfficePreview::headlessChild()"), qPrintable(out));
    }

    void headlessChild() {
        if (qEnvironmentVariable("VELMORA_PREVIEW_CHILD") != "1")
            QSKIP("runs in the child of previewOnHeadlessOfficeRaises");
        auto server = CreateLibreOfficeServer();
        server->Connect(); // no DISPLAY: starts headless
        qputenv("DISPLAY", qgetenv("VELMORA_SAVED_DISPLAY"));
        auto doc = server->Open(template_);
        bool raised = false;
        try {
            doc->PrintPreview();
        } catch (const EOleException&) {
            raised = true;
        }
        doc->Close();
        server->Disconnect();
        QVERIFY(raised);
    }
};

QTEST_GUILESS_MAIN(TestOfficePreview)
#include "tst_officepreview.moc"
