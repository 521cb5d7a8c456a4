#include "app/Form1.h"
#include "app/Form1Sample.h"

#include "app/AboutBox.h"
#include "app/BoxPrompts.h"
#include "files/KeptList.h"
#include "files/ListFile.h"
#include "files/RunPlaceStore.h"
#include "files/Settings.h"
#include "inputs/ListCommands.h"
#include "inputs/TemplateCommands.h"
#include "os/ExePath.h"
#include "os/Folders.h"
#include "printing/Pacing.h"
#include "ui/Guard.h"
#include "ui/MessageBoxes.h"
#include "ui/WaitWindow.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/SpeedButton.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpinEdit.h"
#include "ui/widgets/TabbedNotebook.h"
#include "ui/widgets/Timer.h"
#include "util/Exceptions.h"
#include "util/Text.h"

#include <QCheckBox>
#include <cstdio>
#include <QFileInfo>
#include <QLineEdit>

namespace {

const QString IniName = QStringLiteral("Velmora.ini");

QString DefaultPrinterEntry(const QString& name) {
    return QStringLiteral("по умолчанию (%1)").arg(name.isEmpty() ? QStringLiteral("не задан") : name);
}

} // namespace

TForm1::TForm1(std::unique_ptr<IOfficeServer> office, std::unique_ptr<ISampleMaker> samples)
    : WordApplication1(office ? std::move(office) : CreateLibreOfficeServer()),
      sampleMaker_(samples ? std::move(samples) : CreateLibreOfficeSampleMaker()) {
    CreateControls();
    prompts_ = std::make_unique<BoxPrompts>();
    merge_ = std::make_unique<MergeStep>(WordApplication1, WordDocument1, *prompts_);
    printRun_ = std::make_unique<PrintRun>(static_cast<IPrintRunView&>(*this), *merge_, WordApplication1, *prompts_);
    BindEvents();
    // Long waits for the office or the printer show what they wait for; the close button
    // still asks to close meanwhile.
    waitWindow_ = new WaitWindow(this);
    waitWindow_->LetThrough(SpeedButton6);
    SetWaitObserver(waitWindow_);
    // An error in start-up ends it where it arose; the window still opens.
    RunGuarded([this] { FormCreate(); });
}

// The office is let go of while the window is whole: letting go waits for the office worker,
// serving events meanwhile, and a handler they reach must find what it uses still there.
TForm1::~TForm1() { WordApplication1.Disconnect(); }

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
    tempDocument_ = std::make_unique<office::TemporaryDocument>(folders.tempDir);
    OD1.InitialDir = folders.dialogDir;
    OD2.InitialDir = folders.dialogDir;
    SD1.InitialDir = folders.dialogDir;
    TN1->SetPageIndex(0);
    TimerDone = true;

    const Settings stored = ::SettingsFile(SettingsPath()).Load();
    DelayMode = stored.delayMode;
    DelaySeconds = stored.delaySeconds;
    SpinEdit1->SetValue(DelaySeconds);
    Timer1->SetInterval(DelaySeconds * 1000);
    RadioGroup1->SetItemIndex(DelayMode);
    if (DelayMode == 0)
        SpinEdit1->hide();
    else
        SpinEdit1->show();

    Edit1->setText(stored.templatePath);
    ListFileName = stored.listFileName;
    if (!ListFileName.isEmpty() && QFileInfo(ListFileName).isFile()) {
        const ListText read = LoadListFile(ListFileName, TMemo::Capacity);
        ShowListText(read.text);
        listFormat_ = read.format;
        if (read.zeroByteLine > 0)
            TellZeroBytes(ListFileName, read.zeroByteLine);
        OD2.FileName = ListFileName;
        OD2.InitialDir = DialogFolder(ListFileName);
    }
    SD1.InitialDir = OD2.InitialDir;
    SD1.FileName = OD2.FileName;
    if (Edit1->text().isEmpty())
        Edit1->setText(folders.templateDir + QLatin1String(DefaultTemplateName));
    OD1.FileName = Edit1->text();
    OD1.InitialDir = DialogFolder(Edit1->text());
    PrinterName = stored.printer;
    pdfSettings_ = stored.pdf;
    ShowPdfSettings();
    sampleGeometry_ = stored.sampleGeometry;
    ShowPrinters(std::nullopt);
    if (folderError)
        std::rethrow_exception(folderError);
}

