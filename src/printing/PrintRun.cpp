#include "printing/PrintRun.h"

#include "platform/MessageBoxes.h"
#include "platform/Word.h"
#include "platform/widgets/Timer.h"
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

int TPrintRun::Percent(int index, int lines) {
    const double value = double(index) / double(lines) * 100.0;
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(saved);
    return int(rounded);
}

void TPrintRun::Execute() {
    if (running_)
        return; // a second run inside the first would share its timer and list

    if (view_.ListLineCount() == 0)
        return;
    timer_.SetEnabled(false);
    view_.ApplyDelaySettings();
    templateFileName_ = TrimSpaces(view_.TemplateText());
    if (templateFileName_.isEmpty()) {
        ShowMessage(QStringLiteral("Файл документа-шаблона не задан !"));
        return;
    }
    if (!QFileInfo(templateFileName_).isFile()) {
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

void TPrintRun::Run() {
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

void TPrintRun::WaitForTimer() {
    timerDone_ = false;
    timer_.SetEnabled(true);
    QDeadlineTimer deadline(timer_.Interval(), Qt::PreciseTimer);
    while (!timerDone_ && !stopped_) {
        // Sleeps until an event arrives: a long wait costs no processor time.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // A page change stops the timer the wait depends on: the wait goes on to its end.
        if (!timerDone_ && !stopped_ && !timer_.Enabled())
            timer_.StartFor(int(deadline.remainingTime()));
    }
}

void TPrintRun::EndSteps() {
    endStepsDone_ = true;
    word_.SetVisible(false);
    view_.HideRunList();
}

void TPrintRun::StopForClose() {
    if (!running_ || stopped_)
        return;
    stopped_ = true;
    timer_.SetEnabled(false);
    EndSteps();
}
