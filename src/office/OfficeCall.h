#pragma once
// The window thread waiting for the office. While an office call is in flight the thread keeps
// serving window-system events (painting, the clipboard, timers, posted events) but holds the
// user's input back until the call returns, and shows a busy cursor once the wait is noticeable.
// A close request that arrives meanwhile is carried out once no call is in flight.
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class QAbstractEventDispatcher;

// True while the window thread waits for an office call.
bool OfficeCallInFlight();

// Runs `action` once no office call is in flight: at once when none is, else from the event
// loop right after the call returns.
void AfterOfficeCall(std::function<void()> action);

// Marks an office call in flight for its lifetime. On any thread but the window's it does nothing.
class OfficeCallScope {
public:
    OfficeCallScope();
    ~OfficeCallScope();
    OfficeCallScope(const OfficeCallScope&) = delete;
    OfficeCallScope& operator=(const OfficeCallScope&) = delete;

private:
    bool counted_;
};

// Told by the thread that does the work when it is done; shared with the thread that waits.
class OfficeCallSignal {
public:
    void Done() noexcept;
    bool IsDone() const noexcept;

private:
    friend bool WaitForOfficeCall(OfficeCallSignal&, std::chrono::steady_clock::time_point);
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QAbstractEventDispatcher* dispatcher_ = nullptr; // the waiting window thread's, while it waits
    bool done_ = false;
};

// Waits until the signal is done or the deadline has passed; true when done. On the window
// thread it serves window-system events meanwhile (see above); elsewhere it just sleeps.
bool WaitForOfficeCall(OfficeCallSignal& signal, std::chrono::steady_clock::time_point deadline);

// How long a wait lasts before the cursor shows that the program is busy.
inline constexpr std::chrono::milliseconds kBusyCursorAfter{150};
