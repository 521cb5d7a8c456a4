// The main window's controls as the layout places them, its dialogs, and the binding of its handlers.
#include "app/Form1.h"

#include "inputs/ListCommands.h"

#include "ui/Guard.h"
#include "ui/Look.h"
#include "ui/images/Pictures.h"
#include "ui/widgets/BitBtn.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/Gauge.h"
#include "ui/widgets/GroupBox.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpeedButton.h"
#include "ui/widgets/SpinEdit.h"
#include "ui/widgets/TabbedNotebook.h"
#include "ui/widgets/Timer.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// Captions and patterns alternate between the bars, so this makes two choices. The open and save
// dialogs for lists share it.
const QString ListFilter = QStringLiteral("Список поздравляемых|*.dat|Все файлы|*.*");

// Names the control and puts it where the layout has it, in its parent's client area.
template <class Widget>
Widget* Place(Widget* widget, const char* name, const QRect& geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

// clSilver, with its own text colour: the theme's would be white on it under a dark palette.
void Grey(QLineEdit* edit) { FixColours(*edit, QPalette::Base, kSilver, QPalette::Text, kTextOnSilver); }

} // namespace

// The constructor calls this before BindEvents and FormCreate, which both use the controls without
// checking for null. The steps depend on each other: the pages need TN1 from CreateStrip, and
// SetTabOrder and NameControls come once the controls of both pages exist.
void TForm1::CreateControls() {
    setWindowTitle(QStringLiteral("Velmora"));
    // The height is the notebook's frame plus the bottom strip: 355 + 28 = 383. Changing one of
    // them means moving the others.
    SetFixedClientSize(324, 383);
    move(264, 134);
    CreateStrip();
    CreateWorkPage();
    CreateSettingsPage();
    SetTabOrder();
    NameControls();
    PrepareDialogs();

    Timer1 = new TTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Stays off until a timed wait begins. The interval below holds only until FormCreate sets it
    // to DelaySeconds * 1000.
    Timer1->SetEnabled(false);
    Timer1->SetInterval(1000);
}

// The strip at the bottom with its two buttons, and the frame with the notebook.
void TForm1::CreateStrip() {
    Panel1 = Place(new TPanel(this), "Panel1", {0, 355, 324, 28});
    Panel1->SetBevelOuter(TBevel::bvRaised);
    Panel1->SetBevelInner(TBevel::bvLowered);

    SpeedButton1 = Place(new TSpeedButton(Panel1), "SpeedButton1", {291, 3, 23, 22});
    SpeedButton1->SetGlyph(HelpBallGlyph());

    SpeedButton6 = Place(new TSpeedButton(Panel1), "SpeedButton6", {8, 3, 153, 22});
    SpeedButton6->setText(QStringLiteral("Закрыть программу"));
    SpeedButton6->SetGlyph(DoorGlyph());

    Panel2 = Place(new TPanel(this), "Panel2", {0, 0, 324, 355});
    Panel2->SetBevelOuter(TBevel::bvLowered);
    Panel2->SetBevelInner(TBevel::bvLowered);

    // Leaves 2 pixels of Panel2 free on every side (324 - 4 = 320, 355 - 4 = 351), so the frame's
    // edge is not covered.
    TN1 = Place(new TTabbedNotebook(Panel2), "TN1", {2, 2, 320, 351});
}

