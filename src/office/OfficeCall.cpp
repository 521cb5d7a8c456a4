#include "office/OfficeCall.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

int g_inFlight = 0; // window thread only
std::vector<std::function<void()>> g_afterCall;
IWaitObserver* g_observer = nullptr;
int g_visibleWaits = 0;

bool OnWindowThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

bool OfficeCallInFlight() { return OnWindowThread() && g_inFlight > 0; }

void SetWaitObserver(IWaitObserver* observer) { g_observer = observer; }
IWaitObserver* CurrentWaitObserver() { return g_observer; }

VisibleWait::VisibleWait(const WaitSubject& subject) : counted_(OnWindowThread()) {
    if (!counted_)
        return;
    outermost_ = g_visibleWaits++ == 0;
    if (outermost_ && g_observer)
        g_observer->WaitBegan(subject);
}

VisibleWait::~VisibleWait() {
    if (!counted_)
        return;
    --g_visibleWaits;
    if (outermost_ && g_observer)
        g_observer->WaitEnded();
}

bool VisibleWait::Ended() const { return outermost_ && g_observer && g_observer->EndRequested(); }

void AfterOfficeCall(std::function<void()> action) {
    if (!OfficeCallInFlight()) {
        action();
        return;
    }
    g_afterCall.push_back(std::move(action));
}

OfficeCallScope::OfficeCallScope() : counted_(OnWindowThread()) {
    if (counted_)
        ++g_inFlight;
}

OfficeCallScope::~OfficeCallScope() {
    if (!counted_ || --g_inFlight > 0)
        return;
    // Through the event loop, so that they run after the caller has taken the call's result,
    // and are put off again should another call be in flight by then.
    std::vector<std::function<void()>> actions;
    actions.swap(g_afterCall);
    for (auto& action : actions)
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
}

void OfficeCallSignal::Done() noexcept {
    std::lock_guard lock(mutex_);
    done_ = true;
    if (dispatcher_)
        dispatcher_->wakeUp();
    changed_.notify_all();
}

bool OfficeCallSignal::IsDone() const noexcept {
    std::lock_guard lock(mutex_);
    return done_;
}

bool WaitForOfficeCall(OfficeCallSignal& signal, std::chrono::steady_clock::time_point deadline) {
    QAbstractEventDispatcher* dispatcher = OnWindowThread() ? QAbstractEventDispatcher::instance() : nullptr;
    if (!dispatcher) {
        std::unique_lock lock(signal.mutex_);
        return signal.changed_.wait_until(lock, deadline, [&] { return signal.done_; });
    }

    {
        std::lock_guard lock(signal.mutex_);
        if (signal.done_)
            return true;
        signal.dispatcher_ = dispatcher;
    }
    const auto remaining = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    };
    // Timers wake the loop at the deadline and when the busy cursor is due.
    QTimer atDeadline;
    atDeadline.setSingleShot(true);
    atDeadline.setTimerType(Qt::PreciseTimer);
    atDeadline.start(int(std::clamp<qint64>(remaining().count(), 0, std::numeric_limits<int>::max())));
    bool busy = false;
    QTimer busyCursor;
    busyCursor.setSingleShot(true);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(&busyCursor, &QTimer::timeout, [&busy] {
            if (g_observer && g_observer->TakesInput())
                return;
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            busy = true;
        });
        busyCursor.start(int(kBusyCursorAfter.count()));
    }

    // Only a wait that is a visible wait's alone may be ended by the user: one inside a longer
    // wait (a question to the print service while waiting for room) runs to its end.
    const bool endable = g_visibleWaits == 1;
    bool done = false;
    for (;;) {
        done = signal.IsDone();
        if (done || remaining().count() <= 0 || (endable && g_observer && g_observer->EndRequested()))
            break;
        const bool windowUp = g_observer && g_observer->TakesInput();
        if (windowUp && busy) {
            // The wait window says what is going on, and must be usable.
            QGuiApplication::restoreOverrideCursor();
            busy = false;
        }
        QCoreApplication::processEvents(windowUp ? QEventLoop::WaitForMoreEvents
                                                 : QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
    {
        std::lock_guard lock(signal.mutex_);
        signal.dispatcher_ = nullptr;
        done = signal.done_;
    }
    // The input held back waits in the platform's queue, which is looked at again only when
    // the dispatcher is woken: wake it, or a click made meanwhile waits for the next event.
    dispatcher->wakeUp();
    if (busy)
        QGuiApplication::restoreOverrideCursor();
    return done;
}
