// The greetings' PDF files: the names a person's name gives, two of a run never alike, files of
// an earlier run, every file whole or not at all (a full disk, a folder gone or read-only, a link
// planted in its place), and the run's file joined in order.
#include "files/PdfFiles.h"
#include "support/Files.h"
#include "support/SmallDisk.h"
#include "support/SmallPdf.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

class TstPdfFiles : public QObject {
    Q_OBJECT

    QScopedPointer<QTemporaryDir> dir_;
    QString Path(const QString& name) const { return dir_->filePath(name); }

private slots:
    void init() {
        dir_.reset(new QTemporaryDir);
        QVERIFY(dir_->isValid());
    }

    void safeFileName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "Иванов Иван Иванович" << "Иванов Иван Иванович";
        const QString unsafe = QStringLiteral("/\\:*?\"<>|");
        for (QChar c : unsafe)
            QTest::addRow("unsafe %c", c.toLatin1()) << QStringLiteral("Иванов%1Иван").arg(c) << "Иванов_Иван";
        QTest::newRow("tab") << "Иванов\tИван" << "Иванов_Иван";
        QTest::newRow("control and DEL") << QStringLiteral("А\u0001Б\u007fВ\u0085Г") << "А_Б_В_Г";
        QTest::newRow("device") << "CON" << "CON_";
        QTest::newRow("device, small letters") << "nul" << "nul_";
        QTest::newRow("numbered device") << "Com7" << "Com7_";
        QTest::newRow("device before a dot") << "LPT1.Иванов" << "LPT1_.Иванов";
        QTest::newRow("no device: COM0") << "COM0" << "COM0";
        QTest::newRow("no device: longer") << "CONSOLE" << "CONSOLE";
        QTest::newRow("a dot name") << "." << "Без имени";
        QTest::newRow("two dots") << ".." << "Без имени";
        QTest::newRow("leading dots") << "...Иван" << "Иван";
        QTest::newRow("trailing dots and spaces") << "Иван. . ." << "Иван";
        QTest::newRow("dots inside stay") << "И.И. Иванов" << "И.И. Иванов";
        QTest::newRow("300 Cyrillic letters") << QString(300, QChar(u'Ж')) << QString(100, QChar(u'Ж'));
        QTest::newRow("cut between two characters") << QString(199, u'a') + u'Я' << QString(199, u'a');
        QTest::newRow("cut before a surrogate pair") << QString(198, u'a') + QStringLiteral("😀") << QString(198, u'a');
        QTest::newRow("cut, then a trailing space goes") << QString(199, u'a') + QStringLiteral(" Я") << QString(199, u'a');
        QTest::newRow("cut device stays 200 bytes") << "AUX." + QString(200, u'b') << "AUX_." + QString(195, u'b');
        QTest::newRow("empty") << "" << "Без имени";
        QTest::newRow("only unsafe characters") << "***" << "___";
    }
    void safeFileName() {
        QFETCH(QString, name);
        QFETCH(QString, file);
        const QString safe = SafeFileName(name);
        QCOMPARE(safe, file);
        QVERIFY(safe.toUtf8().size() <= kMaxFileNameBytes);
    }

    void runFileName_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("file");
        QTest::newRow("list file") << "/home/u/Сотрудники 2027.dat" << "Сотрудники 2027";
        QTest::newRow("two extensions") << "/home/u/отдел.кадров.dat" << "отдел.кадров";
        QTest::newRow("no list file") << "" << "Поздравления";
        QTest::newRow("made safe") << "/home/u/CON.dat" << "CON_";
    }
    void runFileName() {
        QFETCH(QString, list);
        QFETCH(QString, file);
        QCOMPARE(RunFileName(list), file);
    }

    // Two people of one run never share a file, also where only the letter case differs.
    void namesOfOneRun() {
        const QStringList parts{"Иванов", "Петров", "Иванов", "ИВАНОВ", "Иванов (2)", "Иванов"};
        QCOMPARE(PdfFileNames(parts), (QStringList{"Иванов.pdf", "Петров.pdf", "Иванов (2).pdf", "ИВАНОВ (3).pdf",
                                                   "Иванов (2) (2).pdf", "Иванов (4).pdf"}));
    }

    // Files of an earlier run: counted, and kept by the next free numbers when asked.
    void filesOfAnEarlierRun() {
        for (const char* name : {"Иванов.pdf", "Иванов (2).pdf", "Поздравления.pdf"})
            WriteBytes(Path(QString::fromUtf8(name)), "old");
        QVERIFY(QFile::link(Path("nowhere"), Path("Петров.pdf"))); // a dangling link counts too
        const QStringList planned = PdfFileNames({"Иванов", "Петров", "Иванов", "Сидоров", "Поздравления"});
        QCOMPARE(ExistingFiles(dir_->path(), planned), 4);
        QCOMPARE(PdfFileNames({"Иванов", "Петров", "Иванов", "Сидоров", "Поздравления"}, dir_->path()),
                 (QStringList{"Иванов (3).pdf", "Петров (2).pdf", "Иванов (4).pdf", "Сидоров.pdf", "Поздравления (2).pdf"}));
    }

    void writtenWholeAndReplaced() {
        const QByteArray pdf = SmallPdf("one");
        WritePdfFile(dir_->path(), "Иванов.pdf", pdf, false);
        QCOMPARE(ReadBytes(Path("Иванов.pdf")), pdf);
        try {
            WritePdfFile(dir_->path(), "Иванов.pdf", SmallPdf("two"), false);
            QFAIL("an existing file was replaced");
        } catch (const EPdfFileError& e) {
            QVERIFY2(e.Message().contains(dir_->path()), qPrintable(e.Message()));
        }
        QCOMPARE(ReadBytes(Path("Иванов.pdf")), pdf);
        WritePdfFile(dir_->path(), "Иванов.pdf", SmallPdf("two"), true);
        QCOMPARE(ReadBytes(Path("Иванов.pdf")), SmallPdf("two"));
        QCOMPARE(FolderEntries(dir_->path()), QStringList{"Иванов.pdf"});
    }

    // A link planted where a file goes is replaced itself: what it points to stays as it was.
    void plantedLinkIsNotFollowed() {
        WriteBytes(Path("precious"), "the user's own");
        QVERIFY(QFile::link(Path("precious"), Path("Иванов.pdf")));
        WritePdfFile(dir_->path(), "Иванов.pdf", SmallPdf("one"), true);
        QCOMPARE(ReadBytes(Path("precious")), QByteArray("the user's own"));
        QVERIFY(!QFileInfo(Path("Иванов.pdf")).isSymLink());
        QCOMPARE(ReadBytes(Path("Иванов.pdf")), SmallPdf("one"));
        QVERIFY(QFile::link(Path("precious"), Path("Все.pdf")));
        JoinPdfFiles({Path("Иванов.pdf")}, dir_->path(), "Все.pdf", true);
        QCOMPARE(ReadBytes(Path("precious")), QByteArray("the user's own"));
        QVERIFY(!QFileInfo(Path("Все.pdf")).isSymLink());
    }

    // A write that cannot be done names the folder and says what to do; nothing of it stays.
    void writeErrors_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("told");
        QTest::newRow("folder gone") << "gone" << "не найдена";
        QTest::newRow("folder read-only") << "read-only" << "нельзя записать";
        QTest::newRow("full disk") << "full" << "Освободите место";
    }
    void writeErrors() {
        QFETCH(QString, kind);
        QFETCH(QString, told);
        const QString folder = Path("Поздравления");
        QVERIFY(QDir().mkpath(folder));
        std::unique_ptr<SmallDisk> disk;
        if (kind == "gone") {
            QVERIFY(QDir(folder).removeRecursively());
        } else if (kind == "read-only") {
            // Root writes into any folder, but not into a file system mounted read-only.
            if (::geteuid() == 0) {
                disk = std::make_unique<SmallDisk>(folder, 64, "0755", true);
                QVERIFY(disk->Mounted());
            } else {
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            }
        } else {
            disk = std::make_unique<SmallDisk>(folder, 64);
            if (!disk->Mounted())
                QSKIP("a small file system needs root (mount)");
        }
        const QStringList before = FolderEntries(folder);
        const QByteArray big(256 * 1024, 'x'); // larger than the small disk
        for (bool join : {false, true}) {
            try {
                if (join) {
                    WriteBytes(Path("big.pdf"), SmallPdf(QStringLiteral("big"), {}, 256 * 1024));
                    JoinPdfFiles({Path("big.pdf"), Path("big.pdf")}, folder, "Все.pdf", false);
                } else {
                    WritePdfFile(folder, "Иванов.pdf", big, false);
                }
                QFAIL(join ? "no error raised joining" : "no error raised writing");
            } catch (const EPdfFileError& e) {
                QVERIFY2(e.Message().contains(u'«' + folder + u'»') && e.Message().contains(told), qPrintable(e.Message()));
            }
            if (kind != "gone")
                QCOMPARE(FolderEntries(folder), before);
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void folderMadeOnFirstUse() {
        const QString folder = Path("Документы/Поздравления");
        MakePdfFolder(folder);
        QVERIFY(QFileInfo(folder).isDir());
        MakePdfFolder(folder); // there already: nothing to do
        WriteBytes(Path("plain"), "x");
        try {
            MakePdfFolder(Path("plain/Поздравления"));
            QFAIL("no error raised");
        } catch (const EPdfFileError& e) {
            QVERIFY2(e.Message().contains(Path("plain/Поздравления")), qPrintable(e.Message()));
        }
    }

    // The run's file holds every page of the files given, in their order; also more files than
    // a program may have open at once.
    void runFileInOrder_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("five") << 5;
        QTest::newRow("1500") << 1500;
    }
    void runFileInOrder() {
        QFETCH(int, count);
        QStringList inputs, expected;
        for (int i = 1; i <= count; ++i) {
            inputs << Path(QStringLiteral("%1.pdf").arg(i));
            WriteBytes(inputs.last(), SmallPdf(QStringLiteral("Greeting %1").arg(i)));
        }
        std::swap(inputs[1], inputs[3]);
        for (const QString& input : inputs)
            expected << QStringLiteral("Greeting ") + QFileInfo(input).baseName();
        JoinPdfFiles(inputs, dir_->path(), "Все.pdf", false);
        QCOMPARE(PageTexts(Path("Все.pdf")), expected);
        QVERIFY(Leftovers(dir_->path()).isEmpty());
        QVERIFY(FolderEntries(dir_->path()).filter(QStringLiteral(".~velmora")).isEmpty());
    }

    void defaultFolder_data() {
        QTest::addColumn<QByteArray>("userDirs");
        QTest::addColumn<QString>("documents"); // below the home folder
        QTest::newRow("the user's documents folder") << QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n") << "/Документы";
        QTest::newRow("no file") << QByteArray() << "";
        QTest::newRow("documents is home") << QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/\"\n") << "";
    }
    void defaultFolder() {
        QFETCH(QByteArray, userDirs);
        QFETCH(QString, documents);
        const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(dir_->path()));
        qunsetenv("XDG_CONFIG_HOME");
        if (!userDirs.isEmpty()) {
            QVERIFY(QDir().mkpath(Path(".config")));
            WriteBytes(Path(".config/user-dirs.dirs"), "# written by xdg-user-dirs-update\n" + userDirs);
        }
        const QString folder = DefaultPdfFolder();
        qputenv("HOME", home);
        if (!config.isNull())
            qputenv("XDG_CONFIG_HOME", config);
        QCOMPARE(folder, dir_->path() + documents + QStringLiteral("/Поздравления"));
    }
};

QTEST_GUILESS_MAIN(TstPdfFiles)
#include "tst_pdffiles.moc"
