// The main window for the keyboard and for a screen reader: a shortcut for every command, shown in
// the command's hint and description, and a name for every control.
#include "app/Form1.h"

#include "ui/Accessibility.h"
#include "ui/Guard.h"
#include "ui/widgets/BitBtn.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Gauge.h"
#include "ui/widgets/GroupBox.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpeedButton.h"
#include "ui/widgets/SpinEdit.h"
#include "ui/widgets/TabbedNotebook.h"

#include <QLabel>
#include <QLineEdit>
#include <QShortcut>

namespace {

// The hint of a command: what it does, then its keys.
QString WithKeys(const QString& text, const QKeySequence& keys) {
    return QStringLiteral("%1 (%2)").arg(text, keys.toString(QKeySequence::PortableText));
}

} // namespace

QList<TForm1::Command> TForm1::Commands() const {
    // The buttons keep their captions; those without a hint get one, seen only by hovering.
    return {
        {SpeedButton2, QKeySequence(Qt::CTRL | Qt::Key_O), QStringLiteral("Открыть список поздравляемых"), true},
        {SpeedButton3, QKeySequence(Qt::CTRL | Qt::Key_S), QStringLiteral("Сохранить список поздравляемых"),
         true},
        {SpeedButton4, QKeySequence(Qt::CTRL | Qt::Key_P), QStringLiteral("Напечать Velmora"), true},
        {BitBtn1, QKeySequence(Qt::Key_F2), QStringLiteral("Редактировать Шаблон ..."), true},
        {SpeedButton5, QKeySequence(Qt::CTRL | Qt::Key_T),
         QStringLiteral("Выбрать документ WORD в качестве Шаблона"), true},
        {SpeedButton1, QKeySequence(Qt::Key_F1), QStringLiteral("О программе"), false},
        {SpeedButton6, QKeySequence(Qt::CTRL | Qt::Key_Q), QStringLiteral("Закрыть программу"), false},
    };
}

void TForm1::BindShortcuts() {
    for (const Command& command : Commands()) {
        QAbstractButton* button = command.button;
        const QString hint = WithKeys(command.name, command.keys);
        button->setToolTip(hint);
        SetAccessibleText(button, command.name, hint);
        auto* shortcut = new QShortcut(command.keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false); // a held key is one click, as the mouse gives
        const bool workPage = command.onWorkPage;
        connect(shortcut, &QShortcut::activated, this, Guarded([this, button, workPage] {
                    // A button of the page "Работа" is reached as the mouse reaches it: that page
                    // is turned to first, by the notebook's own handler.
                    if (workPage && TN1->PageIndex() != 0 && !TN1->UserSelectPage(0))
                        return;
                    button->click();
                }));
    }
}

void TForm1::NameControls() {
    SetAccessibleText(Panel1, QStringLiteral("Нижняя панель"));
    SetAccessibleText(Panel2, QStringLiteral("Рамка страниц"));
    SetAccessibleText(TN1, QStringLiteral("Страницы"));
    SetAccessibleText(Page0, QStringLiteral("Работа"));
    SetAccessibleText(Page1, QStringLiteral("Настройка"));
    SetAccessibleText(Panel3, QStringLiteral("Кнопки списка"));
    // The fields are named by the texts that stand for them on their page.
    SetAccessibleText(Memo1, QStringLiteral("Список поздравляемых"));
    SetAccessibleText(ListBox1, QStringLiteral("Список поздравляемых"));
    SetAccessibleText(Gauge1, QStringLiteral("Ход печати"));
    Label1->setBuddy(Edit1);
    SetAccessibleText(Edit1, QStringLiteral("Имя файл-шаблона с поздравлением"));
    SetAccessibleText(SpinEdit1, Edit2->text());
    SetAccessibleText(SpinEdit1->Editor(), Edit2->text());
    SetAccessibleText(Edit2, Edit2->text());
    // A drop-down list is read by its choice; the label says what it is for.
    Label2->setBuddy(ComboBox1);
    SetAccessibleText(ComboBox1, QStringLiteral("Принтер"));
    Label3->setBuddy(Edit3);
    SetAccessibleText(Edit3, QStringLiteral("Папка для файлов PDF"));
    SetAccessibleText(SpeedButton7, QStringLiteral("Выбрать папку для файлов PDF"));
}
