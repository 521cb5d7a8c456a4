#pragma once
// The print command: every non-blank line of the list merged and printed in turn, with the
// list shown over the editor, a progress gauge, and a wait between two greetings.
#include "files/Settings.h"
#include "printing/Merge.h"
#include "printing/RunFiles.h"
#include "printing/RunPlace.h"
#include "printing/RunPrompts.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class TWordApplication;

// What the print run sees of the main window; the window implements it, a test can fake it.
class IPrintRunView {
public:
    virtual ~IPrintRunView() = default;

    // The list in the editor: its line count (no empty last line after a final break) and its lines.
    virtual int ListLineCount() const = 0;
    virtual QStringList ListLines() const = 0;
    // The template path field as it stands.
    virtual QString TemplateText() const = 0;
    // The merge options the window shows now.
    virtual MergeOptions CurrentMergeOptions() const = 0;
    // The pacing choice's selection: 0 the user's OK, 1 the timer (-1 none).
    virtual int PacingChoice() const = 0;
    // Takes the pacing settings over from their controls and sets the timer's interval.
    virtual void ApplyDelaySettings() = 0;
    // Every print command keeps the trimmed template path in the window's TemplateFileName.
    virtual void SetTemplateFileName(const QString& path) = 0;

    // The pacing timer (Timer1) and the flag its tick sets (TimerDone).
    virtual void SetTimerEnabled(bool enabled) = 0;
    virtual bool TimerEnabled() const = 0;
    virtual int TimerInterval() const = 0;
    // Enabled, with the next tick after `milliseconds` instead of the interval.
    virtual void StartTimerFor(int milliseconds) = 0;
    virtual bool IsTimerDone() const = 0;
    virtual void SetTimerDone(bool done) = 0;

    // The progress gauge, hidden outside a run; SetProgress repaints at once.
    virtual void ShowProgress() = 0;
    virtual void SetProgress(int percent) = 0;
    virtual void HideProgress() = 0;

    // The run's copy of the list, shown over the editor, with the current name highlighted.
    virtual void ShowRunList(const QStringList& lines) = 0;
    virtual int RunListCount() const = 0;
    virtual QString RunListItem(int index) const = 0;
    virtual void HighlightRunItem(int index) = 0;
    virtual void HideRunList() = 0;

    // Where the last run of this list (by its fingerprint) that did not get to the end broke off,
    // kept between program runs (line 0: nowhere).
    virtual RunPlace KeptPlace(const QString& list) const = 0;
    // Keeps the place now, cheaply (a run keeps it at every name); false when it cannot be kept.
    virtual bool KeepPlace(const RunPlace& place) = 0;
    // The file the places are kept in, as messages name it.
    virtual QString PlaceFileName() const = 0;
    // The print queue the user chose; empty for the print server's default.
    virtual QString ChosenPrinter() const = 0;
    // The PDF files the user asks for on the page "Настройка", and the list's file, after which
    // the run's file is named (empty when the list has none).
    virtual PdfSettings PdfOutput() const = 0;
    virtual QString ListFile() const = 0;
    // The lines (0-based, first and last) that the editor's selection touches; nothing when no
    // text is selected.
    virtual std::optional<std::pair<int, int>> SelectedLines() const = 0;
};

class PrintRun {
public:
    PrintRun(IPrintRunView& view, MergeStep& merge, TWordApplication& word, IRunPrompts& prompts)
        : view_(view), merge_(merge), word_(word), prompts_(prompts) {}

    // The print button (serves SpeedButton4Click). A press while a run is in progress asks
    // whether to stop it after the current name.
    void Execute();

    bool Running() const { return running_; }

    // The window is closing: the run stops at once and its end steps run now, while the
    // word-processor connection still exists. Safe to call when no run is in progress.
    void StopForClose();

    // Percentage of the gauge: index / lines * 100, halves to the even neighbour.
    static int Percent(int index, int lines);

private:
    enum class Outcome { Exhausted, Failed, StoppedByUser, Closed, Cancelled };
    // The line a new run starts from (0-based), or -1 when the user cancels.
    int StartLine(const QStringList& lines, const QString& fingerprint);
    // The lines a run prints: the selection's (asked), or the whole list; nothing when the user cancels.
    struct Lines {
        int first = 0, last = 0; // 0-based, both printed
        bool chosen = false;     // the selection's alone
    };
    std::optional<Lines> ChooseLines(const QStringList& lines);
    Outcome Run(int first, int last);
    // The gauge's percentage at `index`: the share of the run's lines passed, notes not counted.
    int Progress(int index) const;
    void WaitForTimer();
    void EndSteps();
    // The run's file of what was kept, once; with `quiet`, a failure is not told (another is).
    void FinishFiles(bool quiet = false);
    // An end box's text, with the files' line below it when files were kept.
    QString WithFilesLine(const QString& text) const;
    void AskToStop();
    // Keeps the place at `index` of the run's list (0-based; its size for "nothing left").
    void KeepPlaceAt(int index);
    void KeepLine(int line); // 1-based; 0 for "nothing left"
    // The first line to print (not blank, not a note) after `after`, or the count when there is none.
    int NextName(int after) const;
    static int NextNameIn(const QStringList& lines, int after);
    // Learns the markers the template holds, and asks whether to print without the lines of the
    // run's list from `first` to `last` that lack what they ask for (kept in skipped_); true to
    // print (also when no line lacks anything), false when nothing is to be printed.
    bool LearnMarkers(int first, int last);

    IPrintRunView& view_;
    MergeStep& merge_;
    TWordApplication& word_;
    IRunPrompts& prompts_;
    bool running_ = false;
    bool stopped_ = false;       // the window closes: no step more
    bool stopRequested_ = false; // the user stops the run after the current name
    bool endStepsDone_ = false;
    // The run's PDF files.
    std::optional<RunFiles> files_;
    // The place as this run keeps it.
    QString fingerprint_;
    int keptLine_ = -1;
    bool keepPlace_ = false;
    // The lines of this run, and for each line of its list how many lines before it count
    // (notes do not).
    Lines lines_;
    QList<int> countedBefore_;
    // The template holds markers besides "@1": every one is replaced, and the lines that lack
    // what they ask for are left out.
    bool allMarkers_ = false;
    QSet<int> skipped_;
};

inline constexpr const char* Marker = "@1";
