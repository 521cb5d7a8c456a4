// The command line: --help (-h), --version, a wrong option, a list file to open at start-up (after
// "--" too, and as the menu entry gives it), no display, a help that cannot be written; read in the
// program and seen from outside, on the program itself.
#include "support/FakeBoxes.h"
#include "support/FakeDialogs.h"
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "app/CommandLine.h"
#include "util/Cp1251.h"
#include "ui/widgets/Memo.h"

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

// Checks the command line at three depths. The parse rows call ParseCommandLine directly, the
// listFileOpened rows hand a path to a form inside the test, and the remaining tests run the built
// program as a child process and judge it by exit code, output and settings file. For those runs
// UnpackProgram and ProgramEnvironment give each child a fresh folder and an environment without a
// display. The error texts expected from the parser and from the program share the ending below,
// so both must change together.
const QString kHelpTail = QStringLiteral("velmora --help\n");

// The program unpacked into a folder of its own, so its settings file lands there.
QString UnpackProgram(const QTemporaryDir& dir) {
    for (const char* name : {"velmora", "libvelmora-office.so", "Velmora.doc"}) {
        const QString from = QStringLiteral(VELMORA_BUILD_DIR "/") + QLatin1String(name);
        const QString to = dir.filePath(QLatin1String(name));
        // QFile::copy does not overwrite, so the folder must not hold these files yet. The empty
        // path tells the caller that there is nothing to start.
        if (!QFile::copy(from, to))
            return {};
        QFile::setPermissions(to, QFile::permissions(from));
    }
    return dir.filePath(QStringLiteral("velmora"));
}

// Starts from the environment of the test, moves HOME into the folder and takes the displays away.
// The two Qt debugging variables go because they could add lines to standard error, which is
// compared to the letter. The offscreen platform lets the program run without a display; rows of
// program_data remove or replace it.
QProcessEnvironment ProgramEnvironment(const QTemporaryDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "DISPLAY",
                             "WAYLAND_DISPLAY", "QT_LOGGING_RULES", "QT_DEBUG_PLUGINS"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// The handler for SIGTERM is in place once its bit shows in SigCgt.
bool ListensForTerm(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // The mask is hexadecimal, with bit n-1 standing for signal n. SIGTERM is 15, so the value is
    // shifted by 14: a mask of 4000 gives 1, a mask of 2 gives 0.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

} // namespace

class TstCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void program_data();
    void program();
    void answerIntoAFullDevice_data();
    void answerIntoAFullDevice();
    void listFileOpened_data();
    void listFileOpened();
    void programRemembersListFile_data();
    void programRemembersListFile();
    void menuEntryValid();
};

