#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

// A timer whose Interval is a property: changing it while enabled restarts the count.
class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent = nullptr);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    // Enabled, but the next tick comes after ms instead of Interval (to resume a stopped wait).
    void StartFor(int ms);
    std::function<void()> OnTimer;
    // Runs the tick handler as if the time had come (tests).
    void Fire();

private:
    void Update();
    QTimer timer_;
    bool enabled_ = false;
    int interval_ = 1000;
};
