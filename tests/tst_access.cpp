// The main window for a keyboard-only user and for a screen reader: every command's shortcut
// reaches it from wherever the focus is, as a click would; every control and window has a name
// and a role, through Qt's accessibility interface (the AT-SPI view is tst_atspi).
#include "support/FakeBoxes.h"
#include "support/FakeDialogs.h"
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "app/AboutBox.h"
#include "ui/widgets/BitBtn.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpeedButton.h"
#include "ui/widgets/SpinEdit.h"
#include "ui/widgets/TabbedNotebook.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTimer>

namespace {

// What the command did, as the fakes saw it.
QString Effect(const FakeBoxes& boxes, const FakeDialogs& dialogs, bool aboutShown, bool closed) {
    // The parts come in a fixed order, not the order in time: boxes, dialog, about, closed. A key
    // that did nothing gives an empty string, which is what the rows for non-commands expect.
    QStringList seen = boxes.shown;
    // The fake keeps only the last dialog's details, so several dialogs in a row would show here
    // as one.
    if (dialogs.runs)
        seen << QStringLiteral("dialog %1 %2").arg(dialogs.seenSave ? "save" : "open", dialogs.seenFileName);
    if (aboutShown)
        seen << QStringLiteral("about");
    if (closed)
        seen << QStringLiteral("closed");
    return seen.join(u'|');
}

// findChild looks only below the widget it is called on, so the window itself is compared first.
QWidget* Named(QWidget& top, const QString& name) {
    if (top.objectName() == name)
        return &top;
    return top.findChild<QWidget*>(name);
}

} // namespace

class TstAccess : public QObject {
    Q_OBJECT
private slots:
    void shortcuts_data();
    void shortcuts();
    void shortcutRunsAsClick();
    void hintsAndDescriptions_data();
    void hintsAndDescriptions();
    void names_data();
    void names();
    void everyFocusStopNamed();
    void focusToldIsAControlOfTheTree_data();
    void focusToldIsAControlOfTheTree();
};

void TstAccess::shortcuts_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus"); // the control that has the focus; on page 1 for SpinEdit1/CheckBox1
    QTest::addColumn<QString>("effect");
    const int ctrl = int(Qt::ControlModifier), none = 0;
    const QString open = QStringLiteral("dialog open /l/list.dat"), save = QStringLiteral("dialog save /l/saved.dat"),
                  print = QStringLiteral("confirm: Печатаем ?"), choose = QStringLiteral("dialog open /t/tpl.doc"),
                  edit = QStringLiteral("message: Файл документа-шаблона не найден !");
    // The list typed in the editor is asked about before another list opens or the window closes.
    const QString asked = QStringLiteral("save: Сохранить изменения в списке поздравляемых ?|");
    for (const char* focus : {"Memo1", "Edit1", "BitBtn1", "tabs", "SpinEdit1", "CheckBox1"}) {
        QTest::addRow("Ctrl+O in %s", focus) << int(Qt::Key_O) << ctrl << focus << asked + open;
        QTest::addRow("Ctrl+S in %s", focus) << int(Qt::Key_S) << ctrl << focus << save;
        QTest::addRow("Ctrl+P in %s", focus) << int(Qt::Key_P) << ctrl << focus << print;
        QTest::addRow("F2 in %s", focus) << int(Qt::Key_F2) << none << focus << edit;
        QTest::addRow("Ctrl+T in %s", focus) << int(Qt::Key_T) << ctrl << focus << choose;
        QTest::addRow("F1 in %s", focus) << int(Qt::Key_F1) << none << focus << QStringLiteral("about");
        QTest::addRow("Ctrl+Q in %s", focus) << int(Qt::Key_Q) << ctrl << focus << asked + QStringLiteral("closed");
    }
    // Keys that are no command do nothing.
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << ctrl << "Memo1" << "";
    QTest::newRow("F3") << int(Qt::Key_F3) << none << "Memo1" << "";
}

