/*
 * Keeps an exception thrown in an event handler from ending the event loop: notify catches it, and
 * the report turns it into text with ExceptionMessage, then ErrorBoxText, before a message box
 * shows it.
 */
#include "platform/Application.h"

#include "platform/Exceptions.h"
#include "platform/Guard.h"
#include "platform/MessageBoxes.h"

#include <new>

namespace {
TApplication* g_application = nullptr;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) { g_application = this; }

TApplication* Application() { return g_application; }

QString ErrorBoxText(const QString& message) {
    // 'd' (100) is above '.' (46), so "Failed" gets a stop; "Done!" ends in 33 and stays as it is.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

QString ExceptionMessage(std::exception_ptr error) {
    try {
        // The pointer must not be null, since rethrowing a null one is undefined. std::bad_alloc
        // is caught ahead of its base std::exception, or its own text would never be used.
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void TApplication::HandleException() noexcept { ReportHandlerError(); }

void TApplication::ShowException(const QString& message) noexcept {
    try {
        MessageBoxes().ShowException(ErrorBoxText(message));
    } catch (...) {
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The handler ends where it failed; the loop goes on.
        HandleException();
        return true;
    }
}
