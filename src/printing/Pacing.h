#pragma once
// The pacing settings: the user's OK or a timer of 1 to 60 seconds between two greetings.
#include <QString>
#include <QtGlobal>

struct PacingSettings {
    qint32 DelayMode = 0;    // 0 waits for the user's OK, 1 for the timer
    qint32 DelaySeconds = 1; // length of a timed wait
};

// What ApplyDelaySettings takes over from the pacing choice (-1 when none is selected) and the
// seconds field's text: the mode clamped to 0..1; the seconds read as the field reads its value,
// 3 when the text is no number at all, clamped to 1..60. The field then shows DelaySeconds.
PacingSettings ReadPacingSettings(int choice, const QString& secondsText);

inline constexpr int DefaultSecondsText = 3; // put into the field when its text is no number
