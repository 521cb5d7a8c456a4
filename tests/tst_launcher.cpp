#include "inputs/Launcher.h"
#include "inputs/TemplateCommands.h"
#include "os/Process.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include "support/FakeBoxes.h"
#include "support/FakeDialogs.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>

using namespace std::chrono_literals;

namespace {

// The launch watch here: long beside a stand-in opener that ends within a few tenths of a second,
// short beside the program's five seconds.
constexpr auto kWatch = 1500ms;

// A path of exactly `size` characters under base, folders made, the file written.
QString LongPath(QString path, int size) {
    // Each round adds 61 characters and stops while there is still room for a file name. A base of
    // 40 and a size of 600 get nine folders, 40 + 9 * 61 = 589, which leaves 11 characters: the
    // slash, six x and ".doc".
    while (path.size() + 61 < size - 10) {
        // The letter takes two bytes in UTF-8, so a folder name is 120 bytes, within the usual
        // limit of 255 for one name, while the whole path is far longer in bytes than in
        // characters.
        path += u'/' + QString(60, u'д');
        if (!QDir().mkpath(path))
            return {};
    }
    // The 5 stands for the slash and ".doc". A base longer than size - 5 would make the result
    // longer than asked.
    path += u'/' + QString(size - path.size() - 5, u'x') + QStringLiteral(".doc");
    WriteBytes(path, "doc");
    return path;
}

} // namespace

// Qt Test runs init() and cleanup() around every data row, not just around every test function, so
// a row may change PATH or fill boxes_ without touching the next one.
class TstLauncher : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void commandArguments_data();
    void commandArguments();
    void pathArrivesAsOneArgument_data();
    void pathArrivesAsOneArgument();
    void otherCommandLines();
    void failures_data();
    void failures();
    void noReportIsSilent();
    void lateFailureIsTold_data();
    void lateFailureIsTold();
    void editTemplate_data();
    void editTemplate();
    void chooseTemplate();

private:
    // Waits for the stand-in opener's record; empty when it never ran.
    QStringList RecordedArgs(int waitMs);
    // Holds every file the tests write and is deleted with this object, after cleanupTestCase()
    // has moved the process out of its docs folder.
    QTemporaryDir dir_;
    // The folder of the recording opener, the file it leaves its arguments in, and the working
    // directory to go back to.
    QString bin_, record_, oldCwd_;
    QByteArray oldPath_;
    FakeBoxes boxes_;
};

void TstLauncher::initTestCase() {
    QVERIFY(dir_.isValid());
    QCOMPARE(LaunchWatch(), 5000ms); // the program's own
    SetLaunchWatchForTesting(kWatch);
    bin_ = dir_.filePath("bin");
    record_ = dir_.filePath("argv");
    QVERIFY(QDir().mkpath(bin_));
    QVERIFY(QDir().mkpath(dir_.filePath("empty-bin")));
    QVERIFY(QDir().mkpath(dir_.filePath("docs")));
    // Records its arguments, each ending in a zero byte, then moves the record in place at once.
    WriteBytes(bin_ + "/xdg-open",
              "#!/bin/sh\n"
              ": > '" + record_.toUtf8() + ".part'\n"
              "for a in \"$@\"; do printf '%s\\000' \"$a\" >> '" + record_.toUtf8() + ".part'; done\n"
              "mv '" + record_.toUtf8() + ".part' '" + record_.toUtf8() + "'\n",
              true);
    oldPath_ = qgetenv("PATH");
    qputenv("PATH", (bin_ + ":/usr/bin:/bin").toUtf8());
    oldCwd_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_.filePath("docs"))); // where an injected command would leave its canary
}

void TstLauncher::cleanupTestCase() {
    SetLaunchWatchForTesting(0ms);
    QCOMPARE(LaunchWatch(), 5000ms);
    qputenv("PATH", oldPath_);
    QDir::setCurrent(oldCwd_);
}

void TstLauncher::init() {
    // A record left by the row before would satisfy RecordedArgs() at once, with the wrong
    // arguments.
    QFile::remove(record_);
    QFile::remove(dir_.filePath("docs/canary"));
    boxes_.Clear();
    SetMessageBoxes(&boxes_);
}

