#include "printing/PrintRun.h"

#include "files/ListFile.h"
#include "office/Word.h"
#include "util/Text.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <exception>

namespace {

// A line that a run prints: not blank, not a note.
bool ToPrint(const QString& line) {
    const QString name = TrimSpaces(line);
    return !name.isEmpty() && !IsNoteLine(name);
}

struct Flag {
    bool& value;
    explicit Flag(bool& v) : value(v) { value = true; }
    ~Flag() { value = false; }
};

} // namespace

int PrintRun::Percent(int index, int lines) {
    const double value = double(index) / double(lines) * 100.0;
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(saved);
    return int(rounded);
}

void PrintRun::Execute() {
    if (running_) {
        // A second run inside the first would share its timer and list: the press asks to stop.
        AskToStop();
        return;
    }

    if (view_.ListLineCount() == 0)
        return;
    view_.SetTimerEnabled(false);
    view_.ApplyDelaySettings();
    const QString templateFileName = TrimSpaces(view_.TemplateText());
    view_.SetTemplateFileName(templateFileName);
    if (templateFileName.isEmpty()) {
        prompts_.ShowMessage(QStringLiteral("Файл документа-шаблона не задан !"));
        return;
    }
    if (!QFileInfo(templateFileName).isFile()) {
        prompts_.ShowMessage(QStringLiteral("Файл документа-шаблона не найден !"));
        return;
    }
    if (!prompts_.Confirm(QStringLiteral("Печатаем ?")))
        return;
    const QStringList lines = view_.ListLines();
    const std::optional<Lines> chosen = ChooseLines(lines);
    if (!chosen)
        return;
    const PdfSettings pdf = view_.PdfOutput();
    // Files only: no printer is needed, and none is asked about.
    if (!(pdf.save && pdf.only)) {
        // Every job of the run goes to one queue, known to exist before anything is printed.
        word_.ChoosePrinter(view_.ChosenPrinter());
        if (!view_.CurrentMergeOptions().preview)
            word_.CheckPrinter();
    }

    const QString fingerprint = ListFingerprint(lines);
    // The chosen lines are printed again on purpose: an earlier run's place stays as it was.
    const int first = chosen->chosen ? chosen->first : StartLine(lines, fingerprint);
    if (first < 0)
        return;

    // The files' names for the whole list, the run writing those of its own lines.
    QStringList names;
    int namesBefore = 0, namesOfRun = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (!ToPrint(lines[i]))
            continue;
        names << TrimSpaces(lines[i]);
        if (i < first)
            ++namesBefore;
        else if (i <= chosen->last)
            ++namesOfRun;
    }
    files_.emplace(pdf, view_.ListFile(), names, namesBefore, namesOfRun);
    if (!files_->Prepare(prompts_)) {
        files_.reset();
        return;
    }

    Flag running(running_);
    stopped_ = false;
    stopRequested_ = false;
    endStepsDone_ = false;
    fingerprint_ = fingerprint;
    keptLine_ = -1;
    keepPlace_ = !chosen->chosen;
    lines_ = *chosen;
    countedBefore_.clear();
    countedBefore_.reserve(lines.size() + 1);
    int counted = 0;
    for (const QString& line : lines) {
        countedBefore_ << counted;
        counted += IsNoteLine(line) ? 0 : 1;
    }
    countedBefore_ << counted;

    // A place that cannot be kept is told before anything prints: a run broken off could not
    // carry on then.
    if (const int firstName = NextNameIn(lines, first - 1); keepPlace_ && firstName < lines.size()) {
        KeepLine(firstName + 1);
        if (!keepPlace_ &&
            !prompts_.Confirm(QStringLiteral("Не удаётся записать файл настроек «") + view_.PlaceFileName() +
                              QStringLiteral("»: место печати не будет сохранено. Печатать ?")))
            return;
    }

    view_.ShowProgress();
    view_.SetProgress(0);
    view_.ShowRunList(lines);

    Outcome outcome = Outcome::Exhausted;
    try {
        outcome = Run(first, lines_.last);
        if (outcome == Outcome::StoppedByUser)
            FinishFiles();
    } catch (...) {
        FinishFiles(true); // what was done, as far as it can be; the error in flight is told
        if (!endStepsDone_)
            EndSteps(); // an error here replaces the one in flight
        files_.reset();
        throw;
    }
    if (!endStepsDone_)
        EndSteps();
    if (outcome == Outcome::StoppedByUser)
        prompts_.ShowMessage(WithFilesLine(QStringLiteral("Печать прервана")));
    files_.reset();
}

