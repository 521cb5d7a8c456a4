// The main window as built: controls, texts, places, initial state, tab order; the About
// window; the message boxes and the default error handler.
#include "support/FakeBoxes.h"
#include "support/FakeDialogs.h"
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "app/AboutBox.h"
#include "ui/widgets/BitBtn.h"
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
#include <QClipboard>
#include <QFileDialog>
#include <QMimeData>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Looks for the modal box that comes up, records it, and presses the button with the given text.
struct BoxAnswerer {
    QString caption, text, pressed;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer timer;
    explicit BoxAnswerer(const QString& press) {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this, press] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == press) {
                    pressed = press;
                    b->click();
                }
            timer.stop();
        });
        timer.start();
    }
};

} // namespace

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
    void plainBoxAnsweredFromTest();
    void confirmationBox_data();
    void confirmationBox();
    void runBoxes_data();
    void runBoxes();
    void escapedErrorShowsBoxAndLoopGoesOn_data();
    void escapedErrorShowsBoxAndLoopGoesOn();
    void aboutText();
    void aboutWindow();
    void editorBreaksAreListLines();
    void dialogOpensInFolderOfItsFileName();
    void templateDialogFilters_data();
    void templateDialogFilters();
    void loadedListEqualToEditorLeavesItAlone_data();
    void loadedListEqualToEditorLeavesItAlone();
    void listSavedInEncodingItWasRead_data();
    void listSavedInEncodingItWasRead();
    void previewOptionChecksShowOption();
};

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
    auto* w = f.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->parentWidget()->objectName(), parent.isEmpty() ? QString() : parent);
    if (parent.isEmpty())
        QCOMPARE(w->parentWidget(), &f);
    QCOMPARE(w->geometry(), geometry);
    QString shown;
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        shown = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w))
        shown = l->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        shown = g->title();
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        shown = e->text();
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
    QCOMPARE(f.OD2.Filter, QStringLiteral("Список поздравляемых|*.dat|Все файлы|*.*"));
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
    for (int i = 0; i < 3; ++i) {
        chain << w->objectName();
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled());
    }
    // The hidden list box is passed over.
    QCOMPARE(chain, (QStringList{"Memo1", "Edit1", "BitBtn1"}));
    QVERIFY(!(f.Edit2->focusPolicy() & Qt::TabFocus));
}

