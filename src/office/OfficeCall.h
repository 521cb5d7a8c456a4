#pragma once
// The window thread waiting for the office. While an office call is in flight the thread keeps
// serving window-system events (painting, the clipboard, timers, posted events) but holds the
// user's input back until the call returns, and shows a busy cursor once the wait is noticeable.
// A close request that arrives meanwhile is carried out once no call is in flight.
//
// A wait the user may see (an office call, a full printer queue) is told to the wait observer the
// application installs; once its window is up, the user's input is no longer held back (the
// window decides what reaches Velmora's other windows), and the user may end the wait there.
#include <QString>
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
// thread it serves window-system events meanwhile (see above); elsewhere it just sleeps. It also
// ends, false, when the user ends the visible wait it serves (see VisibleWait).
bool WaitForOfficeCall(OfficeCallSignal& signal, std::chrono::steady_clock::time_point deadline);

// What a wait the user may see is for.
struct WaitSubject {
    enum Kind {
        OfficeAnswer, // the text processor
        RoomInQueue,  // room in the printer's full queue
        PrintService, // the print service's answer, about the printer when one is named
    };
    Kind kind = OfficeAnswer;
    QString printer; // RoomInQueue: the printer whose queue is full; PrintService: the one printed on
};

// Hears of the waits the user may see; the application puts one in place (its wait window).
// Only the outermost wait is told: waits inside it are part of it.
class IWaitObserver {
public:
    virtual ~IWaitObserver() = default;
    virtual void WaitBegan(const WaitSubject& subject) = 0;
    virtual void WaitEnded() = 0;
    // The user asked to end the wait in progress.
    virtual bool EndRequested() const = 0;
    // Its window is up and takes the user's input: the wait no longer holds input back.
    virtual bool TakesInput() const = 0;
};

// nullptr: none. Not owned; window thread only.
void SetWaitObserver(IWaitObserver* observer);
IWaitObserver* CurrentWaitObserver();

// Marks a wait the user may see for its lifetime (on the window thread; elsewhere it does
// nothing). The waits for the office inside it end early only when it is theirs alone.
class VisibleWait {
public:
    explicit VisibleWait(const WaitSubject& subject);
    ~VisibleWait();
    VisibleWait(const VisibleWait&) = delete;
    VisibleWait& operator=(const VisibleWait&) = delete;

    // The user ended this wait (only the outermost one can be ended).
    bool Ended() const;

private:
    bool counted_;
    bool outermost_ = false;
};

// How long a wait lasts before the cursor shows that the program is busy.
inline constexpr std::chrono::milliseconds kBusyCursorAfter{150};
