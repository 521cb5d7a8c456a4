#pragma once
// The main window: the list editor with its file and print buttons, the template row, the
// pacing settings, and the strip with the close and information buttons.
#include "files/ListFile.h"
#include "files/RunPlaceStore.h"
#include "files/Settings.h"
#include "ui/FileDialogs.h"
#include "os/Folders.h"
#include "ui/Form.h"
#include "office/Sample.h"
#include "ui/widgets/Edit.h" // the fields are used as line edits
#include "office/TemporaryDocument.h"
#include "office/Word.h"
#include "printing/Merge.h"
#include "printing/PrintRun.h"
#include "printing/SampleFollower.h"

#include <QKeySequence>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class QAbstractButton;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class TAboutBox;
class TBitBtn;
class TComboBox;
struct ListPlaces;
struct OpenedList;
class TGauge;
class TGroupBox;
class TListBox;
class TMemo;
class TPanel;
class TRadioGroup;
class TSpeedButton;
class TSpinEdit;
class TTabbedNotebook;
class TTimer;
class SampleWindow;
class WaitWindow;

class TForm1 : public TForm, private IPrintRunView {
    Q_OBJECT
public:
    // office: the word processor behind WordApplication1 (LibreOffice unless a test gives another);
    // samples: what makes the sample window's greetings (an office of their own unless a test gives another).
    explicit TForm1(std::unique_ptr<IOfficeServer> office = nullptr, std::unique_ptr<ISampleMaker> samples = nullptr);
    ~TForm1() override;

    // State.
    bool TimerDone = true;     // set by the pacing timer's tick; a timed wait lasts until it is true
    QString ListFileName;      // the list file last loaded or saved; saved at closing
    QString TemplateFileName;  // the trimmed template path of the last command that used it
    QString ExeDir;            // the executable's folder, with its trailing '/'
    qint32 DelayMode = 0;      // 0: wait for the user's OK; 1: wait for the timer
    qint32 DelaySeconds = 0;   // length of a timed wait, 1..60
    QString PrinterName;       // the print queue chosen; empty for the print server's default
    ProgramFolders folders;    // where the settings, the default template and the temporary document live

    // Controls, in the order of creation.
    TPanel* Panel1 = nullptr;              // bottom strip
    TSpeedButton* SpeedButton1 = nullptr;  // help ball: the About window
    TSpeedButton* SpeedButton6 = nullptr;  // "Закрыть программу"
    TPanel* Panel2 = nullptr;              // frame around the notebook
    TTabbedNotebook* TN1 = nullptr;        // the two pages
    QWidget* Page0 = nullptr;              // page "Работа"
    QLabel* Label1 = nullptr;              // bold caption of the template row
    TSpeedButton* SpeedButton5 = nullptr;  // "...": choose the template
    TGroupBox* GroupBox1 = nullptr;        // "Список поздравляемых : "
    TMemo* Memo1 = nullptr;                // the recipient list, one name per line
    TPanel* Panel3 = nullptr;              // strip under the list with its buttons and the gauge
    TSpeedButton* SpeedButton2 = nullptr;  // open a list file
    TSpeedButton* SpeedButton3 = nullptr;  // save the list to a file
    TSpeedButton* SpeedButton4 = nullptr;  // print the list
    TGauge* Gauge1 = nullptr;              // progress of a print run, hidden otherwise
    TListBox* ListBox1 = nullptr;          // the run's copy of the list over the editor, hidden otherwise
    TEdit* Edit1 = nullptr;                // the template path, read-only
    TBitBtn* BitBtn1 = nullptr;            // "Редактировать Шаблон ...": open the template for editing
    QWidget* Page1 = nullptr;              // page "Настройка"
    TRadioGroup* RadioGroup1 = nullptr;    // pacing choice: the user's OK or the timer
    TSpinEdit* SpinEdit1 = nullptr;        // seconds of a timed wait, shown for the timer choice
    TEdit* Edit2 = nullptr;                // the grey "секунд" beside the seconds
    QCheckBox* CheckBox1 = nullptr;        // keep the word processor's window shown while printing
    QCheckBox* CheckBox2 = nullptr;        // preview instead of printing
    QLabel* Label2 = nullptr;              // "Принтер :"
    TComboBox* ComboBox1 = nullptr;        // the print queue: the default, then the print server's queues
    QCheckBox* CheckBox3 = nullptr;        // keep each greeting as a PDF file too
    QLabel* Label3 = nullptr;              // "Папка для файлов PDF :"
    QLineEdit* Edit3 = nullptr;            // the PDF files' folder, read-only
    TSpeedButton* SpeedButton7 = nullptr;  // "...": choose the PDF files' folder
    QCheckBox* CheckBox4 = nullptr;        // files only, nothing printed
    QCheckBox* CheckBox5 = nullptr;        // and one file of the whole run

