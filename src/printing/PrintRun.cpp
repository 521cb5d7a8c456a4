#include "printing/PrintRun.h"

#include "ui/MessageBoxes.h"
#include "office/Word.h"
#include "util/Text.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <cfenv>
#include <cmath>

namespace {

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
    if (running_)
        return; // a second run inside the first would share its timer and list

    if (view_.ListLineCount() == 0)
        return;
    view_.SetTimerEnabled(false);
    view_.ApplyDelaySettings();
    const QString templateFileName = TrimSpaces(view_.TemplateText());
    view_.SetTemplateFileName(templateFileName);
    if (templateFileName.isEmpty()) {
        ShowMessage(QStringLiteral("Файл документа-шаблона не задан !"));
        return;
    }
    if (!QFileInfo(templateFileName).isFile()) {
        ShowMessage(QStringLiteral("Файл документа-шаблона не найден !"));
        return;
    }
    if (!MessageBoxes().Confirm(QStringLiteral("Печатаем ?")))
        return;

    Flag running(running_);
    stopped_ = false;
    endStepsDone_ = false;

    view_.ShowProgress();
    view_.SetProgress(0);
    view_.ShowRunList(view_.ListLines());

    try {
        Run();
    } catch (...) {
        if (!endStepsDone_)
            EndSteps(); // an error here replaces the one in flight
        throw;
    }
    if (!endStepsDone_)
        EndSteps();
}

void PrintRun::Run() {
    int index = -1;
    bool failed = false;
    while (index < view_.RunListCount() - 1) {
        if (stopped_)
            return;
        ++index;
        int lines = view_.ListLineCount();
        if (lines == 0)
            lines = view_.RunListCount(); // the editor was emptied meanwhile: count the run's own list
        view_.SetProgress(Percent(index, lines));
        QCoreApplication::processEvents();
        if (stopped_)
            return;
        view_.HighlightRunItem(index);
        const QString name = TrimSpaces(view_.RunListItem(index));
        if (name.isEmpty())
            continue;
        if (!merge_.PrintGreeting(view_.CurrentMergeOptions(), QString::fromLatin1(Marker), name)) {
            failed = true;
            index = view_.RunListCount() + 1;
        } else if (view_.PacingChoice() > 0) {
            WaitForTimer();
        } else {
            ShowMessage(QStringLiteral("По окончанию печати для : \"") + name +
                        QStringLiteral("\" нажмите кнопку Ok"));
        }
    }
    if (stopped_)
        return;

    if (failed) {
        ShowMessage(QStringLiteral("Печать прекращена ввиду ошибок"));
    } else {
        view_.SetProgress(100);
        ShowMessage(QStringLiteral("Список исчерпан"));
    }
    view_.HideProgress();
}

void PrintRun::WaitForTimer() {
    view_.SetTimerDone(false);
    view_.SetTimerEnabled(true);
    QDeadlineTimer deadline(view_.TimerInterval(), Qt::PreciseTimer);
    while (!view_.IsTimerDone() && !stopped_) {
        // Sleeps until an event arrives: a long wait costs no processor time.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // A page change stops the timer the wait depends on: the wait goes on to its end.
        if (!view_.IsTimerDone() && !stopped_ && !view_.TimerEnabled())
            view_.StartTimerFor(int(deadline.remainingTime()));
    }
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
    EndSteps();
}
