// The octopus game: a figure walks with Left and Right between the base (position 0) and the
// goal (position 5). At the goal a Right press picks up a load (1 point); carried back
// into the base it earns 3 more. Four arms of an octopus (the first with two alternative
// branches, so that five counters reach the five positions) grow and shrink at random; an
// arm at full reach catches the figure standing under it. Three catches end the game; the
// spare figures wait in the base. Between games the clock shows a self-playing demonstration.
#pragma once

#include <array>
#include <cstdint>

#include "games/handheld_logic.h"

namespace bk {

// The octopus game's own fields at their power-on values; its Reset assigns a fresh copy.
struct OctopusFields {
    // The five arm counters: branch 1A, branch 1B, arms 2, 3 and 4.
    static constexpr int kArmCount = 5;

    std::int32_t PlayerPos = 0;  // 0 the base, 1..5 towards the goal
    std::int32_t BaseWait = 0;   // play ticks the figure may still stay in the base
    bool Carrying = false;
    std::array<std::int32_t, kArmCount> Arms{};  // growth counters, 0 withdrawn
    bool BlinkPhase = false;                     // toggles every second after the game ends
    std::int32_t MovingArm = 0;                  // the counter that may move at the next tick
    std::uint8_t PickupPause = 0;                // play ticks before the next pick-up
    ButtonFlags Buttons;                         // Game A, Game B, Time, Alarm, Reset, Left, Right
    PressLatch AlarmLatch;
    PressLatch LeftLatch;
    PressLatch RightLatch;
};

class OctopusLogic : public HandheldLogic, public OctopusFields {
public:
    static constexpr int SegmentCount = 69;

    // The states of the game, numbered as traces and tests know them.
    enum StateId : std::int32_t {
        PowerOn = 0,  // time setting, every figure lit
        Demo = 1,     // clock with demonstration
        AlarmSetting = 2,
        AlarmTime = 3,  // alarm time shown while Time is held
        GameStart = 4,  // best score shown while Game A or B is held
        Play = 5,
        PlayStarts = 6,  // play starts, or resumes after a catch
        ClockEntry = 7,
        DemoResumes = 8,
        Pickup = 9,
        PickupDone = 10,
        Delivery = 11,  // 11, 12
        DeliveryDone = 13,
        DemoPickup = 14,  // 14, 15
        DemoPickupDone = 16,
        DemoDelivery = 17,  // 17, 18
        DemoDeliveryDone = 19,
        Caught = 20,
        CaughtFrames = 21,  // 21..27
        CaughtCounted = 28,
        DemoCaught = 29,  // 29..36
        DemoCaughtCounted = 37,
        Bonus = 38,  // 38..41: the spare figures blink
        BonusDone = 42,
        GameOver = 43,
    };

    // Per counter: the largest value (after it the arm is withdrawn) and the position of the
    // figure it catches at full reach, which is half of the largest value plus one.
    static constexpr std::array<std::int32_t, kArmCount> kArmMaximum = {5, 7, 9, 7, 5};
    static constexpr std::array<std::int32_t, kArmCount> kArmThreatens = {1, 2, 3, 4, 5};
    static constexpr std::int32_t ArmReach(int arm) { return kArmMaximum[static_cast<std::size_t>(arm)] / 2 + 1; }

    OctopusLogic(SegmentStates segments, SoundCode& sound);

    void Reset() override;

    void SetButtons(ButtonMask mask) { Buttons = ButtonFlags::FromMask(mask); }
    void Step();

    // The version of this logic's save-state fields: raise it whenever Serialize changes.
    static constexpr std::uint16_t kStateVersion = 1;
    // Names every field of the logic for a save state (see games/game_state.h).
    void Serialize(StateArchive& archive);

    // The play tick period in ms.
    std::int32_t PlayTickPeriod() const;

private:
    void StepTimeSetting(bool alarm);
    void StepDemonstration();
    void StepGameStart();
    void StepPlay();
    void StepPickupDone();
    void StepDeliveryDone();
    void StepCaughtCounted();
    void StepGameOver();

    bool ModeButtonsHeld();
    // Left and Right in play; true when a press changed the state.
    bool PlayPresses();
    // One chance for the moving counter to grow, after the arms at full reach had theirs to
    // catch the figure. A catch redraws and enters `caughtState`; returns true.
    bool MoveArms(std::int32_t caughtState);
    // Does `arm` at full reach stand over the figure?
    bool Catches(int arm) const;

    void Redraw();
    void DrawFigures(bool lit);
    void DrawClockOrScore(bool clock);
    void DrawFigure();
    void DrawLoad();
    void DrawArms();
    void DrawSpares(bool on);
    void DrawPlayField();
    void DrawCaughtPose();
    void DrawCaughtFrame(bool first);
};

}  // namespace bk
