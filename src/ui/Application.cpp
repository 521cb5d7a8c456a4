#include "ui/Application.h"

#include "ui/Guard.h"

namespace {
TApplication* g_application = nullptr;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) { g_application = this; }

TApplication* Application() { return g_application; }

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The handler ends where it failed; the loop goes on.
        ReportHandlerError();
        return true;
    }
}