void PrintRun::FinishFiles(bool quiet) {
    if (!files_)
        return;
    try {
        files_->Finish();
    } catch (...) {
        if (!quiet)
            throw;
    }
}

QString PrintRun::WithFilesLine(const QString& text) const {
    const QString line = files_ ? files_->SavedLine() : QString();
    return line.isEmpty() ? text : text + u'\n' + line;
}

std::optional<PrintRun::Lines> PrintRun::ChooseLines(const QStringList& lines) {
    const Lines whole{0, int(lines.size()) - 1, false};
    const auto selected = view_.SelectedLines();
    if (!selected || lines.isEmpty())
        return whole;
    const int first = std::clamp(selected->first, 0, int(lines.size()) - 1);
    const int last = std::clamp(selected->second, first, int(lines.size()) - 1);
    int inSelection = 0, inList = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (!ToPrint(lines[i]))
            continue;
        ++inList;
        inSelection += i >= first && i <= last;
    }
    if (inSelection == 0 || inSelection == inList)
        return whole;
    switch (prompts_.ConfirmYesNoCancel(QStringLiteral("Печатать только выделенные строки (%1) ?").arg(inSelection))) {
    case Choice::Yes:
        return Lines{first, last, true};
    case Choice::No:
        return whole;
    case Choice::Cancel:
        break;
    }
    return std::nullopt;
}

int PrintRun::Progress(int index) const {
    if (lines_.chosen) {
        const int from = countedBefore_.value(lines_.first);
        const int of = countedBefore_.value(lines_.last + 1) - from;
        if (of > 0)
            return Percent(countedBefore_.value(index) - from, of);
    }
    int lines = view_.ListLineCount();
    if (lines == 0)
        lines = view_.RunListCount(); // the editor was emptied meanwhile: count the run's own list
    // Notes are not counted: the gauge runs over the lines to print and the blank ones between.
    const int notes = countedBefore_.isEmpty() ? 0 : int(countedBefore_.size()) - 1 - countedBefore_.last();
    if (notes > 0 && lines - notes > 0 && index < countedBefore_.size())
        return Percent(countedBefore_[index], lines - notes);
    return Percent(index, lines);
}

int PrintRun::StartLine(const QStringList& lines, const QString& fingerprint) {
    const RunPlace kept = view_.KeptPlace(fingerprint);
    if (kept.line < 1 || kept.line > lines.size() || kept.list != fingerprint)
        return 0;
    const int at = kept.line - 1;
    const QString name = TrimSpaces(lines[at]);
    if (!ToPrint(name))
        return 0;
    // Going on from the first name is starting afresh: nothing to ask.
    bool namesBefore = false;
    for (int i = 0; i < at && !namesBefore; ++i)
        namesBefore = ToPrint(lines[i]);
    if (!namesBefore)
        return 0;
    const QString question = QStringLiteral("Продолжить печать с «") + name + QStringLiteral("» (строка ") +
                             QString::number(kept.line) + QStringLiteral(") ?");
    switch (prompts_.ConfirmYesNoCancel(question)) {
    case Choice::Yes:
        return at;
    case Choice::No:
        return 0;
    case Choice::Cancel:
        break;
    }
    return -1;
}