void TstCommandLine::parse_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("listFile");
    QTest::addColumn<QString>("error");
    const int run = int(CommandLine::Action::Run), help = int(CommandLine::Action::Help),
              version = int(CommandLine::Action::Version), error = int(CommandLine::Action::Error);
    QTest::newRow("nothing") << QStringList() << run << "" << "";
    QTest::newRow("absolute file") << QStringList{"/lists/a.dat"} << run << "/lists/a.dat" << "";
    QTest::newRow("relative file") << QStringList{"sub/../Список.dat"} << run << "/home/u/Список.dat" << "";
    QTest::newRow("file with spaces") << QStringList{"my list.dat"} << run << "/home/u/my list.dat" << "";
    QTest::newRow("help") << QStringList{"--help"} << help << "" << "";
    QTest::newRow("version") << QStringList{"--version"} << version << "" << "";
    QTest::newRow("help after a file") << QStringList{"a.dat", "--help"} << help << "" << "";
    QTest::newRow("first option decides") << QStringList{"--version", "--bogus"} << version << "" << "";
    QTest::newRow("unknown option") << QStringList{"--bogus", "--help"} << error << ""
                                    << "velmora: неизвестный параметр «--bogus»; параметры программы: " + kHelpTail;
    QTest::newRow("short help") << QStringList{"-h"} << help << "" << "";
    QTest::newRow("short help after a file") << QStringList{"a.dat", "-h"} << help << "" << "";
    QTest::newRow("short option") << QStringList{"-x"} << error << ""
                                  << "velmora: неизвестный параметр «-x»; параметры программы: " + kHelpTail;
    QTest::newRow("Qt's own option") << QStringList{"-platform", "xcb"} << error << ""
                                     << "velmora: неизвестный параметр «-platform»; параметры программы: " + kHelpTail;
    QTest::newRow("two files") << QStringList{"a.dat", "b.dat"} << error << ""
                               << "velmora: лишний параметр «b.dat»: можно указать только один файл списка; "
                                  "параметры программы: " + kHelpTail;
    // "--" ends the options: what follows is the list file, whatever it begins with.
    QTest::newRow("-- alone") << QStringList{"--"} << run << "" << "";
    QTest::newRow("a file after --") << QStringList{"--", "a.dat"} << run << "/home/u/a.dat" << "";
    QTest::newRow("a file named like an option") << QStringList{"--", "-список.dat"} << run << "/home/u/-список.dat"
                                                 << "";
    QTest::newRow("--help after -- is a file") << QStringList{"--", "--help"} << run << "/home/u/--help" << "";
    QTest::newRow("a second -- is a file") << QStringList{"--", "--"} << run << "/home/u/--" << "";
    QTest::newRow("an option before --") << QStringList{"--version", "--", "a.dat"} << version << "" << "";
    QTest::newRow("an unknown option before --")
        << QStringList{"-x", "--", "a.dat"} << error << ""
        << "velmora: неизвестный параметр «-x»; параметры программы: " + kHelpTail;
    QTest::newRow("two files around --") << QStringList{"a.dat", "--", "b.dat"} << error << ""
                                         << "velmora: лишний параметр «b.dat»: можно указать только один файл "
                                            "списка; параметры программы: " + kHelpTail;
}

void TstCommandLine::parse() {
    QFETCH(QStringList, args);
    QFETCH(int, action);
    QFETCH(QString, listFile);
    QFETCH(QString, error);
    const CommandLine line = ParseCommandLine(args, QStringLiteral("/home/u"));
    QCOMPARE(int(line.action), action);
    // The list file matters only when the program is to run; for the other actions its value is
    // left open.
    if (action == int(CommandLine::Action::Run))
        QCOMPARE(line.listFile, listFile);
    QCOMPARE(line.error, error);
}

void TstCommandLine::program_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("env"); // NAME=VALUE set, NAME unset
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("help") << QStringList{"--help"} << QStringList() << 0 << HelpText() << "";
    QTest::newRow("short help") << QStringList{"-h"} << QStringList() << 0 << HelpText() << "";
    QTest::newRow("version") << QStringList{"--version"} << QStringList() << 0 << "Velmora 1.0\n" << "";
    QTest::newRow("help without a display") << QStringList{"--help"} << QStringList{"QT_QPA_PLATFORM"} << 0
                                            << HelpText() << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << QStringList() << 2 << ""
                                    << "velmora: неизвестный параметр «--bogus»; параметры программы: " + kHelpTail;
    QTest::newRow("two files") << QStringList{"a", "b"} << QStringList() << 2 << ""
                               << "velmora: лишний параметр «b»: можно указать только один файл списка; "
                                  "параметры программы: " + kHelpTail;
    const QString noDisplay = QStringLiteral("velmora: не удалось открыть окно: нет доступного дисплея (DISPLAY, "
                                             "WAYLAND_DISPLAY); запустите Velmora в графическом сеансе\n");
    QTest::newRow("no display") << QStringList() << QStringList{"QT_QPA_PLATFORM"} << 1 << "" << noDisplay;
    QTest::newRow("X display that does not answer")
        << QStringList() << QStringList{"QT_QPA_PLATFORM", "DISPLAY=:7391"} << 1 << "" << noDisplay;
    QTest::newRow("Wayland display that does not answer")
        << QStringList() << QStringList{"QT_QPA_PLATFORM", "WAYLAND_DISPLAY=velmora-none"} << 1 << "" << noDisplay;
    QTest::newRow("X chosen, none there") << QStringList() << QStringList{"QT_QPA_PLATFORM=xcb"} << 1 << ""
                                          << noDisplay;
}

