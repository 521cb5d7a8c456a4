#pragma once
// The main window: the list editor with its file and print buttons, the template row, the
// pacing settings, and the strip with the close and information buttons.
#include "platform/FileDialogs.h"
#include "platform/Form.h"
#include "platform/Word.h"
#include "printing/PrintRun.h"

#include <QSet>
#include <QString>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class TAboutBox;
class TBitBtn;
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

class TForm1 : public TForm {
    Q_OBJECT
public:
    // office: the word processor behind WordApplication1 (LibreOffice unless a test gives another).
    explicit TForm1(std::unique_ptr<IOfficeServer> office = nullptr);
    ~TForm1() override;

    // State.
    bool TimerDone = true;
    QString ListFileName;
    QString TemplateFileName;
    QString ExeDir;
    qint32 DelayMode = 0;
    qint32 DelaySeconds = 0;

    // Controls, in the order of creation.
    TPanel* Panel1 = nullptr;
    TSpeedButton* SpeedButton1 = nullptr;
    TSpeedButton* SpeedButton6 = nullptr;
    TPanel* Panel2 = nullptr;
    TTabbedNotebook* TN1 = nullptr;
    QWidget* Page0 = nullptr;
    QLabel* Label1 = nullptr;
    TSpeedButton* SpeedButton5 = nullptr;
    TGroupBox* GroupBox1 = nullptr;
    TMemo* Memo1 = nullptr;
    TPanel* Panel3 = nullptr;
    TSpeedButton* SpeedButton2 = nullptr;
    TSpeedButton* SpeedButton3 = nullptr;
    TSpeedButton* SpeedButton4 = nullptr;
    TGauge* Gauge1 = nullptr;
    TListBox* ListBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    QWidget* Page1 = nullptr;
    TRadioGroup* RadioGroup1 = nullptr;
    TSpinEdit* SpinEdit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;

    // Non-visual components.
    TOpenDialog OD1;
    TSaveDialog SD1;
    TOpenDialog OD2;
    TWordApplication WordApplication1;
    TWordDocument WordDocument1;
    TTimer* Timer1 = nullptr;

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

    void ApplyDelaySettings();

    bool PrintRunInProgress() const { return printRun_ && printRun_->Running(); }

private:
    bool PrintGreeting(const QString& Marker, const QString& FullName);
    void CreateControls();
    void BindEvents();
    // A picked path the settings file cannot hold is kept for this run; the user hears of it
    // once, when it is picked, and closing does not try to store it again.
    void TellIfPathCannotBeStored(const QString& key, const QString& path);
    bool PathProblemTold(const QString& key, const QString& path) const;

    std::unique_ptr<TPrintRun> printRun_;
    TAboutBox* aboutBox_ = nullptr;
    QSet<QString> toldPathProblems_;
};