PrintRun::Outcome PrintRun::Run(int first, int last) {
    int index = first - 1;
    bool failed = false;
    auto interrupted = [this] { return stopped_ || stopRequested_; };
    auto why = [this] { return stopped_ ? Outcome::Closed : Outcome::StoppedByUser; };
    while (index < view_.RunListCount() - 1 && index < last) {
        if (interrupted())
            return why();
        ++index;
        view_.SetProgress(Progress(index));
        QCoreApplication::processEvents();
        if (interrupted())
            return why(); // this name is not begun
        view_.HighlightRunItem(index);
        const QString name = TrimSpaces(view_.RunListItem(index));
        if (!ToPrint(name))
            continue;
        // Kept before the name is printed: a program ended meanwhile goes on with this name.
        KeepPlaceAt(index);
        MergeOptions options = view_.CurrentMergeOptions();
        if (files_->Wanted()) {
            options.keepPdf = [this](const QString& pdf) { files_->Keep(pdf); };
            options.print = !files_->OnlyFiles();
        }
        if (!merge_.PrintGreeting(options, QString::fromLatin1(Marker), name)) {
            failed = true;
            index = view_.RunListCount() + 1;
        } else {
            KeepPlaceAt(NextName(index));
            if (files_->OnlyFiles()) {
                // Nothing printed, nothing to wait for: the next name follows.
            } else if (view_.PacingChoice() > 0) {
                WaitForTimer();
            } else if (prompts_.MessageOrStop(QStringLiteral("По окончанию печати для : \"") + name +
                                                    QStringLiteral("\" нажмите кнопку Ok"))) {
                stopRequested_ = true;
            }
        }
    }
    if (interrupted())
        return why();

    FinishFiles();
    if (failed) {
        prompts_.ShowMessage(WithFilesLine(QStringLiteral("Печать прекращена ввиду ошибок")));
    } else {
        view_.SetProgress(100);
        prompts_.ShowMessage(WithFilesLine(QStringLiteral("Список исчерпан")));
    }
    view_.HideProgress();
    return failed ? Outcome::Failed : Outcome::Exhausted;
}

int PrintRun::NextName(int after) const {
    const int count = view_.RunListCount();
    for (int i = after + 1; i < count; ++i)
        if (ToPrint(view_.RunListItem(i)))
            return i;
    return count;
}

int PrintRun::NextNameIn(const QStringList& lines, int after) {
    for (int i = after + 1; i < lines.size(); ++i)
        if (ToPrint(lines[i]))
            return i;
    return int(lines.size());
}

void PrintRun::KeepPlaceAt(int index) { KeepLine(index < view_.RunListCount() ? index + 1 : 0); }

void PrintRun::KeepLine(int line) {
    if (!keepPlace_ || line == keptLine_)
        return;
    keptLine_ = line;
    // A settings file that cannot take it keeps no place for the rest of this run (the user was
    // asked before the first name).
    keepPlace_ = view_.KeepPlace({fingerprint_, line});
}

void PrintRun::WaitForTimer() {
    view_.SetTimerDone(false);
    view_.SetTimerEnabled(true);
    QDeadlineTimer deadline(view_.TimerInterval(), Qt::PreciseTimer);
    while (!view_.IsTimerDone() && !stopped_ && !stopRequested_) {
        // Sleeps until an event arrives: a long wait costs no processor time.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // A page change stops the timer the wait depends on: the wait goes on to its end.
        if (!view_.IsTimerDone() && !stopped_ && !stopRequested_ && !view_.TimerEnabled())
            view_.StartTimerFor(int(deadline.remainingTime()));
    }
    if (stopRequested_)
        view_.SetTimerEnabled(false);
}

void PrintRun::AskToStop() {
    if (stopped_ || stopRequested_)
        return;
    if (prompts_.Confirm(QStringLiteral("Прервать печать ?")))
        stopRequested_ = true;
}

void PrintRun::EndSteps() {
    endStepsDone_ = true;
    word_.SetVisible(false);
    view_.HideRunList();
}

void PrintRun::StopForClose() {
    if (!running_ || stopped_)
        return;
    stopped_ = true;
    view_.SetTimerEnabled(false);
    // The run's file of what was done, before the program ends; the end steps come whatever.
    std::exception_ptr error;
    try {
        FinishFiles();
    } catch (...) {
        error = std::current_exception();
    }
    EndSteps();
    if (error)
        std::rethrow_exception(error);
}