void TstLauncher::cleanup() {
    SetMessageBoxes(nullptr);
    SetFileDialogRunner(nullptr);
    qputenv("PATH", (bin_ + ":/usr/bin:/bin").toUtf8());
    // Nothing is left for us to reap once the watch is over: the opener was handed to init.
    QTRY_COMPARE_WITH_TIMEOUT(WatchesInProgress(), 0, 15000);
    // waitpid gives -1 with ECHILD only when this process has no children at all; it would give 0
    // for one still running and a process id for one that ended unreaped. Clearing errno keeps an
    // older ECHILD from passing the check.
    errno = 0;
    QCOMPARE(::waitpid(-1, nullptr, WNOHANG), -1);
    QCOMPARE(errno, ECHILD);
}

QStringList TstLauncher::RecordedArgs(int waitMs) {
    QElapsedTimer t;
    t.start();
    // The script renames its finished record into place, so as soon as the file exists it is
    // complete. Waiting through qWait keeps the event loop running.
    while (!QFile::exists(record_) && t.elapsed() < waitMs)
        QTest::qWait(10);
    QFile f(record_);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // Every argument ends in a zero byte, so the split gives one piece too many: "a\0b\0" becomes
    // "a", "b" and "". Only that last piece is dropped, which keeps an argument that is itself
    // empty.
    for (const QByteArray& a : f.readAll().split('\0'))
        out << QString::fromUtf8(a);
    out.removeLast(); // after the last terminator
    return out;
}

void TstLauncher::commandArguments_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("start form") << "start \"/a b/c.doc\"" << QStringList{"xdg-open", "/a b/c.doc"};
    // With a quote right after start, everything up to the last quote is one argument, inner
    // quotes included. That is why a document name containing quotes survives.
    QTest::newRow("start form takes all between") << "start \"a\" \"b\""
                                                  << QStringList{"xdg-open", "a\" \"b"};
    QTest::newRow("start form keeps metacharacters") << "start \"x\"; rm -rf ~; \"y\""
                                                     << QStringList{"xdg-open", "x\"; rm -rf ~; \"y"};
    QTest::newRow("start form empty path") << "start \"\"" << QStringList{"xdg-open", ""};
    QTest::newRow("start word") << "start x.doc" << QStringList{"xdg-open", "x.doc"};
    // Other lines are split at runs of blanks. Quotes group blanks into a word and are dropped,
    // even in the middle of one: a"b c"d becomes ab cd.
    QTest::newRow("program and words") << "prog a  \"b c\" d" << QStringList{"prog", "a", "b c", "d"};
    QTest::newRow("quoted program") << "\"/opt/my app/run\" -x" << QStringList{"/opt/my app/run", "-x"};
    QTest::newRow("quotes inside a word") << "a\"b c\"d" << QStringList{"ab cd"};
    QTest::newRow("empty quotes") << "prog \"\"" << QStringList{"prog", ""};
    QTest::newRow("blanks only") << " \t " << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
}

void TstLauncher::commandArguments() {
    QFETCH(QString, commandLine);
    QFETCH(QStringList, args);
    QCOMPARE(CommandArguments(commandLine), args);
}

void TstLauncher::pathArrivesAsOneArgument_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Velmora.doc";
    QTest::newRow("spaces and cyrillic") << "Моё поздравление 2.doc";
    // From here on the names hold shell syntax. If a shell ever read the command line, one of
    // these would run touch and leave a canary file in the working directory, which is docs.
    QTest::newRow("double quotes") << "a\"; touch canary; \".doc";
    QTest::newRow("single quotes") << "a'; touch canary; '.doc";
    QTest::newRow("semicolon") << "a; touch canary.doc";
    QTest::newRow("ampersand") << "a & touch canary &.doc";
    QTest::newRow("pipe") << "a | touch canary.doc";
    QTest::newRow("command substitution") << "a $(touch canary).doc";
    QTest::newRow("backticks") << "a `touch canary`.doc";
    QTest::newRow("newline") << "a\ntouch canary\n.doc";
    // The name follows the folder's path, so the argument itself begins with a slash and not with
    // the dash.
    QTest::newRow("leading dash") << "--help.doc";
    QTest::newRow("600-character path") << QString(); // built in the test
}

