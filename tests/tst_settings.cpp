// The settings file as a whole, without a window: what start-up reads from it (defaults and
// clamps), what closing writes and in which order, and the sections of features nobody used.
#include "files/IniFile.h"
#include "files/Settings.h"
#include "util/Cp1251.h"
#include "util/Exceptions.h"
#include "support/Files.h"
#include "support/IniFolder.h"

#include <QtTest>

#include <cerrno>

Q_DECLARE_METATYPE(Settings)

class TstSettings : public QObject, private IniFolder {
    Q_OBJECT
private slots:
    void init();
    void load_data();
    void load();
    void firstClosingWritesTheFourKeys();
    void closingKeepsAFileItDoesNotChange();
    void optionalSectionsOnlyOnceUsed_data();
    void optionalSectionsOnlyOnceUsed();
    void skippedPathStaysAsItWas();
    void everyWriteTriedThenFirstFailureRaised();
    void notSavedLineSaysWhy_data();
    void notSavedLineSaysWhy();
};

void TstSettings::init() { FreshIniFolder(); }

namespace {

Settings With(qint32 mode, qint32 seconds, const QString& etalon = {}, const QString& list = {}) {
    Settings s;
    s.delayMode = mode;
    s.delaySeconds = seconds;
    s.templatePath = etalon;
    s.listFileName = list;
    return s;
}

} // namespace

void TstSettings::load_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint32>("mode");
    QTest::addColumn<qint32>("seconds");
    QTest::addColumn<QString>("etalon");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("printer");
    QTest::newRow("no file") << QByteArray() << 0 << 1 << QString() << QString() << QString();
    QTest::newRow("as written") << QByteArray("[ANY]\r\nEtalon=/t.doc\r\nListName=/l.dat\r\nPrinter=PDF\r\n\r\n"
                                              "[DELAY]\r\nMode=1\r\nTime=45\r\n")
                                << 1 << 45 << "/t.doc" << "/l.dat" << "PDF";
    QTest::newRow("mode 5, time 99") << QByteArray("[DELAY]\r\nMode=5\r\nTime=99\r\n") << 1 << 60 << QString()
                                     << QString() << QString();
    QTest::newRow("mode -3, time 0") << QByteArray("[DELAY]\r\nMode=-3\r\nTime=0\r\n") << 0 << 1 << QString()
                                     << QString() << QString();
    QTest::newRow("no numbers") << QByteArray("[DELAY]\r\nMode=1E\r\nTime=30s\r\n") << 0 << 1 << QString()
                                << QString() << QString();
    QTest::newRow("hexadecimal time") << QByteArray("[DELAY]\r\nTime=0x1E\r\n") << 0 << 30 << QString() << QString()
                                      << QString();
    QTest::newRow("small letters, spaces around") << QByteArray("[any]\r\nlistname =  /my list.dat  \r\n") << 0 << 1
                                                  << QString() << "/my list.dat" << QString();
    QTest::newRow("utf-8 after a mark") << QByteArray("\xEF\xBB\xBF[ANY]\r\nEtalon=/\xC5\x81\xC3\xB3\x64\xC5\xBA.doc\r\n")
                                        << 0 << 1 << QStringLiteral("/Łódź.doc") << QString() << QString();
}

void TstSettings::load() {
    QFETCH(QByteArray, file);
    if (!file.isNull())
        WriteBytes(ini_, file);
    const Settings s = SettingsFile(ini_).Load();
    QTEST(s.delayMode, "mode");
    QTEST(s.delaySeconds, "seconds");
    QTEST(s.templatePath, "etalon");
    QTEST(s.listFileName, "list");
    QTEST(s.printer, "printer");
    QCOMPARE(s.pdf, PdfSettings{});
    QVERIFY(!s.sampleGeometry);
}

// A first closing makes the file with the four keys: Etalon, ListName, Mode, Time, in this order.
void TstSettings::firstClosingWritesTheFourKeys() {
    SettingsFile(ini_).Save(With(0, 1, QStringLiteral("/opt/Velmora/Velmora.doc")));
    QCOMPARE(ReadBytes(ini_), QByteArray("[ANY]\r\nEtalon=/opt/Velmora/Velmora.doc\r\nListName=\r\n\r\n"
                                         "[DELAY]\r\nMode=0\r\nTime=1\r\n"));
}

void TstSettings::closingKeepsAFileItDoesNotChange() {
    const QByteArray before("; mine\r\n[DELAY]\r\nTime=7\r\nMode=1\r\n\r\n[ANY]\r\nListName=/l.dat\r\nEtalon=/t.doc\r\n"
                            "Printer=PDF\r\n\r\n[CONTINUE]\r\n0123456789abcdef=0000000003\r\n");
    WriteBytes(ini_, before);
    const SettingsFile file(ini_);
    file.Save(file.Load());
    QCOMPARE(ReadBytes(ini_), before);
}

