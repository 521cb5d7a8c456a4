#pragma once
// Requests from outside to end the program: SIGTERM and SIGINT, and the desktop session's end.
// Each one reaches the window thread as an ordinary call, so it can close the main window the
// way its close box does.
#include <QObject>
#include <functional>

class QSocketNotifier;

class TEndRequests : public QObject {
    Q_OBJECT
public:
    // onRequest runs on the window thread, through the guard, once for each request. One object
    // at a time; the signals' earlier handling comes back when it is destroyed. After the first
    // signal a second one of the same kind ends the program at once, for a program that hangs.
    explicit TEndRequests(std::function<void()> onRequest, QObject* parent = nullptr);
    ~TEndRequests() override;

private:
    void Drain();

    std::function<void()> onRequest_;
    QSocketNotifier* notifier_ = nullptr;
};

// Closes the modal boxes and dialogs that are open, innermost first, as their close box would.
void CloseModalWindows();
