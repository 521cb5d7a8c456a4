#pragma once
// Message boxes that answer themselves and remember what they showed, and the beeps sounded. They
// answer the print run's questions too, as the window's boxes do.
#include "printing/RunPrompts.h"
#include "ui/MessageBoxes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class FakeBoxes final : public IMessageBoxes, public IRunPrompts {
public:
    using Choice = ::Choice;
    FakeBoxes() { SetMessageBoxes(this); }
    ~FakeBoxes() override { SetMessageBoxes(nullptr); }
    FakeBoxes(const FakeBoxes&) = delete;
    FakeBoxes& operator=(const FakeBoxes&) = delete;

    // "kind: text" in order; kinds: message, confirm, choice, save (the question before an unsaved
    // list is let go), yesno, launch, error
    QStringList shown;
    QList<bool> confirmAnswers;  // answers to Confirm in turn; OK when none are left
    QList<bool> stopAnswers;     // answers to the box with "Прервать" in turn (true: Прервать); OK when none are left
    QList<Choice> choiceAnswers; // answers to Yes/No/Cancel in turn; Yes when none are left
    QList<bool> yesNoAnswers;    // answers to Yes/No in turn (true: Yes); Yes when none are left
    // Answers to the question before an unsaved list is let go (kind "save"), apart from the other
    // Yes/No/Cancel questions; No when none are left, so that a test about something else closes its window
    // with a typed list as it always did.
    QList<Choice> saveAnswers;
    QStringList stoppable;       // the texts of the boxes that had "Прервать" (also in shown, as messages)
    QList<unsigned> beeps;       // the sound of each beep
    std::function<void(const QString& kind, const QString& text)> onShow;

    void ShowMessage(const QString& text) override { Record(QStringLiteral("message"), text); }
    bool Confirm(const QString& text) override {
        Record(QStringLiteral("confirm"), text);
        return confirmAnswers.isEmpty() ? true : confirmAnswers.takeFirst();
    }
    bool MessageOrStop(const QString& text) override {
        stoppable << text;
        Record(QStringLiteral("message"), text);
        return stopAnswers.isEmpty() ? false : stopAnswers.takeFirst();
    }
    Choice ConfirmYesNoCancel(const QString& text) override {
        if (text == QStringLiteral("Сохранить изменения в списке поздравляемых ?")) {
            Record(QStringLiteral("save"), text);
            return saveAnswers.isEmpty() ? Choice::No : saveAnswers.takeFirst();
        }
        Record(QStringLiteral("choice"), text);
        return choiceAnswers.isEmpty() ? Choice::Yes : choiceAnswers.takeFirst();
    }
    bool ConfirmYesNo(const QString& text) override {
        Record(QStringLiteral("yesno"), text);
        return yesNoAnswers.isEmpty() ? true : yesNoAnswers.takeFirst();
    }
    void LaunchError(const QString& text) override { Record(QStringLiteral("launch"), text); }
    void ShowException(const QString& text) override { Record(QStringLiteral("error"), text); }
    void Beep(unsigned type) override { beeps << type; }

    QStringList Texts(const QString& kind) const {
        QStringList out;
        const QString prefix = kind + QStringLiteral(": ");
        for (const QString& s : shown)
            if (s.startsWith(prefix))
                out << s.mid(prefix.size());
        return out;
    }

    void Clear() {
        shown.clear();
        confirmAnswers.clear();
        stopAnswers.clear();
        choiceAnswers.clear();
        yesNoAnswers.clear();
        saveAnswers.clear();
        stoppable.clear();
        beeps.clear();
        onShow = nullptr;
    }

private:
    void Record(const QString& kind, const QString& text) {
        shown << kind + QStringLiteral(": ") + text;
        if (onShow)
            onShow(kind, text);
    }
};
