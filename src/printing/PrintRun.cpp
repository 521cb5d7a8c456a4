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

// The lines a box about lacking data names one by one; the rest it counts.
constexpr int kLackingLinesTold = 10;
// The longest text of a line the box quotes.
constexpr qsizetype kQuotedLine = 60;

QString Quoted(const QString& line) {
    const QString text = TrimSpaces(line);
    if (text.size() <= kQuotedLine)
        return text;
    qsizetype cut = kQuotedLine;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + u'\u2026';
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

    // The files' names for the whole list (column 1 names the person), the run writing those of
    // its own lines.
    QList<RunFiles::Person> people;
    for (int i = 0; i < lines.size(); ++i)
        if (ToPrint(lines[i]))
            people.append({i, RecipientLine(lines[i]).Person(), i >= first && i <= chosen->last});
    files_.emplace(pdf, view_.ListFile(), people);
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
    allMarkers_ = false;
    skipped_.clear();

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
    if (!ToPrint(lines[at]))
        return 0;
    const QString name = RecipientLine(lines[at]).Person();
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
    bool learnt = false;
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
        const QString item = view_.RunListItem(index);
        if (!ToPrint(item) || skipped_.contains(index))
            continue;
        // The template's markers are looked at once the first name is in hand: the window closed
        // or the run stopped meanwhile still prints that name, as during any office call.
        if (!learnt) {
            learnt = true;
            if (!LearnMarkers(first, last)) {
                if (interrupted())
                    return why();
                view_.HideProgress();
                return Outcome::Cancelled;
            }
            if (skipped_.contains(index))
                continue;
        }
        const RecipientLine line(item);
        const QString name = line.Person(); // column 1 names the person
        // Kept before the name is printed: a program ended meanwhile goes on with this name.
        KeepPlaceAt(index);
        MergeOptions options = view_.CurrentMergeOptions();
        if (files_->Wanted()) {
            options.keepPdf = [this, index](const QString& pdf) { files_->Keep(index, pdf); };
            options.print = !files_->OnlyFiles();
        }
        const bool merged = allMarkers_ ? merge_.PrintGreeting(options, line)
                                        : merge_.PrintGreeting(options, QString::fromLatin1(Marker), name);
        if (!merged) {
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
        if (ToPrint(view_.RunListItem(i)) && !skipped_.contains(i))
            return i;
    return count;
}

int PrintRun::NextNameIn(const QStringList& lines, int after) {
    for (int i = after + 1; i < lines.size(); ++i)
        if (ToPrint(lines[i]))
            return i;
    return int(lines.size());
}

bool PrintRun::LearnMarkers(int first, int last) {
    const TemplateMarkers markers = merge_.TemplateMarkersOf(view_.CurrentMergeOptions());
    allMarkers_ = !markers.OnlyFirstColumn();
    if (!allMarkers_)
        return true;
    QStringList told;
    for (int i = first; i < view_.RunListCount() && i <= last; ++i) {
        const QString item = view_.RunListItem(i);
        if (!ToPrint(item))
            continue;
        const QStringList lacking = RecipientLine(item).Lacking(markers);
        if (lacking.isEmpty())
            continue;
        skipped_.insert(i);
        if (told.size() < kLackingLinesTold)
            told << QStringLiteral("строка %1 «%2»: нет ").arg(QString::number(i + 1), Quoted(item)) +
                        lacking.join(QStringLiteral(", "));
    }
    if (skipped_.isEmpty())
        return true;
    // Closing or stopping meanwhile: there is nobody to ask, and nothing printed yet.
    if (stopped_ || stopRequested_)
        return false;
    QString text = QStringLiteral("В строках списка не хватает данных для шаблона :\n") + told.join(u'\n');
    if (skipped_.size() > told.size())
        text += QStringLiteral("\n\u2026 и ещё %1").arg(skipped_.size() - told.size());
    text += QStringLiteral("\nПропустить эти строки и печатать остальные ?");
    // Closed or stopped while the box was up: the answer came too late for anything to print.
    return prompts_.Confirm(text) && !stopped_ && !stopRequested_;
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