void TForm1::CreateWorkPage() {
    Page0 = TN1->AddPage(QStringLiteral("Работа"));
    Page0->setObjectName(QStringLiteral("Page0"));

    Label1 = Place(new QLabel(QStringLiteral("Имя файл-шаблона с поздравлением :"), Page0), "Label1",
                   {0, 257, 312, 13});
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    SpeedButton5 = Place(new TSpeedButton(Page0), "SpeedButton5", {290, 271, 23, 22});
    SpeedButton5->setText(QStringLiteral("..."));

    GroupBox1 = Place(new TGroupBox(QStringLiteral("Список поздравляемых : "), Page0), "GroupBox1", {0, 0, 312, 257});

    Memo1 = Place(new TMemo(GroupBox1), "Memo1", {2, 15, 308, 209});

    Panel3 = Place(new TPanel(GroupBox1), "Panel3", {2, 224, 308, 31});
    Panel3->SetBevelOuter(TBevel::bvLowered);
    Panel3->SetBevelInner(TBevel::bvLowered);

    SpeedButton2 = Place(new TSpeedButton(Panel3), "SpeedButton2", {8, 4, 23, 22});
    SpeedButton2->SetGlyph(OpenSheetGlyph());

    SpeedButton3 = Place(new TSpeedButton(Panel3), "SpeedButton3", {40, 4, 23, 22});
    SpeedButton3->SetGlyph(SaveToDiskGlyph());

    SpeedButton4 = Place(new TSpeedButton(Panel3), "SpeedButton4", {72, 4, 23, 22});
    SpeedButton4->SetGlyph(PrinterGlyph());

    Gauge1 = Place(new TGauge(Panel3), "Gauge1", {104, 8, 193, 16});
    Gauge1->SetProgress(0);
    Gauge1->hide();

    ListBox1 = Place(new TListBox(GroupBox1), "ListBox1", {2, 15, 308, 209});
    ListBox1->hide();

    Edit1 = Place(new TEdit(Page0), "Edit1", {4, 272, 285, 21});
    Edit1->setReadOnly(true);
    Grey(Edit1);

    BitBtn1 = Place(new TBitBtn(Page0), "BitBtn1", {128, 298, 185, 25});
    BitBtn1->setText(QStringLiteral("Редактировать Шаблон ..."));
    BitBtn1->SetGlyph(EditSheetGlyph());
}

void TForm1::CreateSettingsPage() {
    Page1 = TN1->AddPage(QStringLiteral("Настройка"));
    Page1->setObjectName(QStringLiteral("Page1"));

    RadioGroup1 = Place(new TRadioGroup(Page1), "RadioGroup1", {0, 0, 312, 73});
    RadioGroup1->setTitle(QStringLiteral("Задержка перед печатью нового документа : "));
    RadioGroup1->SetItems({QStringLiteral("По указанию Пользователя"), QStringLiteral("По таймеру")});
    RadioGroup1->SetItemIndex(0);

    SpinEdit1 = Place(new TSpinEdit(Page1), "SpinEdit1", {152, 40, 73, 28});
    SpinEdit1->SetMinValue(1);
    SpinEdit1->SetMaxValue(60);
    SpinEdit1->SetMaxLength(2);
    SpinEdit1->SetValue(3);

    Edit2 = Place(new TEdit(Page1), "Edit2", {96, 44, 49, 21});
    Edit2->setText(QStringLiteral("секунд"));
    Edit2->setReadOnly(true);
    Edit2->setFocusPolicy(Qt::ClickFocus);
    Grey(Edit2);

    CheckBox1 = Place(new QCheckBox(QStringLiteral("Держать WORD открытым  во время печати"), Page1), "CheckBox1",
                      {0, 80, 273, 17});

    CheckBox2 = Place(new QCheckBox(QStringLiteral("Вместо печати предв.просмотр"), Page1), "CheckBox2",
                      {0, 104, 273, 17});

    Label2 = Place(new QLabel(QStringLiteral("Принтер :"), Page1), "Label2", {0, 128, 273, 13});

    ComboBox1 = Place(new TComboBox(Page1), "ComboBox1", {0, 144, 273, 21});

    CreatePdfRows();

    // A later sibling lies above an earlier one.
    SpinEdit1->raise();
    Edit2->raise();
}

// The notebook, then its pages' controls.
void TForm1::SetTabOrder() {
    setTabOrder(TN1, Memo1);
    setTabOrder(Memo1, ListBox1);
    setTabOrder(ListBox1, Edit1);
    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, RadioGroup1);
    setTabOrder(RadioGroup1, SpinEdit1->Editor());
    setTabOrder(SpinEdit1->Editor(), CheckBox1);
    setTabOrder(CheckBox1, CheckBox2);
    setTabOrder(CheckBox2, ComboBox1);
    setTabOrder(ComboBox1, CheckBox3);
    setTabOrder(CheckBox3, Edit3);
    setTabOrder(Edit3, CheckBox4);
    setTabOrder(CheckBox4, CheckBox5);
}

