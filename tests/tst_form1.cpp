// The main window as built: controls, texts, places, initial state, tab order, the notebook's
// page handler, the close button; and the preview option, which keeps the office open with it.
#include "support/FakeBoxes.h"
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "ui/widgets/Gauge.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpeedButton.h"
#include "ui/widgets/SpinEdit.h"
#include "ui/widgets/TabbedNotebook.h"
#include "ui/widgets/Timer.h"
#include "printing/Merge.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTextBlock>

// Builds the main window through a FormFixture and compares it with fixed expectations, from the
// place of single controls to what clicks and keys do. Each test creates its own fixture and form,
// so no state passes from one test, or one table row, to the next. Tests of visibility, focus,
// tabs and closing first show the form and wait until it is exposed. The preview test works on the
// check boxes without showing the form, then passes their states to a MergeStep and reads the
// recorded office calls and message boxes.
class TstForm1 : public QObject {
    Q_OBJECT
private slots:
    void controls_data();
    void controls();
    void window();
    void initialState();
    void tabOrder();
    void notebookHandlerRunsBeforeSwitch();
    void closeButtonClosesLikeCloseBox();
    void previewOptionChecksShowOption();
};

// An empty parent stands for the form itself. Rectangles are relative to the parent, so they can
// be checked by adding up: Panel2 ends at 355, where Panel1 starts, and 355 + 28 gives the 383 of
// the window height. In GroupBox1, Memo1 ends at 15 + 209 = 224, where Panel3 starts.
void TstForm1::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("Panel1") << "Panel1" << "" << QRect(0, 355, 324, 28) << "";
    QTest::newRow("SpeedButton1") << "SpeedButton1" << "Panel1" << QRect(291, 3, 23, 22) << "";
    QTest::newRow("SpeedButton6") << "SpeedButton6" << "Panel1" << QRect(8, 3, 153, 22) << "Закрыть программу";
    QTest::newRow("Panel2") << "Panel2" << "" << QRect(0, 0, 324, 355) << "";
    QTest::newRow("TN1") << "TN1" << "Panel2" << QRect(2, 2, 320, 351) << "";
    QTest::newRow("Label1") << "Label1" << "Page0" << QRect(0, 257, 312, 13) << "Имя файл-шаблона с поздравлением :";
    QTest::newRow("SpeedButton5") << "SpeedButton5" << "Page0" << QRect(290, 271, 23, 22) << "...";
    QTest::newRow("GroupBox1") << "GroupBox1" << "Page0" << QRect(0, 0, 312, 257) << "Список поздравляемых : ";
    QTest::newRow("Memo1") << "Memo1" << "GroupBox1" << QRect(2, 15, 308, 209) << "";
    QTest::newRow("Panel3") << "Panel3" << "GroupBox1" << QRect(2, 224, 308, 31) << "";
    QTest::newRow("SpeedButton2") << "SpeedButton2" << "Panel3" << QRect(8, 4, 23, 22) << "";
    QTest::newRow("SpeedButton3") << "SpeedButton3" << "Panel3" << QRect(40, 4, 23, 22) << "";
    QTest::newRow("SpeedButton4") << "SpeedButton4" << "Panel3" << QRect(72, 4, 23, 22) << "";
    QTest::newRow("Gauge1") << "Gauge1" << "Panel3" << QRect(104, 8, 193, 16) << "";
    // The same rectangle as Memo1: the two lie on top of each other, so only one of them can be
    // usefully shown at a time.
    QTest::newRow("ListBox1") << "ListBox1" << "GroupBox1" << QRect(2, 15, 308, 209) << "";
    QTest::newRow("Edit1") << "Edit1" << "Page0" << QRect(4, 272, 285, 21) << "";
    QTest::newRow("BitBtn1") << "BitBtn1" << "Page0" << QRect(128, 298, 185, 25) << "Редактировать Шаблон ...";
    QTest::newRow("RadioGroup1") << "RadioGroup1" << "Page1" << QRect(0, 0, 312, 73)
                                 << "Задержка перед печатью нового документа : ";
    QTest::newRow("SpinEdit1") << "SpinEdit1" << "Page1" << QRect(152, 40, 73, 28) << "";
    QTest::newRow("Edit2") << "Edit2" << "Page1" << QRect(96, 44, 49, 21) << "секунд";
    QTest::newRow("CheckBox1") << "CheckBox1" << "Page1" << QRect(0, 80, 273, 17)
                               << "Держать WORD открытым  во время печати";
    QTest::newRow("CheckBox2") << "CheckBox2" << "Page1" << QRect(0, 104, 273, 17) << "Вместо печати предв.просмотр";
    QTest::newRow("Label2") << "Label2" << "Page1" << QRect(0, 128, 273, 13) << "Принтер :";
    QTest::newRow("ComboBox1") << "ComboBox1" << "Page1" << QRect(0, 144, 273, 21) << "";
}