void TstLauncher::pathArrivesAsOneArgument() {
    QFETCH(QString, name);
    const QString path = name.isEmpty() ? LongPath(dir_.filePath("docs"), 600) : dir_.filePath("docs/" + name);
    // Catches LongPath() failing to make its folders, which returns an empty path; for the named
    // rows it compares the size with itself.
    QCOMPARE(path.size(), name.isEmpty() ? 600 : path.size());
    WriteBytes(path, "doc");
    const qsizetype before = boxes_.beeps.size();
    // 33 is the result for a launch that worked; failures() shows the lower codes this call
    // returns otherwise.
    QCOMPARE(StartCommandLine(QStringLiteral("start \"") + path + u'"'), 33);
    QCOMPARE(RecordedArgs(5000), QStringList{path});
    // Without this the second check would read the record of the first launch and pass even if
    // OpenDocument started nothing.
    QFile::remove(record_);
    QVERIFY(OpenDocument(true, path, SW_SHOWMAXIMIZED));
    QCOMPARE(RecordedArgs(5000), QStringList{path});
    QVERIFY(!QFile::exists(dir_.filePath("docs/canary")));
    QVERIFY(!QFile::exists(dir_.filePath("canary")));
    QCOMPARE(boxes_.beeps.size(), before);
    QVERIFY(boxes_.Texts("launch").isEmpty());
}

void TstLauncher::otherCommandLines() {
    const QString doc = dir_.filePath("docs/other.doc");
    WriteBytes(doc, "doc");
    // A relative document name reaches the opener as an absolute path.
    QVERIFY(RunCommand(true, QStringLiteral("start \"other.doc\""), 1));
    QCOMPARE(RecordedArgs(5000), QStringList{doc});
    QFile::remove(record_);
    // A program given by its bare name is looked up on PATH, here in bin_.
    QVERIFY(RunCommand(true, QStringLiteral("xdg-open \"") + doc + u'"', 1));
    QCOMPARE(RecordedArgs(5000), QStringList{doc});
    QFile::remove(record_);
    QVERIFY(RunCommand(true, bin_ + QStringLiteral("/xdg-open a \"b c\""), 1)); // a program by its path
    QCOMPARE(RecordedArgs(5000), (QStringList{"a", "b c"}));
}

void TstLauncher::failures_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("code");
    QTest::newRow("no opener on PATH") << "empty-path" << 2;
    QTest::newRow("no document") << "no-document" << 2;
    QTest::newRow("document in a missing folder") << "no-folder" << 2;
    QTest::newRow("opener not executable") << "not-executable" << 5;
    QTest::newRow("opener of unknown format") << "bad-format" << 11;
    QTest::newRow("long path, no opener") << "long" << 2;
}

void TstLauncher::failures() {
    QFETCH(QString, setup);
    QFETCH(int, code);
    QString path = dir_.filePath("docs/present.doc");
    WriteBytes(path, "doc");
    // For these two PATH holds a single empty folder, so no opener can be found. The last branch
    // instead uses the row's name as the folder for a broken xdg-open of its own.
    if (setup == "empty-path" || setup == "long") {
        qputenv("PATH", dir_.filePath("empty-bin").toUtf8());
    } else if (setup == "no-document") {
        path = dir_.filePath("docs/absent.doc");
    } else if (setup == "no-folder") {
        path = dir_.filePath("docs/nowhere/absent.doc");
    } else {
        const QString other = dir_.filePath(setup);
        QVERIFY(QDir().mkpath(other));
        // The literal is cut after \x7f because E is a hex digit and would otherwise be read as
        // part of the escape. Only the bad-format file is made executable, so that its content and
        // not its permission stops it.
        WriteBytes(other + "/xdg-open", setup == "bad-format" ? QByteArray("\x7f" "ELF\x01junk") : QByteArray("#!/bin/sh\n"),
                  setup == "bad-format");
        qputenv("PATH", other.toUtf8());
    }
    if (setup == "long") {
        path = LongPath(dir_.filePath("docs/long"), 700);
    }
    const QString commandLine = QStringLiteral("start \"") + path + u'"';
    const qsizetype before = boxes_.beeps.size();
    QVERIFY(!OpenDocument(true, path, SW_SHOWMAXIMIZED));
    QCOMPARE(boxes_.beeps.size(), before + 1);
    QCOMPARE(boxes_.beeps.last(), 16u);
    // The box must quote the command line whole, which for the long row means all 700 characters
    // of the path.
    QCOMPARE(boxes_.Texts("launch"),
             QStringList{QStringLiteral("ОШИБКА ЗАПУСКА : ") + commandLine + QStringLiteral("  (КодОшибки=") +
                         QString::number(code) + u')'});
    QVERIFY(boxes_.Texts("message").isEmpty() && boxes_.Texts("error").isEmpty());
    QCOMPARE(StartCommandLine(commandLine), code);
}

