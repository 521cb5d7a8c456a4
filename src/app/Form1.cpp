#include "app/Form1.h"

#include "app/AboutBox.h"
#include "inputs/IniFile.h"
#include "inputs/ListCommands.h"
#include "inputs/ListFile.h"
#include "inputs/TemplateCommands.h"
#include "platform/ExePath.h"
#include "platform/Folders.h"
#include "platform/Guard.h"
#include "platform/images/Pictures.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/Gauge.h"
#include "platform/widgets/GroupBox.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/Memo.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/RadioGroup.h"
#include "platform/widgets/SpeedButton.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/widgets/TabbedNotebook.h"
#include "platform/widgets/Timer.h"
#include "printing/Merge.h"
#include "printing/Pacing.h"
#include "util/Text.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace {

const QString IniName = QStringLiteral("Velmora.ini");
const QString ListFilter = QStringLiteral("Список поздравляемых|*.dat|Все файлы|*.*");

// Names the control and puts it where the layout has it, in its parent's client area.
template <class Widget>
Widget* Place(Widget* widget, const char* name, const QRect& geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

void Grey(QLineEdit* edit) {
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, QColor(192, 192, 192)); // clSilver
    edit->setPalette(pal);
}

} // namespace

TForm1::TForm1(std::unique_ptr<IOfficeServer> office)
    : WordApplication1(office ? std::move(office) : CreateLibreOfficeServer()) {
    CreateControls();
    BindEvents();
    // An error in start-up ends it where it arose; the window still opens.
    RunGuarded([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
    setWindowTitle(QStringLiteral("Velmora"));
    SetFixedClientSize(324, 383);
    move(264, 134);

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

    TN1 = Place(new TTabbedNotebook(Panel2), "TN1", {2, 2, 320, 351});

    // Page "Работа".
    Page0 = TN1->AddPage(QStringLiteral("Работа"));
    Page0->setObjectName(QStringLiteral("Page0"));

    Label1 = Place(new QLabel(QStringLiteral("Имя файл-шаблона с поздравлением :"), Page0), "Label1",
                   {0, 257, 312, 13});
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    SpeedButton5 = Place(new TSpeedButton(Page0), "SpeedButton5", {290, 271, 23, 22});
    SpeedButton5->setText(QStringLiteral("..."));
    SpeedButton5->setToolTip(QStringLiteral("Выбрать документ WORD в качестве Шаблона"));

    GroupBox1 = Place(new TGroupBox(QStringLiteral("Список поздравляемых : "), Page0), "GroupBox1", {0, 0, 312, 257});

    Memo1 = Place(new TMemo(GroupBox1), "Memo1", {2, 15, 308, 209});

    Panel3 = Place(new TPanel(GroupBox1), "Panel3", {2, 224, 308, 31});
    Panel3->SetBevelOuter(TBevel::bvLowered);
    Panel3->SetBevelInner(TBevel::bvLowered);

    SpeedButton2 = Place(new TSpeedButton(Panel3), "SpeedButton2", {8, 4, 23, 22});
    SpeedButton2->setToolTip(QStringLiteral("Открыть список поздравляемых"));
    SpeedButton2->SetGlyph(OpenSheetGlyph());

    SpeedButton3 = Place(new TSpeedButton(Panel3), "SpeedButton3", {40, 4, 23, 22});
    SpeedButton3->setToolTip(QStringLiteral("Сохранить список поздравляемых"));
    SpeedButton3->SetGlyph(SaveToDiskGlyph());

    SpeedButton4 = Place(new TSpeedButton(Panel3), "SpeedButton4", {72, 4, 23, 22});
    SpeedButton4->setToolTip(QStringLiteral("Напечать Velmora"));
    SpeedButton4->SetGlyph(PrinterGlyph());

    Gauge1 = Place(new TGauge(Panel3), "Gauge1", {104, 8, 193, 16});
    Gauge1->SetProgress(0);
    Gauge1->hide();

    ListBox1 = Place(new TListBox(GroupBox1), "ListBox1", {2, 15, 308, 209});
    ListBox1->hide();

    Edit1 = Place(new QLineEdit(Page0), "Edit1", {4, 272, 285, 21});
    Edit1->setReadOnly(true);
    Grey(Edit1);

    BitBtn1 = Place(new TBitBtn(Page0), "BitBtn1", {128, 298, 185, 25});
    BitBtn1->setText(QStringLiteral("Редактировать Шаблон ..."));
    BitBtn1->SetGlyph(EditSheetGlyph());

    // Page "Настройка".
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

    Edit2 = Place(new QLineEdit(QStringLiteral("секунд"), Page1), "Edit2", {96, 44, 49, 21});
    Edit2->setReadOnly(true);
    Edit2->setFocusPolicy(Qt::ClickFocus);
    Grey(Edit2);

    CheckBox1 = Place(new QCheckBox(QStringLiteral("Держать WORD открытым  во время печати"), Page1), "CheckBox1",
                      {0, 80, 273, 17});

    CheckBox2 = Place(new QCheckBox(QStringLiteral("Вместо печати предв.просмотр"), Page1), "CheckBox2",
                      {0, 104, 273, 17});

    // A later sibling lies above an earlier one.
    SpinEdit1->raise();
    Edit2->raise();

    // Tab order: the notebook, then its pages' controls.
    setTabOrder(TN1, Memo1);
    setTabOrder(Memo1, ListBox1);
    setTabOrder(ListBox1, Edit1);
    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, RadioGroup1);
    setTabOrder(RadioGroup1, SpinEdit1->Editor());
    setTabOrder(SpinEdit1->Editor(), CheckBox1);
    setTabOrder(CheckBox1, CheckBox2);

    OD1.Title = QStringLiteral("Открыть шаблон поздравления");
    OD1.Filter = QStringLiteral("Документы MS WORD|*.DOC|Все файлы|*.*");
    OD1.DefaultExt = QStringLiteral("DOC");
    OD1.Options = TOpenOption::ofOverwritePrompt | TOpenOption::ofHideReadOnly | TOpenOption::ofPathMustExist |
                  TOpenOption::ofFileMustExist | TOpenOption::ofCreatePrompt | TOpenOption::ofEnableSizing;

    SD1.Title = QStringLiteral("Список поздравляемых");
    SD1.Filter = ListFilter;
    SD1.DefaultExt = QStringLiteral("dat");
    SD1.Options = TOpenOption::ofOverwritePrompt | TOpenOption::ofHideReadOnly | TOpenOption::ofPathMustExist |
                  TOpenOption::ofCreatePrompt | TOpenOption::ofEnableSizing;

    OD2.Title = QStringLiteral("Список поздравляемых");
    OD2.Filter = ListFilter;
    OD2.DefaultExt = QStringLiteral("dat");
    OD2.Options = OD1.Options;

    Timer1 = new TTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->SetEnabled(false);
    Timer1->SetInterval(1000);

    merge_ = std::make_unique<TMergeStep>(WordApplication1, WordDocument1);
    printRun_ = std::make_unique<TPrintRun>(static_cast<IPrintRunView&>(*this), *merge_, WordApplication1, *Timer1, TimerDone, TemplateFileName);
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
    // The widgets run these through the guard themselves.
    RadioGroup1->OnClick = [this] { RadioGroup1Click(); };
    TN1->OnChange = [this](int NewTab, bool& AllowChange) { TN1Change(NewTab, AllowChange); };
    Timer1->OnTimer = [this] { Timer1Timer(); };
}

void TForm1::FormCreate() {
    const QString exe = ExecutablePath();
    ExeDir = ExtractFilePath(exe);
    folders = LocateFolders(ExeDir, CurrentFolderEnvironment());
    // A folder that cannot be made is told after the other steps, so the window still opens.
    std::exception_ptr folderError;
    try {
        PrepareFolders(folders);
    } catch (...) {
        folderError = std::current_exception();
    }
    OD1.InitialDir = folders.dialogDir;
    OD2.InitialDir = folders.dialogDir;
    SD1.InitialDir = folders.dialogDir;
    TN1->SetPageIndex(0);
    TimerDone = true;

    const QString ini = folders.settingsDir + IniName;
    DelayMode = ReadIniInteger(ini, QStringLiteral("DELAY"), QStringLiteral("Mode"));
    DelaySeconds = ReadIniInteger(ini, QStringLiteral("DELAY"), QStringLiteral("Time"));
    if (DelayMode < 0)
        DelayMode = 0;
    if (DelayMode > 1)
        DelayMode = 1;
    if (DelaySeconds < 1)
        DelaySeconds = 1;
    if (DelaySeconds > 60)
        DelaySeconds = 60;
    SpinEdit1->SetValue(DelaySeconds);
    Timer1->SetInterval(DelaySeconds * 1000);
    RadioGroup1->SetItemIndex(DelayMode);
    if (DelayMode == 0)
        SpinEdit1->hide();
    else
        SpinEdit1->show();

    Edit1->setText(ReadIniString(ini, QStringLiteral("ANY"), QStringLiteral("Etalon")));
    ListFileName = TrimSpaces(ReadIniString(ini, QStringLiteral("ANY"), QStringLiteral("ListName")));
    if (!ListFileName.isEmpty() && QFileInfo(ListFileName).isFile()) {
        ShowListText(LoadListFile(ListFileName, TMemo::Capacity));
        OD2.FileName = ListFileName;
        OD2.InitialDir = DialogFolder(ListFileName);
    }
    SD1.InitialDir = OD2.InitialDir;
    SD1.FileName = OD2.FileName;
    if (Edit1->text().isEmpty())
        Edit1->setText(folders.templateDir + QLatin1String(DefaultTemplateName));
    OD1.FileName = Edit1->text();
    OD1.InitialDir = DialogFolder(Edit1->text());
    if (folderError)
        std::rethrow_exception(folderError);
}

void TForm1::FormCloseQuery(bool& CanClose) {
    CanClose = true;
    // Closing during a print run stops it now, while the word processor is still connected.
    // Every step below runs even when one fails; the first error is shown once and the window
    // closes all the same.
    std::exception_ptr firstError;
    auto step = [&firstError](auto&& action) {
        try {
            action();
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    };
    step([this] { printRun_->StopForClose(); });
    const QString ini = folders.settingsDir + IniName;
    step([&] {
        if (!PathProblemTold(QStringLiteral("Etalon"), Edit1->text()))
            WriteIniString(ini, QStringLiteral("ANY"), QStringLiteral("Etalon"), Edit1->text());
    });
    step([&] {
        if (!PathProblemTold(QStringLiteral("ListName"), ListFileName))
            WriteIniString(ini, QStringLiteral("ANY"), QStringLiteral("ListName"), ListFileName);
    });
    step([&] { WriteIniInteger(ini, QStringLiteral("DELAY"), QStringLiteral("Mode"), DelayMode); });
    step([&] { WriteIniInteger(ini, QStringLiteral("DELAY"), QStringLiteral("Time"), DelaySeconds); });
    WordApplication1.Disconnect();
    WordApplication1.EndOffice(); // ours alone: nothing of the user's runs in it
    QFile::remove(folders.tempDir + QString::fromLatin1(TempDocumentName));
    if (firstError) {
        ShowErrorBox(ExceptionMessage(firstError));
    }
}

void TForm1::SpeedButton1Click() {
    if (aboutBox_)
        aboutBox_->exec();
}

void TForm1::SpeedButton2Click() {
    const QString before = ListFileName;
    if (const auto text = OpenList(OD2, SD1, ListFileName, TMemo::Capacity))
        ShowListText(*text);
    if (ListFileName != before)
        TellIfPathCannotBeStored(QStringLiteral("ListName"), ListFileName);
}

void TForm1::SpeedButton3Click() {
    const QString before = ListFileName;
    SaveList(SD1, OD2, Memo1->Text(), ListFileName);
    if (ListFileName != before)
        TellIfPathCannotBeStored(QStringLiteral("ListName"), ListFileName);
}

void TForm1::SpeedButton4Click() { printRun_->Execute(); }

void TForm1::SpeedButton5Click() {
    if (const auto picked = ChooseTemplate(OD1)) {
        Edit1->setText(*picked);
        TellIfPathCannotBeStored(QStringLiteral("Etalon"), *picked);
    }
}

void TForm1::SpeedButton6Click() { Close(); }

void TForm1::BitBtn1Click() { EditTemplate(Edit1->text(), TemplateFileName); }

void TForm1::RadioGroup1Click() { ApplyDelaySettings(); }

void TForm1::TN1Change(int, bool& AllowChange) {
    Timer1->SetEnabled(false);
    ApplyDelaySettings();
    AllowChange = true;
}

void TForm1::Timer1Timer() { OnPacingTick(*Timer1, TimerDone); }

void TForm1::CheckBox2Click() {
    if (CheckBox2->isChecked())
        CheckBox1->setChecked(true);
}

void TForm1::ApplyDelaySettings() {
    const PacingSettings taken = ReadPacingSettings(RadioGroup1->ItemIndex(), SpinEdit1->Text());
    DelayMode = taken.DelayMode;
    DelaySeconds = taken.DelaySeconds;
    SpinEdit1->SetValue(DelaySeconds);
    Timer1->SetInterval(DelaySeconds * 1000);
    SpinEdit1->setVisible(DelayMode == 1);
}

void TForm1::ShowListText(const QString& text) {
    if (text != Memo1->Text())
        Memo1->SetText(text);
}

void TForm1::TellIfPathCannotBeStored(const QString& key, const QString& path) {
    const QString problem = WriteIniStringProblem(folders.settingsDir + IniName, QStringLiteral("ANY"), key, path);
    if (problem.isEmpty() || toldPathProblems_.contains(problem))
        return;
    toldPathProblems_.insert(problem);
    // The same box and text as a failed write at closing.
    ShowErrorBox(problem);
}

bool TForm1::PathProblemTold(const QString& key, const QString& path) const {
    const QString problem = WriteIniStringProblem(folders.settingsDir + IniName, QStringLiteral("ANY"), key, path);
    return !problem.isEmpty() && toldPathProblems_.contains(problem);
}

int TForm1::ListLineCount() const { return Memo1->LinesCount(); }

QStringList TForm1::ListLines() const {
    QStringList lines;
    const int count = Memo1->LinesCount();
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines << Memo1->Line(i);
    return lines;
}

QString TForm1::TemplateText() const { return Edit1->text(); }

MergeOptions TForm1::CurrentMergeOptions() const {
    return {Edit1->text(), folders.tempDir + QString::fromLatin1(TempDocumentName), CheckBox1->isChecked(),
            CheckBox2->isChecked()};
}

int TForm1::PacingChoice() const { return RadioGroup1->ItemIndex(); }

void TForm1::ShowProgress() { Gauge1->show(); }
void TForm1::SetProgress(int percent) { Gauge1->SetProgress(percent); }
void TForm1::HideProgress() { Gauge1->hide(); }

void TForm1::ShowRunList(const QStringList& lines) {
    ListBox1->SetItems(lines);
    ListBox1->show();
    ListBox1->raise();
}

int TForm1::RunListCount() const { return ListBox1->ItemCount(); }
QString TForm1::RunListItem(int index) const { return ListBox1->Item(index); }
void TForm1::HighlightRunItem(int index) { ListBox1->SetItemIndex(index); }
void TForm1::HideRunList() { ListBox1->hide(); }
