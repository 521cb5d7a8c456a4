#include "printing/Pacing.h"

#include "platform/widgets/RadioGroup.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/widgets/Timer.h"
#include "util/Text.h"

void ApplyDelaySettings(PacingControls& c) {
    c.DelayMode = c.RadioGroup1.ItemIndex();
    if (!IsNumber(c.SpinEdit1.Text()))
        c.SpinEdit1.SetValue(DefaultSecondsText);
    if (c.DelayMode < 0)
        c.DelayMode = 0;
    if (c.DelayMode > 1)
        c.DelayMode = 1;
    c.DelaySeconds = c.SpinEdit1.Value();
    if (c.DelaySeconds < MinDelaySeconds)
        c.DelaySeconds = MinDelaySeconds;
    if (c.DelaySeconds > MaxDelaySeconds)
        c.DelaySeconds = MaxDelaySeconds;
    c.SpinEdit1.SetValue(c.DelaySeconds);
    c.Timer1.SetInterval(c.DelaySeconds * 1000);
    if (c.DelayMode == 0)
        c.SpinEdit1.hide();
    else
        c.SpinEdit1.show();
}

void Timer1Timer(TTimer& Timer1, bool& TimerDone) {
    Timer1.SetEnabled(false);
    TimerDone = true;
}
