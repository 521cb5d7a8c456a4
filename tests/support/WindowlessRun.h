#pragma once
// A print run on its own, without a window: a view that writes every change down, the recording
// office, answering boxes and a pacing timer.
#include "printing/PrintRun.h"
#include "support/FakeBoxes.h"
#include "support/FakeOffice.h"
#include "ui/widgets/Timer.h"

#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <functional>

// The window as the print run sees it, without a window: every change is written down.
class FakeRunView final : public IPrintRunView {
public:
    QStringList editor;            // the list's lines
    QString templateText;
    int pacing = 0;
    QStringList log;               // "progress 12", "highlight 3", "list shown", ...
    QStringList runList;
    int applied = 0;
    TTimer timer;                  // the pacing timer and the flag its tick sets
    bool timerDone = true;
    QString templateFileName;
    QString tempDocument = QStringLiteral("/tmp/~~Tmp.doc");
    RunPlace place;                // as the settings file keeps it
    QList<int> keptLines;          // every line kept, in order
    bool placeWritable = true;     // false: the settings file takes no place
    QString printer;
    PdfSettings pdf;               // the PDF files asked for
    QString listFile;
    bool preview = false;
    bool keepOfficeVisible = false; // "Держать WORD открытым  во время печати"
    std::function<void(int percent)> onProgress; // after the gauge is set, before its repaint is over
    std::optional<std::pair<int, int>> selection; // the lines the editor's selection touches

    int ListLineCount() const override { return int(editor.size()); }
    QStringList ListLines() const override { return editor; }
    QString TemplateText() const override { return templateText; }
    MergeOptions CurrentMergeOptions() const override { return {templateText, tempDocument, keepOfficeVisible, preview}; }
    int PacingChoice() const override { return pacing; }
    void ApplyDelaySettings() override { ++applied; }
    void SetTemplateFileName(const QString& path) override { templateFileName = path; }
    void SetTimerEnabled(bool enabled) override { timer.SetEnabled(enabled); }
    bool TimerEnabled() const override { return timer.Enabled(); }
    int TimerInterval() const override { return timer.Interval(); }
    void StartTimerFor(int milliseconds) override { timer.StartFor(milliseconds); }
    bool IsTimerDone() const override { return timerDone; }
    void SetTimerDone(bool done) override { timerDone = done; }
    void ShowProgress() override { log << QStringLiteral("progress shown"); }
    void SetProgress(int percent) override {
        log << QStringLiteral("progress %1").arg(percent);
        if (onProgress)
            onProgress(percent);
    }
    void HideProgress() override { log << QStringLiteral("progress hidden"); }
    void ShowRunList(const QStringList& lines) override {
        runList = lines;
        log << QStringLiteral("list shown");
    }
    int RunListCount() const override { return int(runList.size()); }
    QString RunListItem(int index) const override { return runList.value(index); }
    void HighlightRunItem(int index) override { log << QStringLiteral("highlight %1").arg(index); }
    void HideRunList() override { log << QStringLiteral("list hidden"); }
    RunPlace KeptPlace(const QString&) const override { return place; }
    bool KeepPlace(const RunPlace& kept) override {
        if (!placeWritable)
            return false;
        place = kept;
        keptLines << kept.line;
        return true;
    }
    QString PlaceFileName() const override { return QStringLiteral("/cfg/Velmora.ini"); }
    QString ChosenPrinter() const override { return printer; }
    PdfSettings PdfOutput() const override { return pdf; }
    QString ListFile() const override { return listFile; }
    std::optional<std::pair<int, int>> SelectedLines() const override { return selection; }
};

// A print run on its own: the fake view, the recording office, a pacing timer.
struct WindowlessRun {
    FakeBoxes boxes;
    FakeOfficeLog office;
    TWordApplication word{std::make_unique<FakeOffice>(office)};
    TWordDocument document;
    MergeStep merge{word, document, boxes};
    FakeRunView view;
    PrintRun run{view, merge, word, boxes};
    QTemporaryFile templateFile;

    WindowlessRun() {
        templateFile.open();
        view.templateText = QStringLiteral("  ") + templateFile.fileName();
        view.timer.OnTimer = [this] {
            view.timer.SetEnabled(false);
            view.timerDone = true;
        };
        view.timer.SetInterval(1);
    }
};
