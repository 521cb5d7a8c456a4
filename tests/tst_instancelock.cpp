// Which Velmora this one is: the first free number, held while its lock lives, let go with it,
// and never handed on to a program started from here.
#include "os/InstanceLock.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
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
    void nothingFollowedAtTheLock_data();
    void nothingFollowedAtTheLock();
    void lockFilesThatGoWithTheLock();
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

void TstInstanceLock::nothingFollowedAtTheLock_data() {
    QTest::addColumn<QString>("planted"); // what stands at window-1, or at the folder's place
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("held");
    QTest::newRow("a link to a file of the user's") << "link" << 2 << true;
    QTest::newRow("a dangling link") << "dangling" << 2 << true;
    QTest::newRow("a pipe") << "fifo" << 2 << true;
    QTest::newRow("a folder") << "folder" << 2 << true;
    // The folder itself a link: no lock is taken through it; the copy stands where the first would.
    QTest::newRow("the folder a link") << "folder link" << 1 << false;
}

// Whatever is planted at a lock's place is neither followed nor locked: the number after it is
// taken, and what the link points to stays as it was (nor is a file made where it dangles).
void TstInstanceLock::nothingFollowedAtTheLock() {
    QFETCH(QString, planted);
    QFETCH(int, number);
    QFETCH(bool, held);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("velmora"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    const QString target = elsewhere + QStringLiteral("/user's file");
    QVERIFY(QDir().mkpath(elsewhere));
    const QByteArray bytes("the user's own text\n");
    if (planted != "dangling") {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString lockPlace = folder + QStringLiteral("/window-1");
    if (planted == "folder link") {
        QVERIFY(QFile::link(elsewhere, folder));
    } else {
        QVERIFY(QDir().mkpath(folder));
        if (planted == "link" || planted == "dangling")
            QVERIFY(QFile::link(target, lockPlace));
        else if (planted == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(lockPlace).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkdir(lockPlace));
    }
    struct stat before;
    const bool placeExisted = ::lstat(QFile::encodeName(lockPlace).constData(), &before) == 0;

    InstanceLock lock(folder);
    QCOMPARE(lock.Number(), number);
    QCOMPARE(lock.Held(), held);
    // Nothing was made or locked where the link leads.
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             planted == "dangling" ? QStringList() : QStringList{QStringLiteral("user's file")});
    if (planted != "dangling") {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QCOMPARE(::flock(file.handle(), LOCK_EX | LOCK_NB), 0);
    }
    struct stat after;
    QCOMPARE(::lstat(QFile::encodeName(lockPlace).constData(), &after) == 0, placeExisted);
    if (placeExisted) {
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
    }
}

// The locks that tell copies using one folder apart go with their holders: the folder is left as
// it was, and the number a copy let go of is the next one's.
void TstInstanceLock::lockFilesThatGoWithTheLock() {
    QTemporaryDir dir;
    const InstanceLock::Names names{[](int n) { return QStringLiteral(".lock-%1").arg(n); }, false, true};
    auto first = std::make_unique<InstanceLock>(dir.path(), names);
    auto second = std::make_unique<InstanceLock>(dir.path(), names);
    QCOMPARE(first->Number(), 1);
    QCOMPARE(second->Number(), 2);
    const auto entries = [&dir] {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    QCOMPARE(entries(), (QStringList{".lock-1", ".lock-2"}));
    first.reset();
    QCOMPARE(entries(), QStringList{".lock-2"});
    auto third = std::make_unique<InstanceLock>(dir.path(), names);
    QCOMPARE(third->Number(), 1);
    second.reset();
    third.reset();
    QCOMPARE(entries(), QStringList());
    // A folder that does not exist is not made for these.
    const InstanceLock none(dir.filePath(QStringLiteral("missing")), names);
    QCOMPARE(none.Number(), 1);
    QVERIFY(!none.Held());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}

QTEST_GUILESS_MAIN(TstInstanceLock)
#include "tst_instancelock.moc"