void TstAccess::shortcuts() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    QFETCH(QString, effect);
    FormFixture fx;
    FakeBoxes boxes;
    FakeDialogs dialogs;
    dialogs.cancel = true;
    boxes.confirmAnswers = {false};
    TForm1& f = fx.Create();
    TAboutBox about(&f);
    f.SetAboutBox(&about);
    bool aboutShown = false;
    QTimer closeAbout;
    closeAbout.setInterval(10);
    connect(&closeAbout, &QTimer::timeout, [&] {
        if (about.isVisible()) {
            aboutShown = true;
            about.accept();
        }
    });
    closeAbout.start();
    f.Memo1->SetText(QStringLiteral("Анна"));
    // The print run needs a template that is there; editing one that is not says so and starts nothing.
    f.Edit1->setText(key == Qt::Key_P ? fx.MakeTemplate() : fx.ExeDir() + QStringLiteral("none.doc"));
    f.OD1.FileName = QStringLiteral("/t/tpl.doc");
    f.OD2.FileName = QStringLiteral("/l/list.dat");
    f.SD1.FileName = QStringLiteral("/l/saved.dat");
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    bool settingsPage = focus == QStringLiteral("SpinEdit1") || focus == QStringLiteral("CheckBox1");
    if (settingsPage) {
        f.RadioGroup1->SetItemIndex(1); // the seconds field shows
        f.TN1->UserSelectPage(1);
        f.SpinEdit1->SetText(QStringLiteral("45"));
    }
    QWidget* target = focus == QStringLiteral("tabs") ? f.TN1->tabBar()
                      : focus == QStringLiteral("SpinEdit1") ? f.SpinEdit1->Editor()
                                                             : f.findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus();
    QVERIFY(target->hasFocus());
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(Effect(boxes, dialogs, aboutShown, !f.isVisible()), effect);
    // A command of the page "Работа" turned to it as the tab does, the settings taken first.
    const bool workCommand = !effect.isEmpty() && effect != QStringLiteral("about") && !effect.endsWith(QStringLiteral("closed"));
    QCOMPARE(f.TN1->PageIndex(), settingsPage && !workCommand ? 1 : 0);
    if (settingsPage && workCommand)
        QCOMPARE(f.DelaySeconds, 45);
    QCOMPARE(f.Memo1->Text(), QStringLiteral("Анна")); // no key was typed into the list
}

void TstAccess::shortcutRunsAsClick() {
    // The same handler, through the same guard: an error it raises ends in the error box, and the
    // button is pressed and released as by the mouse.
    FormFixture fx;
    FakeBoxes boxes;
    FakeDialogs dialogs;
    TForm1& f = fx.Create();
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    dialogs.pick = fx.ExeDir() + QStringLiteral("nowhere/list.dat");
    int pressed = 0, released = 0, clicked = 0;
    connect(f.SpeedButton3, &QAbstractButton::pressed, [&] { ++pressed; });
    connect(f.SpeedButton3, &QAbstractButton::released, [&] { ++released; });
    connect(f.SpeedButton3, &QAbstractButton::clicked, [&] { ++clicked; });
    QTest::keyClick(f.Memo1, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(boxes.Texts("error").size(), 1);
    QCOMPARE(boxes.Texts("error")[0].section(u'\n', 0, 0), "Cannot create file " + dialogs.pick);
    QVERIFY(boxes.Texts("error")[0].endsWith(u'.'));
    QCOMPARE(pressed, 1);
    QCOMPARE(released, 1);
    QCOMPARE(clicked, 1);
}

// Each hint ends with its key in brackets, so a changed shortcut has to be changed here as well as
// in shortcuts_data.
void TstAccess::hintsAndDescriptions_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("hint");
    QTest::newRow("open") << "SpeedButton2" << "Открыть список поздравляемых (Ctrl+O)";
    QTest::newRow("save") << "SpeedButton3" << "Сохранить список поздравляемых (Ctrl+S)";
    QTest::newRow("print") << "SpeedButton4" << "Напечать Velmora (Ctrl+P)";
    QTest::newRow("edit the template") << "BitBtn1" << "Редактировать Шаблон ... (F2)";
    QTest::newRow("choose the template") << "SpeedButton5" << "Выбрать документ WORD в качестве Шаблона (Ctrl+T)";
    QTest::newRow("About") << "SpeedButton1" << "О программе (F1)";
    QTest::newRow("close") << "SpeedButton6" << "Закрыть программу (Ctrl+Q)";
}

void TstAccess::hintsAndDescriptions() {
    QFETCH(QString, button);
    QFETCH(QString, hint);
    FormFixture fx;
    TForm1& f = fx.Create();
    // Looked up by the common base class, as the rows mix speed buttons with BitBtn1.
    auto* b = f.findChild<QAbstractButton*>(button);
    QVERIFY(b);
    QCOMPARE(b->toolTip(), hint);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(b);
    QVERIFY(iface);
    // The description carries the key, the name does not: SpeedButton2 is described with
    // "(Ctrl+O)" here, and names_data expects the same words without it.
    QCOMPARE(iface->text(QAccessible::Description), hint);
    // Speed buttons still never take the focus: the keys are their keyboard path.
    if (qobject_cast<TSpeedButton*>(b))
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
}

