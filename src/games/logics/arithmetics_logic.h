// The number game: the device shows four three-digit numbers and the player marks one of them
// with one of the four diagonal buttons (UpLeft number 1, UpRight 2, DownLeft 3, DownRight 4),
// scoring when the marked number is the largest of the four. A wrong choice is a miss; three
// end the game. Only Game B starts a game; Game A just selects mode A. The clock has four full
// digits.
#pragma once

#include <array>
#include <cstdint>

#include "games/handheld_logic.h"

namespace bk {

// The arithmetics game's own fields at their power-on values; its Reset assigns a fresh copy.
struct ArithmeticsFields {
    std::uint8_t Choice = 1;                // the marked number 1..4, 0 none
    std::array<std::int32_t, 4> Numbers{};  // 0..999 each
    ButtonFlags Buttons;                    // Game A, Game B, Time, Alarm, Reset and the four diagonal buttons
    PressLatch AlarmLatch;
    PressLatch UpLeftLatch;
    PressLatch UpRightLatch;
    PressLatch DownLeftLatch;
    PressLatch DownRightLatch;
};

class ArithmeticsLogic : public HandheldLogic, public ArithmeticsFields {
public:
    static constexpr int SegmentCount = 149;

    // The states of the game, numbered as traces and tests know them.
    enum StateId : std::int32_t {
        PowerOn = 0,  // time setting, every figure lit
        Clock = 1,
        AlarmSetting = 2,
        AlarmTime = 3,  // alarm time shown while Time is held
        GameStart = 4,  // best score shown while Game B is held
        NewNumbers = 5,
        ClockEntry = 6,
        Choosing = 7,
        Right = 8,
        Wrong = 9,
        GameOver = 20,
    };

    ArithmeticsLogic(SegmentStates segments, SoundCode& sound);

    void Reset() override;

    void SetButtons(ButtonMask mask) { Buttons = ButtonFlags::FromMask(mask); }
    void Step();

    // The version of this logic's save-state fields: raise it whenever Serialize changes.
    static constexpr std::uint16_t kStateVersion = 1;
    // Names every field of the logic for a save state (see games/game_state.h).
    void Serialize(StateArchive& archive);

    // The play tick period in ms.
    std::int32_t PlayTickPeriod() const;
    // Is the marked number the largest of the four (ties count)?
    bool ChoiceIsRight() const;

private:
    void StepTimeSetting(bool alarm);
    void StepGameStart();
    void StepChoosing();
    void StepWrong();

    bool ModeButtonsHeld();
    // The diagonal buttons mark numbers 1..4; true when one acted.
    bool ChoicePresses();

    void Redraw();
    void DrawFigures(bool lit);
    void DrawAlarmBell();
    // Four full digits: the time with its hours' tens blank below 10, or a value with its
    // leading zeros blank.
    void DrawFourDigitTime(std::int32_t h, std::int32_t m);
    void DrawFourDigitScore(std::int32_t value);
    void DrawChoice();
    void DrawMissMarks(bool on);
    void DrawNumbers();
};

}  // namespace bk
