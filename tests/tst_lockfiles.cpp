// The office's lock beside a file it writes: who a lock names, and which locks are cleared before
// the office writes there (a dead office's, another machine's, a broken one, a link) and which
// are kept (our own office's, and one of an office that runs on this machine).
#include "office/LockFiles.h"
#include "support/Files.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using office::LockState;

namespace {

QString Host() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return QString::fromLocal8Bit(name);
}

QByteArray FileUrl(const QString& path) { return QUrl::fromLocalFile(path).toEncoded(); }

// A lock as the office writes it: name, system user, host, time, profile URL.
QByteArray Lock(const QString& host, const QString& profile) {
    return "Ivanov\\, Ivan,velmora," + host.toUtf8() + ",18.05.2024 12:00," + FileUrl(profile) + ";";
}

bool Exists(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// A process that the lock's reader takes for an office on `profile`: named soffice.bin, with the
// profile among its arguments, as the office is started.
class FakeOffice {
public:
    FakeOffice(const QString& folder, const QString& profile) {
        const QString program = folder + "/soffice.bin";
        if (!QFile::exists(program))
            QFile::copy(QStringLiteral("/bin/sh"), program);
        process_.start(program, {"-c", "sleep 300; :", "-env:UserInstallation=" + QString::fromUtf8(FileUrl(profile))});
    }
    ~FakeOffice() {
        process_.kill();
        process_.waitForFinished(30000);
    }
    bool Started() { return process_.waitForStarted(30000); }

private:
    QProcess process_;
};

} // namespace

class TstLockFiles : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void clearStale_data();
    void clearStale();
    void linksRemovedBeforeWriting_data();
    void linksRemovedBeforeWriting();
};

void TstLockFiles::parse_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("profile");
    QTest::newRow("as the office writes it")
        << QStringLiteral("Иван Петров,ivan,pc1,18.05.2024 12:00,file:///home/ivan/.config/libreoffice/4;").toUtf8()
        << "ivan" << "pc1" << "/home/ivan/.config/libreoffice/4";
    QTest::newRow("an escaped comma and backslash in the name")
        << QByteArray("Petrov\\, Ivan\\\\,ivan,pc1,t,file:///p;") << "ivan" << "pc1" << "/p";
    QTest::newRow("an escaped comma in the user") << QByteArray("n,a\\,b,pc1,t,file:///p;") << "a,b" << "pc1" << "/p";
    QTest::newRow("profile with encoded letters and spaces")
        << QByteArray("n,u,pc1,t,file:///home/%D0%98%20x/prof;") << "u" << "pc1" << QStringLiteral("/home/И x/prof");
    QTest::newRow("profile not cleaned yet") << QByteArray("n,u,pc1,t,file:///a/b/../c/;") << "u" << "pc1" << "/a/c";
    QTest::newRow("profile not a file") << QByteArray("n,u,pc1,t,vnd.sun.star.expand:$HOME/p;") << "u" << "pc1" << "";
    QTest::newRow("only the first entry counts")
        << QByteArray("n,u1,h1,t,file:///p1;n,u2,h2,t,file:///p2;") << "u1" << "h1" << "/p1";
    // A lock cut short names no host or profile that could be live.
    QTest::newRow("cut after the user") << QByteArray("n,u") << "" << "" << "";
    QTest::newRow("cut in the host") << QByteArray("n,u,pc") << "u" << "" << "";
    QTest::newRow("cut in the profile") << QByteArray("n,u,pc1,t,file:///home/iv") << "u" << "pc1" << "";
    QTest::newRow("empty") << QByteArray() << "" << "" << "";
    QTest::newRow("a backslash at the very end") << QByteArray("n,u,pc1\\") << "u" << "" << "";
    QTest::newRow("garbage") << QByteArray("\xFF\xFE\x00\x01garbage\n\n", 14) << "" << "" << "";
}

void TstLockFiles::parse() {
    QFETCH(QByteArray, content);
    QFETCH(QString, user);
    QFETCH(QString, host);
    QFETCH(QString, profile);
    const office::LockOwner owner = office::ParseLock(content);
    QCOMPARE(owner.user, user);
    QCOMPARE(owner.host, host);
    QCOMPARE(owner.profile, profile);
}