void TstForm1::notebookHandlerRunsBeforeSwitch() {
    FormFixture fx;
    TForm1& f = fx.Create();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QList<int> seen;
    auto original = f.TN1->OnChange;
    f.TN1->OnChange = [&](int to, bool& allow) {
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

void TstForm1::plainBoxAnsweredFromTest() {
    BoxAnswerer answer(QStringLiteral("OK"));
    ShowMessage(QStringLiteral("Список исчерпан"));
    QCOMPARE(answer.caption, QStringLiteral("Velmora"));
    QCOMPARE(answer.text, QStringLiteral("Список исчерпан"));
    QCOMPARE(answer.buttons, QStringList{"OK"});
    QCOMPARE(answer.icon, QMessageBox::NoIcon);
    QCOMPARE(answer.pressed, QStringLiteral("OK"));
}

void TstForm1::confirmationBox_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("result");
    QTest::newRow("OK") << "OK" << true;
    QTest::newRow("Cancel") << "Cancel" << false;
}

void TstForm1::confirmationBox() {
    QFETCH(QString, press);
    QFETCH(bool, result);
    BoxAnswerer answer(press);
    QCOMPARE(MessageBoxes().Confirm(QStringLiteral("Печатаем ?")), result);
    QCOMPARE(answer.caption, QStringLiteral("Confirm"));
    QCOMPARE(answer.icon, QMessageBox::Question);
    QCOMPARE(answer.buttons, (QStringList{"OK", "Cancel"}));
}

void TstForm1::runBoxes_data() {
    QTest::addColumn<QString>("kind");     // "stop": a name's box with "Прервать"; "choice": Yes, No, Cancel
    QTest::addColumn<QString>("action");   // a key, or the button clicked
    QTest::addColumn<QString>("result");
    QTest::newRow("stop, Enter") << "stop" << "Enter" << "OK";
    QTest::newRow("stop, Esc") << "stop" << "Esc" << "OK";
    QTest::newRow("stop, Прервать") << "stop" << "Прервать" << "Прервать";
    QTest::newRow("stop, Tab then Space") << "stop" << "Tab Space" << "Прервать";
    QTest::newRow("choice, Enter") << "choice" << "Enter" << "Yes";
    QTest::newRow("choice, Esc") << "choice" << "Esc" << "Cancel";
    QTest::newRow("choice, No") << "choice" << "No" << "No";
}

// The boxes a run adds: their buttons from left to right, the default, the keys.
void TstForm1::runBoxes() {
    QFETCH(QString, kind);
    QFETCH(QString, action);
    QFETCH(QString, result);
    QString caption, defaultButton;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        watch.stop();
        caption = box->windowTitle();
        icon = box->icon();
        QList<QAbstractButton*> row = box->buttons();
        std::sort(row.begin(), row.end(), [](QAbstractButton* a, QAbstractButton* b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        for (QAbstractButton* b : row)
            buttons << b->text();
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        for (const QString& step : action.split(u' ')) {
            if (step == QStringLiteral("Enter"))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            else if (step == QStringLiteral("Esc"))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else if (step == QStringLiteral("Tab"))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            else if (step == QStringLiteral("Space"))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            else
                for (QAbstractButton* b : row)
                    if (b->text() == step)
                        b->click();
        }
    });
    watch.start();
    QString answered;
    if (kind == QStringLiteral("stop")) {
        answered = MessageBoxes().MessageOrStop(QStringLiteral("По окончанию печати для : \"A\" нажмите кнопку Ok"))
                       ? QStringLiteral("Прервать")
                       : QStringLiteral("OK");
        QCOMPARE(caption, QStringLiteral("Velmora"));
        QCOMPARE(icon, QMessageBox::NoIcon);
        QCOMPARE(buttons, (QStringList{"OK", "Прервать"}));
        QCOMPARE(defaultButton, QStringLiteral("OK"));
    } else {
        const auto choice = MessageBoxes().ConfirmYesNoCancel(QStringLiteral("Продолжить печать с «Б» (строка 2) ?"));
        answered = choice == IMessageBoxes::Choice::Yes  ? QStringLiteral("Yes")
                   : choice == IMessageBoxes::Choice::No ? QStringLiteral("No")
                                                         : QStringLiteral("Cancel");
        QCOMPARE(caption, QStringLiteral("Confirm"));
        QCOMPARE(icon, QMessageBox::Question);
        QCOMPARE(buttons, (QStringList{"Yes", "No", "Cancel"}));
        QCOMPARE(defaultButton, QStringLiteral("Yes"));
    }
    QCOMPARE(answered, result);
}

void TstForm1::escapedErrorShowsBoxAndLoopGoesOn_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Cannot open file /x/y.dat" << "Cannot open file /x/y.dat.";
    QTest::newRow("digit") << "OLE error 80004005" << "OLE error 80004005.";
    QTest::newRow("cyrillic") << "Ошибка" << "Ошибка.";
    QTest::newRow("full stop") << "Done." << "Done.";
    QTest::newRow("bang") << "Stop !" << "Stop !";
    QTest::newRow("paren") << "Code (2)" << "Code (2)";
    QTest::newRow("empty") << "" << "";
}

void TstForm1::escapedErrorShowsBoxAndLoopGoesOn() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    FormFixture fx;
    TForm1& f = fx.Create();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    int after = 0;
    QObject::disconnect(f.SpeedButton5, nullptr, &f, nullptr); // no file dialog here
    QObject::connect(f.SpeedButton5, &QAbstractButton::clicked, &f, [message] { throw Exception(message); });
    QObject::connect(f.SpeedButton5, &QAbstractButton::clicked, &f, [&after] { ++after; });
    BoxAnswerer answer(QStringLiteral("OK"));
    QTest::mouseClick(f.SpeedButton5, Qt::LeftButton);
    QTRY_COMPARE(answer.pressed, QStringLiteral("OK"));
    QCOMPARE(answer.caption, QStringLiteral("Velmora"));
    QCOMPARE(answer.text, shown);
    QCOMPARE(answer.icon, QMessageBox::Critical);
    QCOMPARE(after, 0); // the handler chain ended where the error arose
    // The loop goes on: the window still works.
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    QTRY_VERIFY(ran);
    QVERIFY(f.isVisible());
}

