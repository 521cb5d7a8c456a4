// The choice of printer: the list on the page "Настройка", kept in the settings file, the queue
// every job goes to, and the print command refusing when there is no queue to print on.
#include "support/FakeBoxes.h"
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "office/Printers.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/TabbedNotebook.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// Checks how the choice of printer travels from the settings file and the list in ComboBox1 to the
// queue of each print job. ResolveQueue is tested on its own; the other tests run the form against
// the fixture's fake office, whose queues decide what the print server answers and whose counters
// and lists record what was asked and printed. An empty PrinterName means the default queue. The
// form takes the choice from the settings file when it is created, so a test that needs one writes
// it before Create.
QStringList Entries(const TComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Joined into the expected messages, so the rows that use it have to offer exactly Laser and PDF,
// in this order.
const QString Installed = QStringLiteral("Установленные принтеры: «Laser», «PDF».");

} // namespace

class TstPrinters : public QObject {
    Q_OBJECT
private slots:
    void resolveQueue_data();
    void resolveQueue();
    void listShownWithPage_data();
    void listShownWithPage();
    void listFreshWhenDroppedDown();
    void choiceKeptInSettings();
    void everyJobToTheChosenQueue_data();
    void everyJobToTheChosenQueue();
    void printCommandRefuses_data();
    void printCommandRefuses();
    void previewNeedsNoPrinter();
    void looksLikeThePage();
};

void TstPrinters::resolveQueue_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("defaultName");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("queue");   // empty: refused with the message
    QTest::addColumn<QString>("message");
    const QStringList two{"Laser", "PDF"};
    QTest::newRow("the default") << two << "PDF" << "" << "PDF" << "";
    QTest::newRow("the chosen one over the default") << two << "PDF" << "Laser" << "Laser" << "";
    // A choice stands by itself: no default is needed as long as the chosen queue exists.
    QTest::newRow("chosen, no default") << two << "" << "Laser" << "Laser" << "";
    // PDF is installed and is the default, yet it does not step in for the missing choice; the job
    // is refused.
    QTest::newRow("chosen one gone")
        << two << "PDF" << "Old"
        << ""
        << "Принтер «Old», выбранный на странице «Настройка», не найден. " + Installed +
               " Выберите один из них на странице «Настройка» и повторите печать";
    QTest::newRow("no default, no choice")
        << two << "" << ""
        << ""
        << "Принтер по умолчанию не задан, а на странице «Настройка» принтер не выбран. " + Installed +
               " Выберите принтер на странице «Настройка» и повторите печать";
    QTest::newRow("default gone")
        << two << "Old" << ""
        << ""
        << "Принтер по умолчанию «Old» не найден. " + Installed +
               " Выберите принтер на странице «Настройка» и повторите печать";
    QTest::newRow("no printers") << QStringList{} << "" << ""
                                 << ""
                                 << "Не установлен ни один принтер. Установите принтер и повторите печать";
    // A choice is named in the message even when there are no queues at all; the list of installed
    // printers, which would be empty, is left out.
    QTest::newRow("chosen, no printers")
        << QStringList{} << "" << "Old"
        << ""
        << "Принтер «Old», выбранный на странице «Настройка», не найден: в системе не установлено ни одного "
           "принтера. Установите принтер и повторите печать";
}

void TstPrinters::resolveQueue() {
    QFETCH(QStringList, names);
    QFETCH(QString, defaultName);
    QFETCH(QString, chosen);
    QFETCH(QString, queue);
    QFETCH(QString, message);
    // Both start empty and both are compared, so a refusal must give no queue and a success no
    // message.
    QString got, error;
    try {
        got = office::ResolveQueue({names, defaultName}, chosen);
    } catch (const EOleException& e) {
        error = e.Message();
    }
    QCOMPARE(got, queue);
    QCOMPARE(error, message);
}

void TstPrinters::listShownWithPage_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("answers");     // the print server can be asked
    QTest::addColumn<QString>("defaultName");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("current");
    // The first entry names the default in brackets; the queues follow in the order of the answer,
    // the default one among them again under its own name.
    QTest::newRow("default") << QByteArray() << true << "PDF" << QStringList{"по умолчанию (PDF)", "Laser", "PDF"}
                             << "по умолчанию (PDF)";
    QTest::newRow("no default") << QByteArray() << true << "" << QStringList{"по умолчанию (не задан)", "Laser", "PDF"}
                                << "по умолчанию (не задан)";
    QTest::newRow("chosen") << QByteArray("[ANY]\r\nPrinter=Laser\r\n") << true << "PDF"
                            << QStringList{"по умолчанию (PDF)", "Laser", "PDF"} << "Laser";
    // A queue chosen once that has gone stays shown, so that the user sees what was chosen.
    QTest::newRow("chosen one gone") << QByteArray("[ANY]\r\nPrinter=Old\r\n") << true << "PDF"
                                     << QStringList{"по умолчанию (PDF)", "Laser", "PDF", "Old"} << "Old";
    // Without an answer neither the default's name nor the other queues are known, so PDF must not
    // appear although the row gives it as the default.
    QTest::newRow("server not answering") << QByteArray("[ANY]\r\nPrinter=Laser\r\n") << false << "PDF"
                                          << QStringList{"по умолчанию", "Laser"} << "Laser";
}

