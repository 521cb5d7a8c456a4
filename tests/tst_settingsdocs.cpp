// The settings file's keys as the user reads of them: each key the program keeps is listed, by the
// name the settings module gives it, in --help, the README and both manual pages. A feature that
// adds a key adds its row here.
#include "app/CommandLine.h"
#include "files/Settings.h"

#include <QFile>
#include <QtTest>

namespace {

QString SourceFile(const char* path) {
    QFile f(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../") + QLatin1String(path));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// "[SECTION] Key", as the lists name a key; "[SECTION]" for a section of keys the program names.
QString Listed(const SettingKey& key) { return QStringLiteral("[%1] %2").arg(key.Section(), key.Key()); }

} // namespace

class TstSettingsDocs : public QObject {
    Q_OBJECT
private slots:
    void keyListed_data();
    void keyListed();
};

void TstSettingsDocs::keyListed_data() {
    QTest::addColumn<QString>("listed");
    QTest::newRow("pacing mode") << Listed(settings::DelayMode);
    QTest::newRow("pacing seconds") << Listed(settings::DelayTime);
    QTest::newRow("template") << Listed(settings::Template);
    QTest::newRow("list") << Listed(settings::ListName);
    QTest::newRow("printer") << Listed(settings::Printer);
    QTest::newRow("pdf files") << Listed(settings::PdfSave);
    QTest::newRow("pdf folder") << Listed(settings::PdfFolder);
    QTest::newRow("pdf only") << Listed(settings::PdfOnly);
    QTest::newRow("pdf run file") << Listed(settings::PdfOneFile);
    QTest::newRow("sample left") << Listed(settings::SampleLeft);
    QTest::newRow("sample top") << Listed(settings::SampleTop);
    QTest::newRow("sample width") << Listed(settings::SampleWidth);
    QTest::newRow("sample height") << Listed(settings::SampleHeight);
    QTest::newRow("carry-on places") << QStringLiteral("[%1]").arg(QLatin1String(settings::PlacesSection));
}

void TstSettingsDocs::keyListed() {
    QFETCH(QString, listed);
    const QString readme = SourceFile("README.md"), english = SourceFile("data/velmora.1"),
                  russian = SourceFile("data/velmora.ru.1");
    QVERIFY(!readme.isEmpty() && !english.isEmpty() && !russian.isEmpty());
    QVERIFY2(HelpText().contains(listed), qPrintable(listed));
    QVERIFY2(readme.contains(u'`' + listed + u'`'), qPrintable(listed));
    QVERIFY2(english.contains(QStringLiteral(".B ") + listed + u'\n'), qPrintable(listed));
    QVERIFY2(russian.contains(QStringLiteral(".B ") + listed + u'\n'), qPrintable(listed));
}

QTEST_APPLESS_MAIN(TstSettingsDocs)
#include "tst_settingsdocs.moc"