void TstLauncher::noReportIsSilent() {
    qputenv("PATH", dir_.filePath("empty-bin").toUtf8());
    const qsizetype before = boxes_.beeps.size();
    // The opener is missing just as in failures(); the false passed first silences the beep and
    // the box, but the call still reports failure to its caller.
    QVERIFY(!RunCommand(false, QStringLiteral("start \"/nonexistent.doc\""), 3));
    QCOMPARE(boxes_.beeps.size(), before);
    QVERIFY(boxes_.Texts("launch").isEmpty());
}

// A program that was started but ends with a failure within the watch (xdg-open with no
// program for the file's type) is told with the launch error box and its code, after the
// launch has returned: the window is not held meanwhile. One that succeeds, or still runs when
// the watch is over, is not told.
void TstLauncher::lateFailureIsTold_data() {
    QTest::addColumn<QByteArray>("opener"); // the stand-in xdg-open's script after its first line
    QTest::addColumn<bool>("asCommand");    // through RunCommand with the opener by its path
    QTest::addColumn<int>("code");          // 0: nothing told
    QTest::newRow("no program for the type") << QByteArray("sleep 0.3\necho 'No applications found' >&2\nexit 3\n")
                                             << false << 31;
    QTest::newRow("file went missing") << QByteArray("exit 2\n") << false << 2;
    QTest::newRow("no permission to read") << QByteArray("exit 5\n") << false << 5;
    QTest::newRow("the action failed") << QByteArray("exit 4\n") << false << 31;
    QTest::newRow("killed") << QByteArray("kill -9 $$\n") << false << 31;
    QTest::newRow("a program named, exits non-zero") << QByteArray("sleep 0.3\nexit 1\n") << true << 31;
    QTest::newRow("opened") << QByteArray("exit 0\n") << false << 0;
    QTest::newRow("still running after the watch") << QByteArray("exec sleep 60\n") << false << 0;
}

void TstLauncher::lateFailureIsTold() {
    QFETCH(QByteArray, opener);
    QFETCH(bool, asCommand);
    QFETCH(int, code);
    const QString other = dir_.filePath("late-bin");
    QVERIFY(QDir().mkpath(other));
    // It leaves its process id, so that one still running is ended here once it has been watched.
    const QString pidFile = dir_.filePath("late.pid");
    QFile::remove(pidFile);
    WriteBytes(other + "/xdg-open", "#!/bin/sh\necho $$ > '" + pidFile.toUtf8() + "'\n" + opener, true);
    qputenv("PATH", (other + ":/usr/bin:/bin").toUtf8());
    const QString path = dir_.filePath("docs/late.doc");
    WriteBytes(path, "doc");
    const QString commandLine = asCommand ? QStringLiteral("\"") + other + QStringLiteral("/xdg-open\" \"") + path + u'"'
                                          : QStringLiteral("start \"") + path + u'"';
    QElapsedTimer t;
    t.start();
    const bool started = asCommand ? RunCommand(true, commandLine, 1) : OpenDocument(true, path, SW_SHOWMAXIMIZED);
    QVERIFY(started);
    QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed()))); // not held for the program
    QVERIFY(boxes_.Texts("launch").isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pidFile).size() > 0, 15000); // one write: whole once there
    QTRY_COMPARE_WITH_TIMEOUT(WatchesInProgress(), 0, 15000);
    QFile pid(pidFile);
    if (pid.open(QIODevice::ReadOnly)) {
        // Ours, and still the stand-in (not a process that took its id since), when it outlived the watch.
        const QByteArray id = pid.readAll().trimmed();
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(id)));
        if (id.toInt() > 0 && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll() == QByteArray("sleep\0" "60\0", 9))
            ::kill(id.toInt(), SIGKILL);
    }
    if (code == 0) {
        QVERIFY(boxes_.Texts("launch").isEmpty());
        QVERIFY(boxes_.beeps.isEmpty());
        return;
    }
    QCOMPARE(boxes_.Texts("launch"), QStringList{QStringLiteral("ОШИБКА ЗАПУСКА : ") + commandLine +
                                                 QStringLiteral("  (КодОшибки=") + QString::number(code) + u')'});
    QCOMPARE(boxes_.beeps, QList<unsigned>{16u});
}

