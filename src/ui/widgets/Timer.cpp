/*
 * Drives a repeating timer from an enabled flag and an interval; a change to either restarts the
 * count through Update. StartFor gives a single tick its own length.
 */
#include "ui/widgets/Timer.h"

#include "ui/Guard.h"

TTimer::TTimer(QObject* parent) : QObject(parent) {
    timer_.setTimerType(Qt::PreciseTimer); // a wait lasts its full length, never less
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Restored before the handler runs, so a StartFor or SetInterval made inside OnTimer is
        // not overwritten.
        timer_.setInterval(interval_); // after a StartFor
        if (OnTimer)
            RunGuarded(OnTimer);
    });
}

void TTimer::Update() {
    timer_.stop();
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Update();
}

void TTimer::SetInterval(int ms) {
    if (ms == interval_)
        return;
    interval_ = ms;
    Update();
}

void TTimer::StartFor(int ms) {
    enabled_ = true;
    timer_.stop();
    timer_.start(ms < 0 ? 0 : ms);
}

void TTimer::Fire() {
    if (OnTimer)
        RunGuarded(OnTimer);
}