// The list is filled once the page is seen (nothing is asked at start-up); until the print server
// answers it holds the default, unnamed, and the choice.
void TstPrinters::listShownWithPage() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, answers);
    QFETCH(QString, defaultName);
    QFETCH(QStringList, entries);
    QFETCH(QString, current);
    FormFixture fx;
    if (!ini.isEmpty())
        fx.WriteIni(ini);
    fx.office.queues = PrintQueues{{"Laser", "PDF"}, defaultName};
    // An empty optional stands for a print server that does not answer; defaultName then has no
    // effect.
    if (!answers)
        fx.office.queues.reset();
    TForm1& f = fx.Create();
    QCOMPARE(fx.office.queueQuestions, 0);
    // The row's settings hold a single key, so all after the first "=" is the choice:
    // "[ANY]\r\nPrinter=Laser\r\n" gives "Laser\r\n", trimmed to "Laser".
    const QString chosen = QString::fromLatin1(ini).section(u'=', 1).trimmed();
    const QStringList before = chosen.isEmpty() ? QStringList{"по умолчанию"} : QStringList{"по умолчанию", chosen};
    QCOMPARE(Entries(f.ComboBox1), before);
    f.show();
    f.TN1->SetPageIndex(1);
    // The question is counted as soon as the page is set, but the answer may come later through
    // the event loop, hence the waiting comparison that follows.
    QCOMPARE(fx.office.queueQuestions, 1);
    QTRY_COMPARE(Entries(f.ComboBox1), entries);
    QCOMPARE(f.ComboBox1->currentText(), current);
    QVERIFY(fx.office.calls.isEmpty()); // the office itself is not started for it
}

// Opening the list asks again: a queue added meanwhile is there while the list is down.
void TstPrinters::listFreshWhenDroppedDown() {
    FormFixture fx;
    TForm1& f = fx.Create();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.TN1->SetPageIndex(1);
    QTRY_COMPARE(Entries(f.ComboBox1), (QStringList{"по умолчанию (PDF)", "PDF"}));
    // Changed after the first answer has arrived, so Laser can reach the list only through a
    // second question.
    fx.office.queues->names << QStringLiteral("Laser");
    f.ComboBox1->showPopup();
    QCOMPARE(fx.office.queueQuestions, 2);
    QTRY_COMPARE(Entries(f.ComboBox1), (QStringList{"по умолчанию (PDF)", "PDF", "Laser"}));
    // Refilling the list must neither close the open popup nor move the choice away from the
    // default entry.
    QVERIFY(f.ComboBox1->view()->isVisible());
    QCOMPARE(f.ComboBox1->currentIndex(), 0);
    f.ComboBox1->hidePopup();
}

// The choice goes into the settings file at closing under a key of its own, and comes back.
void TstPrinters::choiceKeptInSettings() {
    FormFixture fx;
    fx.office.queues = PrintQueues{{"Laser", "PDF"}, "PDF"};
    {
        TForm1& f = fx.Create();
        f.show();
        f.TN1->SetPageIndex(1);
        // The key press needs the filled list: until the answer arrives there is only the default
        // entry, and Down would have nowhere to go. Afterwards it moves from entry 0 to entry 1,
        // which is Laser.
        QTRY_COMPARE(f.ComboBox1->count(), 3);
        f.ComboBox1->setFocus();
        QTest::keyClick(f.ComboBox1, Qt::Key_Down); // as the user picks it
        QCOMPARE(f.PrinterName, QStringLiteral("Laser"));
        f.close();
    }
    // The expected text runs on to [DELAY], which fixes Printer as the last key of its section,
    // and the CR LF line ends with it.
    QVERIFY(fx.ReadIni().contains("[ANY]\r\nEtalon=" + fx.ExeDir().toUtf8() +
                                  "Velmora.doc\r\nListName=\r\nPrinter=Laser\r\n\r\n[DELAY]"));
    {
        TForm1& f = fx.Create();
        QCOMPARE(f.PrinterName, QStringLiteral("Laser"));
        // Already right before the page is shown: this entry comes from the settings file, not
        // from the print server.
        QCOMPARE(f.ComboBox1->currentText(), QStringLiteral("Laser"));
        f.show();
        f.TN1->SetPageIndex(1);
        QTRY_COMPARE(f.ComboBox1->count(), 3);
        f.ComboBox1->setFocus();
        // The list is again the default, Laser and PDF, so one step up from Laser is entry 0,
        // which is kept as an empty name.
        QTest::keyClick(f.ComboBox1, Qt::Key_Up); // back to the default
        QCOMPARE(f.PrinterName, QString());
        f.close();
    }
    QVERIFY(fx.ReadIni().contains("\r\nPrinter=\r\n"));
}

