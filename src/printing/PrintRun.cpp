#include "printing/PrintRun.h"

#include "platform/MessageBoxes.h"
#include "platform/Word.h"
#include "platform/widgets/Gauge.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/Memo.h"
#include "platform/widgets/RadioGroup.h"
#include "platform/widgets/Timer.h"
#include "util/Text.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <cfenv>
#include <cmath>

namespace {

struct Flag {
    bool& value;
    explicit Flag(bool& v) : value(v) { value = true; }
    ~Flag() { value = false; }
};

QStringList MemoLines(const TMemo& memo) {
    QStringList lines;
    const int count = memo.LinesCount();
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines << memo.Line(i);
    return lines;
}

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

    if (c_.Memo1.LinesCount() == 0)
        return;
    c_.Timer1.SetEnabled(false);
    c_.ApplyDelaySettings();
    c_.TemplateFileName = TrimSpaces(c_.Edit1.text());
    if (c_.TemplateFileName.isEmpty()) {
        ShowMessage(QStringLiteral("Файл документа-шаблона не задан !"));
        return;
    }
    if (!QFileInfo(c_.TemplateFileName).isFile()) {
        ShowMessage(QStringLiteral("Файл документа-шаблона не найден !"));
        return;
    }
    if (!MessageBoxes().Confirm(QStringLiteral("Печатаем ?")))
        return;

    Flag running(running_);
    stopped_ = false;
    endStepsDone_ = false;

    c_.Gauge1.show();
    c_.Gauge1.SetProgress(0);
    c_.ListBox1.SetItems(MemoLines(c_.Memo1));
    c_.ListBox1.show();
    c_.ListBox1.raise();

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
    while (index < c_.ListBox1.ItemCount() - 1) {
        if (stopped_)
            return;
        ++index;
        int lines = c_.Memo1.LinesCount();
        if (lines == 0)
            lines = c_.ListBox1.ItemCount(); // the editor was emptied meanwhile: count the run's own list
        c_.Gauge1.SetProgress(Percent(index, lines));
        QCoreApplication::processEvents();
        if (stopped_)
            return;
        c_.ListBox1.SetItemIndex(index);
        const QString name = TrimSpaces(c_.ListBox1.Item(index));
        if (name.isEmpty())
            continue;
        if (!c_.PrintGreeting(QString::fromLatin1(Marker), name)) {
            failed = true;
            index = c_.ListBox1.ItemCount() + 1;
        } else if (c_.RadioGroup1.ItemIndex() > 0) {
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
        c_.Gauge1.SetProgress(100);
        ShowMessage(QStringLiteral("Список исчерпан"));
    }
    c_.Gauge1.hide();
}

void TPrintRun::WaitForTimer() {
    Flag waiting(waiting_);
    c_.TimerDone = false;
    c_.Timer1.SetEnabled(true);
    QDeadlineTimer deadline(c_.Timer1.Interval(), Qt::PreciseTimer);
    while (!c_.TimerDone && !stopped_) {
        // Sleeps until an event arrives: a long wait costs no processor time.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // A page change stops the timer the wait depends on: the wait goes on to its end.
        if (!c_.TimerDone && !stopped_ && !c_.Timer1.Enabled())
            c_.Timer1.StartFor(int(deadline.remainingTime()));
    }
}

void TPrintRun::EndSteps() {
    endStepsDone_ = true;
    c_.WordApplication1.SetVisible(false);
    c_.ListBox1.hide();
}

void TPrintRun::StopForClose() {
    if (!running_ || stopped_)
        return;
    stopped_ = true;
    c_.Timer1.SetEnabled(false);
    EndSteps();
}