// The window column is needed because Panel1, Label1 and Memo1 occur in both windows.
void TstAccess::names_data() {
    QTest::addColumn<QString>("window"); // main or about
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    // Turns the role into an int, the type of its column, and labels the row, for example "main
    // Edit1".
    const auto row = [](const char* window, const char* control, const QString& name, QAccessible::Role role) {
        QTest::addRow("%s %s", window, control) << window << control << name << int(role);
    };
    row("main", "Form1", "Velmora", QAccessible::Window);
    row("main", "Panel1", "Нижняя панель", QAccessible::Pane);
    row("main", "SpeedButton1", "О программе", QAccessible::Button);
    row("main", "SpeedButton6", "Закрыть программу", QAccessible::Button);
    row("main", "Panel2", "Рамка страниц", QAccessible::Pane);
    row("main", "TN1", "Страницы", QAccessible::Client);
    row("main", "Page0", "Работа", QAccessible::Pane);
    row("main", "Label1", "Имя файл-шаблона с поздравлением :", QAccessible::StaticText);
    row("main", "SpeedButton5", "Выбрать документ WORD в качестве Шаблона", QAccessible::Button);
    row("main", "GroupBox1", "Список поздравляемых : ", QAccessible::Grouping);
    // The group box keeps the colon and spaces of its caption, while the editor inside is named
    // without them. The same holds for Label1 and Edit1.
    row("main", "Memo1", "Список поздравляемых", QAccessible::EditableText);
    row("main", "Panel3", "Кнопки списка", QAccessible::Pane);
    row("main", "SpeedButton2", "Открыть список поздравляемых", QAccessible::Button);
    row("main", "SpeedButton3", "Сохранить список поздравляемых", QAccessible::Button);
    row("main", "SpeedButton4", "Напечать Velmora", QAccessible::Button);
    row("main", "Gauge1", "Ход печати", QAccessible::ProgressBar);
    // Shares its name with Memo1; the role is what tells the two apart.
    row("main", "ListBox1", "Список поздравляемых", QAccessible::List);
    row("main", "Edit1", "Имя файл-шаблона с поздравлением", QAccessible::EditableText);
    row("main", "BitBtn1", "Редактировать Шаблон ...", QAccessible::Button);
    row("main", "Page1", "Настройка", QAccessible::Pane);
    row("main", "RadioGroup1", "Задержка перед печатью нового документа : ", QAccessible::Grouping);
    row("main", "SpinEdit1", "секунд", QAccessible::SpinBox);
    row("main", "Edit2", "секунд", QAccessible::EditableText);
    row("main", "CheckBox1", "Держать WORD открытым  во время печати", QAccessible::CheckBox);
    row("main", "CheckBox2", "Вместо печати предв.просмотр", QAccessible::CheckBox);
    row("main", "Label2", "Принтер :", QAccessible::StaticText);
    // On Linux a drop-down list is named by its choice, and its label says what it is.
    row("main", "ComboBox1", "по умолчанию", QAccessible::ComboBox);
    row("about", "AboutBox", "О программе", QAccessible::Dialog);
    row("about", "Panel1", "О программе", QAccessible::Pane);
    row("about", "ProgramIcon", "Velmora", QAccessible::Graphic);
    row("about", "ProductName", "Velmora", QAccessible::StaticText);
    row("about", "Version", "Версия 1.00  от  05.12.2000", QAccessible::StaticText);
    row("about", "Comments", "В процессе работы программа использует редактор MS WORD-97. Поэтому, необходимо, "
                             "чтобы на компьютере был установлен MS Office-97.",
        QAccessible::StaticText);
    // Taken from the program instead of being written out, so this row checks that the label shows
    // the line, not its wording.
    row("about", "Label1", TAboutBox::ContactLine(), QAccessible::StaticText);
    row("about", "Memo1", "Как подготовить шаблон", QAccessible::EditableText);
    row("about", "OKButton", "OK", QAccessible::Button);
}

