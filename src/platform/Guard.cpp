#include "platform/Guard.h"

#include "platform/Application.h"
#include "platform/MessageBoxes.h"

#include <exception>

void ReportHandlerError() noexcept {
    try {
        MessageBoxes().ShowException(ErrorBoxText(ExceptionMessage(std::current_exception())));
    } catch (...) {
        // Nothing is left to tell the user with.
    }
}
