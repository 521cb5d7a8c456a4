// Showing the office's window: the print preview and the application's Visible flag, under a
// real X display; the office headless until a window is wanted; the clear error when no window
// can be shown, and printing with no display.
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

// The command line of a process.
QByteArrayList Arguments(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split('\0') : QByteArrayList();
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

// A session with no X display for as long as it lives: none at all, or Wayland only.
class SessionWithoutX {
public:
    explicit SessionWithoutX(const QString& kind) : display_(qgetenv("DISPLAY")) {
        qunsetenv("DISPLAY");
        if (kind == QStringLiteral("wayland"))
            qputenv("WAYLAND_DISPLAY", "wayland-velmora-test");
    }
    ~SessionWithoutX() {
        qputenv("DISPLAY", display_);
        qunsetenv("WAYLAND_DISPLAY");
    }

private:
    QByteArray display_;
};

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
            QSKIP("needs the X display of scripts/with-office-env.sh");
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
            QSKIP("needs the X display of scripts/with-office-env.sh");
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
            QSKIP("needs the X display of scripts/with-office-env.sh");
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

    // The office runs headless while it is hidden, and is started again able to show windows,
    // unseen by the caller, once a window is asked for: the open document goes on as it was.
    void hiddenOfficeIsHeadlessUntilAWindowIsWanted_data() {
        QTest::addColumn<bool>("preview"); // else the window kept open
        QTest::newRow("print preview") << true;
        QTest::newRow("window kept open") << false;
    }

    void hiddenOfficeIsHeadlessUntilAWindowIsWanted() {
        if (!server_)
            QSKIP("needs the X display of scripts/with-office-env.sh");
        QFETCH(bool, preview);
        const QString tag = preview ? QStringLiteral("carried-preview") : QStringLiteral("carried-shown");
        auto server = CreateLibreOfficeServer();
        auto doc = server->Open(template_);
        QVERIFY(doc->ReplaceFirst("@1", "Иван"));
        doc->SaveAs(tmp_.path() + u'/' + tag + QStringLiteral(".doc"));
        const QList<qint64> headless = OfficePids(*server);
        QVERIFY(!headless.isEmpty());
        for (qint64 pid : headless)
            QVERIFY2(Arguments(pid).contains("--headless"), qPrintable(Arguments(pid).join(' ')));

        if (preview)
            doc->PrintPreview();
        else
            server->SetVisible(true);
        QVERIFY2(WindowShown(tag), qPrintable(VisibleWindows().join(", ")));
        for (qint64 pid : headless)
            QVERIFY(!ProcessRunning(pid_t(pid)));
        for (qint64 pid : OfficePids(*server))
            QVERIFY(!Arguments(pid).contains("--headless"));
        QVERIFY(server->ActiveDocument());
        // The document goes on with what was done to it before.
        const QString after = tmp_.path() + u'/' + tag + QStringLiteral("-after.doc");
        doc->SaveAs(after);
        const QString name = QStringLiteral("Иван");
        QVERIFY(ReadBytes(after).contains(QByteArray(reinterpret_cast<const char*>(name.utf16()), name.size() * 2)));
        doc->Close();
        QVERIFY(WindowGone(tag));
        QVERIFY(!server->ActiveDocument());
        server->SetVisible(false);
        QVERIFY(QDir(office::ProfileFolder(*server) + QStringLiteral("/../jobs"))
                    .entryList({QStringLiteral("carried-*")}, QDir::Dirs).isEmpty());
    }

    // Where no window can be had, asking for one says so, before anything is printed.
    void noWindowCanBeHad_data() {
        QTest::addColumn<QString>("session");
        QTest::addColumn<bool>("preview");
        QTest::newRow("no display, preview") << "none" << true;
        QTest::newRow("no display, window kept open") << "none" << false;
        QTest::newRow("Wayland without X, preview") << "wayland" << true;
        QTest::newRow("Wayland without X, window kept open") << "wayland" << false;
    }

    void noWindowCanBeHad() {
        if (!server_)
            QSKIP("needs the X display of scripts/with-office-env.sh");
        QFETCH(QString, session);
        QFETCH(bool, preview);
        if (session == "wayland" && QFile::exists("/usr/lib/libreoffice/program/libvclplug_gtk3lo.so"))
            QSKIP("the office's GTK 3 plug-in is installed: it would show the window on Wayland");
        const QStringList before = Pdfs();
        QString error;
        {
            const SessionWithoutX withoutX(session);
            auto server = CreateLibreOfficeServer();
            try {
                auto doc = server->Open(template_);
                doc->ReplaceFirst("@1", "Иван");
                try {
                    if (preview)
                        doc->PrintPreview();
                    else
                        server->SetVisible(true);
                    doc->PrintOut(QStringLiteral("Иван"));
                } catch (const EOleException& e) {
                    error = e.Message();
                }
                doc->Close();
            } catch (const EOleException& e) {
                error = QStringLiteral("unexpected: ") + e.Message();
            }
        }
        QVERIFY2(error.startsWith(QStringLiteral("Окно офисного пакета показать негде")), qPrintable(error));
        QVERIFY2(error.contains(session == "wayland" ? QStringLiteral("libreoffice-gtk3") : QStringLiteral("DISPLAY")),
                 qPrintable(error));
        WaitForQueue();
        QCOMPARE(Pdfs(), before);
    }

    // Printing needs no display: on a Wayland session without X, or with none at all, it prints.
    void printsWithoutXDisplay_data() {
        QTest::addColumn<QString>("session");
        QTest::newRow("Wayland without X") << "wayland";
        QTest::newRow("no display") << "none";
    }

    void printsWithoutXDisplay() {
        if (!server_)
            QSKIP("needs the X display of scripts/with-office-env.sh");
        QFETCH(QString, session);
        const QStringList before = Pdfs();
        QString error;
        {
            const SessionWithoutX withoutX(session);
            auto server = CreateLibreOfficeServer();
            try {
                PrintGreeting(*server, template_, tmp_.path() + QStringLiteral("/~~Tmp.doc"), QStringLiteral("Иван"));
            } catch (const EOleException& e) {
                error = e.Message();
            }
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        WaitForQueue();
        QCOMPARE(Pdfs().size(), before.size() + 1);
    }
};

QTEST_GUILESS_MAIN(TestOfficePreview)
#include "tst_officepreview.moc"
