#include "printing/Pacing.h"

#include "files/Settings.h"
#include "util/Text.h"

#include <algorithm>

PacingSettings ReadPacingSettings(int choice, const QString& secondsText) {
    PacingSettings s;
    s.DelayMode = ClampDelayMode(choice);
    int seconds = DefaultSecondsText;
    // A text that is a number but no integer reads as the field's minimum.
    if (IsNumber(secondsText) && !ParseSpinInteger(secondsText, seconds))
        seconds = kMinDelaySeconds;
    s.DelaySeconds = ClampDelaySeconds(seconds);
    return s;
}