void TstLockFiles::clearStale_data() {
    QTest::addColumn<QString>("lock");      // what stands at the lock's place
    QTest::addColumn<int>("state");         // LockState
    QTest::addColumn<bool>("kept");         // the lock is still there
    const int none = int(LockState::None), ours = int(LockState::Ours), live = int(LockState::HeldLive);
    QTest::newRow("no lock") << "none" << none << false;
    QTest::newRow("our office's") << "ours" << ours << true;
    QTest::newRow("another office's that runs") << "live" << live << true;
    QTest::newRow("an office's that ended") << "dead" << none << false;
    QTest::newRow("another machine's") << "other host" << none << false;
    QTest::newRow("cut short") << "truncated" << none << false;
    QTest::newRow("garbage") << "garbage" << none << false;
    QTest::newRow("empty") << "empty" << none << false;
    // A link is never read through: the live lock it points to stays, the link goes.
    QTest::newRow("a link to a live lock") << "link" << none << false;
    QTest::newRow("a dangling link") << "dangling" << none << false;
    QTest::newRow("a pipe") << "fifo" << none << false;
}

void TstLockFiles::clearStale() {
    QFETCH(QString, lock);
    QFETCH(int, state);
    QFETCH(bool, kept);
    QTemporaryDir tmp;
    const QString document = tmp.path() + "/~~Tmp.doc";
    const QString lockFile = office::LockFileOf(document);
    QCOMPARE(lockFile, tmp.path() + "/.~lock.~~Tmp.doc#");
    const QString ourProfile = tmp.path() + "/office-1/profile";
    const QString otherProfile = tmp.path() + "/office-2/profile";
    const QString target = tmp.path() + "/elsewhere";
    FakeOffice ourOffice(tmp.path(), ourProfile);
    FakeOffice otherOffice(tmp.path(), otherProfile);
    QVERIFY(ourOffice.Started());
    QVERIFY(otherOffice.Started());
    const QByteArray liveLock = Lock(Host(), otherProfile);
    if (lock == "ours")
        WriteBytes(lockFile, Lock(Host(), ourProfile));
    else if (lock == "live")
        WriteBytes(lockFile, liveLock);
    else if (lock == "dead")
        WriteBytes(lockFile, Lock(Host(), tmp.path() + "/office-3/profile"));
    else if (lock == "other host")
        WriteBytes(lockFile, Lock("elsewhere.example.org", otherProfile));
    else if (lock == "truncated")
        WriteBytes(lockFile, liveLock.left(liveLock.indexOf(",file:") + 8));
    else if (lock == "garbage")
        WriteBytes(lockFile, QByteArray("\x00\x01\x02,,,;;", 8));
    else if (lock == "empty")
        WriteBytes(lockFile, QByteArray());
    else if (lock == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(lockFile).constData(), 0600), 0);
    if (lock == "link")
        WriteBytes(target, liveLock);
    if (lock == "link" || lock == "dangling")
        QVERIFY(QFile::link(target, lockFile));

    office::LockOwner owner;
    QCOMPARE(int(office::ClearStaleLock(document, ourProfile, &owner)), state);
    QCOMPARE(Exists(lockFile), kept);
    if (state == int(LockState::HeldLive)) {
        QCOMPARE(owner.user, QStringLiteral("velmora"));
        QCOMPARE(owner.host, Host());
        QCOMPARE(owner.profile, otherProfile);
    }
    if (lock == "link")
        QCOMPARE(ReadBytes(target), liveLock);
    if (lock == "dangling")
        QVERIFY(!Exists(target));
}

void TstLockFiles::linksRemovedBeforeWriting_data() {
    QTest::addColumn<QString>("at"); // where the link is planted
    QTest::newRow("the document") << "document";
    QTest::newRow("its lock") << "lock";
    QTest::newRow("both, dangling") << "both, dangling";
}

// Before the office writes a document, a link at its place or its lock's goes: the office then
// makes new files there instead of writing over what they point to, which keeps its bytes.
void TstLockFiles::linksRemovedBeforeWriting() {
    QFETCH(QString, at);
    QTemporaryDir tmp;
    const QString document = tmp.path() + "/~~Tmp.doc";
    const QString lockFile = office::LockFileOf(document);
    const QString target = tmp.path() + "/user's file.txt";
    const QByteArray bytes("the user's own text\n");
    if (!at.contains("dangling"))
        WriteBytes(target, bytes);
    if (at != "lock")
        QVERIFY(QFile::link(target, document));
    if (at != "document")
        QVERIFY(QFile::link(target, lockFile));
    office::RemoveLinksAt(document);
    QVERIFY(!Exists(document));
    QVERIFY(!Exists(lockFile));
    QCOMPARE(ReadBytes(target), at.contains("dangling") ? QByteArray("<missing>") : bytes);
    // A file of our own at the place stays for the office to write over.
    WriteBytes(document, "last greeting");
    office::RemoveLinksAt(document);
    QCOMPARE(ReadBytes(document), QByteArray("last greeting"));
}

QTEST_GUILESS_MAIN(TstLockFiles)
#include "tst_lockfiles.moc"
