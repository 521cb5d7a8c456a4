#pragma once
// Whether the program can show a window at all, and a start of the window system that, failing,
// ends the program with one line of its own instead of Qt's abort.
#include <QString>

#include <functional>

// False when no window system is named: neither DISPLAY nor WAYLAND_DISPLAY is set and
// QT_QPA_PLATFORM chooses no other platform.
bool DisplayNamed();

// While it lives, a window system that cannot be started ends the program: the line on standard
// error, then exit status `status`. The platform's own messages meanwhile are held back (Qt's,
// and what the display libraries write to standard error), and dropped once the start succeeded
// (unless QT_LOGGING_RULES or QT_DEBUG_PLUGINS asks for Qt's), so normal use prints nothing.
class WindowSystemStart {
public:
    WindowSystemStart(const QString& line, int status);
    ~WindowSystemStart();
    WindowSystemStart(const WindowSystemStart&) = delete;
    WindowSystemStart& operator=(const WindowSystemStart&) = delete;
};

// The line told when no window can be shown.
QString NoDisplayLine();

// While it lives, the loss of the window system (the X server or the Wayland compositor gone),
// after which Qt ends the program at once without closing its window, first runs `ending` (which
// must not raise: it ends what the program started and removes its temporary files), then ends
// the program with status 1 as Qt does, without the teardown an office call still under way in
// another thread could not live through.
class DisplayLossWatch {
public:
    explicit DisplayLossWatch(std::function<void()> ending);
    ~DisplayLossWatch();
    DisplayLossWatch(const DisplayLossWatch&) = delete;
    DisplayLossWatch& operator=(const DisplayLossWatch&) = delete;
};
