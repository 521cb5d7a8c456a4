#include "printing/Pacing.h"

#include "util/Text.h"

#include <algorithm>

PacingSettings ReadPacingSettings(int choice, const QString& secondsText) {
    PacingSettings s;
    s.DelayMode = std::clamp(choice, 0, 1);
    int seconds = DefaultSecondsText;
    // A text that is a number but no integer reads as the field's minimum.
    if (IsNumber(secondsText) && !ParseSpinInteger(secondsText, seconds))
        seconds = MinDelaySeconds;
    s.DelaySeconds = std::clamp(seconds, MinDelaySeconds, MaxDelaySeconds);
    return s;
}
