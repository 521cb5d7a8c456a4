#pragma once
// Reports on standard output, as nanoseconds of the monotonic clock, the moment the first top-level
// window has been painted, then quits (after idling for idleMs when asked). Shared by both sides of
// the start-up benchmark, so they are measured the same way.
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

class FirstPaintReporter : public QObject {
public:
    explicit FirstPaintReporter(int idleMs) : idleMs_(idleMs) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!done_ && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->isWindow()) {
                done_ = true;
                // Runs once this paint and the rest of the window's painting are finished.
                QTimer::singleShot(0, this, [this] {
                    timespec now{};
                    clock_gettime(CLOCK_MONOTONIC, &now);
                    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                    std::fflush(stdout);
                    QTimer::singleShot(idleMs_, qApp, &QCoreApplication::quit);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int idleMs_;
    bool done_ = false;
};
