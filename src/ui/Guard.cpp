/*
 * Turns an exception that ended a handler into text and shows it in the application's error box.
 * ReportHandlerError takes the error in flight, ExceptionMessage rethrows it to find its type, and
 * ShowErrorBox swallows a failure of the box itself, because its callers are noexcept.
 */
#include "ui/Guard.h"

#include "util/Exceptions.h"
#include "ui/MessageBoxes.h"

#include <exception>
#include <new>

QString ErrorBoxText(const QString& message) {
    // Codes decide: '?' (63) is above '.' (46) and '!' (33) below, so "Failed?" gains a stop and
    // "Failed!" does not.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

QString ExceptionMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, which would otherwise supply the
        // library's wording.
        return QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

void ShowErrorBox(const QString& message) noexcept {
    try {
        MessageBoxes().ShowException(ErrorBoxText(message));
    } catch (...) {
        // Nothing is left to tell the user with.
    }
}

void ReportHandlerError() noexcept {
    try {
        ShowErrorBox(ExceptionMessage(std::current_exception()));
    } catch (...) {
    }
}
