#pragma once
// The program's four kinds of message box, behind an interface so that tests can answer them.
#include "util/Choice.h"

#include <QString>

class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    // Plain box: caption the application title, no icon, one "OK" (Enter and Esc press it).
    virtual void ShowMessage(const QString& text) = 0;
    // "Confirm", question icon, "OK" (default) and "Cancel" (Esc, close box). True for OK.
    virtual bool Confirm(const QString& text) = 0;
    // The plain box with a second button "Прервать" right of "OK" and next in the Tab order;
    // "OK" stays the default and Enter and Esc press it. True when "Прервать" was pressed.
    virtual bool MessageOrStop(const QString& text) {
        ShowMessage(text);
        return false;
    }
    // "Confirm", question icon, "Yes" (default, Enter), "No" and "Cancel" (Esc, close box).
    using Choice = ::Choice;
    virtual Choice ConfirmYesNoCancel(const QString& text) { return Confirm(text) ? Choice::Yes : Choice::Cancel; }
    // "Confirm", question icon, "Yes" (default, Enter) and "No" (Esc, close box). True for Yes.
    virtual bool ConfirmYesNo(const QString& text) { return ConfirmYesNoCancel(text) == Choice::Yes; }
    // "Error", error icon, one "OK".
    virtual void LaunchError(const QString& text) = 0;
    // Unhandled error: caption the application title, error icon, "OK". Text is final.
    virtual void ShowException(const QString& text) = 0;
    // A system sound: MB_ICONERROR (16) for a failed launch, 0 for the plain beep.
    virtual void Beep(unsigned type) = 0;
};

// The boxes in use: the real Qt ones unless a test has put its own in place.
IMessageBoxes& MessageBoxes();
// Put a replacement in place (nullptr restores the real boxes). Not owned.
void SetMessageBoxes(IMessageBoxes* boxes);

// The real boxes.
IMessageBoxes& QtMessageBoxes();

inline void ShowMessage(const QString& text) { MessageBoxes().ShowMessage(text); }

inline void MessageBeep(unsigned type) { MessageBoxes().Beep(type); }

// Closes the modal boxes and dialogs that are open, innermost first, as their close box would.
void CloseModalWindows();
