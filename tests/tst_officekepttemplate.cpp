// Whether the template kept loaded through a run may be given back to the next name's open,
// without the office: the same path, the same file on disk unchanged, the same connection, the
// office's window shown or not. A file changed in any way its stamp shows is loaded again.
#include "office/KeptTemplate.h"
#include "support/Files.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using office::FileStamp;
using office::KeptTemplateSource;

namespace {

std::int64_t ChangedNs(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return std::int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
}

// The file system's clock ticks coarsely: a change made within the tick of the file's last one
// keeps its times. Waits until a file written now gets a later time than `path` has.
bool WaitForTheNextTick(const QString& path) {
    const QString probe = path + QStringLiteral(".tick");
    const std::int64_t before = ChangedNs(path);
    QElapsedTimer t;
    t.start();
    bool later = false;
    while (!later && t.elapsed() < 5000) {
        WriteBytes(probe, "tick");
        later = ChangedNs(probe) > before;
    }
    QFile::remove(probe);
    return later;
}

} // namespace

class TstOfficeKeptTemplate : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;

private slots:
    // The rule over every part of it; any one part that differs loads the template again.
    void serves_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("serves");
        QTest::newRow("the same file, unchanged") << "" << true;
        for (const char* part : {"device", "inode", "size", "modified", "changed"})
            QTest::newRow(qPrintable(QStringLiteral("another %1").arg(QLatin1String(part)))) << part << false;
        QTest::newRow("another path") << "path" << false;
        QTest::newRow("the file gone") << "gone" << false;
        QTest::newRow("no stamp when it was loaded") << "unstamped" << false;
        QTest::newRow("another connection") << "session" << false;
        QTest::newRow("no connection") << "disconnected" << false;
        // Shown, the kept template is the window kept open through the run.
        QTest::newRow("the office's window shown") << "shown" << true;
    }
    void serves() {
        QFETCH(QString, change);
        QFETCH(bool, serves);
        office::WorkerObjects objects;
        const auto session = objects.Keep(std::shared_ptr<office::Session>());
        const auto other = objects.Keep(std::shared_ptr<office::Session>());
        const FileStamp loaded{.device = 2049, .inode = 131, .size = 9728, .modified = 1'700'000'000'123'456'789,
                               .changed = 1'700'000'000'223'456'789};
        const QString path = QStringLiteral("/home/анна/Поздравление.doc");
        const KeptTemplateSource source(path, change == "unstamped" ? std::nullopt : std::optional(loaded), session);

        std::optional<FileStamp> now = loaded;
        if (change == "device")
            now->device += 1;
        else if (change == "inode")
            now->inode += 1;
        else if (change == "size")
            now->size += 1;
        else if (change == "modified")
            now->modified += 1;
        else if (change == "changed")
            now->changed += 1;
        else if (change == "gone")
            now.reset();
        const QString opened = change == "path" ? QStringLiteral("/home/анна/Поздравление 2.doc") : path;
        const auto connection = change == "session" ? other : change == "disconnected" ? office::Kept<office::Session>() : session;
        QCOMPARE(source.Serves(opened, now, connection, change == "shown"), serves);
    }

    // The stamp of a real file notices each way it can change, however quickly after the load.
    void stampNoticesChanges_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("same");
        QTest::newRow("left alone") << "none" << true;
        QTest::newRow("read") << "read" << true;
        QTest::newRow("written again, same bytes") << "rewrite" << false;
        QTest::newRow("other bytes, same size, old times put back") << "touch -r" << false;
        QTest::newRow("another file renamed over it") << "rename" << false;
        QTest::newRow("grown") << "append" << false;
        QTest::newRow("removed") << "remove" << false;
    }
    void stampNoticesChanges() {
        QFETCH(QString, how);
        QFETCH(bool, same);
        const QString path = tmp_.path() + u'/' + QString(how).replace(u' ', u'-') + QStringLiteral(".doc");
        const QByteArray bytes(4096, 'a');
        WriteBytes(path, bytes);
        const std::optional<FileStamp> loaded = FileStamp::Of(path);
        QVERIFY(loaded);
        QCOMPARE(loaded->size, std::int64_t(bytes.size()));
        QVERIFY(WaitForTheNextTick(path));

        if (how == "read") {
            QCOMPARE(ReadBytes(path), bytes);
        } else if (how == "rewrite") {
            WriteBytes(path, bytes);
        } else if (how == "touch -r") {
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
            WriteBytes(path, QByteArray(4096, 'b'));
            const timespec times[2] = {st.st_atim, st.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        } else if (how == "rename") {
            const QString copy = path + QStringLiteral(".new");
            WriteBytes(copy, bytes);
            QCOMPARE(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
        } else if (how == "append") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::Append));
            f.write("b");
        } else if (how == "remove") {
            QVERIFY(QFile::remove(path));
        }
        const std::optional<FileStamp> now = FileStamp::Of(path);
        QCOMPARE(now == loaded, same);
        QCOMPARE(KeptTemplateSource(path, loaded, {}).Serves(path, now, {}, false), false); // never without a connection
    }

    // A link is followed: the stamp is the file's, and a link turned to another file is noticed.
    void linkIsFollowed() {
        const QString a = tmp_.path() + QStringLiteral("/a.doc"), b = tmp_.path() + QStringLiteral("/b.doc");
        const QString link = tmp_.path() + QStringLiteral("/Шаблон.doc");
        WriteBytes(a, QByteArray(100, 'a'));
        WriteBytes(b, QByteArray(100, 'a'));
        QVERIFY(QFile::link(a, link));
        QCOMPARE(FileStamp::Of(link), FileStamp::Of(a));
        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(b, link));
        QVERIFY(FileStamp::Of(link) != FileStamp::Of(a));
    }
};

QTEST_GUILESS_MAIN(TstOfficeKeptTemplate)
#include "tst_officekepttemplate.moc"
