// The whole print run on the real office, printing into the test scheduler's PDF queue.
#include "office/OfficeFixture.h"
#include "support/FakeBoxes.h"
#include "support/VelmoraTest.h"

#include "app/Form1.h"
#include "util/Exceptions.h"
#include "os/ExePath.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpinEdit.h"

#include <QCheckBox>

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <utility>

namespace {

// Looks at plain files directly in the directory and not below it. Nothing here empties that
// directory, so each test takes a count before a run and checks the difference.
int PdfCount() {
    return QDir(qEnvironmentVariable("VELMORA_TEST_PDF_DIR")).entryList({"*.pdf"}, QDir::Files).size();
}

// The queue has handed every job over and the files are in place.
bool WaitForPdfs(int expected) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        QString out;
        officetest::Run("lpstat", {"-o", qEnvironmentVariable("VELMORA_TEST_QUEUE")}, &out);
        // Both halves are needed: the queue can be empty before the last file is written, and
        // enough files can be there while a surplus job is still queued. More files than expected
        // also pass, so callers compare the exact count afterwards.
        if (out.trimmed().isEmpty() && PdfCount() >= expected)
            return true;
        QTest::qWait(200);
    }
    return false;
}

// Titles of the office's visible windows on the test display.
QStringList OfficeWindows() {
    QString out;
    // xdotool passes all the windows it found to getwindowname through %@, which prints one title
    // per line; with no match the list comes back empty.
    officetest::Run("xdotool", {"search", "--onlyvisible", "--name", "LibreOffice", "getwindowname", "%@"}, &out);
    return out.split('\n', Qt::SkipEmptyParts);
}

// A window title as the window system hands it out, in its compound text: ASCII, with the
// Latin-1 or Cyrillic (ISO 8859-5) upper half or stretches of UTF-8, each announced by an escape
// sequence.
QString FromCompoundText(const QByteArray& text) {
    QString out;
    QByteArray utf8;
    bool inUtf8 = false, cyrillic = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QByteArray escape = text.mid(i, 3);
        if (escape == "\x1b%G" || escape == "\x1b%@" || escape == "\x1b-L" || escape == "\x1b-A" || escape == "\x1b(B") {
            if (escape == "\x1b%@")
                out += QString::fromUtf8(std::exchange(utf8, {}));
            inUtf8 = escape == "\x1b%G";
            if (escape == "\x1b-L" || escape == "\x1b-A")
                cyrillic = escape == "\x1b-L";
            i += 2;
            continue;
        }
        const uchar c = uchar(text.at(i));
        if (inUtf8)
            utf8 += char(c);
        else if (c < 0xA1 || !cyrillic || c == 0xAD)
            out += QChar(c);
        else
            out += c == 0xF0 ? QChar(0x2116) : c == 0xFD ? QChar(0xA7) : QChar(0x360 + c);
    }
    return out + QString::fromUtf8(utf8);
}

// The office's visible windows on the test display, by id, with their titles.
QMap<QString, QString> OfficeWindowsById() {
    QString ids;
    officetest::Run("xdotool", {"search", "--onlyvisible", "--class", "libreoffice"}, &ids);
    QMap<QString, QString> windows;
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
        QProcess name; // its bytes as they come
        name.start("xdotool", {"getwindowname", id});
        if (name.waitForFinished(30000) && name.exitCode() == 0)
            windows.insert(id, FromCompoundText(name.readAllStandardOutput().trimmed()));
    }
    return windows;
}

// Tries up to 50 times with 100 ms between, so about 5 s plus the time xdotool takes, because the
// window may appear a little later than the box that is being shown.
bool TmpWindowShown() {
    for (int i = 0; i < 50; ++i) {
        if (!OfficeWindows().filter("~~Tmp").isEmpty())
            return true;
        QTest::qWait(100);
    }
    return false;
}

} // namespace

class TstPrintRunOffice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void threeNamesWithTimer();
    void runAfterOfficeWasKilled();
    void previewWaitsForOk();
    void keptOpenWindowThroughTheRun();
    void stoppedThenCarriedOn();

private:
    // Removed with the test object, so it outlasts the forms, which are local to each test.
    QTemporaryDir dir_;
    QString template_;
};