    // Non-visual components.
    TOpenDialog OD1;                   // choose the template
    TSaveDialog SD1;                   // save the list
    TOpenDialog OD2;                   // open a list
    TFolderDialog FD1;                 // choose the PDF files' folder
    TWordApplication WordApplication1; // the word processor, connected on first use
    TWordDocument WordDocument1;       // the document of the merge in progress
    TTimer* Timer1 = nullptr;          // pacing timer, enabled only during a timed wait

    // The About window shown by SpeedButton1 (created after this window, as at start-up).
    void SetAboutBox(TAboutBox* box) { aboutBox_ = box; }

    // Event handlers.
    void FormCreate();
    void FormCloseQuery(bool& CanClose);
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void BitBtn1Click();
    void RadioGroup1Click();
    void TN1Change(int NewTab, bool& AllowChange);
    void Timer1Timer();
    void CheckBox2Click();
    void ComboBox1DropDown();
    void ComboBox1Change();
    void CheckBox3Click();
    void SpeedButton7Click();
    void CheckBox4Click();
    void CheckBox5Click();

    void ApplyDelaySettings() override;

    bool PrintRunInProgress() const { return printRun_ && printRun_->Running(); }

    // F3 and the editor's menu entry "Образец поздравления": opens the sample window of the line
    // under the cursor, or closes it.
    void SampleCommand();
    // The sample window while it is open; nullptr otherwise.
    SampleWindow* SampleShown() const;
    QAction* SampleAction() const { return sampleAction_; }

    // A list file named on the command line: loaded as the open command loads the file picked in
    // its dialog, and remembered as that one would be.
    void OpenListFile(const QString& path);

    // The editor's text differs from the text last loaded or saved (an empty editor with no list
    // file counts as saved).
    bool ListUnsaved() const;
    // The program is ended without anyone to ask (SIGTERM at the end of a session): an unsaved list
    // is kept for the next start, and the close that follows asks nothing. False when it could not
    // be kept: the close then asks as any other does.
    bool KeepListForEnd();
    // After the window is shown at start-up: a list kept at such an end is offered back.
    void OfferKeptList();

private:
    void CreateControls();
    void CreateStrip();
    void CreateWorkPage();
    void CreateSettingsPage();
    void CreatePdfRows(); // below the printer, on the page "Настройка"
    // The PDF settings shown in their controls, the last two enabled only while files are kept.
    void ShowPdfSettings();
    void SetTabOrder();
    void PrepareDialogs();
    void BindEvents();
    void BindShortcuts();
    void NameControls();
    // The sample window (Form1Sample.cpp).
    void BindSample();
    void OpenSample();
    void CloseSample();
    void SampleClosed();
    SampleInputs SampleInputsNow() const;
    void FollowCursor();
    // During a print run the sample shows the name being printed.
    void FollowRun(int index);
    void WatchTemplate();

