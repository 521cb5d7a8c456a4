#pragma once
// What the print run and the merge step ask the person at the desk and tell them. The window
// answers through its message boxes; a test answers for itself. The names and meanings are
// those of the program's boxes (ui/MessageBoxes.h), so one object can serve as both.
#include "util/Choice.h"

#include <QString>

class IRunPrompts {
public:
    using Choice = ::Choice;
    virtual ~IRunPrompts() = default;
    // The plain box; returns when it is closed.
    virtual void ShowMessage(const QString& text) = 0;
    // OK (true) or Cancel.
    virtual bool Confirm(const QString& text) = 0;
    // Yes (the default), No or Cancel.
    virtual Choice ConfirmYesNoCancel(const QString& text) = 0;
    // The plain box with "Прервать" beside OK; true when "Прервать" was pressed.
    virtual bool MessageOrStop(const QString& text) = 0;
};