void TstForm1::aboutText() {
    const QStringList lines = TAboutBox::InstructionLines();
    QCOMPARE(lines.size(), 41);
    QCOMPARE(lines.at(0), QStringLiteral("Перед началом работы необходимо создать "));
    QCOMPARE(lines.at(2), QStringLiteral("с помощью  редактора MS WORD и сохранить "));
    QCOMPARE(lines.at(12), QStringLiteral("@1    (программа, при печати, вставит вместо "));
    QCOMPARE(lines.at(17), QString());
    QCOMPARE(lines.at(21), QStringLiteral("**********"));
    QCOMPARE(lines.at(29), QStringLiteral("==========="));
    QCOMPARE(lines.at(38), QStringLiteral("В \"Надписях\" и \"прочих местах\"  замена не "));
    QCOMPARE(lines.at(39), QStringLiteral("производится."));
    QCOMPARE(lines.at(40), QString());
    const QList<int> trailing{1, 2, 3, 6, 8, 10, 11, 13, 14, 16, 19, 24, 25, 32, 35, 37, 39};
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(lines.at(i).endsWith(u' ') == trailing.contains(i + 1), qPrintable(QString::number(i + 1)));

    TAboutBox box;
    QTextDocument* doc = box.Memo1->document();
    QCOMPARE(doc->blockCount(), 41);
    for (int i = 0; i < 41; ++i) {
        QCOMPARE(doc->findBlockByNumber(i).text(), lines.at(i));
        QCOMPARE(doc->findBlockByNumber(i).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
}

void TstForm1::aboutWindow() {
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("About"));
    QCOMPARE(box.size(), QSize(298, 341));
    QCOMPARE(box.ProductName->text(), QStringLiteral("Velmora"));
    QCOMPARE(box.Version->text(), QStringLiteral("Версия 1.00  от  05.12.2000"));
    QCOMPARE(box.Label1->text(), box.Label2->text());
    QCOMPARE(box.Label2->geometry().translated(-1, 0), box.Label1->geometry());
    QVERIFY(box.Memo1->isReadOnly());
    QVERIFY(box.Memo1->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(!(box.Memo1->focusPolicy() & Qt::TabFocus));
    QVERIFY(box.OKButton->isDefault());

    // Esc does not close it; Enter on OK does, twice in a row with the same text.
    for (int round = 0; round < 2; ++round) {
        bool escapeIgnored = false;
        QTimer::singleShot(50, &box, [&] {
            QTest::keyClick(&box, Qt::Key_Escape);
            escapeIgnored = box.isVisible();
            QTest::keyClick(box.OKButton, Qt::Key_Return);
        });
        QCOMPARE(box.exec(), int(QDialog::Accepted));
        QVERIFY(escapeIgnored);
        QCOMPARE(box.Memo1->document()->blockCount(), 41);
    }
    // Selecting and copying works.
    box.Memo1->selectAll();
    QVERIFY(box.Memo1->textCursor().selectedText().startsWith(QStringLiteral("Перед началом")));
}

void TstForm1::editorBreaksAreListLines() {
    FormFixture fx;
    TForm1& f = fx.Create();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.Memo1->setFocus();
    for (QChar ch : QStringLiteral("Анна"))
        QTest::sendKeyEvent(QTest::Click, f.Memo1, Qt::Key(ch.toUpper().unicode()), QString(ch), {});
    QTest::keyClick(f.Memo1, Qt::Key_Return, Qt::ShiftModifier);
    for (QChar ch : QStringLiteral("Борис"))
        QTest::sendKeyEvent(QTest::Click, f.Memo1, Qt::Key(ch.toUpper().unicode()), QString(ch), {});
    QTest::keyClick(f.Memo1, Qt::Key_Return);
    // Pasted line and paragraph separators break lines as well.
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("Вера") + QChar(QChar::LineSeparator) + QStringLiteral("Глеб"));
    QGuiApplication::clipboard()->setMimeData(mime);
    f.Memo1->paste();
    QCOMPARE(f.Memo1->Text(), QStringLiteral("Анна\r\nБорис\r\nВера\r\nГлеб"));
    QCOMPARE(f.Memo1->LinesCount(), 4);
    QCOMPARE(f.Memo1->Line(1), QStringLiteral("Борис"));
}

void TstForm1::dialogOpensInFolderOfItsFileName() {
    QTemporaryDir first, second;
    TOpenDialog dialog;
    dialog.Title = QStringLiteral("Открыть шаблон поздравления");
    dialog.Filter = QStringLiteral("Документы MS WORD|*.DOC|Все файлы|*.*");
    dialog.InitialDir = first.path();
    dialog.FileName = second.path() + QStringLiteral("/new.doc"); // picked elsewhere last time
    QString folder;
    QStringList filters;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        folder = box->directory().absolutePath();
        filters = box->nameFilters();
        look.stop();
        box->reject();
    });
    look.start();
    QVERIFY(!dialog.Execute());
    QCOMPARE(folder, QDir(second.path()).absolutePath());
    QCOMPARE(filters.size(), 2);
    QCOMPARE(dialog.FileName, second.path() + QStringLiteral("/new.doc")); // cancel changes nothing
}

