#include "inputs/ListCommands.h"
#include "util/Exceptions.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include "ui/widgets/Memo.h"
#include "support/FakeBoxes.h"
#include "support/FakeDialogs.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kNotFound = QStringLiteral("Файл со списком поздравляемых не найден !");

} // namespace

class TstListCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void dialogFolder_data();
    void dialogFolder();
    void extractFilePath_data();
    void extractFilePath();
    void open_data();
    void open();
    void openSameTextStillTakesPath();
    void save_data();
    void save();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    // Replacing the pointer in init deletes the previous row's folder with its files, so path() is
    // usable only after init.
    QScopedPointer<QTemporaryDir> dir_;
    FakeDialogs dialogs_;
    FakeBoxes boxes_;
    TOpenDialog od2_;
    TSaveDialog sd1_;
    QString listFileName_;
};

void TstListCommands::init() {
    dir_.reset(new QTemporaryDir);
    QVERIFY(dir_->isValid());
    // The fakes live as long as the test object, so counters such as runs must go back to zero for
    // the check that exactly one dialog was shown.
    dialogs_.Clear();
    boxes_.Clear();
    od2_ = TOpenDialog();
    sd1_ = TSaveDialog();
    // A path no row can pick, so an unchanged value is told apart from a newly taken one.
    listFileName_ = QStringLiteral("/earlier/list.dat");
    SetFileDialogRunner(&dialogs_);
    SetMessageBoxes(&boxes_);
}

void TstListCommands::cleanup() {
    // Both fakes were registered by address; the registration is dropped before the members they
    // point to can go away.
    SetFileDialogRunner(nullptr);
    SetMessageBoxes(nullptr);
}

void TstListCommands::dialogFolder_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("folder");
    QTest::newRow("deep") << "/a/b/c.dat" << "/a/b";
    // Cutting the slash here would leave an empty string, the result that stands for a name
    // without a folder.
    QTest::newRow("root keeps its slash") << "/c.dat" << "/";
    QTest::newRow("no folder") << "c.dat" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("relative folder") << "a/c.dat" << "a";
    // The part after the last slash is empty, so only that slash goes: /a/b/ gives /a/b, not /a.
    QTest::newRow("ends in slash") << "/a/b/" << "/a/b";
    QTest::newRow("root only") << "/" << "/";
    QTest::newRow("spaces kept") << " /a b/c.dat" << " /a b";
}

void TstListCommands::dialogFolder() {
    QFETCH(QString, fileName);
    QFETCH(QString, folder);
    QCOMPARE(DialogFolder(fileName), folder);
}

void TstListCommands::extractFilePath_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("folder");
    // Unlike DialogFolder, the result keeps its final slash, so a file name can be appended
    // directly.
    QTest::newRow("deep") << "/a/b/c.dat" << "/a/b/";
    QTest::newRow("root") << "/c.dat" << "/";
    QTest::newRow("no folder") << "c.dat" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("executable") << "/opt/velmora/velmora" << "/opt/velmora/";
}

void TstListCommands::extractFilePath() {
    QFETCH(QString, fileName);
    QFETCH(QString, folder);
    QCOMPARE(ExtractFilePath(fileName), folder);
}

void TstListCommands::open_data() {
    QTest::addColumn<QString>("pick");   // relative to the test folder; empty cancels
    QTest::addColumn<int>("outcome");    // 0 loaded, 1 cancelled, 2 not found message, 3 error raised
    QTest::newRow("existing file") << "list.dat" << 0;
    QTest::newRow("cancel") << "" << 1;
    QTest::newRow("missing file") << "none.dat" << 2;
    QTest::newRow("folder") << "folder" << 2;
    // The file exists, so it gets past the not-found message and fails in loading, which reaches
    // the caller as an exception.
    QTest::newRow("load fails") << "huge.dat" << 3;
}

