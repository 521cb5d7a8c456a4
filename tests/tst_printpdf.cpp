// The print run's outlets without a window: each greeting made into a PDF once and printed by
// Velmora, kept as the person's file, or both; files only with no print service at all; the
// files of an earlier run; a full disk that stops the run where it was; the run's own file.
#include "support/Files.h"
#include "support/SmallDisk.h"
#include "support/SmallPdf.h"
#include "support/WindowlessRun.h"

#include "files/PdfFiles.h"
#include "printing/PrintRun.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>

Q_DECLARE_METATYPE(IRunPrompts::Choice)

namespace {

// The calls of the merge steps that make and send a greeting, in order.
QStringList Outlets(const FakeOfficeLog& log) {
    QStringList out;
    for (const QString& call : log.calls)
        if (call.startsWith(QStringLiteral("ExportPdf")) || call.startsWith(QStringLiteral("PrintPdf")) ||
            call == u"PrintOut" || call == u"PrintPreview")
            out << call;
    return out;
}

} // namespace

class TstPrintPdf : public QObject {
    Q_OBJECT

    QScopedPointer<QTemporaryDir> dir_;
    QString Folder() const { return dir_->filePath(QStringLiteral("Поздравления")); }
    // The end box's line for the files; the rows of a table name the folder "<folder>".
    QString SavedLine(int n, const QString& folder = QStringLiteral("<folder>")) const {
        return QStringLiteral("Файлы PDF (%1) сохранены в папке «%2»").arg(n).arg(folder);
    }

private slots:
    void init() {
        dir_.reset(new QTemporaryDir);
        QVERIFY(dir_->isValid());
    }

