// What of the office's installation a template needs: the word processor and the filter of its
// format. A LibreOffice without them is told at once, before an office is started.
#include "office/Installation.h"
#include "office/Office.h"
#include "support/Files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstOfficeInstallation : public QObject {
    Q_OBJECT
private slots:
    void missingFile_data() {
        QTest::addColumn<QString>("removed"); // from a complete installation; empty: none
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QString>("missing"); // relative to the installation; empty: nothing
        QTest::newRow("complete, .doc") << "" << "t.doc" << "";
        QTest::newRow("complete, .docx") << "" << "t.docx" << "";
        QTest::newRow("complete, .odt") << "" << "t.odt" << "";
        QTest::newRow("no word processor") << "program/libswlo.so" << "t.odt" << "program/libswlo.so";
        // An empty template name becomes a null path below, which asks about the word processor
        // with no format in play.
        QTest::newRow("no word processor, asked alone") << "program/libswlo.so" << "" << "program/libswlo.so";
        QTest::newRow("no settings of the word processor") << "share/registry/writer.xcd" << "t.rtf"
                                                           << "share/registry/writer.xcd";
        QTest::newRow("no Word 97 filter, .doc") << "program/libmswordlo.so" << "t.doc" << "program/libmswordlo.so";
        // .DOT needs the same filter as .doc, so the extension has to be matched without regard to
        // case.
        QTest::newRow("no Word 97 filter, .DOT") << "program/libmswordlo.so" << "T.DOT" << "program/libmswordlo.so";
        // A filter is gone here, yet the answer is empty: an .odt does not need the Word 97
        // filter.
        QTest::newRow("no Word 97 filter, .odt") << "program/libmswordlo.so" << "t.odt" << "";
        QTest::newRow("no OOXML and RTF filter, .docx") << "program/libwriterfilterlo.so" << "t.docx"
                                                        << "program/libwriterfilterlo.so";
        QTest::newRow("no OOXML and RTF filter, .rtf") << "program/libwriterfilterlo.so" << "t.rtf"
                                                       << "program/libwriterfilterlo.so";
        QTest::newRow("no OOXML and RTF filter, .doc") << "program/libwriterfilterlo.so" << "t.doc" << "";
    }
    void missingFile() {
        QFETCH(QString, removed);
        QFETCH(QString, templateName);
        QFETCH(QString, missing);
        QTemporaryDir office;
        const QString root = office.path();
        QVERIFY(QDir().mkpath(root + "/program") && QDir().mkpath(root + "/share/registry"));
        // An empty name in removed matches none of the five files, so the complete rows get them
        // all; "program/libswlo.so" leaves four.
        for (const char* file : {"program/soffice", "program/libswlo.so", "program/libmswordlo.so",
                                 "program/libwriterfilterlo.so", "share/registry/writer.xcd"})
            if (removed != QLatin1String(file))
                WriteBytes(root + u'/' + QLatin1String(file), "x");
        // Nothing is written at this path, so the answer has to come from the template's name
        // alone.
        const QString templatePath = templateName.isEmpty() ? QString() : root + u'/' + templateName;
        QCOMPARE(office::MissingOfficeFile(root + "/program", templatePath),
                 missing.isEmpty() ? QString() : root + u'/' + missing);
    }

    // This machine's office, as Debian lays it out, has all of it: the names checked are right.
    void thisMachinesOfficeIsComplete() {
        const QString folder = office::OfficeProgramFolder();
        if (folder.isEmpty())
            QSKIP("no office installed here");
        for (const char* name : {"t.doc", "t.docx", "t.odt", "t.rtf"})
            QCOMPARE(office::MissingOfficeFile(folder, QLatin1String(name)), QString());
    }

    // Where the UNO runtime finds its bootstrap file is in the environment before main runs, while
    // the program has one thread: written later it raced every thread reading the environment
    // (a test's watchdog once crashed so).
    void runtimeBootstrapNamedBeforeMain() {
        QFile given(QStringLiteral("/proc/self/environ")); // as the program was started
        QVERIFY(given.open(QIODevice::ReadOnly));
        for (const QByteArray& entry : given.readAll().split('\0'))
            if (entry.startsWith("URE_BOOTSTRAP="))
                QSKIP("URE_BOOTSTRAP was given to this test");
        QCOMPARE(qgetenv("URE_BOOTSTRAP"),
                 QByteArray("vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc"));
        PrepareProcessForOffice(); // what the servers do first: the environment stays as it is
        QCOMPARE(qgetenv("URE_BOOTSTRAP"),
                 QByteArray("vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc"));
    }
};

QTEST_GUILESS_MAIN(TstOfficeInstallation)
#include "tst_officeinstallation.moc"