// The printer, the PDF files and the sample window's place: nothing of them in the file of a user
// who never used them; once used, they are written and read back.
void TstSettings::optionalSectionsOnlyOnceUsed_data() {
    QTest::addColumn<Settings>("values");
    QTest::addColumn<QByteArray>("tail"); // after the four keys
    Settings s = With(0, 1, QStringLiteral("/t.doc"));
    QTest::newRow("none used") << s << QByteArray();
    Settings printer = s;
    printer.printer = QStringLiteral("Кабинет-2");
    QTest::newRow("printer") << printer << QByteArray();
    Settings pdf = s;
    pdf.pdf = {true, QStringLiteral("/home/u/Документы/Поздравления"), false, true};
    QTest::newRow("pdf files") << pdf
                               << QStringLiteral("\r\n[PDF]\r\nSave=1\r\nFolder=/home/u/Документы/Поздравления\r\n"
                                                 "Only=0\r\nOneFile=1\r\n")
                                      .toUtf8();
    Settings folderOnly = s;
    folderOnly.pdf.folder = QStringLiteral("/home/u/PDF");
    QTest::newRow("pdf folder chosen, box never ticked") << folderOnly << QByteArray();
    Settings sample = s;
    sample.sampleGeometry = QRect(-20, 40, 500, 700);
    QTest::newRow("sample window") << sample << QByteArray("\r\n[SAMPLE]\r\nLeft=-20\r\nTop=40\r\nWidth=500\r\nHeight=700\r\n");
}

void TstSettings::optionalSectionsOnlyOnceUsed() {
    QFETCH(Settings, values);
    QFETCH(QByteArray, tail);
    const SettingsFile file(ini_);
    file.Save(values);
    QString expected = QStringLiteral("[ANY]\r\nEtalon=/t.doc\r\nListName=\r\n");
    if (!values.printer.isEmpty())
        expected += QStringLiteral("Printer=%1\r\n").arg(values.printer);
    expected += QStringLiteral("\r\n[DELAY]\r\nMode=0\r\nTime=1\r\n") + QString::fromUtf8(tail);
    // Every value fits Windows-1251: the file is in it.
    QCOMPARE(ReadBytes(ini_), EncodeCp1251(expected));
    const Settings back = file.Load();
    QCOMPARE(back.printer, values.printer);
    QCOMPARE(back.pdf, values.pdf.save ? values.pdf : PdfSettings{});
    QCOMPARE(back.sampleGeometry, values.sampleGeometry);
    // A second closing with the same values changes nothing; a user who turns the files off again
    // keeps the section, saying so.
    const QByteArray once = ReadBytes(ini_);
    file.Save(back);
    QCOMPARE(ReadBytes(ini_), once);
    if (values.pdf.save) {
        Settings off = back;
        off.pdf.save = false;
        file.Save(off);
        QCOMPARE(file.Load().pdf.save, false);
        QVERIFY(ReadBytes(ini_).contains("[PDF]\r\nSave=0\r\n"));
    }
}

void TstSettings::skippedPathStaysAsItWas() {
    WriteBytes(ini_, "[ANY]\r\nEtalon=/old/t.doc\r\nListName=/old/l.dat\r\n");
    SettingsFile(ini_).Save(With(1, 5, QStringLiteral("/new\n/t.doc"), QStringLiteral("/new/l.dat")),
                            [](const SettingKey& key, const QString&) { return key.Key() == u"Etalon"; });
    QCOMPARE(ReadBytes(ini_), QByteArray("[ANY]\r\nEtalon=/old/t.doc\r\nListName=/new/l.dat\r\n\r\n"
                                         "[DELAY]\r\nMode=1\r\nTime=5\r\n"));
}

// A value the file cannot hold fails its own write only: the others are written, then the first
// failure is raised.
void TstSettings::everyWriteTriedThenFirstFailureRaised() {
    try {
        SettingsFile(ini_).Save(With(1, 9, QStringLiteral("/a\nb.doc"), QStringLiteral("/l.dat")));
        QFAIL("no error raised");
    } catch (const EIniFileException& e) {
        QVERIFY2(e.Message().contains(QStringLiteral("[ANY] Etalon")), qPrintable(e.Message()));
    }
    QCOMPARE(ReadBytes(ini_), QByteArray("[ANY]\r\nListName=/l.dat\r\n\r\n[DELAY]\r\nMode=1\r\nTime=9\r\n"));
}

void TstSettings::notSavedLineSaysWhy_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("why");
    QTest::newRow("disk full") << ENOSPC << QStringLiteral("не хватает места");
    QTest::newRow("quota") << EDQUOT << QStringLiteral("не хватает места");
    QTest::newRow("immutable") << EPERM << QStringLiteral("защищён от изменений");
    QTest::newRow("read-only folder") << EACCES << QStringLiteral("нет права записи");
    QTest::newRow("a folder in its place") << EISDIR << QStringLiteral("папка");
    QTest::newRow("no folder") << ENOENT << QStringLiteral("папки");
    QTest::newRow("unknown") << 0 << QStringLiteral("ошибка записи");
}

void TstSettings::notSavedLineSaysWhy() {
    QFETCH(int, error);
    QFETCH(QString, why);
    const QString line = SettingsNotSavedLine(error);
    QVERIFY2(line.startsWith(QStringLiteral("Настройки не сохранены: ")), qPrintable(line));
    QVERIFY2(line.contains(why), qPrintable(line));
    QVERIFY2(line.endsWith(u'.'), qPrintable(line));
}

QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