void TstForm1::controls() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    FormFixture fx;
    TForm1& f = fx.Create();
    // findChild searches the whole tree and would find the control under a wrong parent too, so
    // the parent is compared separately below.
    auto* w = f.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->parentWidget()->objectName(), parent.isEmpty() ? QString() : parent);
    // An empty object name alone would also match some other unnamed widget, so the pointer itself
    // is compared.
    if (parent.isEmpty())
        QCOMPARE(w->parentWidget(), &f);
    QCOMPARE(w->geometry(), geometry);
    // Stays empty for a widget of none of the four kinds below; the row of such a widget must
    // therefore give an empty text.
    QString shown;
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        shown = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w))
        shown = l->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        shown = g->title();
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        shown = e->text();
    // Edit1's starting text is left out of the comparison, so the empty text in its row says
    // nothing about what it holds.
    if (name != QStringLiteral("Edit1"))
        QCOMPARE(shown, text);
}

void TstForm1::window() {
    FormFixture fx;
    TForm1& f = fx.Create();
    QCOMPARE(f.windowTitle(), QStringLiteral("Velmora"));
    QCOMPARE(f.size(), QSize(324, 383));
    QCOMPARE(f.minimumSize(), f.maximumSize());
    QVERIFY(f.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(f.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!f.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(f.pos(), QPoint(264, 134));
    QCOMPARE(f.TN1->count(), 2);
    QCOMPARE(f.TN1->tabText(0), QStringLiteral("Работа"));
    QCOMPARE(f.TN1->tabText(1), QStringLiteral("Настройка"));
    QCOMPARE(f.RadioGroup1->Button(0)->text(), QStringLiteral("По указанию Пользователя"));
    QCOMPARE(f.RadioGroup1->Button(1)->text(), QStringLiteral("По таймеру"));
    QVERIFY(f.Label1->font().bold());
    // The hints, each with the command's keys (the keyboard test has the whole table).
    QCOMPARE(f.SpeedButton2->toolTip(), QStringLiteral("Открыть список поздравляемых (Ctrl+O)"));
    QCOMPARE(f.SpeedButton5->toolTip(), QStringLiteral("Выбрать документ WORD в качестве Шаблона (Ctrl+T)"));
    QCOMPARE(f.toolTip(), QString()); // the window itself shows none
    for (TSpeedButton* b : {f.SpeedButton1, f.SpeedButton2, f.SpeedButton3, f.SpeedButton4, f.SpeedButton5,
                            f.SpeedButton6})
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    QCOMPARE(f.OD1.Title, QStringLiteral("Открыть шаблон поздравления"));
    QCOMPARE(f.OD1.Filter, QStringLiteral("Документы MS WORD|*.DOC|Документы DOC, DOCX, ODT, RTF|"
                                          "*.doc;*.docx;*.odt;*.rtf|Все файлы|*.*"));
    QCOMPARE(f.OD1.DefaultExt, QStringLiteral("DOC"));
    QCOMPARE(f.SD1.Title, QStringLiteral("Список поздравляемых"));
    // After the two entries for lists, the spreadsheets a list may be read from.
    QCOMPARE(f.OD2.Filter, QStringLiteral("Список поздравляемых|*.dat|Все файлы|*.*|"
                                          "Таблицы (*.csv *.ods *.xlsx *.xls)|*.csv;*.ods;*.xlsx;*.xls"));
    QCOMPARE(f.SD1.Filter, QStringLiteral("Список поздравляемых|*.dat|Все файлы|*.*"));
    QCOMPARE(f.SD1.DefaultExt, QStringLiteral("dat"));
    QVERIFY(!f.SD1.Options.testFlag(TOpenOption::ofFileMustExist));
    QVERIFY(f.OD2.Options.testFlag(TOpenOption::ofFileMustExist));
    QCOMPARE(f.SpinEdit1->MinValue(), 1);
    QCOMPARE(f.SpinEdit1->MaxValue(), 60);
    QCOMPARE(f.SpinEdit1->MaxLength(), 2);
}

void TstForm1::initialState() {
    FormFixture fx;
    TForm1& f = fx.Create();
    // Showing the form also shows the children on the current page that were not hidden
    // explicitly, so ListBox1 and Gauge1 can pass the checks below only if they were hidden on
    // purpose.
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.TN1->currentIndex(), 0);
    QVERIFY(f.ListBox1->isHidden());
    QVERIFY(f.Gauge1->isHidden());
    QVERIFY(f.SpinEdit1->isHidden());
    QCOMPARE(f.RadioGroup1->ItemIndex(), 0);
    QVERIFY(!f.CheckBox1->isChecked());
    QVERIFY(!f.CheckBox2->isChecked());
    QVERIFY(f.Edit1->isReadOnly());
    QVERIFY(f.Edit2->isReadOnly());
    QVERIFY(!f.Memo1->isReadOnly());
    QCOMPARE(f.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(!f.Timer1->Enabled());
    QVERIFY(f.TimerDone);
    QVERIFY(!f.WordApplication1.Connected()); // never connects at start
    QVERIFY(fx.office.calls.isEmpty());
    // A long name stays one line.
    f.Memo1->SetText(QString(500, u'Ж'));
    // LinesCount() is compared first, then the lines the layout really drew: with wrapping on, one
    // block of 500 letters would be laid out as several.
    QCOMPARE(f.Memo1->LinesCount(), 1);
    QCOMPARE(f.Memo1->document()->firstBlock().layout()->lineCount(), 1);
}

void TstForm1::tabOrder() {
    FormFixture fx;
    TForm1& f = fx.Create();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.Memo1->setFocus();
    QStringList chain;
    QWidget* w = f.Memo1;
    // Each pass notes the current widget, then moves to the next one that Tab could reach. The
    // chain is a ring, so the inner loop ends at the latest when it comes round to where it
    // started.
    for (int i = 0; i < 3; ++i) {
        chain << w->objectName();
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled());
    }
    // The hidden list box is passed over.
    QCOMPARE(chain, (QStringList{"Memo1", "Edit1", "BitBtn1"}));
    // Edit2 is on the second page, which is not visible here, so the walk above cannot meet it and
    // its policy is asked directly.
    QVERIFY(!(f.Edit2->focusPolicy() & Qt::TabFocus));
}

void TstForm1::notebookHandlerRunsBeforeSwitch() {
    FormFixture fx;
    TForm1& f = fx.Create();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QList<int> seen;
    // The form's own handler is kept and called from the wrapper, so its decision about allow
    // still counts.
    auto original = f.TN1->OnChange;
    f.TN1->OnChange = [&](int to, bool& allow) {
        // Puts the current page in the tens and the target in the units. Going from 0 to 1 gives
        // 1, and back gives 10; had the page switched before the handler ran, these would be 11
        // and 0.
        seen << f.TN1->currentIndex() * 10 + to;
        original(to, allow);
    };
    QTabBar* bar = f.TN1->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QTest::keyClick(bar, Qt::Key_Left);
    f.TN1->SetPageIndex(0); // the current page: nothing
    f.TN1->SetPageIndex(1); // program change: no handler
    QCOMPARE(seen, (QList<int>{1, 10}));
    QCOMPARE(f.TN1->currentIndex(), 1);
}

void TstForm1::closeButtonClosesLikeCloseBox() {
    FormFixture fx;
    TForm1& f = fx.Create();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QTest::mouseClick(f.SpeedButton6, Qt::LeftButton);
    QVERIFY(!f.isVisible());
    QVERIFY(!fx.ReadIni().isEmpty()); // the close query ran and saved
}

void TstForm1::previewOptionChecksShowOption() {
    FormFixture fx;
    FakeBoxes boxes;
    TForm1& f = fx.Create();
    f.Edit1->setText(QStringLiteral("/tpl/Шаблон.doc"));
    fx.office.calls.clear();
    f.CheckBox2->click();
    QVERIFY(f.CheckBox1->isChecked());
    f.CheckBox2->click(); // unchecking changes nothing else
    QVERIFY(f.CheckBox1->isChecked());
    f.CheckBox2->click();
    f.CheckBox1->click(); // still free to uncheck by hand
    QVERIFY(!f.CheckBox1->isChecked());
    QVERIFY(f.CheckBox2->isChecked());
    // Preview without showing the window still waits for OK.
    MergeStep merge(f.WordApplication1, f.WordDocument1, boxes);
    const MergeOptions options{f.Edit1->text(), f.ExeDir + QStringLiteral("~~Tmp.doc"), f.CheckBox1->isChecked(),
                               f.CheckBox2->isChecked()};
    QVERIFY(merge.PrintGreeting(options, QStringLiteral("@1"), QStringLiteral("Анна")));
    QVERIFY(!fx.office.calls.contains(QStringLiteral("Visible=1")));
    QCOMPARE(boxes.Texts("message"), QStringList{"Для прдолжения - нажмите кнопку Ok"});
}

VELMORA_TEST_MAIN(TstForm1)
#include "tst_form1.moc"
