#pragma once
// The print run's questions and messages, asked in the program's message boxes.
#include "printing/RunPrompts.h"
#include "ui/MessageBoxes.h"

class BoxPrompts final : public IRunPrompts {
public:
    void ShowMessage(const QString& text) override { MessageBoxes().ShowMessage(text); }
    bool Confirm(const QString& text) override { return MessageBoxes().Confirm(text); }
    Choice ConfirmYesNoCancel(const QString& text) override { return MessageBoxes().ConfirmYesNoCancel(text); }
    bool MessageOrStop(const QString& text) override { return MessageBoxes().MessageOrStop(text); }
};