    // What each way of asking makes of two names: the office's calls, the jobs, the files and
    // the boxes.
    void outlets_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("only");
        QTest::addColumn<bool>("oneFile");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QStringList>("outlets");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("shown");
        const QString a = QStringLiteral("Иванов Иван"), b = QStringLiteral("Петров/Пётр");
        const QStringList boxes{"confirm: Печатаем ?", "message: По окончанию печати для : \"" + a + "\" нажмите кнопку Ok",
                                "message: По окончанию печати для : \"" + b + "\" нажмите кнопку Ok"};
        const QStringList previewBoxes{"confirm: Печатаем ?", "message: Для прдолжения - нажмите кнопку Ok",
                                       "message: По окончанию печати для : \"" + a + "\" нажмите кнопку Ok",
                                       "message: Для прдолжения - нажмите кнопку Ok",
                                       "message: По окончанию печати для : \"" + b + "\" нажмите кнопку Ok"};
        const QStringList both{"Иванов Иван.pdf", "Петров_Пётр.pdf"};
        const QString saved = QStringLiteral("message: Список исчерпан\n%1");
        QTest::newRow("printing only, as always") << false << false << false << false
                                                  << QStringList{"PrintOut", "PrintOut"} << QStringList{}
                                                  << boxes + QStringList{"message: Список исчерпан"};
        QTest::newRow("printed and kept")
            << true << false << false << false
            << QStringList{"ExportPdf:" + a, "PrintPdf:" + a, "ExportPdf:" + b, "PrintPdf:" + b} << both
            << boxes + QStringList{saved.arg(SavedLine(2))};
        QTest::newRow("files only: nothing paced")
            << true << true << false << false << QStringList{"ExportPdf:" + a, "ExportPdf:" + b} << both
            << QStringList{"confirm: Печатаем ?", saved.arg(SavedLine(2))};
        QTest::newRow("the preview instead of printing, the files all the same")
            << true << false << false << true
            << QStringList{"ExportPdf:" + a, "PrintPreview", "ExportPdf:" + b, "PrintPreview"} << both
            << previewBoxes + QStringList{saved.arg(SavedLine(2))};
        QTest::newRow("files only: no preview either")
            << true << true << false << true << QStringList{"ExportPdf:" + a, "ExportPdf:" + b} << both
            << QStringList{"confirm: Печатаем ?", saved.arg(SavedLine(2))};
        QTest::newRow("and the run's file")
            << true << true << true << false << QStringList{"ExportPdf:" + a, "ExportPdf:" + b}
            << both + QStringList{"Сотрудники.pdf"} << QStringList{"confirm: Печатаем ?", saved.arg(SavedLine(2))};
        QTest::newRow("not asked for unless files are kept")
            << false << true << true << false << QStringList{"PrintOut", "PrintOut"} << QStringList{}
            << boxes + QStringList{"message: Список исчерпан"};
    }
    void outlets() {
        QFETCH(bool, save);
        QFETCH(bool, only);
        QFETCH(bool, oneFile);
        QFETCH(bool, preview);
        QFETCH(QStringList, outlets);
        QFETCH(QStringList, files);
        QFETCH(QStringList, shown);
        WindowlessRun r;
        r.view.editor = {"Иванов Иван", "", "  Петров/Пётр  "};
        r.view.pdf = {save, Folder(), only, oneFile};
        r.view.preview = preview;
        r.view.listFile = dir_->filePath(QStringLiteral("Сотрудники.dat"));
        r.run.Execute();
        QCOMPARE(Outlets(r.office), outlets);
        shown.replaceInStrings(QStringLiteral("<folder>"), Folder());
        QCOMPARE(r.boxes.shown, shown);
        QStringList written = FolderEntries(Folder());
        QCOMPARE(written, files);
        // Every job titled after its person, on the queue the run found.
        const bool printsPdf = save && !only && !preview;
        QCOMPARE(r.office.pdfJobTitles, printsPdf ? (QStringList{"Иванов Иван", "Петров/Пётр"}) : QStringList{});
        QCOMPARE(r.office.printerChecks, save && only ? 0 : preview ? 0 : 1);
        if (save) {
            // The person's file is the PDF the office made for them.
            QCOMPARE(ReadBytes(Folder() + QStringLiteral("/Петров_Пётр.pdf")),
                     SmallPdf(QStringLiteral("Greeting 2"), QStringLiteral("Петров/Пётр")));
            QCOMPARE(r.view.log.last(), QStringLiteral("list hidden"));
            QVERIFY(r.view.log.contains(QStringLiteral("progress 100")));
        }
        if (oneFile && save)
            QCOMPARE(PageTexts(Folder() + QStringLiteral("/Сотрудники.pdf")), (QStringList{"Greeting 1", "Greeting 2"}));
        // The office's renderings do not stay behind.
        QCOMPARE(FolderEntries(r.office.renderFolder.path()), QStringList{});
    }

    // Files only need no print service: none is asked, and a run without one goes to its end.
    void onlyFilesWithoutPrintService_data() {
        QTest::addColumn<bool>("only");
        QTest::newRow("files only") << true;
        QTest::newRow("control: printing needs the service") << false;
    }
    void onlyFilesWithoutPrintService() {
        QFETCH(bool, only);
        WindowlessRun r;
        r.office.queues.reset(); // no print service at all
        r.view.editor = {"Анна", "Борис"};
        r.view.pdf = {true, Folder(), only, false};
        QString error;
        try {
            r.run.Execute();
        } catch (const Exception& e) {
            error = e.Message();
        }
        if (only) {
            QCOMPARE(error, QString());
            QCOMPARE(FolderEntries(Folder()), (QStringList{"Анна.pdf", "Борис.pdf"}));
            QCOMPARE(r.office.queueQuestions, 0);
        } else {
            QCOMPARE(error, QStringLiteral("Служба печати не отвечает"));
            QVERIFY(!QFileInfo::exists(Folder())); // nothing begun
        }
        QCOMPARE(r.office.printerChecks, only ? 0 : 1);
        QVERIFY(r.office.pdfJobTitles.isEmpty());
    }

    // Files of an earlier run with the names this run would write: asked once, before the first
    // name; Yes replaces them, No numbers the new ones on, Cancel prints nothing.
    void filesOfAnEarlierRun_data() {
        QTest::addColumn<IRunPrompts::Choice>("answer");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QByteArray>("ivanov"); // Иванов.pdf afterwards
        QTest::newRow("Yes") << IRunPrompts::Choice::Yes << QStringList{"Иванов.pdf", "Общий.pdf", "Петров.pdf"}
                             << SmallPdf(QStringLiteral("Greeting 1"), QStringLiteral("Иванов"));
        QTest::newRow("No") << IRunPrompts::Choice::No
                            << QStringList{"Иванов (2).pdf", "Иванов.pdf", "Общий (2).pdf", "Общий.pdf", "Петров.pdf"}
                            << QByteArray("old");
        QTest::newRow("Cancel") << IRunPrompts::Choice::Cancel << QStringList{"Иванов.pdf", "Общий.pdf"}
                                << QByteArray("old");
    }
    void filesOfAnEarlierRun() {
        QFETCH(IRunPrompts::Choice, answer);
        QFETCH(QStringList, files);
        QFETCH(QByteArray, ivanov);
        QVERIFY(QDir().mkpath(Folder()));
        WriteBytes(Folder() + QStringLiteral("/Иванов.pdf"), "old");
        WriteBytes(Folder() + QStringLiteral("/Общий.pdf"), "old");
        WindowlessRun r;
        r.view.editor = {"Иванов", "Петров"};
        r.view.pdf = {true, Folder(), true, true};
        r.view.listFile = QStringLiteral("/home/u/Общий.dat");
        r.boxes.choiceAnswers = {answer};
        r.run.Execute();
        QCOMPARE(r.boxes.Texts(QStringLiteral("choice")),
                 QStringList{"В папке «" + Folder() + "» уже есть файлы с этими именами (2). Заменить их ?"});
        QCOMPARE(FolderEntries(Folder()), files);
        QCOMPARE(ReadBytes(Folder() + QStringLiteral("/Иванов.pdf")), ivanov);
        QCOMPARE(r.office.pdfTitles.size(), answer == IRunPrompts::Choice::Cancel ? 0 : 2);
        if (answer == IRunPrompts::Choice::No)
            QCOMPARE(PageTexts(Folder() + QStringLiteral("/Общий (2).pdf")), (QStringList{"Greeting 1", "Greeting 2"}));
    }

    // A full disk: a Russian message naming the folder and what to do; the run stops at that
    // name, its place kept and nothing of its file left; the name is not printed either.
    void fullDiskKeepsThePlace() {
        SmallDisk disk(Folder(), 64);
        if (!disk.Mounted())
            QSKIP("a small file system needs root (mount)");
        // Room for one greeting only.
        WriteBytes(Folder() + QStringLiteral("/filler"), QByteArray(60 * 1024, 'x'));
        WindowlessRun r;
        r.view.editor = {"Анна", "Борис", "Вера"};
        r.view.pdf = {true, Folder(), false, false};
        QString error;
        try {
            r.run.Execute();
        } catch (const EPdfFileError& e) {
            error = e.Message();
        }
        QVERIFY2(error.contains(u'«' + Folder() + u'»') && error.contains(QStringLiteral("Освободите место")),
                 qPrintable(error));
        QCOMPARE(FolderEntries(Folder()), (QStringList{"filler", "Анна.pdf"}));
        QCOMPARE(r.office.pdfJobTitles, QStringList{"Анна"});
        QCOMPARE(r.view.place.line, 2); // carries on with Борис
        QCOMPARE(r.view.log.last(), QStringLiteral("list hidden"));
        QCOMPARE(FolderEntries(r.office.renderFolder.path()), QStringList{});
    }

    // The run's file holds what was done, also when the run was stopped; a run that carries on
    // gives the second of two people of one name the name an earlier run left free for them.
    void runFileOfWhatWasDone() {
        WindowlessRun r;
        r.view.editor = {"Иванов", "Петров", "Иванов", "Сидоров"};
        r.view.pdf = {true, Folder(), false, true};
        r.boxes.stopAnswers = {false, true}; // "Прервать" in the second name's box
        r.run.Execute();
        QCOMPARE(r.boxes.shown.last(), "message: Печать прервана\n" + SavedLine(2, Folder()));
        QCOMPARE(FolderEntries(Folder()), (QStringList{"Иванов.pdf", "Петров.pdf", "Поздравления.pdf"}));
        QCOMPARE(PageTexts(Folder() + QStringLiteral("/Поздравления.pdf")), (QStringList{"Greeting 1", "Greeting 2"}));
        QCOMPARE(r.view.place.line, 3);

        r.boxes.Clear();
        r.boxes.choiceAnswers = {IRunPrompts::Choice::Yes, IRunPrompts::Choice::Yes}; // carry on; replace
        r.run.Execute();
        QCOMPARE(r.boxes.Texts(QStringLiteral("choice")),
                 (QStringList{"Продолжить печать с «Иванов» (строка 3) ?",
                              "В папке «" + Folder() + "» уже есть файлы с этими именами (1). Заменить их ?"}));
        QCOMPARE(FolderEntries(Folder()),
                 (QStringList{"Иванов (2).pdf", "Иванов.pdf", "Петров.pdf", "Поздравления.pdf", "Сидоров.pdf"}));
        QCOMPARE(ReadBytes(Folder() + QStringLiteral("/Иванов.pdf")),
                 SmallPdf(QStringLiteral("Greeting 1"), QStringLiteral("Иванов")));
        QCOMPARE(PageTexts(Folder() + QStringLiteral("/Поздравления.pdf")), (QStringList{"Greeting 3", "Greeting 4"}));
    }

    // Column 1 names the person's file; a line the template's markers find lacking is left out
    // and the others keep their own names, the second of two people of one name included.
    void columnsAndLinesLeftOut() {
        WindowlessRun r;
        r.office.templateText = QStringLiteral("Дорогой @1 из @2!");
        r.view.editor = {"Иванов;Москва", "Петров", "# заметка", "Иванов;Тверь"};
        r.view.pdf = {true, Folder(), true, true};
        r.run.Execute();
        QVERIFY2(r.boxes.Texts(QStringLiteral("confirm")).filter(QStringLiteral("Пропустить эти строки")).size() == 1,
                 qPrintable(r.boxes.shown.join(u'\n')));
        QCOMPARE(r.office.pdfTitles, (QStringList{"Иванов", "Иванов"}));
        QCOMPARE(FolderEntries(Folder()), (QStringList{"Иванов (2).pdf", "Иванов.pdf", "Поздравления.pdf"}));
        QCOMPARE(PageTexts(Folder() + QStringLiteral("/Поздравления.pdf")), (QStringList{"Greeting 1", "Greeting 2"}));
        QCOMPARE(PageTexts(Folder() + QStringLiteral("/Иванов (2).pdf")), QStringList{"Greeting 2"});
    }

    // Files only: the print button during the run asks to stop, as with timer pacing.
    void stopQuestionDuringFilesOnly() {
        WindowlessRun r;
        r.view.editor = {"Анна", "Борис", "Вера"};
        r.view.pdf = {true, Folder(), true, false};
        r.office.onCall = [&](const QString& call) {
            if (call == u"ExportPdf" && r.office.pdfTitles.isEmpty())
                r.run.Execute(); // the button pressed while the first greeting is made
        };
        r.run.Execute();
        QCOMPARE(r.boxes.shown, (QStringList{"confirm: Печатаем ?", "confirm: Прервать печать ?",
                                             "message: Печать прервана\n" + SavedLine(1, Folder())}));
        QCOMPARE(FolderEntries(Folder()), QStringList{"Анна.pdf"});
    }
};

QTEST_GUILESS_MAIN(TstPrintPdf)
#include "tst_printpdf.moc"