void TstListCommands::open() {
    QFETCH(QString, pick);
    QFETCH(int, outcome);
    WriteBytes(path("list.dat"), "\xC8\xE2\xE0\xED\xEE\xE2\n");
    QVERIFY(QDir().mkdir(path("folder")));
    {
        QFile huge(path("huge.dat"));
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(TMemo::Capacity + 1));
    }
    od2_.FileName = path("sub/previous.dat");
    sd1_.FileName = QStringLiteral("/saved/before.dat");
    dialogs_.cancel = pick.isEmpty();
    dialogs_.pick = pick.isEmpty() ? QString() : path(pick);

    bool raised = false;
    std::optional<OpenedList> loaded;
    try {
        loaded = OpenList(od2_, sd1_, listFileName_, {TMemo::Capacity});
    } catch (const Exception&) {
        raised = true;
    }

    QCOMPARE(dialogs_.runs, 1);
    QCOMPARE(dialogs_.seenInitialDir, path("sub"));
    QCOMPARE(dialogs_.seenFileName, path("sub/previous.dat"));
    QVERIFY(!dialogs_.seenSave);
    QCOMPARE(raised, outcome == 3);
    QCOMPARE(boxes_.shown, outcome == 2 ? QStringList{"message: " + kNotFound} : QStringList());
    QCOMPARE(od2_.FileName, outcome == 1 ? path("sub/previous.dat") : path(pick));
    if (outcome == 0) {
        QVERIFY(loaded);
        QCOMPARE(loaded->text, QStringLiteral("Иванов\r\n"));
        QCOMPARE(loaded->format, ListFormat(ListEncoding::Windows1251, LineBreak::Lf));
        QVERIFY(!loaded->table);
        QCOMPARE(sd1_.FileName, path(pick));
        QCOMPARE(listFileName_, path(pick));
    } else {
        QVERIFY(!loaded);
        QCOMPARE(sd1_.FileName, QStringLiteral("/saved/before.dat"));
        QCOMPARE(listFileName_, QStringLiteral("/earlier/list.dat"));
    }
}

void TstListCommands::openSameTextStillTakesPath() {
    WriteBytes(path("list.dat"), "a\r\nb");
    dialogs_.pick = path("list.dat");
    const std::optional<OpenedList> loaded = OpenList(od2_, sd1_, listFileName_, {TMemo::Capacity});
    QCOMPARE(dialogs_.seenInitialDir, QString()); // no file name, no documents folder: the dialog's own
    QCOMPARE(listFileName_, path("list.dat"));
    QCOMPARE(sd1_.FileName, path("list.dat"));
    QVERIFY(loaded);
    QCOMPARE(loaded->text, QStringLiteral("a\r\nb"));
}

void TstListCommands::save_data() {
    QTest::addColumn<QString>("pick"); // empty cancels
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("outcome");  // 0 saved, 1 cancelled, 2 error raised
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("new file") << "new.dat" << QStringLiteral("Иванов\r\n") << 0
                              << QByteArray("\xC8\xE2\xE0\xED\xEE\xE2\r\n");
    QTest::newRow("over an old file") << "old.dat" << QStringLiteral("x") << 0 << QByteArray("x");
    QTest::newRow("empty list") << "old.dat" << QString() << 0 << QByteArray("");
    QTest::newRow("cancel") << "" << QStringLiteral("x") << 1 << QByteArray();
    QTest::newRow("missing folder") << "nowhere/new.dat" << QStringLiteral("x") << 2 << QByteArray();
    // Never refused: a character Windows-1251 lacks makes the file UTF-8.
    QTest::newRow("foreign character") << "old.dat" << QStringLiteral("Ω") << 0 << QByteArray("\xCE\xA9");
}

void TstListCommands::save() {
    QFETCH(QString, pick);
    QFETCH(QString, text);
    QFETCH(int, outcome);
    QFETCH(QByteArray, bytes);
    WriteBytes(path("old.dat"), "old");
    sd1_.FileName = path("previous.dat");
    od2_.FileName = QStringLiteral("/opened/before.dat");
    dialogs_.cancel = pick.isEmpty();
    dialogs_.pick = pick.isEmpty() ? QString() : path(pick);

    bool raised = false;
    try {
        SaveList(sd1_, od2_, text, listFileName_);
    } catch (const Exception&) {
        raised = true;
    }

    QCOMPARE(dialogs_.runs, 1);
    QCOMPARE(dialogs_.seenInitialDir, dir_->path());
    QVERIFY(dialogs_.seenSave);
    QCOMPARE(raised, outcome == 2);
    // Save errors come out as exceptions only; showing them is left to the caller.
    QVERIFY(boxes_.shown.isEmpty());
    QCOMPARE(sd1_.FileName, outcome == 1 ? path("previous.dat") : path(pick));
    if (outcome == 0) {
        QCOMPARE(ReadBytes(path(pick)), bytes);
        QCOMPARE(listFileName_, path(pick));
        QCOMPARE(od2_.FileName, path(pick));
    } else {
        // old.dat is the target in one failing row and a bystander in the others; it stays whole
        // in both cases.
        QCOMPARE(ReadBytes(path("old.dat")), QByteArray("old"));
        QCOMPARE(listFileName_, QStringLiteral("/earlier/list.dat"));
        QCOMPARE(od2_.FileName, QStringLiteral("/opened/before.dat"));
    }
}

QTEST_MAIN(TstListCommands)
#include "tst_listcommands.moc"
