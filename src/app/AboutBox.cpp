#include "app/AboutBox.h"

#include "ui/Accessibility.h"
#include "ui/Look.h"
#include "ui/ScreenCentre.h"
#include "ui/images/Pictures.h"
#include "ui/widgets/Panel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

// The constructor joins these entries with line feeds, so each one becomes a paragraph of its own
// in Memo1. An empty QString gives a blank line, and the one at the end leaves blank space below
// the last sentence. Long sentences are split by hand across entries, so a change of wording may
// need the breaks moved.
QStringList TAboutBox::InstructionLines() {
    return {
        QStringLiteral("Перед началом работы необходимо создать "),
        QStringLiteral("шаблон(ы) - поздравление(я) "),
        QStringLiteral("с помощью  редактора MS WORD и сохранить "),
        QStringLiteral("его(их) на диске."),
        QStringLiteral("Для этого нужно :"),
        QStringLiteral("1. Создать какой-либо каталог для шаблонов (но "),
        QStringLiteral("не обязательно)."),
        QStringLiteral("2. Создать документ в редакторе MS WORD в "),
        QStringLiteral("желаемом стиле"),
        QStringLiteral("3. В том месте, где должны быть указаны Ф.И.О. "),
        QStringLiteral("поздравляемого, "),
        QStringLiteral("напечатайте комбинацию из 2-х символов:"),
        QStringLiteral("@1    (программа, при печати, вставит вместо "),
        QStringLiteral("этих символов "),
        QStringLiteral("реальные Ф.И.О. из списка)"),
        QStringLiteral("4. Сохранить документ на диск в каталоге для "),
        QStringLiteral("шаблонов."),
        QString(),
        QStringLiteral("В процессе работы, в дальнейшем, шаблон(ы) "),
        QStringLiteral("можно редактировать прямо из программы."),
        QString(),
        QStringLiteral("**********"),
        QString(),
        QStringLiteral("После этого можно запустить программу, "),
        QStringLiteral("создать (или загрузить с диска) список "),
        QStringLiteral("поздравляемых, выбрать желаемый шаблон"),
        QStringLiteral("и запустить печать."),
        QString(),
        QStringLiteral("ВНИМАНИЕ!"),
        QStringLiteral("==========="),
        QString(),
        QStringLiteral("В данной версии программы есть, к сожалению, "),
        QStringLiteral("следующее ограничение."),
        QString(),
        QStringLiteral("При печати, программа сканирует шаблон "),
        QStringLiteral("и заменяет цепочку символов @1"),
        QStringLiteral("на реальные Ф.И.О. только в самом документе "),
        QStringLiteral("или в таблицах."),
        QStringLiteral("В \"Надписях\" и \"прочих местах\"  замена не "),
        QStringLiteral("производится."),
        QString(),
    };
}

