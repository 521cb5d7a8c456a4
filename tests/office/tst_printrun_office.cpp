// The whole print run on the real office, printing into the test scheduler's PDF queue.
#include "office/OfficeFixture.h"
#include "support/FakeBoxes.h"
#include "support/VelmoraTest.h"

#include "app/Form1.h"
#include "platform/Exceptions.h"
#include "platform/ExePath.h"
#include "platform/widgets/Memo.h"
#include "platform/widgets/RadioGroup.h"
#include "platform/widgets/SpinEdit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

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
        if (out.trimmed().isEmpty() && PdfCount() >= expected)
            return true;
        QTest::qWait(200);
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

private:
    QTemporaryDir dir_;
    QString template_;
};

void TstPrintRunOffice::initTestCase() {
    if (qEnvironmentVariableIsEmpty("VELMORA_TEST_PDF_DIR"))
        QSKIP("needs scripts/with-office-env.sh");
    SetExecutablePathForTesting(dir_.path() + "/velmora");
    template_ = dir_.path() + "/Поздравление.fodt";
    officetest::WriteFile(template_, officetest::FlatOdf("<text:p>Дорогой @1! С праздником!</text:p>"));
}

void TstPrintRunOffice::threeNamesWithTimer() {
    FakeBoxes boxes;
    TForm1 form;
    form.Edit1->setText(template_);
    form.Memo1->SetText("Иванов Иван\r\nПетрова Анна\r\nСидоров Пётр");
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
    QVERIFY(WaitForPdfs(0));
    officetest::KillOffice();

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
        before = PdfCount();
        boxes.shown.clear();
        form.SpeedButton4Click();
    }
    QCOMPARE(boxes.shown, (QStringList{"confirm: Печатаем ?", "message: Список исчерпан"}));
    QVERIFY(WaitForPdfs(before + 2));
    QCOMPARE(PdfCount(), before + 2);
    form.close();
}

VELMORA_TEST_MAIN(TstPrintRunOffice)
#include "tst_printrun_office.moc"
