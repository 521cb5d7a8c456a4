#include "inputs/ListCommands.h"
#include "platform/Exceptions.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"
#include "platform/widgets/Memo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Answers each dialog with the next scripted pick (a null string cancels) and notes what it saw.
class FakeDialogs final : public IFileDialogRunner {
public:
    QString pick;
    bool cancel = false;
    int runs = 0;
    QString seenInitialDir, seenFileName;
    bool seenSave = false;
    bool Run(const TOpenDialog& dialog, QString& picked) override {
        ++runs;
        seenInitialDir = dialog.InitialDir;
        seenFileName = dialog.FileName;
        seenSave = dialog.IsSave();
        if (cancel)
            return false;
        picked = pick;
        return true;
    }
};

class FakeBoxes final : public IMessageBoxes {
public:
    QStringList shown;
    void ShowMessage(const QString& text) override { shown << text; }
    bool Confirm(const QString& text) override {
        shown << text;
        return true;
    }
    void LaunchError(const QString& text) override { shown << text; }
    void ShowException(const QString& text) override { shown << text; }
};

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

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
    QScopedPointer<QTemporaryDir> dir_;
    QScopedPointer<TMemo> memo_;
    FakeDialogs dialogs_;
    FakeBoxes boxes_;
    TOpenDialog od2_;
    TSaveDialog sd1_;
    QString listFileName_;
};

void TstListCommands::init() {
    dir_.reset(new QTemporaryDir);
    QVERIFY(dir_->isValid());
    memo_.reset(new TMemo);
    dialogs_ = FakeDialogs();
    boxes_.shown.clear();
    od2_ = TOpenDialog();
    sd1_ = TSaveDialog();
    listFileName_ = QStringLiteral("/earlier/list.dat");
    SetFileDialogRunner(&dialogs_);
    SetMessageBoxes(&boxes_);
}

void TstListCommands::cleanup() {
    SetFileDialogRunner(nullptr);
    SetMessageBoxes(nullptr);
}

void TstListCommands::dialogFolder_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("folder");
    QTest::newRow("deep") << "/a/b/c.dat" << "/a/b";
    QTest::newRow("root keeps its slash") << "/c.dat" << "/";
    QTest::newRow("no folder") << "c.dat" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("relative folder") << "a/c.dat" << "a";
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
    memo_->SetText(QStringLiteral("before"));
    dialogs_.cancel = pick.isEmpty();
    dialogs_.pick = pick.isEmpty() ? QString() : path(pick);

    bool raised = false;
    try {
        SpeedButton2Command(od2_, sd1_, *memo_, listFileName_);
    } catch (const Exception&) {
        raised = true;
    }

    QCOMPARE(dialogs_.runs, 1);
    QCOMPARE(dialogs_.seenInitialDir, path("sub"));
    QCOMPARE(dialogs_.seenFileName, path("sub/previous.dat"));
    QVERIFY(!dialogs_.seenSave);
    QCOMPARE(raised, outcome == 3);
    QCOMPARE(boxes_.shown, outcome == 2 ? QStringList{kNotFound} : QStringList());
    QCOMPARE(od2_.FileName, outcome == 1 ? path("sub/previous.dat") : path(pick));
    if (outcome == 0) {
        QCOMPARE(memo_->Text(), QStringLiteral("Иванов\r\n"));
        QCOMPARE(sd1_.FileName, path(pick));
        QCOMPARE(listFileName_, path(pick));
    } else {
        QCOMPARE(memo_->Text(), QStringLiteral("before"));
        QCOMPARE(sd1_.FileName, QStringLiteral("/saved/before.dat"));
        QCOMPARE(listFileName_, QStringLiteral("/earlier/list.dat"));
    }
}

void TstListCommands::openSameTextStillTakesPath() {
    WriteBytes(path("list.dat"), "a\r\nb");
    memo_->SetText(QStringLiteral("a\r\nb"));
    dialogs_.pick = path("list.dat");
    SpeedButton2Command(od2_, sd1_, *memo_, listFileName_);
    QCOMPARE(dialogs_.seenInitialDir, QString()); // no file name yet: the dialog's own folder
    QCOMPARE(listFileName_, path("list.dat"));
    QCOMPARE(sd1_.FileName, path("list.dat"));
    QCOMPARE(memo_->Text(), QStringLiteral("a\r\nb"));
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
    QTest::newRow("foreign character") << "old.dat" << QStringLiteral("Ω") << 2 << QByteArray();
}

void TstListCommands::save() {
    QFETCH(QString, pick);
    QFETCH(QString, text);
    QFETCH(int, outcome);
    QFETCH(QByteArray, bytes);
    WriteBytes(path("old.dat"), "old");
    sd1_.FileName = path("previous.dat");
    od2_.FileName = QStringLiteral("/opened/before.dat");
    memo_->SetText(text);
    dialogs_.cancel = pick.isEmpty();
    dialogs_.pick = pick.isEmpty() ? QString() : path(pick);

    bool raised = false;
    try {
        SpeedButton3Command(sd1_, od2_, *memo_, listFileName_);
    } catch (const Exception&) {
        raised = true;
    }

    QCOMPARE(dialogs_.runs, 1);
    QCOMPARE(dialogs_.seenInitialDir, dir_->path());
    QVERIFY(dialogs_.seenSave);
    QCOMPARE(raised, outcome == 2);
    QVERIFY(boxes_.shown.isEmpty());
    QCOMPARE(sd1_.FileName, outcome == 1 ? path("previous.dat") : path(pick));
    QCOMPARE(memo_->Text(), text);
    if (outcome == 0) {
        QCOMPARE(ReadBytes(path(pick)), bytes);
        QCOMPARE(listFileName_, path(pick));
        QCOMPARE(od2_.FileName, path(pick));
    } else {
        QCOMPARE(ReadBytes(path("old.dat")), QByteArray("old"));
        QCOMPARE(listFileName_, QStringLiteral("/earlier/list.dat"));
        QCOMPARE(od2_.FileName, QStringLiteral("/opened/before.dat"));
    }
}

QTEST_MAIN(TstListCommands)
#include "tst_listcommands.moc"
