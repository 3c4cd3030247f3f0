// The slalom racer: a vehicle at the bottom of the screen changes between three lanes while
// obstacles come down each lane over six rows. An obstacle that passes in another lane earns a
// point, one in the vehicle's lane is a crash; three crashes end the game. Before a race the
// player chooses a level 1..16 that makes the race faster, and a count-down precedes every
// race. The clock shows 24-hour time. Between games the clock shows a self-driving
// demonstration. The game has an automatic player.
//
// The logic has four direction inputs: UpLeft chooses the level, UpRight starts, and the left
// and right inputs steer; each steering input is fed by two buttons (Left or DownLeft, Right
// or DownRight).
#pragma once

#include <array>
#include <cstdint>

#include "games/handheld_logic.h"

namespace bk {

// The race game's own fields at their power-on values; its Reset assigns a fresh copy.
struct AutoslalomFields {
    std::uint8_t Lane = 2;  // lane of the vehicle: 0 left, 1 middle, 2 right
    // Per lane, bit r = an obstacle in row r (0 the top, 5 just above the vehicle).
    std::array<std::uint8_t, 3> Obstacles{};
    std::uint8_t PostsLeft = 0;  // roadside posts, bit r = a post in row r
    std::uint8_t PostsRight = 0;
    std::uint8_t Verge = 0;  // roadside marks, bit r = a mark in row r
    std::int32_t Level = 0;  // 0..15, shown as 1..16
    // Game A, Game B, Time, Alarm, Reset, UpLeft, UpRight; Left and Right hold the two folded
    // steering inputs.
    ButtonFlags Buttons;
    PressLatch AlarmLatch;
    PressLatch UpLeftLatch;
    PressLatch UpRightLatch;
    PressLatch LeftLatch;
    PressLatch RightLatch;
};

class AutoslalomLogic : public HandheldLogic, public AutoslalomFields {
public:
    static constexpr int SegmentCount = 70;

    // The states of the game, numbered as traces and tests know them.
    enum StateId : std::int32_t {
        PowerOn = 0,  // time setting, every figure lit
        Demonstration = 1,
        AlarmSetting = 2,
        AlarmTime = 3,   // alarm time shown while Time is held
        GameChosen = 4,  // level choice
        StartHeld = 5,   // best score shown until UpRight is released
        Race = 6,
        NewRace = 7,  // 7..11: the spares, then the count-down
        CountDown1 = 8,
        CountDown2 = 9,
        CountDown3 = 10,
        CountDownEnd = 11,
        Point = 12,
        Crash = 13,
        GameEnds = 14,
        Bonus = 15,  // 15..19, the score blinks and the misses are cleared
        GameOver = 20,
        ClockEntry = 21,
    };

    AutoslalomLogic(SegmentStates segments, SoundCode& sound);

    void Reset() override;

    // Left or DownLeft is the left input, Right or DownRight the right one.
    void SetButtons(ButtonMask mask);
    void Step();

    // The version of this logic's save-state fields: raise it whenever Serialize changes.
    static constexpr std::uint16_t kStateVersion = 1;
    // Names every field of the logic for a save state (see games/game_state.h).
    void Serialize(StateArchive& archive);

    // The ms between two race steps: shorter in game B, with the level and as the score grows.
    std::int32_t RaceStepPeriod() const;

    // The automatic player: twice a race step period it looks at the obstacles about to pass
    // and steers out of their lanes, holding each command for half of its half period.
    struct AutoPlayer {
        std::int32_t Countdown = 0;  // ms until the next decision
        ButtonMask Last = 0;         // the command of the last decision

        void Next(const AutoslalomLogic& logic, ButtonMask& buttons);
        void Serialize(StateArchive& archive);
    };

private:
    void StepTimeSetting(bool alarm);
    void StepDemonstration();
    void StepGameChosen();
    void StepRace();
    void RaceStep();
    void StepCrash();

    bool ModeButtonsHeld();
    // The left and right inputs in the race and the game-over picture; a lane change redraws.
    void Steering();
    void ClearRoad();
    void AdvanceVerge();
    void AdvancePosts();
    // Never three obstacles side by side: when all lanes got one in row 0, one is removed.
    void GapRule();

    void Redraw();
    void DrawFigures(bool lit);
    void DrawAlarmSymbol();
    // h:m in 24-hour form, without AM or PM marks.
    void DrawTime24(std::int32_t h, std::int32_t m);
    // A score or level with its leading zeros blank.
    void DrawScoreDisplay(std::int32_t value);
    void DrawBlankDisplay();
    void DrawVehicle();
    void DrawSpares();
    void DrawRoad();
};

}  // namespace bk