void TstAccess::names() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);
    FormFixture fx;
    TForm1& f = fx.Create();
    // Both windows get their object names here, so that Named() can match the rows for the windows
    // themselves.
    f.setObjectName(QStringLiteral("Form1"));
    TAboutBox about(&f);
    about.setObjectName(QStringLiteral("AboutBox"));
    QWidget* w = Named(window == QStringLiteral("main") ? static_cast<QWidget&>(f) : about, control);
    QVERIFY2(w, qPrintable(control));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    QVERIFY(iface);
    // Compared exactly, so stray spaces or a leftover colon in a name fail the row.
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(int(iface->role()), role);
    // A field is named by the label that stands for it, and says so.
    if (control == QStringLiteral("Edit1") || control == QStringLiteral("ComboBox1")) {
        // Each relation is a pair of the related interface and the kind of relation, so
        // first().first is the label's interface and object() its widget.
        const auto labels = iface->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->object(), control == QStringLiteral("Edit1") ? f.Label1 : f.Label2);
    }
}

void TstAccess::everyFocusStopNamed() {
    // Whatever the Tab key or a click can reach, in both windows and on both pages, has a name.
    FormFixture fx;
    TForm1& f = fx.Create();
    TAboutBox about(&f);
    // Choice 1 is the one that shows the seconds field, so the settings page is examined with it
    // in use.
    f.RadioGroup1->SetItemIndex(1);
    QStringList unnamed;
    int seen = 0;
    for (QWidget* top : {static_cast<QWidget*>(&f), static_cast<QWidget*>(&about)}) {
        for (QWidget* w : top->findChildren<QWidget*>()) {
            // Speed buttons refuse the focus but can be clicked, so buttons are kept whatever
            // their focus policy.
            if (w->focusPolicy() == Qt::NoFocus && !qobject_cast<QAbstractButton*>(w))
                continue;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
            // Scroll bars are left out as parts of the control they belong to.
            if (!iface || iface->role() == QAccessible::ScrollBar)
                continue;
            ++seen;
            // A name made only of spaces counts as none. Offenders are collected instead of
            // failing at the first, so one run lists them all.
            if (iface->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << QStringLiteral("%1 (%2 in %3)").arg(w->objectName(), w->metaObject()->className(),
                                                                 w->parentWidget()->objectName());
        }
    }
    // Guards against an empty pass: if the search found next to nothing, the list of unnamed
    // controls would be empty as well.
    QVERIFY(seen > 20);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
}

void TstAccess::focusToldIsAControlOfTheTree_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::newRow("list") << "Memo1" << int(QAccessible::EditableText);
    QTest::newRow("template path") << "Edit1" << int(QAccessible::EditableText);
    QTest::newRow("tabs") << "tabs" << int(QAccessible::PageTabList);
    QTest::newRow("seconds") << "SpinEdit1" << int(QAccessible::SpinBox);
    QTest::newRow("check box") << "CheckBox1" << int(QAccessible::CheckBox);
}

void TstAccess::focusToldIsAControlOfTheTree() {
    // A screen reader is told where the focus went and finds that control among its parent's
    // children: the seconds field's typing part, which holds the focus, is the spin box there.
    QFETCH(QString, control);
    QFETCH(int, role);
    FormFixture fx;
    TForm1& f = fx.Create();
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    if (control == QStringLiteral("SpinEdit1") || control == QStringLiteral("CheckBox1")) {
        f.RadioGroup1->SetItemIndex(1); // the seconds field shows
        QVERIFY(f.TN1->UserSelectPage(1));
    }
    QWidget* target = control == QStringLiteral("tabs")        ? f.TN1->tabBar()
                      : control == QStringLiteral("SpinEdit1") ? f.SpinEdit1->Editor()
                                                               : f.findChild<QWidget*>(control);
    QVERIFY(target);
    target->setFocus(Qt::TabFocusReason);
    QVERIFY(target->hasFocus());
    // The focus event a screen reader is told names the widget that holds the focus.
    QAccessibleInterface* focused = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
    QVERIFY(focused);
    QCOMPARE(int(focused->role()), role);
    QVERIFY(focused->state().focused);
    QAccessibleInterface* parent = focused->parent();
    QVERIFY(parent);
    const int index = parent->indexOfChild(focused);
    QVERIFY2(index >= 0, "the focus is on a control its parent does not list");
    QCOMPARE(parent->child(index), focused);
    if (role == QAccessible::SpinBox) {
        QVERIFY(focused->valueInterface());
        QCOMPARE(focused->valueInterface()->currentValue().toInt(), f.SpinEdit1->Value());
        QCOMPARE(focused->childCount(), 0);
    }
}

VELMORA_TEST_MAIN(TstAccess)
#include "tst_access.moc"