void TstCommandLine::program() {
    QFETCH(QStringList, args);
    QFETCH(QStringList, env);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir dir;
    const QString exe = UnpackProgram(dir);
    QVERIFY(!exe.isEmpty());
    QProcessEnvironment environment = ProgramEnvironment(dir);
    for (const QString& e : env) {
        // "DISPLAY=:7391" sets DISPLAY to ":7391". The value is everything after the first equals
        // sign, so it may contain further ones. These changes come after ProgramEnvironment and so
        // override it.
        if (e.contains(u'='))
            environment.insert(e.section(u'=', 0, 0), e.section(u'=', 1));
        else
            environment.remove(e);
    }
    QProcess p;
    p.setProcessEnvironment(environment);
    p.setWorkingDirectory(dir.path());
    p.start(exe, args);
    QVERIFY(p.waitForStarted());
    // A program that wrongly opens its window would run on, so the wait is bounded and the child
    // is killed before the test fails.
    if (!p.waitForFinished(60000)) {
        p.kill();
        QFAIL("the program did not end");
    }
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), status);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), out);
    // Our line alone: what the display libraries say meanwhile (libwayland-client, where it is
    // installed) is held back.
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), err);
    // Nothing was started, nothing written.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Velmora.ini"))));
}

void TstCommandLine::answerIntoAFullDevice_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("err");
    QTest::newRow("help") << QStringList{"--help"}
                          << "velmora: не удалось вывести справку (No space left on device)\n";
    QTest::newRow("short help") << QStringList{"-h"}
                                << "velmora: не удалось вывести справку (No space left on device)\n";
    QTest::newRow("version") << QStringList{"--version"}
                             << "velmora: не удалось вывести версию (No space left on device)\n";
}

void TstCommandLine::answerIntoAFullDevice() {
    // velmora --help > /dev/full: the text did not arrive, and that is no success.
    QFETCH(QStringList, args);
    QFETCH(QString, err);
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    QTemporaryDir dir;
    const QString exe = UnpackProgram(dir);
    QVERIFY(!exe.isEmpty());
    QProcessEnvironment environment = ProgramEnvironment(dir);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C")); // the system's reason in English
    QProcess p;
    p.setProcessEnvironment(environment);
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
    p.start(exe, args);
    QVERIFY(p.waitForStarted());
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), kExitOutputFailed);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), err);
}

// The text column is what the memo holds afterwards. A refused path leaves the remembered list,
// "Анна", in place; an accepted one shows its line end turned from \n into \r\n.
void TstCommandLine::listFileOpened_data() {
    QTest::addColumn<QString>("argument"); // relative to the folder; the remembered list is old.dat
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::newRow("a list file") << "new.dat" << "Борис\r\n" << true;
    QTest::newRow("no such file") << "none.dat" << "Анна" << false;
    QTest::newRow("a folder") << "folder" << "Анна" << false;
}

