// Each copy of the program has a temporary document of its own, also when several run from one
// folder: the first keeps "~~Tmp.doc", later ones "~~Tmp-N.doc" beside it, told apart by locks
// that are never taken through a link. Each goes with its copy, with the office's files beside
// it once no other copy uses the folder, also when the program ends without closing its window.
#include "office/LockFiles.h"
#include "office/TemporaryDocument.h"
#include "support/Files.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using office::TemporaryDocument;

namespace {

QString Name(const TemporaryDocument& document) { return QFileInfo(document.Path()).fileName(); }

} // namespace

class TstTemporaryDocument : public QObject {
    Q_OBJECT
private slots:
    void oneForEachCopy();
    void linkAtALockNotFollowed();
    void othersFilesStayUntilTheLastCopy();
    void removedWhenTheProgramExits_data();
    void removedWhenTheProgramExits();
};

void TstTemporaryDocument::oneForEachCopy() {
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    auto first = std::make_unique<TemporaryDocument>(folder);
    auto second = std::make_unique<TemporaryDocument>(folder);
    auto third = std::make_unique<TemporaryDocument>(folder);
    QCOMPARE(first->Path(), folder + "~~Tmp.doc");
    QCOMPARE(Name(*second), QStringLiteral("~~Tmp-2.doc"));
    QCOMPARE(Name(*third), QStringLiteral("~~Tmp-3.doc"));
    WriteBytes(first->Path(), "first");
    WriteBytes(second->Path(), "second");
    // The first closes: its document goes, the others' stay, and the next copy is the first.
    first->Remove();
    QCOMPARE(FolderEntries(dir.path()), (QStringList{".~~Tmp-2.lock", ".~~Tmp-3.lock", "~~Tmp-2.doc"}));
    first = std::make_unique<TemporaryDocument>(folder);
    QCOMPARE(Name(*first), QStringLiteral("~~Tmp.doc"));
    QCOMPARE(ReadBytes(second->Path()), QByteArray("second"));
    first.reset();
    second.reset();
    third.reset();
    QCOMPARE(FolderEntries(dir.path()), QStringList());
}

// A link planted at the first copy's lock is neither followed nor locked: this copy takes a
// number of its own, and the file the link points to keeps its bytes.
void TstTemporaryDocument::linkAtALockNotFollowed() {
    QTemporaryDir dir;
    const QString target = dir.filePath("the user's file");
    WriteBytes(target, "the user's own text");
    QVERIFY(QDir().mkdir(dir.filePath("folder")));
    const QString folder = dir.filePath("folder") + u'/';
    QVERIFY(QFile::link(target, folder + ".~~Tmp-1.lock"));
    {
        const TemporaryDocument document(folder);
        QCOMPARE(Name(document), QStringLiteral("~~Tmp-2.doc"));
    }
    QCOMPARE(ReadBytes(target), QByteArray("the user's own text"));
    QVERIFY(QFileInfo(folder + ".~~Tmp-1.lock").isSymLink());
}

// While another copy uses the folder its office may be writing work files there: only the last
// copy to close takes them.
void TstTemporaryDocument::othersFilesStayUntilTheLastCopy() {
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    TemporaryDocument first(folder);
    TemporaryDocument second(folder);
    WriteBytes(first.Path(), "first");
    WriteBytes(second.Path(), "second");
    WriteBytes(folder + "lu12345abc.tmp", "a work file of an office");
    first.Remove();
    QCOMPARE(FolderEntries(dir.path()), (QStringList{".~~Tmp-2.lock", "lu12345abc.tmp", "~~Tmp-2.doc"}));
    second.Remove();
    QCOMPARE(FolderEntries(dir.path()), QStringList());
}

void TstTemporaryDocument::removedWhenTheProgramExits_data() {
    QTest::addColumn<int>("copies");
    QTest::newRow("one copy") << 1;
    QTest::newRow("two copies in one program") << 2;
}

// exit() without the window closed (as Qt does when the display is lost): the documents go.
void TstTemporaryDocument::removedWhenTheProgramExits() {
    QFETCH(int, copies);
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    std::fflush(nullptr);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        for (int i = 0; i < copies; ++i) {
            auto* document = new TemporaryDocument(folder); // never destroyed: exit() skips that
            WriteBytes(document->Path(), "a greeting");
            WriteBytes(office::LockFileOf(document->Path()), ",root,elsewhere,01.01.2020 10:00,file:///nowhere;");
        }
        std::exit(FolderEntries(dir.path()).size() == 3 * copies ? 1 : 2);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 1);
    QCOMPARE(FolderEntries(dir.path()), QStringList());
}

QTEST_GUILESS_MAIN(TstTemporaryDocument)
#include "tst_temporarydocument.moc"
