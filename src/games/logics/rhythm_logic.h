// A plain LCD alarm clock without a game: the clock, the alarm, and the setting of both, with
// the Time, Alarm, Reset, Left and Right buttons only.
#pragma once

#include "games/handheld_logic.h"

namespace bk {

class RhythmLogic : public HandheldLogic {
public:
    static constexpr int SegmentCount = 26;
    // The time is set by hand after power-on; the computer's clock takes over only from the
    // first Time or Alarm press.
    static constexpr bool kIgnoresClockInPowerOn = true;
    // A clock has no score to keep.
    static constexpr bool kKeepsScore = false;

    RhythmLogic(SegmentStates segments, SoundCode& sound);

    void Reset() override;

    void SetButtons(ButtonMask mask);
    void Step();

    ButtonFlags Buttons;  // Time, Alarm, Reset, Left and Right only
    PressLatch AlarmLatch;
    PressLatch LeftLatch;
    PressLatch RightLatch;

private:
    bool ModeButtonsHeld();
    void Redraw();
    void DrawAlarmSymbol();
};

}  // namespace bk