void TstLauncher::editTemplate_data() {
    QTest::addColumn<QString>("edit");       // %1 stands for the test's docs folder
    QTest::addColumn<QString>("templateName"); // TemplateFileName afterwards
    QTest::addColumn<bool>("launched");
    QTest::addColumn<QString>("message");
    const QString notFound = QStringLiteral("Файл документа-шаблона не найден !");
    QTest::newRow("existing") << "%1/t.doc" << "%1/t.doc" << true << "";
    QTest::newRow("spaces around") << "   %1/t.doc  " << "%1/t.doc" << true << "";
    QTest::newRow("empty") << "" << "" << false << "";
    QTest::newRow("spaces only") << "    " << "" << false << "";
    // A name that leads to no file is still stored in TemplateFileName; only the launch is
    // refused, with a message. An empty field is stored too, but without a message.
    QTest::newRow("missing") << "%1/none.doc" << "%1/none.doc" << false << notFound;
    QTest::newRow("folder") << " %1 " << "%1" << false << notFound;
    QTest::newRow("tab is no space") << "%1/t.doc\t" << "%1/t.doc\t" << false << notFound;
}

void TstLauncher::editTemplate() {
    QFETCH(QString, edit);
    QFETCH(QString, templateName);
    QFETCH(bool, launched);
    QFETCH(QString, message);
    const QString docs = dir_.filePath("docs");
    WriteBytes(docs + "/t.doc", "doc");
    const QString field = QString(edit).replace("%1", docs);
    // A value no row expects, so a call that leaves the variable alone is noticed.
    QString TemplateFileName = QStringLiteral("before");
    EditTemplate(field, TemplateFileName);
    QCOMPARE(TemplateFileName, QString(templateName).replace("%1", docs));
    QCOMPARE(boxes_.Texts("message"), message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(boxes_.Texts("launch").isEmpty());
    // The 5000 ms are an upper limit, left as soon as the record appears. Where no launch is
    // expected the full 200 ms pass, giving an unwanted one time to show.
    QCOMPARE(RecordedArgs(launched ? 5000 : 200), launched ? QStringList{docs + "/t.doc"} : QStringList());
}

void TstLauncher::chooseTemplate() {
    FakeDialogs dialogs;
    TOpenDialog OD1;
    dialogs.pick = QStringLiteral("  /no/such/file.doc ");
    QCOMPARE(ChooseTemplate(OD1), std::optional<QString>(dialogs.pick)); // neither trimmed nor checked
    QCOMPARE(OD1.FileName, dialogs.pick);
    // Cancelling gives no value and leaves the FileName of the earlier pick in place.
    dialogs.cancel = true;
    QCOMPARE(ChooseTemplate(OD1), std::nullopt);
    QCOMPARE(OD1.FileName, dialogs.pick);
    QVERIFY(boxes_.Texts("message").isEmpty() && boxes_.Texts("error").isEmpty());
}

QTEST_GUILESS_MAIN(TstLauncher)
#include "tst_launcher.moc"
