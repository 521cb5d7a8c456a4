#pragma once
// The pacing settings: user's OK or a timer of 1 to 60 seconds between two greetings.
#include <QtGlobal>

class TRadioGroup;
class TSpinEdit;
class TTimer;

struct PacingControls {
    TRadioGroup& RadioGroup1;
    TSpinEdit& SpinEdit1;
    TTimer& Timer1;
    qint32& DelayMode;
    qint32& DelaySeconds;
};

// Takes the choice and the seconds from their controls, checks and clamps them, writes the
// seconds back, sets the timer's interval and shows the seconds field for the timer choice.
// Never enables or disables the timer.
void ApplyDelaySettings(PacingControls& c);

// Tick of the pacing timer: one tick per wait.
void Timer1Timer(TTimer& Timer1, bool& TimerDone);

inline constexpr int DefaultSecondsText = 3; // put into the field when its text is no number
inline constexpr int MinDelaySeconds = 1;
inline constexpr int MaxDelaySeconds = 60;