void TstForm1::templateDialogFilters_data() {
    QTest::addColumn<QString>("current"); // the template's file name
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("listed");
    const QString word = QStringLiteral("Документы MS WORD"), all = QStringLiteral("Документы DOC, DOCX, ODT, RTF"),
                  any = QStringLiteral("Все файлы");
    const QStringList wordFiles{"a.DOC", "b.doc"}, templates{"a.DOC", "b.doc", "c.docx", "d.odt", "e.RTF"},
                      everything{"a.DOC", "b.doc", "c.docx", "d.odt", "e.RTF", "f.txt", "g"};
    QTest::newRow("Word 97") << "b.doc" << word << wordFiles;
    QTest::newRow("Word 97, capitals") << "a.DOC" << word << wordFiles;
    QTest::newRow("docx") << "c.docx" << all << templates;
    QTest::newRow("odt") << "d.odt" << all << templates;
    QTest::newRow("RTF, capitals") << "e.RTF" << all << templates;
    QTest::newRow("another type") << "f.txt" << any << everything;
    QTest::newRow("no extension") << "g" << any << everything;
    QTest::newRow("no template") << "" << word << wordFiles;
}

void TstForm1::templateDialogFilters() {
    QFETCH(QString, current);
    QFETCH(QString, selected);
    QFETCH(QStringList, listed);
    FormFixture fx;
    TForm1& f = fx.Create();
    QTemporaryDir dir;
    for (const char* name : {"a.DOC", "b.doc", "c.docx", "d.odt", "e.RTF", "f.txt", "g"})
        WriteBytes(dir.filePath(QString::fromLatin1(name)), "x");
    f.OD1.FileName = current.isEmpty() ? QString() : dir.filePath(current);
    f.OD1.InitialDir = dir.path();
    QStringList names, shown;
    QString filter;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        look.stop();
        // Shown by name only: the patterns stand in brackets after it.
        for (const QString& n : box->nameFilters())
            names << n.left(n.lastIndexOf(QStringLiteral(" (")));
        filter = box->selectedNameFilter();
        filter = filter.left(filter.lastIndexOf(QStringLiteral(" (")));
        auto* view = box->findChild<QListView*>(QStringLiteral("listView"));
        QVERIFY(view);
        // The folder is read in the background: wait until every file that should show is there.
        QElapsedTimer waited;
        waited.start();
        do {
            QTest::qWait(20);
            shown.clear();
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                shown << view->model()->index(row, 0, view->rootIndex()).data().toString();
            shown.sort();
        } while (shown.size() < listed.size() && waited.elapsed() < 10000);
        QTest::qWait(100); // and that no other comes after them
        shown.clear();
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            shown << view->model()->index(row, 0, view->rootIndex()).data().toString();
        shown.sort();
        box->reject();
    });
    look.start();
    f.SpeedButton5Click();
    QCOMPARE(names, QStringList({QStringLiteral("Документы MS WORD"), QStringLiteral("Документы DOC, DOCX, ODT, RTF"),
                                 QStringLiteral("Все файлы")}));
    QCOMPARE(filter, selected);
    QCOMPARE(shown, listed);
}

void TstForm1::loadedListEqualToEditorLeavesItAlone_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("untouched");
    QTest::newRow("same text") << QByteArray("\xC8\xE2\xE0\xED\xEE\xE2\r\n\xCF\xE5\xF2\xF0\xEE\xE2") << true;
    QTest::newRow("same after normalising") << QByteArray("\xC8\xE2\xE0\xED\xEE\xE2\n\xCF\xE5\xF2\xF0\xEE\xE2")
                                            << true;
    QTest::newRow("same before a zero byte")
        << QByteArray("\xC8\xE2\xE0\xED\xEE\xE2\r\n\xCF\xE5\xF2\xF0\xEE\xE2\0tail", 19) << true;
    QTest::newRow("different text") << QByteArray("\xC8\xE2\xE0\xED\xEE\xE2\r\n") << false;
}

