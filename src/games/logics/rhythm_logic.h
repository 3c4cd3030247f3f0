// A plain LCD alarm clock without a game: the clock, the alarm, and the setting of both, with
// the Time, Alarm, Reset, Left and Right buttons only.
#pragma once

#include "games/handheld_logic.h"

namespace bk {

// The rhythm handheld's own fields at their power-on values; its Reset assigns a fresh copy.
struct RhythmFields {
    ButtonFlags Buttons;  // Time, Alarm, Reset, Left and Right only
    PressLatch AlarmLatch;
    PressLatch LeftLatch;
    PressLatch RightLatch;
};

class RhythmLogic : public HandheldLogic, public RhythmFields {
public:
    static constexpr int SegmentCount = 26;
    // The time is set by hand after power-on; the computer's clock takes over only from the
    // first Time or Alarm press.
    static constexpr bool kIgnoresClockInPowerOn = true;
    // A clock has no score to keep.
    static constexpr bool kKeepsScore = false;

    // The states of the clock, numbered as traces and tests know them.
    enum StateId : std::int32_t {
        PowerOn = 0,  // time setting
        Clock = 1,
        AlarmSetting = 2,
        AlarmTime = 3,  // alarm time shown while Time is held
        ClockEntry = 4,
    };

    RhythmLogic(SegmentStates segments, SoundCode& sound);

    void Reset() override;

    void SetButtons(ButtonMask mask);
    void Step();

    // The version of this logic's save-state fields: raise it whenever Serialize changes.
    static constexpr std::uint16_t kStateVersion = 1;
    // Names every field of the logic for a save state (see games/game_state.h).
    void Serialize(StateArchive& archive);

private:
    bool ModeButtonsHeld();
    void Redraw();
    void DrawAlarmSymbol();
};

}  // namespace bk
