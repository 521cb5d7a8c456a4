// Velmora's own office: where its profiles live, and the pipe named after a profile.
#include "office/LibreOffice.h"

#include <QtTest>

#include <unistd.h>

// Checks that one profile path keeps giving the same pipe name and another path a different one,
// and that the cache folder follows XDG_CACHE_HOME or else HOME. The cache test changes the
// environment of its own process, reads the folder and puts the environment back before it
// compares.
class TstOfficeProfile : public QObject {
    Q_OBJECT
private slots:
    void pipeNameIsPerProfile() {
        const QString one = office::PipeName(QStringLiteral("/tmp/one/office-1/profile"));
        QCOMPARE(office::PipeName(QStringLiteral("/tmp/one/office-1/profile")), one); // stable
        const QString two = office::PipeName(QStringLiteral("/tmp/one/office-2/profile"));
        QVERIFY(one != two);
        QVERIFY(one.startsWith(QStringLiteral("velmora-%1-").arg(getuid())));
        QVERIFY(office::ConnectUrl(one).contains(QStringLiteral("pipe,name=") + one + u';'));
    }
    void cacheFolder_data() {
        QTest::addColumn<QByteArray>("xdgCache");
        QTest::addColumn<QString>("folder");
        QTest::newRow("set") << QByteArray("/var/tmp/c") << "/var/tmp/c/velmora";
        QTest::newRow("unset") << QByteArray() << "/tmp/h/.cache/velmora";
        QTest::newRow("relative is ignored") << QByteArray("rel/c") << "/tmp/h/.cache/velmora";
    }
    void cacheFolder() {
        QFETCH(QByteArray, xdgCache);
        QFETCH(QString, folder);
        const QByteArray home = qgetenv("HOME"), xdg = qgetenv("XDG_CACHE_HOME");
        // qgetenv gives an empty array for an unset variable and for an empty one, so this flag
        // tells which of the two to restore.
        const bool hadXdg = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
        qputenv("HOME", "/tmp/h");
        if (xdgCache.isEmpty())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", xdgCache);
        const QString got = office::CacheFolder();
        qputenv("HOME", home);
        if (hadXdg)
            qputenv("XDG_CACHE_HOME", xdg);
        else
            qunsetenv("XDG_CACHE_HOME");
        // A failed QCOMPARE returns at once, so it comes after the restore; otherwise the next
        // rows would start with HOME at /tmp/h.
        QCOMPARE(got, folder);
    }
};

QTEST_GUILESS_MAIN(TstOfficeProfile)
#include "tst_officeprofile.moc"
