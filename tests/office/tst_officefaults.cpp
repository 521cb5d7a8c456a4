// Faults a print meets beside its own files and in its templates: a lock beside the temporary
// document (left by a crashed office, or held by the user's own office), a damaged .docx, a
// password-protected .odt, a full disk for the temporary document. Each prints or is told for
// what it is within seconds, no dialog of the office shows, and nothing is left behind.
#include "OfficeFixture.h"
#include "support/SmallDisk.h"

#include "office/LockFiles.h"
#include "office/Office.h"
#include "util/Exceptions.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>

using namespace officetest;

namespace {

QStringList Entries(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Every visible window of the test display.
QStringList VisibleWindowIds() {
    QString out;
    Run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "."}, &out);
    QStringList ids = out.split('\n', Qt::SkipEmptyParts);
    ids.sort();
    return ids;
}

// A document .docx whose main part is cut in half inside a zip that is whole.
QByteArray DamagedDocx(const QString& work, const QString& goodDocx) {
    const QString unpacked = work + QStringLiteral("/docx");
    QDir().mkpath(unpacked);
    if (!Run(QStringLiteral("unzip"), {"-q", "-o", goodDocx, "-d", unpacked}))
        return {};
    const QString main = unpacked + QStringLiteral("/word/document.xml");
    const QByteArray xml = ReadBytes(main);
    WriteBytes(main, xml.left(xml.size() / 2));
    const QString damaged = work + QStringLiteral("/damaged.docx");
    QProcess zip;
    zip.setWorkingDirectory(unpacked);
    zip.start(QStringLiteral("zip"), {"-q", "-r", damaged, "."});
    if (!zip.waitForFinished(30000) || zip.exitCode() != 0)
        return {};
    return ReadBytes(damaged);
}

// A small file system of its own, nearly full (root only; empty when it cannot be made).
class NearlyFullDisk : public SmallDisk {
public:
    explicit NearlyFullDisk(const QString& where) : SmallDisk(where, 256, "0700") {
        // Room for the office's lock, none for the document.
        if (Mounted())
            WriteBytes(where + QStringLiteral("/filler"), QByteArray(256 * 1024 - 8 * 1024, 'x'));
    }
};

} // namespace

class TstOfficeFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<IOfficeServer> server_;
    std::unique_ptr<RawOffice> raw_;
    QTemporaryDir tmp_;
    QString template_; // a plain .doc with the marker
    QString docx_;     // the same as .docx
    QString plainOdf_;

    // One greeting as the merge step makes it, the document closed again whatever fails.
    void Greeting(const QString& templatePath, const QString& tempDocument, const QString& name) {
        auto doc = server_->Open(templatePath);
        try {
            doc->ReplaceFirst(QStringLiteral("@1"), name);
            doc->SaveAs(tempDocument);
            doc->PrintOut(name);
        } catch (...) {
            try {
                doc->Close();
            } catch (...) {
            }
            throw;
        }
        doc->Close();
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("VELMORA_TEST_QUEUE") || qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs scripts/with-office-env.sh");
        raw_ = std::make_unique<RawOffice>(tmp_.path());
        server_ = CreateLibreOfficeServer();
        plainOdf_ = tmp_.path() + QStringLiteral("/plain.fodt");
        WriteBytes(plainOdf_, FlatOdf(QStringLiteral("<text:p>Дорогой @1!</text:p>")));
        template_ = tmp_.path() + QStringLiteral("/Шаблон.doc");
        docx_ = tmp_.path() + QStringLiteral("/Шаблон.docx");
        raw_->Convert(plainOdf_, template_);
        raw_->Convert(plainOdf_, docx_);
    }

    void cleanupTestCase() {
        server_.reset();
        raw_.reset();
    }

    void faults_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");  // empty: it prints
        QTest::addColumn<bool>("shown");     // the office's window kept visible, as the option asks
        QTest::addColumn<QString>("plugin"); // the window plug-in the user's environment asks the office for
        QTest::newRow("lock of another machine's office beside the temporary document") << "lock elsewhere" << "" << false << "";
        QTest::newRow("lock of a crashed office of this machine") << "lock crashed" << "" << false << "";
        QTest::newRow("temporary document open in the user's office") << "lock live" << "открыт в другой программе" << false << "";
        QTest::newRow("damaged .docx") << "damaged" << "повреждён" << false << "";
        // An office with windows asks about a damaged .docx in a box of its own. Left to itself it
        // takes GTK 3's plug-in where that is installed (as here, and under GNOME), whose boxes
        // are GTK's own; asked for it, too.
        QTest::newRow("damaged .docx, window shown") << "damaged" << "повреждён" << true << "";
        QTest::newRow("damaged .docx, window shown, GTK 3 asked for") << "damaged" << "повреждён" << true << "gtk3";
        QTest::newRow("damaged .docx, window shown, KDE's asked for") << "damaged" << "повреждён" << true << "kf5";
        QTest::newRow("password-protected .odt") << "password" << "защищён паролем" << false << "";
        QTest::newRow("password-protected .odt, window shown") << "password" << "защищён паролем" << true << "";
        QTest::newRow("password-protected .odt, window shown, GTK 3 asked for") << "password" << "защищён паролем" << true << "gtk3";
        QTest::newRow("full disk for the temporary document") << "full" << "Недостаточно места" << false << "";
    }

    void faults() {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QFETCH(bool, shown);
        QFETCH(QString, plugin);
        if (plugin == "gtk3" && !QFile::exists(QStringLiteral("/usr/lib/libreoffice/program/libvclplug_gtk3lo.so")))
            QSKIP("the office's GTK 3 plug-in is not installed (package libreoffice-gtk3)");
        struct AskedPlugin {
            explicit AskedPlugin(const QString& name) {
                if (!name.isEmpty())
                    qputenv("SAL_USE_VCLPLUGIN", name.toLatin1());
            }
            ~AskedPlugin() { qunsetenv("SAL_USE_VCLPLUGIN"); }
        } asked(plugin);
        const QString folder = tmp_.path() + u'/' + QString(kind).replace(u' ', u'-') + (shown ? "-shown" : "");
        QVERIFY(QDir().mkpath(folder));
        std::unique_ptr<NearlyFullDisk> disk;
        if (kind == "full") {
            disk = std::make_unique<NearlyFullDisk>(folder);
            if (!disk->Mounted())
                QSKIP("a small file system needs root (mount)");
        }
        const QString tempDocument = folder + QStringLiteral("/~~Tmp.doc");
        const QString lock = office::LockFileOf(tempDocument);
        QString templatePath = template_;
        Reference<css::lang::XComponent> elsewhere;
        if (kind == "lock elsewhere") {
            WriteBytes(lock, ",someone,elsewhere,01.01.2020 10:00,file:///home/someone/.config/libreoffice/4;");
        } else if (kind == "lock crashed") {
            WriteBytes(lock, (",root," + QHostInfo::localHostName() + ",01.01.2020 10:00,file://" + tmp_.path() +
                              "/crashed-profile;").toUtf8());
        } else if (kind == "lock live") {
            raw_->Convert(plainOdf_, tempDocument);
            elsewhere = raw_->Load(tempDocument); // for editing: its lock appears
            QVERIFY(QFile::exists(lock));
        } else if (kind == "damaged") {
            templatePath = tmp_.path() + QStringLiteral("/Повреждённый.docx");
            const QByteArray bytes = DamagedDocx(tmp_.path() + QStringLiteral("/work"), docx_);
            QVERIFY2(!bytes.isEmpty(), "zip and unzip make the damaged file");
            WriteBytes(templatePath, bytes);
        } else if (kind == "password") {
            templatePath = tmp_.path() + QStringLiteral("/С паролем.odt");
            raw_->Convert(plainOdf_, templatePath, QStringLiteral("secret"));
        }
        const QStringList before = Entries(folder);
        const QByteArray lockBefore = ReadBytes(lock);
        const QStringList windowsBefore = VisibleWindowIds();
        const QStringList pdfsBefore = Pdfs();

        QString raised;
        qint64 took = 0;
        QStringList windowsAfter;
        QStringList plugins; // the window plug-ins the office runs with
        if (shown)
            server_->SetVisible(true);
        {
            QElapsedTimer clock;
            clock.start();
            try {
                Greeting(templatePath, tempDocument, QStringLiteral("Иванов Иван"));
            } catch (const EOleException& e) {
                raised = e.Message();
            }
            took = clock.elapsed();
            windowsAfter = VisibleWindowIds();
            for (qint64 pid : OfficePids(*server_))
                for (const QByteArray& line : ReadBytes(QStringLiteral("/proc/%1/maps").arg(pid)).split('\n'))
                    if (const qsizetype at = line.indexOf("libvclplug_"); at >= 0 && !plugins.contains(line.mid(at)))
                        plugins << QString::fromLatin1(line.mid(at));
        }
        server_->SetVisible(false);
        WaitForQueue();

        if (error.isEmpty()) {
            QVERIFY2(raised.isEmpty(), qPrintable(raised));
            QCOMPARE(Pdfs().size(), pdfsBefore.size() + 1);
            // The stale lock is gone; the temporary document stays until closing.
            QCOMPARE(Entries(folder), QStringList{"~~Tmp.doc"});
        } else {
            const QString named = kind == "damaged" || kind == "password" ? templatePath : tempDocument;
            QVERIFY2(raised.contains(error) && raised.contains(named), qPrintable(raised));
            QCOMPARE(Pdfs().size(), pdfsBefore.size());
            // Nothing of the failed print is left: no lock of ours, no work file, no half-written file.
            QCOMPARE(Entries(folder), before);
        }
        QVERIFY2(took < 30000, qPrintable(QStringLiteral("took %1 ms").arg(took)));
        // Its window shows through the X11 plug-in, whose boxes are the office's own windows.
        if (shown)
            QCOMPARE(plugins, QStringList{QStringLiteral("libvclplug_genlo.so")});
        QCOMPARE(windowsAfter, windowsBefore); // no dialog of the office stayed up
        QVERIFY(!server_->ActiveDocument());

        if (elsewhere.is()) {
            QCOMPARE(ReadBytes(lock), lockBefore); // the user's office keeps its lock
            RawOffice::CloseDoc(elsewhere);
        }
        // Closing takes the temporary document with whatever the office left beside it.
        office::RemoveTemporaryDocument(tempDocument);
        QCOMPARE(Entries(folder), kind == "full" ? QStringList{"filler"} : QStringList{});
    }

    // A document the office keeps between two names is written as a copy, which the office may
    // take for done on a disk that could not hold it: the save and the PDF of the next name on a
    // full disk are told all the same, and nothing of them stays.
    void fullDiskForTheKeptTemplate_data() {
        QTest::addColumn<bool>("pdf");
        QTest::newRow("temporary document") << false;
        QTest::newRow("PDF") << true;
    }
    void fullDiskForTheKeptTemplate() {
        QFETCH(bool, pdf);
        const QString folder = tmp_.path() + (pdf ? QStringLiteral("/full-pdf") : QStringLiteral("/full-kept"));
        QVERIFY(QDir().mkpath(folder));
        Greeting(template_, tmp_.path() + QStringLiteral("/~~Tmp.doc"), QStringLiteral("Первый"));
        WaitForQueue(); // its PDF is written before the tests after this one count theirs
        const int loads = office::DocumentsLoaded(*server_);
        NearlyFullDisk disk(folder);
        if (!disk.Mounted())
            QSKIP("a small file system needs root (mount)");
        auto doc = server_->Open(template_);
        QCOMPARE(office::DocumentsLoaded(*server_), loads); // the kept template, given back
        QVERIFY(doc->ReplaceFirst(QStringLiteral("@1"), QStringLiteral("Второй")));
        const QString target = folder + (pdf ? QStringLiteral("/Второй.pdf") : QStringLiteral("/~~Tmp.doc"));
        QString raised;
        try {
            if (pdf)
                doc->ExportPdf(target, QStringLiteral("Второй"));
            else
                doc->SaveAs(target);
        } catch (const EOleException& e) {
            raised = e.Message();
        }
        doc->Close();
        QVERIFY2(raised.contains(QStringLiteral("Недостаточно места")) && raised.contains(target), qPrintable(raised));
        QCOMPARE(Entries(folder), QStringList{"filler"});
    }

    void plantedLinkNeverWrittenThrough_data() {
        QTest::addColumn<QStringList>("at");  // where links are planted beside the temporary document
        QTest::addColumn<bool>("dangling");   // the links point where nothing is yet
        const QString doc = QStringLiteral("~~Tmp.doc"), lock = QStringLiteral(".~lock.~~Tmp.doc#"),
                      work = QStringLiteral("lu1234abcd.tmp");
        QTest::newRow("the temporary document") << QStringList{doc} << false;
        QTest::newRow("the temporary document, dangling") << QStringList{doc} << true;
        QTest::newRow("the office's lock") << QStringList{lock} << false;
        QTest::newRow("the office's lock, dangling") << QStringList{lock} << true;
        QTest::newRow("a work file's name") << QStringList{work} << false;
        QTest::newRow("all three") << QStringList{doc, lock, work} << false;
    }

    // Whoever may write the folder plants links where the office is about to write: the
    // greeting prints, and every file they point to keeps its bytes (nor is one made where a
    // link dangles). Closing takes the links with the document.
    void plantedLinkNeverWrittenThrough() {
        QFETCH(QStringList, at);
        QFETCH(bool, dangling);
        const QString folder = tmp_.path() + QStringLiteral("/links-%1").arg(QTest::currentDataTag()).replace(u' ', u'-');
        const QString elsewhere = folder + QStringLiteral("-targets");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(elsewhere));
        const QString tempDocument = folder + QStringLiteral("/~~Tmp.doc");
        QMap<QString, QByteArray> targets;
        for (const QString& name : at) {
            const QString target = elsewhere + u'/' + name + QStringLiteral(".user");
            targets[target] = "the user's own text beside " + name.toUtf8() + '\n';
            if (!dangling)
                WriteBytes(target, targets[target]);
            QVERIFY(QFile::link(target, folder + u'/' + name));
        }
        const QStringList pdfsBefore = Pdfs();
        for (int i = 0; i < 2; ++i) { // a second name stores over the first one's document
            try {
                Greeting(template_, tempDocument, QStringLiteral("Иванов Иван %1").arg(i));
            } catch (const EOleException& e) {
                QFAIL(qPrintable(e.Message()));
            }
        }
        WaitForQueue();
        QCOMPARE(Pdfs().size(), pdfsBefore.size() + 2);
        QVERIFY(QFileInfo(tempDocument).isFile() && !QFileInfo(tempDocument).isSymLink());
        for (auto t = targets.cbegin(); t != targets.cend(); ++t)
            QCOMPARE(ReadBytes(t.key()), dangling ? QByteArray("<missing>") : t.value());
        QCOMPARE(Entries(elsewhere), dangling ? QStringList() : QStringList(targets.keys()).replaceInStrings(elsewhere + u'/', QString()));
        office::RemoveTemporaryDocument(tempDocument);
        QCOMPARE(Entries(folder), QStringList());
        for (auto t = targets.cbegin(); t != targets.cend(); ++t)
            QCOMPARE(ReadBytes(t.key()), dangling ? QByteArray("<missing>") : t.value());
    }

    // A lock of a crashed office beside the temporary document no longer stops every later print,
    // also across runs: closing takes it away with the document.
    void closingRemovesTheOfficeFiles() {
        const QString folder = tmp_.path() + QStringLiteral("/closing");
        QVERIFY(QDir().mkpath(folder));
        const QString tempDocument = folder + QStringLiteral("/~~Tmp.doc");
        Greeting(template_, tempDocument, QStringLiteral("Петрова Анна"));
        WaitForQueue();
        WriteBytes(office::LockFileOf(tempDocument), ",root,elsewhere,01.01.2020 10:00,file:///nowhere;");
        WriteBytes(folder + QStringLiteral("/lu1234abcd.tmp"), "left by the office");
        office::RemoveTemporaryDocument(tempDocument);
        QCOMPARE(Entries(folder), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TstOfficeFaults)
#include "tst_officefaults.moc"