void TstPrintRunOffice::initTestCase() {
    // A skip in initTestCase skips every test of the class.
    if (qEnvironmentVariableIsEmpty("VELMORA_TEST_PDF_DIR"))
        QSKIP("needs scripts/with-office-env.sh");
    // The pretended program path and the template share dir_, where threeNamesWithTimer looks for
    // ~~Tmp.doc.
    SetExecutablePathForTesting(dir_.path() + "/velmora");
    template_ = dir_.path() + "/Поздравление.fodt";
    WriteBytes(template_, officetest::FlatOdf("<text:p>Дорогой @1! С праздником!</text:p>"));
}

void TstPrintRunOffice::threeNamesWithTimer() {
    // Declared before the form and so destroyed after it: the form never outlives the boxes it may
    // call.
    FakeBoxes boxes;
    TForm1 form;
    form.Edit1->setText(template_);
    form.Memo1->SetText("Иванов Иван\r\nПетрова Анна\r\nСидоров Пётр");
    // With item 1 no box follows each name, so the run goes through unattended; with item 0 there
    // is one to answer after every name.
    form.RadioGroup1->SetItemIndex(1);
    form.SpinEdit1->SetValue(1);
    const int before = PdfCount();
    form.SpeedButton4Click();
    QCOMPARE(boxes.shown, (QStringList{"confirm: Печатаем ?", "message: Список исчерпан"}));
    QVERIFY(WaitForPdfs(before + 3));
    QCOMPARE(PdfCount(), before + 3);
    QVERIFY(QFile::exists(dir_.path() + "/~~Tmp.doc"));
    form.close();
    QVERIFY(!QFile::exists(dir_.path() + "/~~Tmp.doc"));
}

void TstPrintRunOffice::runAfterOfficeWasKilled() {
    FakeBoxes boxes;
    TForm1 form;
    form.Edit1->setText(template_);
    form.Memo1->SetText("Один\r\nДва");
    form.RadioGroup1->SetItemIndex(1);
    form.SpinEdit1->SetValue(1);
    form.SpeedButton4Click();
    // Zero files are always there, so this waits just for the queue to empty. Otherwise jobs of
    // the first run could land after the next count and be taken for the second run's.
    QVERIFY(WaitForPdfs(0));
    officetest::KillOffice(form.WordApplication1.Server());

    // At most one run may fail, with the office's error; then the run prints every name again.
    int before = PdfCount();
    boxes.shown.clear();
    bool failed = false;
    try {
        form.SpeedButton4Click();
    } catch (const Exception&) {
        failed = true;
    }
    if (failed) {
        // The failed run may have printed a name before it broke off, so the count starts afresh
        // and the two files expected below belong to the repeat alone.
        before = PdfCount();
        boxes.shown.clear();
        form.SpeedButton4Click();
    }
    QCOMPARE(boxes.shown, (QStringList{"confirm: Печатаем ?", "message: Список исчерпан"}));
    QVERIFY(WaitForPdfs(before + 2));
    QCOMPARE(PdfCount(), before + 2);
    form.close();
}

void TstPrintRunOffice::previewWaitsForOk() {
    FakeBoxes boxes;
    TForm1 form;
    form.Edit1->setText(template_);
    form.Memo1->SetText("Иванов Иван");
    form.RadioGroup1->SetItemIndex(0);
    form.CheckBox2->click(); // checks CheckBox1 too: the window is shown
    QVERIFY(form.CheckBox1->isChecked());
    bool shownWhileWaiting = false;
    // Called before the box returns its answer, so the screen is examined while the run is still
    // held at that box. The text must match the program's letter for letter.
    boxes.onShow = [&](const QString&, const QString& text) {
        if (text == QStringLiteral("Для прдолжения - нажмите кнопку Ok"))
            shownWhileWaiting = TmpWindowShown();
    };
    const int before = PdfCount();
    form.SpeedButton4Click();
    QVERIFY(shownWhileWaiting);
    QCOMPARE(boxes.Texts("message"), (QStringList{"Для прдолжения - нажмите кнопку Ok",
                                                  "По окончанию печати для : \"Иванов Иван\" нажмите кнопку Ok",
                                                  "Список исчерпан"}));
    // Closed after OK, and the window hidden at the end; nothing was printed.
    QTRY_VERIFY_WITH_TIMEOUT(OfficeWindows().filter("~~Tmp").isEmpty(), 5000);
    // Lets a job sent by mistake finish first, so that the count below would show it.
    QVERIFY(WaitForPdfs(before));
    QCOMPARE(PdfCount(), before);
    form.close();
}

