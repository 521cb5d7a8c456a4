#pragma once
// Requests from outside to end the program: SIGTERM and SIGINT, and the desktop session's end.
// Each one reaches the window thread as an ordinary call, so it can close the main window the
// way its close box does.
#include <QObject>
#include <functional>

class QSocketNotifier;

// Who asks the program to end, and whether the user may be asked first.
enum class EndRequest {
    Signal,         // SIGTERM or SIGINT: nobody is there to answer
    Session,        // the desktop session ends and lets the program ask the user
    SessionUnasked, // the desktop session ends and lets nobody be asked
};

class EndRequests : public QObject {
    Q_OBJECT
public:
    // onRequest runs on the window thread once for each request, from Qt's event code: it must
    // not raise (pass it through the guard). It returns whether the program ends; a session's end
    // that it refuses (the user kept the window) is cancelled. One object at a time; the signals'
    // earlier handling comes back when it is destroyed. After the first signal a second one of the
    // same kind ends the program at once, for a program that hangs.
    explicit EndRequests(std::function<bool(EndRequest)> onRequest, QObject* parent = nullptr);
    ~EndRequests() override;

private:
    void Drain();

    std::function<bool(EndRequest)> onRequest_;
    QSocketNotifier* notifier_ = nullptr;
};