void TForm1::PrepareDialogs() {
    OD1.Title = QStringLiteral("Открыть шаблон поздравления");
    // Beside Word 97 documents, every format the office takes for a template.
    OD1.Filter = QStringLiteral("Документы MS WORD|*.DOC|Документы DOC, DOCX, ODT, RTF|*.doc;*.docx;*.odt;*.rtf|"
                                "Все файлы|*.*");
    OD1.DefaultExt = QStringLiteral("DOC");
    OD1.Options = TOpenOption::ofOverwritePrompt | TOpenOption::ofHideReadOnly | TOpenOption::ofPathMustExist |
                  TOpenOption::ofFileMustExist | TOpenOption::ofCreatePrompt | TOpenOption::ofEnableSizing;

    SD1.Title = QStringLiteral("Список поздравляемых");
    SD1.Filter = ListFilter;
    SD1.DefaultExt = QStringLiteral("dat");
    SD1.Options = TOpenOption::ofOverwritePrompt | TOpenOption::ofHideReadOnly | TOpenOption::ofPathMustExist |
                  TOpenOption::ofCreatePrompt | TOpenOption::ofEnableSizing;

    OD2.Title = QStringLiteral("Список поздравляемых");
    OD2.Filter = ListFilter + u'|' + QString::fromUtf8(TableFilter);
    OD2.DefaultExt = QStringLiteral("dat");
    OD2.Options = OD1.Options;
}

void TForm1::BindEvents() {
    // Every handler runs through the guard: its error ends in the error box, never inside Qt.
    OnCloseQuery = [this](bool& CanClose) { FormCloseQuery(CanClose); };
    connect(SpeedButton1, &QAbstractButton::clicked, this, Guarded([this] { SpeedButton1Click(); }));
    connect(SpeedButton2, &QAbstractButton::clicked, this, Guarded([this] { SpeedButton2Click(); }));
    connect(SpeedButton3, &QAbstractButton::clicked, this, Guarded([this] { SpeedButton3Click(); }));
    connect(SpeedButton4, &QAbstractButton::clicked, this, Guarded([this] { SpeedButton4Click(); }));
    connect(SpeedButton5, &QAbstractButton::clicked, this, Guarded([this] { SpeedButton5Click(); }));
    connect(SpeedButton6, &QAbstractButton::clicked, this, Guarded([this] { SpeedButton6Click(); }));
    connect(BitBtn1, &QAbstractButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
    connect(CheckBox2, &QAbstractButton::clicked, this, Guarded([this] { CheckBox2Click(); }));
    connect(CheckBox3, &QAbstractButton::clicked, this, Guarded([this] { CheckBox3Click(); }));
    connect(SpeedButton7, &QAbstractButton::clicked, this, Guarded([this] { SpeedButton7Click(); }));
    connect(CheckBox4, &QAbstractButton::clicked, this, Guarded([this] { CheckBox4Click(); }));
    connect(CheckBox5, &QAbstractButton::clicked, this, Guarded([this] { CheckBox5Click(); }));
    // The widgets run these through the guard themselves.
    RadioGroup1->OnClick = [this] { RadioGroup1Click(); };
    TN1->OnChange = [this](int NewTab, bool& AllowChange) { TN1Change(NewTab, AllowChange); };
    Timer1->OnTimer = [this] { Timer1Timer(); };
    ComboBox1->OnDropDown = [this] { ComboBox1DropDown(); };
    ComboBox1->OnChange = [this] { ComboBox1Change(); };
    // A file dropped on the editor opens as the open command opens it.
    Memo1->OnFileDropped = Guarded([this](const QString& path) { OpenPath(path); });
    // The printer list names the default queue once the page is seen: the print server is not
    // asked at start-up.
    connect(TN1, &QTabWidget::currentChanged, this, Guarded([this](int page) {
        if (page == 1)
            AskForPrinters();
    }));
    BindShortcuts();
    BindSample();
}