void TstForm1::loadedListEqualToEditorLeavesItAlone() {
    QFETCH(QByteArray, file);
    QFETCH(bool, untouched);
    FormFixture fx;
    TForm1& f = fx.Create();
    FakeDialogs dialogs;
    f.Memo1->SetText(QStringLiteral("Иванов\r\nПетро"));
    QTextCursor cursor(f.Memo1->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("в")); // leaves an undo step as the marker
    QVERIFY(f.Memo1->document()->isUndoAvailable());
    dialogs.pick = fx.ExeDir() + QStringLiteral("list.dat");
    WriteBytes(dialogs.pick, file);
    f.SpeedButton2Click();
    QCOMPARE(f.Memo1->document()->isUndoAvailable(), untouched);
    QCOMPARE(f.Memo1->Text(), untouched ? QStringLiteral("Иванов\r\nПетров") : QStringLiteral("Иванов\r\n"));
    QCOMPARE(f.ListFileName, dialogs.pick); // the path is taken either way
}

void TstForm1::listSavedInEncodingItWasRead_data() {
    QTest::addColumn<QByteArray>("remembered"); // the list restored at start-up; empty: none
    QTest::addColumn<QByteArray>("opened");     // then opened by the open command; empty: none
    QTest::addColumn<QByteArray>("saved");      // the file the save command writes
    const QByteArray utf8 = QStringLiteral("Анна\r\n").toUtf8(), cp("\xC0\xED\xED\xE0\r\n");
    QTest::newRow("opened in UTF-8") << QByteArray() << utf8 << utf8;
    QTest::newRow("opened with a byte-order mark") << QByteArray() << "\xEF\xBB\xBF" + utf8 << "\xEF\xBB\xBF" + utf8;
    QTest::newRow("opened in Windows-1251") << QByteArray() << cp << cp;
    QTest::newRow("restored in UTF-8") << utf8 << QByteArray() << utf8;
    QTest::newRow("the last one opened decides") << utf8 << cp << cp;
    QTest::newRow("a new list") << QByteArray() << QByteArray() << cp;
}

void TstForm1::listSavedInEncodingItWasRead() {
    QFETCH(QByteArray, remembered);
    QFETCH(QByteArray, opened);
    QFETCH(QByteArray, saved);
    FormFixture fx;
    if (!remembered.isEmpty()) {
        WriteBytes(fx.ExeDir() + QStringLiteral("old.dat"), remembered);
        fx.WriteIni("[ANY]\r\nListName=" + fx.ExeDir().toUtf8() + "old.dat\r\n");
    }
    TForm1& f = fx.Create();
    FakeDialogs dialogs;
    if (!opened.isEmpty()) {
        dialogs.pick = fx.ExeDir() + QStringLiteral("in.dat");
        WriteBytes(dialogs.pick, opened);
        f.SpeedButton2Click();
    }
    if (remembered.isEmpty() && opened.isEmpty())
        f.Memo1->SetText(QStringLiteral("Анна\r\n"));
    QCOMPARE(f.Memo1->Text(), QStringLiteral("Анна\r\n"));
    dialogs.pick = fx.ExeDir() + QStringLiteral("out.dat");
    f.SpeedButton3Click();
    QCOMPARE(ReadBytes(dialogs.pick), saved);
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
    MergeStep merge(f.WordApplication1, f.WordDocument1);
    const MergeOptions options{f.Edit1->text(), f.ExeDir + QStringLiteral("~~Tmp.doc"), f.CheckBox1->isChecked(),
                               f.CheckBox2->isChecked()};
    QVERIFY(merge.PrintGreeting(options, QStringLiteral("@1"), QStringLiteral("Анна")));
    QVERIFY(!fx.office.calls.contains(QStringLiteral("Visible=1")));
    QCOMPARE(boxes.Texts("message"), QStringList{"Для прдолжения - нажмите кнопку Ok"});
}

VELMORA_TEST_MAIN(TstForm1)
#include "tst_form1.moc"
