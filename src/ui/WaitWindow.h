#pragma once
// The small window over Velmora's window that says what a long wait is for (the office's answer,
// the print service's, room in a full printer queue), counts its seconds, and lets the user end it with "Прервать".
// While it is up its own input is served at once; the windows below take none, as under any
// modal window, except a close request (their title-bar close, and the controls let through),
// which their window carries out once the wait has ended.
#include "office/OfficeCall.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

class QLabel;
class QPushButton;

// How long a wait lasts before its window appears.
inline constexpr std::chrono::milliseconds kWaitWindowAfter{3000};

// Where the window reads the time its seconds count from: the steady clock, unless a test gives
// one of its own that needs no real seconds to pass.
using WaitClock = std::function<std::chrono::steady_clock::time_point()>;

class WaitWindow final : public QDialog, public IWaitObserver {
    Q_OBJECT
public:
    // Stands over `over` (its parent); appears once a wait has lasted `showAfter`.
    explicit WaitWindow(QWidget* over, std::chrono::milliseconds showAfter = kWaitWindowAfter,
                        WaitClock clock = nullptr);
    ~WaitWindow() override;

    // A control of the windows below that stays usable during a wait: the close button, whose
    // click asks to close.
    void LetThrough(QWidget* control);

    void WaitBegan(const WaitSubject& subject) override;
    void WaitEnded() override;
    bool EndRequested() const override { return endRequested_; }
    bool TakesInput() const override { return isVisible(); }

    QString Text() const;
    QString SecondsText() const;
    QPushButton* EndButton() const { return end_; }

    // The words for what a wait is for, as the window shows them.
    static QString TextFor(const WaitSubject& subject);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override {} // Esc leaves it standing: only "Прервать" ends a wait

private:
    void Appear();
    void Count();
    bool LetThroughTarget(const QWidget* target) const;

    QLabel* text_;
    QLabel* seconds_;
    QPushButton* end_;
    QTimer showTimer_;
    QTimer tick_;
    WaitClock clock_;
    std::chrono::steady_clock::time_point began_{};
    bool waiting_ = false;
    bool endRequested_ = false;
    QList<QPointer<QWidget>> letThrough_;
};