    // A command of the window: its button, its keys, what it does.
    struct Command {
        QAbstractButton* button;
        QKeySequence keys;
        QString name;
        bool onWorkPage; // the button stands on the page "Работа"
    };
    QList<Command> Commands() const;
    // Puts a loaded list into the editor, leaving an editor that already holds it untouched; the
    // text is then the list as saved.
    void ShowListText(const QString& text);
    // The open command's end: the loaded text shown, a new path that cannot be stored told.
    void TakeOpenedList(const std::optional<OpenedList>& opened, const QString& before);
    // Opens the file as the open command opens the one picked in its dialog (a file named on
    // the command line, one dropped on the editor).
    void OpenPath(const QString& path);
    // Before the list in the editor is let go: asks when it is unsaved. True to go on.
    bool MayLetGoOfList();
    // The save command; true when the list was saved, false when its dialog was cancelled.
    bool SaveListCommand();
    // A picked path the settings file cannot hold is kept for this run; the user hears of it
    // once, when it is picked, and closing does not try to store it again.
    void TellIfPathCannotBeStored(const SettingKey& key, const QString& path);
    bool PathProblemTold(const SettingKey& key, const QString& path) const;
    // The settings file's full path.
    QString SettingsPath() const;
    // Asks the print server for its queues; the printer list shows them once they come.
    void AskForPrinters();
    // Fills the printer list with the queues (as they were when nothing is known), the choice selected.
    void ShowPrinters(const std::optional<PrintQueues>& queues);

    // What the print run sees of this window.
    int ListLineCount() const override;
    QStringList ListLines() const override;
    QString TemplateText() const override;
    MergeOptions CurrentMergeOptions() const override;
    int PacingChoice() const override;
    void SetTemplateFileName(const QString& path) override;
    void SetTimerEnabled(bool enabled) override;
    bool TimerEnabled() const override;
    int TimerInterval() const override;
    void StartTimerFor(int milliseconds) override;
    bool IsTimerDone() const override;
    void SetTimerDone(bool done) override;
    void ShowProgress() override;
    void SetProgress(int percent) override;
    void HideProgress() override;
    void ShowRunList(const QStringList& lines) override;
    int RunListCount() const override;
    QString RunListItem(int index) const override;
    void HighlightRunItem(int index) override;
    void HideRunList() override;
    RunPlace KeptPlace(const QString& list) const override;
    // At closing: the places of runs that went to their end are no longer kept.
    void ForgetFinishedPlace();
    bool KeepPlace(const RunPlace& place) override;
    QString PlaceFileName() const override;
    QString TemporaryDocumentPath() const;
    QString ChosenPrinter() const override;
    PdfSettings PdfOutput() const override;
    QString ListFile() const override;

    // What the list commands need of the window.
    ListPlaces Places();
    // What selects lines for a print run.
    std::optional<std::pair<int, int>> SelectedLines() const override;

    // The format of the list last loaded or saved, which a save writes: a new list is
    // Windows-1251 with CR LF.
    ListFormat listFormat_;
    // The editor's text as last loaded or saved; a list the editor holds otherwise is unsaved.
    QString savedText_;
    // The spreadsheet the list in the editor was read from: a save never writes over it.
    QString tableSource_;
    bool endingUnasked_ = false; // the close that follows KeepListForEnd asks nothing
    std::unique_ptr<IRunPrompts> prompts_; // the run's questions, in the message boxes
    std::unique_ptr<MergeStep> merge_;
    std::unique_ptr<PrintRun> printRun_;
    TAboutBox* aboutBox_ = nullptr;
    WaitWindow* waitWindow_ = nullptr; // over this window during a long wait; a child of it
    QSet<QString> toldPathProblems_;
    // The places of runs in the settings file, written at every name.
    std::unique_ptr<RunPlaceStore> places_;
    // This copy's temporary document (another copy in the folder has one of its own).
    std::unique_ptr<office::TemporaryDocument> tempDocument_;
    // Settings the window keeps for the features that use them.
    PdfSettings pdfSettings_;
    std::optional<QRect> sampleGeometry_;
    // The sample window and what keeps it following the list (Form1Sample.cpp).
    struct Sample;
    std::unique_ptr<ISampleMaker> sampleMaker_;
    std::unique_ptr<Sample> sample_;
    QAction* sampleAction_ = nullptr;
    std::optional<PrintQueues> printers_; // as the print server last listed them
};