// Both contact labels take their text from here; the embossed look depends on the two strings
// being identical.
QString TAboutBox::ContactLine() { return QStringLiteral("Автор: команда Velmora"); }

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(298, 341);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    KeepLayoutFont(*this);
    setAccessibleName(QStringLiteral("О программе"));

    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 281, 305);
    Panel1->SetBevelOuter(TBevel::bvLowered);
    Panel1->SetBevelInner(TBevel::bvRaised);
    Panel1->setAccessibleName(QStringLiteral("О программе"));

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(8, 8, 65, 57);
    // Drawn pixel for pixel at the top left of its box: an enlarged 32x32 picture only blurs.
    ProgramIcon->setPixmap(QPixmap::fromImage(ProgramPicture()));
    ProgramIcon->setScaledContents(false);
    ProgramIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ProgramIcon->setAccessibleName(QStringLiteral("Velmora"));

    ProductName = new QLabel(QStringLiteral("Velmora"), Panel1);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setGeometry(88, 16, 164, 13);
    QFont small = ProductName->font();
    small.setPixelSize(10); // keeps the wrapped comment within its three lines

    Version = new QLabel(QStringLiteral("Версия 1.00  от  05.12.2000"), Panel1);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setGeometry(88, 40, 138, 13);
    // The substitute font is 2 pixels too wide for the box; narrower spaces make the text fit.
    QFont version = Version->font();
    version.setWordSpacing(-1);
    Version->setFont(version);

    Copyright = new QLabel(QStringLiteral("© 2000–2026 Velmora"), Panel1);
    Copyright->setObjectName(QStringLiteral("Copyright"));
    Copyright->setGeometry(8, 72, 194, 13);

    Comments = new QLabel(QStringLiteral("В процессе работы программа использует редактор MS WORD-97. Поэтому, "
                                         "необходимо, чтобы на компьютере был установлен MS Office-97."),
                          Panel1);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setGeometry(8, 104, 265, 49);
    Comments->setWordWrap(true);
    Comments->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Comments->setFont(small);

    // Grey text one pixel right of black text: the contact line looks embossed.
    Label1 = new QLabel(ContactLine(), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 88, 124, 13);

    Label2 = new QLabel(ContactLine(), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(9, 88, 124, 13);
    Label2->setAttribute(Qt::WA_TranslucentBackground);
    Label2->setAutoFillBackground(false);
    HideFromScreenReader(Label2); // the shadow of Label1: the line is read once
    TakeContactColours();

    Memo1 = new TReadOnlyMemo(Panel1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(2, 152, 277, 151);
    Memo1->setReadOnly(true);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setAcceptRichText(false);
    Memo1->setLineWrapMode(QTextEdit::WidgetWidth);
    Memo1->setWordWrapMode(QTextOption::WordWrap);
    Memo1->setFocusPolicy(Qt::ClickFocus);
    Memo1->setAccessibleName(QStringLiteral("Как подготовить шаблон"));
    FixColours(*Memo1, QPalette::Base, kSilver, QPalette::Text, kTextOnSilver);
    Memo1->setPlainText(InstructionLines().join(u'\n'));
    // Every line centred.
    QTextCursor cursor(Memo1->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
    Memo1->moveCursor(QTextCursor::Start);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(111, 316, 75, 25);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    OKButton->setFocus();
}

void TAboutBox::TakeContactColours() {
    // Label1 is in the window's text colour; Label2 is clGray, which a dark face would swallow:
    // there it is a grey towards the text colour that still reads.
    const QPalette face = palette(); // the panel takes the window's
    const QColor gray(128, 128, 128);
    // The theme is judged by comparing lightness, not by a fixed threshold: a window at 40 with
    // text at 230 counts as dark, one at 240 with text at 0 does not and keeps the plain grey.
    const bool dark = face.color(QPalette::Window).lightness() < face.color(QPalette::WindowText).lightness();
    const QColor shade = dark ? LegibleOn(gray, face.color(QPalette::Window), face.color(QPalette::WindowText)) : gray;
    QPalette palette = Label2->palette();
    // Leaves the label alone when the shade is already right, so repeated palette events cause no
    // needless restyling.
    if (palette.color(QPalette::WindowText) == shade)
        return;
    palette.setColor(QPalette::WindowText, shade);
    // Only the label's palette is changed, not the dialog's, so this does not lead back into the
    // dialog's changeEvent.
    Label2->setPalette(palette);
}

void TAboutBox::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A palette event can arrive while the constructor is still running. The test relies on Label2
    // being null until it is created.
    if (event->type() == QEvent::PaletteChange && Label2)
        TakeContactColours();
}

// Runs on every show, so a dialog that was moved, closed and opened again returns to the centre.
void TAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(*this);
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
    // No cancel button: Esc does not close the window.
    if (event->key() == Qt::Key_Escape) {
        // QDialog would reject on Esc. Accepting the event and returning early keeps it from the
        // base class and from being passed on to a parent.
        event->accept();
        return;
    }
    // Enter in the instruction text does not press OK.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && Memo1->hasFocus()) {
        // QDialog would otherwise click the default button, closing the window while the user is
        // reading or selecting text. With the focus elsewhere, Enter still reaches the base class
        // and presses OK.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