void TstCommandLine::listFileOpened() {
    QFETCH(QString, argument);
    QFETCH(QString, text);
    QFETCH(bool, taken);
    FormFixture fx;
    FakeBoxes boxes;
    WriteBytes(fx.ExeDir() + QStringLiteral("old.dat"), "\xC0\xED\xED\xE0");
    WriteBytes(fx.ExeDir() + QStringLiteral("new.dat"), QStringLiteral("Борис\n").toUtf8());
    QVERIFY(QDir(fx.dir.path()).mkdir(QStringLiteral("folder")));
    fx.WriteIni("[ANY]\r\nListName=" + fx.ExeDir().toUtf8() + "old.dat\r\n");
    TForm1& f = fx.Create();
    QCOMPARE(f.Memo1->Text(), QStringLiteral("Анна"));
    const QString path = fx.ExeDir() + argument, old = fx.ExeDir() + QStringLiteral("old.dat");
    f.OpenListFile(path);
    QCOMPARE(f.Memo1->Text(), text);
    QCOMPARE(boxes.shown, taken ? QStringList() : QStringList{"message: Файл со списком поздравляемых не найден !"});
    QCOMPARE(f.ListFileName, taken ? path : old);
    QCOMPARE(f.SD1.FileName, taken ? path : old);
    QCOMPARE(f.OD2.FileName, path); // as the open dialog keeps its pick
    // Saved back as it was read: UTF-8, its lines ended by LF.
    if (taken) {
        FakeDialogs dialogs;
        dialogs.pick = fx.ExeDir() + QStringLiteral("again.dat");
        f.SpeedButton3Click();
        QCOMPARE(ReadBytes(fx.ExeDir() + QStringLiteral("again.dat")), QStringLiteral("Борис\n").toUtf8());
    }
}

void TstCommandLine::programRemembersListFile_data() {
    QTest::addColumn<QStringList>("args"); // %f: the list file's full path
    QTest::addColumn<QString>("file");
    QTest::newRow("a list in the current folder") << QStringList{"Список.dat"} << "Список.dat";
    QTest::newRow("a name beginning with '-', after --") << QStringList{"--", "-Список.dat"} << "-Список.dat";
    // A file manager opens a list with the program as the menu entry says.
    QFile entry(QStringLiteral(VELMORA_SOURCE_DIR "/data/velmora.desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QStringList exec;
    for (const QByteArray& line : entry.readAll().split('\n'))
        if (line.startsWith("Exec="))
            exec = QString::fromUtf8(line.mid(5)).split(u' ', Qt::SkipEmptyParts);
    QVERIFY(exec.size() > 1 && exec.first() == QStringLiteral("velmora") && exec.contains(QStringLiteral("%f")));
    exec.removeFirst();
    QTest::newRow("as the menu entry opens it") << exec << "-Список.dat";
}

void TstCommandLine::programRemembersListFile() {
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QTemporaryDir dir;
    const QString exe = UnpackProgram(dir);
    QVERIFY(!exe.isEmpty());
    WriteBytes(dir.filePath(file), "\xC0\xED\xED\xE0");
    args.replaceInStrings(QStringLiteral("%f"), dir.filePath(file));
    QProcess p;
    p.setProcessEnvironment(ProgramEnvironment(dir));
    p.setWorkingDirectory(dir.path());
    p.start(exe, args);
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(ListensForTerm(p.processId()), 30000);
    ::kill(pid_t(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput(), QByteArray());
    QCOMPARE(p.readAllStandardError(), QByteArray());
    // Closing stored the list given as the one to load next time.
    QVERIFY2(ReadBytes(dir.filePath(QStringLiteral("Velmora.ini")))
                 .contains("ListName=" + EncodeCp1251(dir.filePath(file)) + "\r\n"),
             ReadBytes(dir.filePath(QStringLiteral("Velmora.ini"))).constData());
}

void TstCommandLine::menuEntryValid() {
    // The menu entry as the desktop's own check reads it: no error, no warning, no hint.
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"),
                   {QStringLiteral(VELMORA_SOURCE_DIR "/data/velmora.desktop")});
    QVERIFY2(validate.waitForStarted(), "desktop-file-validate (desktop-file-utils) is not installed");
    QVERIFY(validate.waitForFinished(60000));
    const QString said = QString::fromUtf8(validate.readAllStandardOutput() + validate.readAllStandardError());
    QVERIFY2(validate.exitStatus() == QProcess::NormalExit && validate.exitCode() == 0 && said.isEmpty(),
             qPrintable(said));
}

VELMORA_TEST_MAIN(TstCommandLine)
#include "tst_commandline.moc"
