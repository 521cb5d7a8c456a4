#pragma once
// The one way our handlers run from Qt's signal, slot and event code. An error a handler raises
// ends that handler where it arose and goes to the application's error box; it never unwinds
// through Qt's frames, which are not built to be unwound.
#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

// The message of an error as the error box shows it: a full stop is added when the last
// character's code is above that of '.'.
QString ErrorBoxText(const QString& message);

// Message text of any exception (ours, std, or unknown).
QString ExceptionMessage(std::exception_ptr error);

// The application's error box: caption the title, error icon, "OK", the message as ErrorBoxText
// makes it. Never raises.
void ShowErrorBox(const QString& message) noexcept;

// Shows the error in flight in the application's error box; call only from a catch block.
void ReportHandlerError() noexcept;

// Runs the handler. False when it ended with an error (already shown).
template <class Handler>
bool RunGuarded(Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (...) {
        ReportHandlerError();
        return false;
    }
}

// A callable for connect() and widget callbacks that runs the handler guarded. Arguments the
// handler does not take (a button's checked state) are dropped.
template <class Handler>
auto Guarded(Handler handler) {
    return [handler = std::move(handler)](auto&&... args) noexcept {
        RunGuarded([&] {
            if constexpr (std::is_invocable_v<const Handler&, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else
                handler();
        });
    };
}