void TForm1::FormCloseQuery(bool& CanClose) {
    CanClose = true;
    // Nothing typed is lost: an unsaved list is saved or let go first, and a save cancelled or
    // failed (it raises) keeps the window and the text.
    if (!endingUnasked_ && !MayLetGoOfList()) {
        CanClose = false;
        return;
    }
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
    step([this] { CloseSample(); }); // its place is kept with the settings
    step([this] {
        Settings now;
        now.templatePath = Edit1->text();
        now.listFileName = ListFileName;
        now.delayMode = DelayMode;
        now.delaySeconds = DelaySeconds;
        now.printer = PrinterName;
        now.pdf = pdfSettings_;
        now.sampleGeometry = sampleGeometry_;
        // A path the user was told the file cannot hold is not tried again.
        ::SettingsFile(SettingsPath()).Save(now, [this](const SettingKey& key, const QString& value) {
            return PathProblemTold(key, value);
        });
    });
    step([this] { ForgetFinishedPlace(); });
    WordApplication1.Disconnect();
    WordApplication1.EndOffice(); // ours alone: nothing of the user's runs in it
    // With its lock and the office's work files: nothing of a print stays behind.
    if (tempDocument_)
        tempDocument_->Remove();
    if (firstError) {
        QString text = ExceptionMessage(firstError);
        // The library's words, then what happened in the user's.
        try {
            std::rethrow_exception(firstError);
        } catch (const EIniFileException& e) {
            if (e.Message().startsWith(QStringLiteral("Unable to write to ")))
                text += u'\n' + SettingsNotSavedLine(e.SystemError());
        } catch (...) {
        }
        // An end that nobody can answer (a signal, a session's end that lets nobody be asked)
        // must not wait behind a box: the words go where the session keeps them.
        if (endingUnasked_)
            std::fprintf(stderr, "velmora: %s\n", text.toLocal8Bit().constData());
        else
            ShowErrorBox(text);
    }
}

void TForm1::SpeedButton1Click() {
    if (aboutBox_)
        aboutBox_->exec();
}

void TForm1::SpeedButton2Click() {
    if (!MayLetGoOfList())
        return;
    const QString before = ListFileName;
    TakeOpenedList(OpenList(OD2, SD1, ListFileName, Places()), before);
}

void TForm1::OpenListFile(const QString& path) { OpenPath(path); }

void TForm1::OpenPath(const QString& path) {
    if (!MayLetGoOfList())
        return;
    const QString before = ListFileName;
    OD2.FileName = path; // as if picked in the open dialog
    TakeOpenedList(OpenPickedList(OD2, SD1, ListFileName, Places()), before);
}

ListPlaces TForm1::Places() { return {TMemo::Capacity, &WordApplication1.Server(), folders.documentsDir}; }

void TForm1::TakeOpenedList(const std::optional<OpenedList>& opened, const QString& before) {
    if (!opened)
        return;
    if (opened->table) {
        // A new list, not saved anywhere yet.
        Memo1->SetText(opened->text);
        savedText_.clear();
        listFormat_ = ListFormat();
        tableSource_ = OD2.FileName;
    } else {
        ShowListText(opened->text);
        listFormat_ = opened->format;
        tableSource_.clear();
    }
    if (ListFileName != before && !ListFileName.isEmpty())
        TellIfPathCannotBeStored(settings::ListName, ListFileName);
}

void TForm1::SpeedButton3Click() { SaveListCommand(); }

