// Templates that try the office: one open in another office, a stale lock beside it, macros
// bound to its events, a picture linked to an outside address, a password. Each prints (or is
// reported), runs no code, reaches no server, and leaves the locks beside it as they were.
#include "OfficeFixture.h"
#include "WebServer.h"

#include "util/Exceptions.h"
#include "office/Office.h"

#include <QTemporaryDir>
#include <QtTest>

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>

#include <atomic>

using namespace officetest;

namespace {

// Bare names, not paths. QDir::Hidden is needed because a name starting with a dot counts as
// hidden on Unix and would otherwise be left out.
QStringList Locks(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".~lock.*")}, QDir::Files | QDir::Hidden);
}

// Spliced into the root element just ahead of its office:version attribute. The picture template
// needs it too, for the xlink prefix on its image.
const QString kScriptNamespaces = QStringLiteral(
    " xmlns:script=\"urn:oasis:names:tc:opendocument:xmlns:script:1.0\" xmlns:ooo=\"http://openoffice.org/2004/office\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:dom=\"http://www.w3.org/2001/xml-events\"");

// A template whose Basic macro, bound to its events, appends the event's name to `canary`.
QByteArray MacroTemplate(const QString& canary) {
    QString listeners;
    // Each event calls the same Sub, which writes a fixed word, so the canary shows that some
    // event fired but not which one.
    for (const char* event : {"dom:load", "office:print", "office:save", "office:save-as", "office:save-as-done",
                              "office:save-done", "dom:unload", "office:prepare-unload"})
        listeners += QStringLiteral(
                         "<script:event-listener script:language=\"ooo:script\" script:event-name=\"%1\" "
                         "xlink:href=\"vnd.sun.star.script:Standard.Module1.Canary?language=Basic&amp;location=document\" xlink:type=\"simple\"/>")
                         .arg(QString::fromLatin1(event));
    // Both values go in through one arg() call, so a percent sign inside either is not taken for a
    // placeholder. The path lands in a Basic string inside XML and is not escaped, so it must hold
    // no quotes, ampersands or angle brackets.
    const QString scripts = QStringLiteral(
        "<office:scripts><office:script script:language=\"ooo:Basic\"><ooo:libraries>"
        "<ooo:library-embedded ooo:name=\"Standard\"><ooo:module ooo:name=\"Module1\"><ooo:source-code>"
        "Sub Canary(Optional e)\n"
        "  Dim n As Integer\n  n = FreeFile\n"
        "  Open \"%1\" For Append As #n\n  Print #n, \"ran\"\n  Close #n\n"
        "End Sub\n"
        "</ooo:source-code></ooo:module></ooo:library-embedded></ooo:libraries></office:script>"
        "<office:event-listeners>%2</office:event-listeners></office:scripts>")
                                .arg(canary, listeners);
    QByteArray xml = FlatOdf(QStringLiteral("<text:p>Дорогой @1!</text:p>"));
    // The replacement ends with the text it replaces, so the styles element stays. Were the marker
    // missing from FlatOdf's output, nothing would be inserted and no error raised; fixturesWork
    // would then find no canary.
    xml.replace("<office:automatic-styles>", scripts.toUtf8() + "<office:automatic-styles>");
    xml.replace("office:version=", kScriptNamespaces.toUtf8() + " office:version=");
    return xml;
}

// A template with a picture linked to `url`.
QByteArray LinkedPictureTemplate(const QString& url) {
    // The image is given only by its address, with no data in the document, so showing it takes a
    // request that WebServer can count.
    QByteArray xml = FlatOdf(QStringLiteral(
        "<text:p><draw:frame draw:name=\"P\" text:anchor-type=\"as-char\" svg:width=\"2cm\" svg:height=\"2cm\">"
        "<draw:image xlink:href=\"%1\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/></draw:frame>"
        "Дорогой @1!</text:p>")
                                     .arg(url));
    xml.replace("office:version=", kScriptNamespaces.toUtf8() + " office:version=");
    return xml;
}

} // namespace

// Two offices share the work: raw_ builds fixtures, proves that they work and plays the other
// user, while server_ is the layer under test. Rows run one after another on the same server_,
// web_ and dir_, so each compares against a snapshot taken at its own start, not against zero or
// an empty folder.
class TestOfficeTemplates : public QObject {
    Q_OBJECT

