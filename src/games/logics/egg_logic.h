// The egg game: four chutes (two on each side) roll eggs down five positions, one chute moving
// at each play tick; the catcher in the middle holds its basket at one of four places and must
// be at the end of a chute when an egg leaves it. A bonus figure, shown five seconds and hidden
// five, halves the penalty for a broken egg. Game A leaves one chute out; game B uses all four
// and is faster. Between games the clock shows a self-playing demonstration.
//
// Three game ids share this logic and its segment numbering; they differ in the seven timing
// constants and in the segment capacity.
#pragma once

#include <array>
#include <cstdint>

#include "games/handheld_logic.h"

namespace bk {

// The egg game's own fields at their power-on values; its Reset assigns a fresh copy.
struct EggFields {
    // The bonus figure is shown for this long and then hidden for as long.
    static constexpr std::int32_t kBonusPeriod = 5000;

    std::uint8_t CatcherPos = 0;  // 0 upper left, 1 upper right, 2 lower left, 3 lower right
    // Per chute (0 upper left, 1 upper right, 2 lower left, 3 lower right), bit k = an egg at
    // position k, 0 the top and 4 the last before it falls.
    std::array<std::uint8_t, 4> Chutes{};
    std::uint8_t BlockedChute = 0;  // 0..3: game A leaves out chute 3 - BlockedChute
    bool BonusShown = true;
    std::int32_t BonusTimer = kBonusPeriod;  // ms until the bonus figure toggles
    bool BlinkPhase = false;                 // toggled at every play tick; blinks an odd half miss
    std::int32_t MovingChute = 0;            // the chute whose eggs move at the next tick
    ButtonFlags Buttons;
    PressLatch AlarmLatch;
    PressLatch UpLeftLatch;
    PressLatch UpRightLatch;
    PressLatch DownLeftLatch;
    PressLatch DownRightLatch;
};

class EggLogic : public HandheldLogic, public EggFields {
public:
    static constexpr int SegmentCount = 74;

    // The states of the game, numbered as traces and tests know them.
    enum StateId : std::int32_t {
        PowerOn = 0,  // time setting, every figure lit
        Clock = 1,    // clock with demonstration
        AlarmSetting = 2,
        AlarmTime = 3,  // alarm time shown while Time is held
        GameStart = 4,  // best score shown while Game A or B is held
        Resume = 5,     // play resumes after a miss
        ClockEntry = 6,
        Play = 7,
        Catch = 8,
        BrokenEgg = 9,
        ChickRuns = 10,  // 10..13, the running chick
        MissCounted = 14,
        Bonus = 15,  // 15..19, the miss marks blink and are cleared
        GameOver = 20,
    };

    EggLogic(SegmentStates segments, SoundCode& sound);

    void Reset() override;

    void SetButtons(ButtonMask mask) { Buttons = ButtonFlags::FromMask(mask); }
    void SetTiming(const std::array<std::int32_t, 7>& timing) { Timing = timing; }
    void Step();

    // The version of this logic's save-state fields: raise it whenever Serialize changes.
    static constexpr std::uint16_t kStateVersion = 1;
    // Names every field of the logic for a save state (see games/game_state.h).
    void Serialize(StateArchive& archive);

    // The side of the last broken egg (1 left: chutes 0 and 2, 0 right) and the frames of the
    // demonstration's broken-egg animations (1..5, 0 none); Reset keeps all three.
    std::uint8_t BrokenSide = 0;
    std::int32_t LeftChickStep = 0;
    std::int32_t RightChickStep = 0;
    // T1..T7 in ms: broken egg shown before the chick runs (bonus figure shown); broken egg
    // shown before the miss counts (not shown); the four chick steps; pause after a miss.
    // Set by the driver; Reset leaves them alone.
    std::array<std::int32_t, 7> Timing = {500, 1000, 250, 250, 250, 250, 500};

private:
    void StepTimeSetting(bool alarm);
    void StepDemonstration();
    void StepGameStart();
    void StepPlay();
    void StepMissCounted();
    void StepGameOver();

    bool ModeButtonsHeld();
    bool DirectionPress();
    std::int32_t AllowedEggs() const;
    std::int32_t PlayTickPeriod() const;
    std::int32_t TotalEggs() const;
    std::int32_t NonEmptyChutes() const;
    void NextMovingChute();

    void Redraw();
    void DrawFigures(bool lit);
    void DrawAlarmSymbols();
    void DrawCatcher();
    void DrawEggs();
    void DrawBonusFigure();
    void DrawMissMarks(bool on);
    // The chick of one side: 0 all dark, else the broken egg and the chick at position 1..5.
    void DrawChick(bool left, std::int32_t position);
};

}  // namespace bk
