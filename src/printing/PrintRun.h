#pragma once
// The print command: every non-blank line of the list merged and printed in turn, with the
// list shown over the editor, a progress gauge, and a wait between two greetings.
#include <QDeadlineTimer>
#include <QString>
#include <functional>

class QLineEdit;
class TGauge;
class TListBox;
class TMemo;
class TRadioGroup;
class TTimer;
class TWordApplication;

struct PrintRunControls {
    TMemo& Memo1;
    TListBox& ListBox1;
    TGauge& Gauge1;
    QLineEdit& Edit1;
    TRadioGroup& RadioGroup1;
    TTimer& Timer1;
    TWordApplication& WordApplication1;
    bool& TimerDone;
    QString& TemplateFileName;
    std::function<void()> ApplyDelaySettings;
    std::function<bool(const QString& Marker, const QString& FullName)> PrintGreeting;
};

class TPrintRun {
public:
    explicit TPrintRun(PrintRunControls controls) : c_(std::move(controls)) {}

    // The print button. A press while a run is in progress does nothing.
    void Execute();

    bool Running() const { return running_; }
    bool InTimedWait() const { return waiting_; }

    // The window is closing: the run stops at once and its end steps run now, while the
    // word-processor connection still exists. Safe to call when no run is in progress.
    void StopForClose();

    // Percentage of the gauge: index / lines * 100, halves to the even neighbour.
    static int Percent(int index, int lines);

private:
    void Run();
    void WaitForTimer();
    void EndSteps();

    PrintRunControls c_;
    bool running_ = false;
    bool waiting_ = false;
    bool stopped_ = false;
    bool endStepsDone_ = false;
};

inline constexpr const char* Marker = "@1";