bool TForm1::SaveListCommand() {
    const QString before = ListFileName;
    const QString text = Memo1->Text();
    const std::optional<ListFormat> written =
        SaveList(SD1, OD2, text, ListFileName, listFormat_, folders.documentsDir, tableSource_);
    if (!written)
        return false;
    listFormat_ = *written; // a list that needed UTF-8 stays UTF-8
    savedText_ = text;
    tableSource_.clear();
    if (ListFileName != before)
        TellIfPathCannotBeStored(settings::ListName, ListFileName);
    return true;
}

bool TForm1::ListUnsaved() const { return Memo1->Text() != savedText_; }

bool TForm1::MayLetGoOfList() {
    return !ListUnsaved() || LetGoOfUnsavedList([this] { return SaveListCommand(); });
}

bool TForm1::KeepListForEnd() {
    if (ListUnsaved()) {
        try {
            KeepList(folders.stateDir, Memo1->Text());
        } catch (...) {
            return false;
        }
    }
    endingUnasked_ = true;
    return true;
}

void TForm1::OfferKeptList() {
    const std::optional<KeptList> kept = FindKeptList(folders.stateDir);
    if (!kept)
        return;
    // Offered once: whatever the answer, the kept file goes (after the text is in the editor).
    if (MessageBoxes().ConfirmYesNo(QStringLiteral("Восстановить несохранённый список поздравляемых ?")))
        Memo1->SetText(kept->text);
    RemoveKeptList(*kept);
}

void TForm1::SpeedButton4Click() { printRun_->Execute(); }

void TForm1::SpeedButton5Click() {
    if (const auto picked = ChooseTemplate(OD1)) {
        Edit1->setText(*picked);
        TellIfPathCannotBeStored(settings::Template, *picked);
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

void TForm1::Timer1Timer() {
    Timer1->SetEnabled(false);
    TimerDone = true;
}

void TForm1::CheckBox2Click() {
    if (CheckBox2->isChecked())
        CheckBox1->setChecked(true);
}

QString TForm1::SettingsPath() const { return folders.settingsDir + IniName; }

void TForm1::ComboBox1DropDown() { AskForPrinters(); }

void TForm1::ComboBox1Change() { PrinterName = ComboBox1->currentData().toString(); }

void TForm1::AskForPrinters() {
    WordApplication1.Server().AskQueues(this, [this](const std::optional<PrintQueues>& queues) {
        ShowPrinters(queues);
        ComboBox1->RefreshDropDown();
    });
}

void TForm1::ShowPrinters(const std::optional<PrintQueues>& queues) {
    if (queues)
        printers_ = queues;
    else if (ComboBox1->count() > 0)
        return; // the print server could not be asked: the list stays as it was
    const QStringList names = printers_ ? printers_->names : QStringList();
    ComboBox1->clear();
    // Until the print server has answered, the default has no name yet.
    ComboBox1->addItem(printers_ ? DefaultPrinterEntry(printers_->defaultName) : QStringLiteral("по умолчанию"),
                       QString());
    for (const QString& name : names)
        ComboBox1->addItem(name, name);
    // A queue chosen once stays shown, also when it is gone: the print command tells of it.
    if (!PrinterName.isEmpty() && !names.contains(PrinterName))
        ComboBox1->addItem(PrinterName, PrinterName);
    ComboBox1->setCurrentIndex(std::max(0, ComboBox1->findData(PrinterName)));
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
    savedText_ = Memo1->Text();
}

void TForm1::TellIfPathCannotBeStored(const SettingKey& key, const QString& path) {
    const QString problem = ::SettingsFile(SettingsPath()).StoreProblem(key, path);
    if (problem.isEmpty() || toldPathProblems_.contains(problem))
        return;
    toldPathProblems_.insert(problem);
    // The same box and text as a failed write at closing.
    ShowErrorBox(problem);
}

bool TForm1::PathProblemTold(const SettingKey& key, const QString& path) const {
    const QString problem = ::SettingsFile(SettingsPath()).StoreProblem(key, path);
    return !problem.isEmpty() && toldPathProblems_.contains(problem);
}