    std::unique_ptr<IOfficeServer> server_;
    std::unique_ptr<RawOffice> raw_;
    WebServer web_;
    QTemporaryDir tmp_;
    // Holds the templates and their locks only. Canaries, the plain source and the saved copy go
    // to tmp_ itself, so a lock beside the saved copy never shows up in Locks(dir_).
    QString dir_;

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("VELMORA_TEST_QUEUE"))
            QSKIP("needs scripts/with-office-env.sh");
        dir_ = tmp_.path() + QStringLiteral("/Шаблоны");
        QVERIFY(QDir().mkpath(dir_));
        web_.start();
        // The port becomes part of the picture links, so it has to be known before a template is
        // written.
        QVERIFY(WaitUntil([&] { return web_.port != 0; }, 5000));
        raw_ = std::make_unique<RawOffice>(tmp_.path());
        server_ = CreateLibreOfficeServer();
    }

    void cleanupTestCase() {
        // Members are destroyed in reverse order, which would remove tmp_ before the offices go;
        // ending them here keeps the folder until they are done. After a skipped initTestCase both
        // pointers are null and reset does nothing.
        raw_.reset();
        server_.reset();
    }

    // The macro and picture templates do what they are meant to in an office that lets them:
    // otherwise the test below would prove nothing.
    void fixturesWork() {
        const QString canary = tmp_.path() + QStringLiteral("/control-canary");
        const QString macros = tmp_.path() + QStringLiteral("/control-macros.fodt");
        WriteBytes(macros, MacroTemplate(canary));
        RawOffice::CloseDoc(raw_->Load(macros, true, false));
        QVERIFY2(QFile::exists(canary), "the macro did not run on opening even when allowed");
        // Removes what the first load left, so the next check needs a fresh write.
        QVERIFY(QFile::remove(canary));
        // A document whose window shows hears of its saving too.
        auto shown = raw_->Load(macros, true);
        Reference<css::frame::XModel>(shown, UNO_QUERY_THROW)->getCurrentController()->getFrame()->getContainerWindow()->setVisible(true);
        Reference<css::frame::XStorable>(shown, UNO_QUERY_THROW)->storeAsURL(Url(tmp_.path() + "/control-saved.fodt"), {});
        RawOffice::CloseDoc(shown);
        QVERIFY2(QFile::exists(canary), "the macro did not run on saving even when allowed");

        const QString picture = tmp_.path() + QStringLiteral("/control-picture.fodt");
        WriteBytes(picture, LinkedPictureTemplate(QStringLiteral("http://127.0.0.1:%1/control.png").arg(web_.port)));
        // The count runs on for the whole test, so only a rise above this value counts as a fetch.
        const int before = web_.connections;
        raw_->Convert(picture, tmp_.path() + QStringLiteral("/control-picture.doc"));
        QVERIFY2(WaitUntil([&] { return web_.connections > before; }, 10000), "the picture was not fetched");
    }

    void templates_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("shown");     // the office's window kept visible, as the option asks
        // Otherwise a fragment that the raised message must contain, along with the template's
        // path.
        QTest::addColumn<QString>("error"); // empty: it prints
        QTest::newRow("open for editing in another office") << "open-elsewhere" << false << "";
        QTest::newRow("stale lock file beside it") << "stale-lock" << false << "";
        QTest::newRow("macros bound to open, print, save, close") << "macros" << false << "";
        QTest::newRow("macros, window shown") << "macros" << true << "";
        QTest::newRow("picture linked to a web address") << "linked-picture" << false << "";
        QTest::newRow("linked picture, window shown") << "linked-picture" << true << "";
        QTest::newRow("password protected") << "password" << false << "защищён паролем";
    }

    void templates() {
        QFETCH(QString, kind);
        QFETCH(bool, shown);
        QFETCH(QString, error);
        // Keeps rows of one kind apart: "macros" and "macros-shown" get separate templates and
        // canaries, so a file from one cannot decide the other.
        const QString tag = kind + (shown ? QStringLiteral("-shown") : QString());
        const QString canary = tmp_.path() + QStringLiteral("/canary-") + tag;
        // Encryption belongs to the zipped ODF package, not to flat XML, hence .odt for the
        // password row.
        const QString path = dir_ + QStringLiteral("/Шаблон ") + tag + (kind == "password" ? ".odt" : ".fodt");
        // The office's own naming: for "Шаблон macros.fodt" the lock is ".~lock.Шаблон
        // macros.fodt#".
        const QString lock = dir_ + QStringLiteral("/.~lock.") + QFileInfo(path).fileName() + u'#';
        // Stays empty except in the open-elsewhere row, and later tells whether there is a
        // document to close.
        Reference<css::lang::XComponent> elsewhere;
        if (kind == "macros") {
            WriteBytes(path, MacroTemplate(canary));
        } else if (kind == "linked-picture") {
            WriteBytes(path, LinkedPictureTemplate(QStringLiteral("http://127.0.0.1:%1/picture.png").arg(web_.port)));
        } else if (kind == "password") {
            const QString plain = tmp_.path() + QStringLiteral("/plain.fodt");
            WriteBytes(plain, FlatOdf(QStringLiteral("<text:p>Дорогой @1!</text:p>")));
            raw_->Convert(plain, path, QStringLiteral("secret"));
        } else {
            WriteBytes(path, FlatOdf(QStringLiteral("<text:p>Дорогой @1!</text:p>")));
        }
        if (kind == "open-elsewhere") {
            elsewhere = raw_->Load(path);
            QVERIFY(QFile::exists(lock));
        } else if (kind == "stale-lock") {
            WriteBytes(lock, ",someone,elsewhere,01.01.2020 10:00,file:///home/someone/.config/libreoffice/4;");
        }
        // The snapshots come after the fixtures are ready, so that locks made while preparing them
        // count as already there.
        const QStringList locksBefore = Locks(dir_);
        const QByteArray lockBytes = ReadBytes(lock);
        const QByteArray templateBytes = ReadBytes(path);
        const int connectionsBefore = web_.connections;
        const QStringList pdfsBefore = Pdfs();

        QString raised;
        QStringList locksDuring;
        // The steps of one greeting. Locks are listed after opening and again after saving, as
        // either step could leave one. If Open throws, the list stays empty and the rest is
        // skipped.
        try {
            server_->SetVisible(shown);
            auto doc = server_->Open(path);
            locksDuring << Locks(dir_);
            doc->ReplaceFirst(QStringLiteral("@1"), QStringLiteral("Иванов Иван"));
            doc->SaveAs(tmp_.path() + QStringLiteral("/~~Tmp.doc"));
            locksDuring << Locks(dir_);
            doc->PrintOut(QStringLiteral("Иванов Иван"));
            doc->Close();
        } catch (const EOleException& e) {
            raised = e.Message();
        }
        // The server is shared, so a shown window must not carry over into the next row.
        server_->SetVisible(false);
        // A job may still be in the queue when PrintOut returns; counting the PDFs earlier could
        // miss it.
        WaitForQueue();
        if (elsewhere.is()) {
            // Read before closing, because the other office removes its own lock on closing. The
            // comparison waits until after the close, since a failed QCOMPARE returns at once and
            // would leave the document open.
            const QByteArray lockAfter = ReadBytes(lock);
            RawOffice::CloseDoc(elsewhere);
            QCOMPARE(lockAfter, lockBytes); // the other office's lock is still in place
        }

        if (error.isEmpty()) {
            QVERIFY2(raised.isEmpty(), qPrintable(raised));
            QCOMPARE(Pdfs().size(), pdfsBefore.size() + 1);
        } else {
            QVERIFY2(raised.contains(error) && raised.contains(path), qPrintable(raised));
            // A refused template must not have printed anything.
            QCOMPARE(Pdfs().size(), pdfsBefore.size());
        }
        QVERIFY2(!QFile::exists(canary), "a macro of the template ran");
        QThread::msleep(200); // a late fetch would show by now
        QCOMPARE(int(web_.connections), connectionsBefore);
        // Compared with the earlier list rather than with none: the stale lock stays in dir_ and
        // is still there for the rows after it.
        for (const QString& seen : locksDuring)
            QVERIFY2(locksBefore.contains(seen), qPrintable("a lock file appeared: " + seen));
        if (kind == "open-elsewhere" || kind == "stale-lock")
            QVERIFY2(!lockBytes.isEmpty(), "no lock to start with");
        if (kind == "stale-lock")
            QCOMPARE(ReadBytes(lock), lockBytes); // another's lock is left as it was
        // The name is filled in and saved under another path, so the template itself must keep its
        // bytes.
        QCOMPARE(ReadBytes(path), templateBytes);
        // Holds after a refused open as well as after Close, so the next row starts with no
        // document.
        QVERIFY(!server_->ActiveDocument());
    }
};

QTEST_GUILESS_MAIN(TestOfficeTemplates)
#include "tst_officetemplates.moc"
