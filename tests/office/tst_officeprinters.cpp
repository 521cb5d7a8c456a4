// The choice of printer on the real office and print scheduler: a second PDF queue of its own
// beside the test queue, the chosen queue receiving every job (also from a template that names
// the other one), a queue added after the office started, a remembered queue that was removed,
// and no default at all.
#include "office/OfficeFixture.h"
#include "support/FakeBoxes.h"
#include "support/VelmoraTest.h"

#include "app/Form1.h"
#include "os/ExePath.h"
#include "os/RunningProcesses.h"
#include "util/Cp1251.h"
#include "util/Exceptions.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/TabbedNotebook.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <cups/cups.h>

using namespace officetest;

namespace {

// Jobs the scheduler has had on the queue, finished ones included.
int JobsOn(const QString& queue) {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(n, jobs);
    return std::max(n, 0);
}

QStringList Entries(const TComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

class TstOfficePrinters : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString queue_, second_, later_, template_;

    // A PDF queue writing into the test queue's folder (its device names the test queue's settings).
    bool AddQueue(const QString& name) {
        QString out;
        QStringList args{"-p", name, "-E", "-v", "cups-pdf:/" + queue_};
        if (!qEnvironmentVariableIsEmpty("VELMORA_TEST_PPD"))
            args << "-P" << qEnvironmentVariable("VELMORA_TEST_PPD");
        return Run(QStringLiteral("lpadmin"), args, &out) && Run(QStringLiteral("cupsenable"), {name}) &&
               Run(QStringLiteral("cupsaccept"), {name});
    }

    void WriteSettings(const QString& printer) {
        WriteBytes(dir_.path() + "/Velmora.ini", "[ANY]\r\nEtalon=" + EncodeCp1251(template_) + "\r\nPrinter=" +
                                                     EncodeCp1251(printer) + "\r\n[DELAY]\r\nMode=0\r\n");
    }

    // Prints the names in a window over the settings; the error it raised, if any.
    QString Print(TForm1& form, const QString& names) {
        form.Memo1->SetText(names);
        try {
            form.SpeedButton4Click();
        } catch (const Exception& e) {
            return e.Message();
        }
        return {};
    }

private slots:
    void initTestCase() {
        queue_ = qEnvironmentVariable("VELMORA_TEST_QUEUE");
        if (queue_.isEmpty() || qEnvironmentVariableIsEmpty("VELMORA_TEST_PDF_DIR"))
            QSKIP("needs scripts/with-office-env.sh");
        second_ = queue_ + QStringLiteral("-second");
        later_ = queue_ + QStringLiteral("-later");
        QVERIFY(AddQueue(second_));
        SetExecutablePathForTesting(dir_.path() + "/velmora");
        // The template names the test queue as its printer: the choice wins all the same.
        template_ = dir_.path() + "/Поздравление.fodt";
        QByteArray odf = FlatOdf(QStringLiteral("<text:p>Дорогой @1!</text:p>"));
        odf.replace("office:version=", "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" office:version=");
        odf.replace("<office:automatic-styles>",
                    "<office:settings><config:config-item-set config:name=\"ooo:configuration-settings\">"
                    "<config:config-item config:name=\"PrinterName\" config:type=\"string\">" +
                        queue_.toUtf8() + "</config:config-item></config:config-item-set></office:settings>"
                                          "<office:automatic-styles>");
        WriteBytes(template_, odf);
    }

    void cleanupTestCase() {
        Run(QStringLiteral("lpadmin"), {"-x", second_});
        Run(QStringLiteral("lpadmin"), {"-x", later_});
    }

    // The list names the scheduler's queues and its default; the chosen queue gets every job.
    void chosenQueueGetsEveryJob() {
        WriteSettings(second_);
        FakeBoxes boxes;
        TForm1 form;
        form.show();
        form.TN1->SetPageIndex(1);
        QTRY_COMPARE_WITH_TIMEOUT(Entries(form.ComboBox1),
                                  (QStringList{"по умолчанию (" + queue_ + ")", queue_, second_}), 10000);
        QCOMPARE(form.ComboBox1->currentText(), second_);
        WaitForQueue();
        const int onDefault = JobsOn(queue_), onSecond = JobsOn(second_), pdfs = Pdfs().size();
        QCOMPARE(Print(form, QStringLiteral("Анна\r\nБорис\r\nВера")), QString());
        WaitForQueue(second_);
        QCOMPARE(JobsOn(second_), onSecond + 3);
        QCOMPARE(JobsOn(queue_), onDefault);
        QTRY_COMPARE_WITH_TIMEOUT(Pdfs().size(), pdfs + 3, 30000);
        form.close();
    }

    // A queue added after the office started gets the greeting: Velmora prints, and the office,
    // which reads its printers once, needs to know none (it is not started anew for it).
    void queueAddedAfterOfficeStarted() {
        WriteSettings(QString());
        FakeBoxes boxes;
        TForm1 form;
        // A greeting on the default: the office has read its printers.
        QCOMPARE(Print(form, QStringLiteral("Ирина")), QString());
        const QList<qint64> first = OfficePids(form.WordApplication1.Server());
        QVERIFY(!first.isEmpty());
        QVERIFY(AddQueue(later_));
        form.show();
        form.TN1->SetPageIndex(1);
        form.ComboBox1->showPopup(); // the list is asked for afresh
        QTRY_VERIFY_WITH_TIMEOUT(Entries(form.ComboBox1).contains(later_), 10000);
        form.ComboBox1->hidePopup();
        const int at = form.ComboBox1->findText(later_);
        form.ComboBox1->setCurrentIndex(at);
        emit form.ComboBox1->activated(at);
        QCOMPARE(form.PrinterName, later_);
        const int before = JobsOn(later_);
        QCOMPARE(Print(form, QStringLiteral("Глеб")), QString());
        WaitForQueue(later_);
        QCOMPARE(JobsOn(later_), before + 1);
        QCOMPARE(OfficePids(form.WordApplication1.Server()), first);
        form.close();
    }

    // The queue remembered in the settings has been removed: told at the print command.
    void rememberedQueueRemoved() {
        QVERIFY(AddQueue(later_));
        WriteSettings(later_);
        QVERIFY(Run(QStringLiteral("lpadmin"), {"-x", later_}));
        FakeBoxes boxes;
        TForm1 form;
        const int pdfs = Pdfs().size();
        const QString error = Print(form, QStringLiteral("Дина"));
        QCOMPARE(error, "Принтер «" + later_ + "», выбранный на странице «Настройка», не найден. Установленные "
                        "принтеры: «" + queue_ + "», «" + second_ + "». Выберите один из них на странице «Настройка» "
                        "и повторите печать");
        QCOMPARE(boxes.shown, QStringList{"confirm: Печатаем ?"});
        QVERIFY(!form.WordApplication1.Connected()); // not even the office was started
        WaitForQueue();
        QCOMPARE(Pdfs().size(), pdfs);
        form.close();
    }

    // Neither the user nor the scheduler names a default, and nothing is chosen.
    void noDefault() {
        WriteSettings(QString());
        const QByteArray printer = qgetenv("PRINTER");
        qunsetenv("PRINTER");
        // A queue made anew is nobody's default.
        QVERIFY(Run(QStringLiteral("lpadmin"), {"-x", queue_}));
        QVERIFY(AddQueue(queue_));
        FakeBoxes boxes;
        QString error;
        QStringList shownByPrint; // the typed list is asked about at closing, after them
        {
            TForm1 form;
            error = Print(form, QStringLiteral("Ефим"));
            shownByPrint = boxes.shown;
            form.close();
        }
        Run(QStringLiteral("lpadmin"), {"-d", queue_});
        qputenv("PRINTER", printer);
        QCOMPARE(error, "Принтер по умолчанию не задан, а на странице «Настройка» принтер не выбран. Установленные "
                        "принтеры: «" + queue_ + "», «" + second_ + "». Выберите принтер на странице «Настройка» и "
                        "повторите печать");
        QCOMPARE(shownByPrint, QStringList{"confirm: Печатаем ?"});
    }
};

VELMORA_TEST_MAIN(TstOfficePrinters)
#include "tst_officeprinters.moc"
