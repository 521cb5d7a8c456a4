// Which Velmora this one is: the first free number, held while its lock lives, let go with it,
// and never handed on to a program started from here.
#include "os/InstanceLock.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

class TstInstanceLock : public QObject {
    Q_OBJECT
private slots:
    void numbers();
    void folderMadePrivate();
    void noFolderMeansFirst();
    void notInherited();
};

void TstInstanceLock::numbers() {
    QTemporaryDir dir;
    auto first = std::make_unique<InstanceLock>(dir.path());
    auto second = std::make_unique<InstanceLock>(dir.path());
    auto third = std::make_unique<InstanceLock>(dir.path());
    QCOMPARE(first->Number(), 1);
    QCOMPARE(second->Number(), 2);
    QCOMPARE(third->Number(), 3);
    // The first ended: the next one stands where the first stood.
    first.reset();
    QCOMPARE(InstanceLock(dir.path()).Number(), 1);
    second.reset();
    third.reset();
    QCOMPARE(InstanceLock(dir.path()).Number(), 1);
}

void TstInstanceLock::folderMadePrivate() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("run/velmora"));
    InstanceLock lock(folder);
    QCOMPARE(lock.Number(), 1);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
}

void TstInstanceLock::noFolderMeansFirst() {
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    InstanceLock a(dir.filePath(QStringLiteral("plain/velmora")));
    InstanceLock b(dir.filePath(QStringLiteral("plain/velmora")));
    QCOMPARE(a.Number(), 1);
    QCOMPARE(b.Number(), 1);
    // No runtime folder: nothing is written, and every copy is the first.
    InstanceLock c{QString()};
    InstanceLock d{QString()};
    QCOMPARE(c.Number(), 1);
    QCOMPARE(d.Number(), 1);
}

void TstInstanceLock::notInherited() {
    QTemporaryDir dir;
    InstanceLock lock(dir.path());
    QCOMPARE(lock.Number(), 1);
    // Every descriptor on the lock file is closed on exec.
    const QString target = QFileInfo(dir.filePath(QStringLiteral("window-1"))).canonicalFilePath();
    int found = 0;
    for (int fd = 0; fd < 1024; ++fd) {
        char link[4096];
        const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), link,
                                     sizeof link);
        if (n <= 0 || QFile::decodeName(QByteArray(link, n)) != target)
            continue;
        ++found;
        QVERIFY(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    }
    QCOMPARE(found, 1);
}

QTEST_GUILESS_MAIN(TstInstanceLock)
#include "tst_instancelock.moc"