void TstPrinters::everyJobToTheChosenQueue_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("queue");
    QTest::newRow("the default") << QByteArray() << "PDF";
    QTest::newRow("chosen") << QByteArray("[ANY]\r\nPrinter=Laser\r\n") << "Laser";
}

void TstPrinters::everyJobToTheChosenQueue() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, queue);
    FormFixture fx;
    fx.WriteIni(ini);
    fx.office.queues = PrintQueues{{"Laser", "PDF"}, "PDF"};
    FakeBoxes boxes;
    TForm1& f = fx.Create();
    f.Edit1->setText(fx.MakeTemplate());
    f.Memo1->SetText(QStringLiteral("Анна\r\nБорис\r\nВера"));
    f.SpeedButton4Click();
    QCOMPARE(fx.office.printerChecks, 1); // once, at the print command
    // Three names in Memo1 make three jobs. With no choice made they carry the resolved name PDF,
    // not an empty one.
    QCOMPARE(fx.office.jobPrinters, QStringList(3, queue));
}

void TstPrinters::printCommandRefuses_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("defaultName");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("message");
    QTest::newRow("chosen one gone") << QByteArray("[ANY]\r\nPrinter=Old\r\n") << "PDF" << QStringList{"Laser", "PDF"}
                                     << "Принтер «Old», выбранный на странице «Настройка», не найден. " + Installed +
                                            " Выберите один из них на странице «Настройка» и повторите печать";
    QTest::newRow("no default, no choice")
        << QByteArray() << "" << QStringList{"Laser", "PDF"}
        << "Принтер по умолчанию не задан, а на странице «Настройка» принтер не выбран. " + Installed +
               " Выберите принтер на странице «Настройка» и повторите печать";
}

// Told at the print command, once it is confirmed: nothing is printed and no run begins.
void TstPrinters::printCommandRefuses() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, defaultName);
    QFETCH(QStringList, names);
    QFETCH(QString, message);
    FormFixture fx;
    fx.WriteIni(ini);
    fx.office.queues = PrintQueues{names, defaultName};
    FakeBoxes boxes;
    TForm1& f = fx.Create();
    f.Edit1->setText(fx.MakeTemplate());
    f.Memo1->SetText(QStringLiteral("Анна\r\nБорис"));
    QString error;
    try {
        f.SpeedButton4Click();
    } catch (const EOleException& e) {
        error = e.Message();
    }
    QCOMPARE(error, message);
    // The confirmation is the only box: the refusal leaves the command as an exception, and the
    // command opens no box for it.
    QCOMPARE(boxes.shown, QStringList{"confirm: Печатаем ?"});
    QVERIFY(fx.office.calls.isEmpty());
    // The refusal has to come before the state of a run is set up; otherwise the form would still
    // count as printing after the exception.
    QVERIFY(f.ListBox1->isHidden());
    QVERIFY(!f.PrintRunInProgress());
}

// A preview prints nothing: no queue is needed.
void TstPrinters::previewNeedsNoPrinter() {
    FormFixture fx;
    // No queues and no default: a print command would be refused in this state, as the row "no
    // printers" of resolveQueue shows.
    fx.office.queues = PrintQueues{};
    FakeBoxes boxes;
    TForm1& f = fx.Create();
    f.Edit1->setText(fx.MakeTemplate());
    f.Memo1->SetText(QStringLiteral("Анна"));
    // With this box checked the same command makes a preview instead of a print.
    f.CheckBox2->setChecked(true);
    f.SpeedButton4Click();
    QCOMPARE(fx.office.printerChecks, 0);
    QCOMPARE(fx.office.calls.count(QStringLiteral("PrintPreview")), 1);
    // The run still goes on to its end after the single name, which this closing message shows.
    QCOMPARE(boxes.Texts("message").last(), QStringLiteral("Список исчерпан"));
}

// Below the check boxes, in their font, next in the Tab order.
void TstPrinters::looksLikeThePage() {
    FormFixture fx;
    TForm1& f = fx.Create();
    QCOMPARE(f.Label2->text(), QStringLiteral("Принтер :"));
    QCOMPARE(f.Label2->parentWidget(), f.Page1);
    QCOMPARE(f.ComboBox1->parentWidget(), f.Page1);
    QCOMPARE(f.Label2->font(), f.CheckBox2->font());
    QCOMPARE(f.ComboBox1->font(), f.CheckBox2->font());
    QVERIFY(!f.ComboBox1->isEditable());
    // The focus chain also holds widgets that take no focus, so no widget at all may stand between
    // the two.
    QCOMPARE(f.CheckBox2->nextInFocusChain(), f.ComboBox1);
}

VELMORA_TEST_MAIN(TstPrinters)
#include "tst_printers.moc"