// "Держать WORD открытым  во время печати": one window of the office from the first name to the
// end steps, showing each name's greeting in turn, titled after the name; gone after the run.
void TstPrintRunOffice::keptOpenWindowThroughTheRun() {
    FakeBoxes boxes;
    TForm1 form;
    form.Edit1->setText(template_);
    const QStringList names{"Иванов Иван", "Петрова Анна", "Сидоров Пётр"};
    form.Memo1->SetText(names.join("\r\n"));
    form.RadioGroup1->SetItemIndex(0); // each name's box is the moment to look
    form.CheckBox1->setChecked(true);
    QList<QMap<QString, QString>> seen;
    boxes.onShow = [&](const QString&, const QString& text) {
        if (text.startsWith(QStringLiteral("По окончанию печати для")))
            seen << OfficeWindowsById();
    };
    const int before = PdfCount();
    form.SpeedButton4Click();
    QCOMPARE(boxes.Texts("message").last(), QStringLiteral("Список исчерпан"));
    QCOMPARE(seen.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(seen.at(i).size(), 1);
        QCOMPARE(seen.at(i).firstKey(), seen.first().firstKey()); // the same window throughout
        QCOMPARE(seen.at(i).first(), names.at(i) + QStringLiteral(" — Velmora"));
    }
    QVERIFY(officetest::WaitUntil([&] { return !OfficeWindowsById().contains(seen.first().firstKey()); }, 10000));
    QVERIFY(WaitForPdfs(before + 3));
    QCOMPARE(PdfCount(), before + 3);
    form.close();
}

// Прервать after the second name: two greetings, the end steps, "Печать прервана"; the next
// print goes on with the third.
void TstPrintRunOffice::stoppedThenCarriedOn() {
    FakeBoxes boxes;
    TForm1 form;
    form.Edit1->setText(template_);
    form.Memo1->SetText("Орлов Олег\r\nПавлова Полина\r\nРомашкин Роман");
    form.RadioGroup1->SetItemIndex(0);
    // One answer per name: false lets Орлов Олег pass, true stops at Павлова Полина, whose
    // greeting is already sent, hence two files and not three.
    boxes.stopAnswers = {false, true};
    int before = PdfCount();
    bool hiddenAtEnd = false;
    boxes.onShow = [&](const QString&, const QString& text) {
        if (text == QStringLiteral("Печать прервана"))
            hiddenAtEnd = !form.WordApplication1.Visible();
    };
    form.SpeedButton4Click();
    QCOMPARE(boxes.Texts("message"), (QStringList{"По окончанию печати для : \"Орлов Олег\" нажмите кнопку Ok",
                                                  "По окончанию печати для : \"Павлова Полина\" нажмите кнопку Ok",
                                                  "Печать прервана"}));
    QVERIFY(hiddenAtEnd);
    QVERIFY(WaitForPdfs(before + 2));
    QCOMPARE(PdfCount(), before + 2);

    // With no answers left the boxes fall back to Yes and OK, so the offer to go on is accepted.
    // The form stays the same, as it must for the run to resume.
    boxes.Clear();
    before = PdfCount();
    form.SpeedButton4Click();
    QCOMPARE(boxes.Texts("choice"), QStringList{"Продолжить печать с «Ромашкин Роман» (строка 3) ?"});
    QCOMPARE(boxes.Texts("message").last(), QStringLiteral("Список исчерпан"));
    QVERIFY(WaitForPdfs(before + 1));
    QCOMPARE(PdfCount(), before + 1);
    form.close();
}

VELMORA_TEST_MAIN(TstPrintRunOffice)
#include "tst_printrun_office.moc"
