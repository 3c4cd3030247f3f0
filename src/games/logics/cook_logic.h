// The cook game: a cook carries a pan between four columns; above each column one piece of
// food is tossed up and falls back in eight phases. A piece that has come down onto the pan
// level is tossed again for a point when the pan is under it, and drops (a miss) when its next
// move comes and the pan is elsewhere. Only one food moves at each play tick, in the order of
// columns 0, 2, 1, 3. Game A uses the three left columns, game B all four. A second figure
// now and then holds the food of column 0 half-way up. Between games the clock shows a
// self-playing demonstration. The game has an automatic player.
#pragma once

#include <array>
#include <cstdint>

#include "games/handheld_logic.h"

namespace bk {

// The cook game's own fields at their power-on values; its Reset assigns a fresh copy.
struct CookFields {
    std::uint8_t PanPos = 0;  // column 0..3 of the pan
    // Per column, the food's phase: 0 on the pan level, 1..3 going up, 4 at the top, 5..7
    // coming down; -1 none.
    std::array<std::int32_t, 4> Food{};
    bool Holder = false;           // the second figure reaches out and holds the column-0 food
    std::int32_t HolderTimer = 0;  // play ticks until the next chance to change Holder
    // Demonstration: bit 0 at its start, bit k + 1 once the food of column k has dropped.
    std::uint8_t DemoDrops = 0;
    // Which food may move at the next tick: 0 column 0, 1 column 2, 2 column 1, 3 column 3.
    std::int32_t MovingIndex = 0;
    ButtonFlags Buttons;  // Game A, Game B, Time, Alarm, Reset, Left, Right
    PressLatch AlarmLatch;
    PressLatch LeftLatch;
    PressLatch RightLatch;
};

class CookLogic : public HandheldLogic, public CookFields {
public:
    static constexpr int SegmentCount = 73;

    // The states of the game, numbered as traces and tests know them.
    enum StateId : std::int32_t {
        PowerOn = 0,  // time setting, every figure lit
        Demonstration = 1,
        AlarmSetting = 2,
        AlarmTime = 3,  // alarm time shown while Time is held
        GameStart = 4,  // best score shown while Game A or B is held
        AfterMiss = 5,
        PlayStarts = 6,
        ClockEntry = 7,
        DemonstrationStarts = 8,
        Play = 9,
        Toss = 10,
        DemonstrationToss = 11,
        Drop = 12,  // 12..19; the food of column k drops in 12 + k
        MissCounted = 20,
        Bonus = 21,  // 21..25, the miss marks blink and are cleared
        GameOver = 26,
    };

    CookLogic(SegmentStates segments, SoundCode& sound);

    void Reset() override;

    void SetButtons(ButtonMask mask) { Buttons = ButtonFlags::FromMask(mask); }
    void Step();

    // The version of this logic's save-state fields: raise it whenever Serialize changes.
    static constexpr std::uint16_t kStateVersion = 1;
    // Names every field of the logic for a save state (see games/game_state.h).
    void Serialize(StateArchive& archive);

    // The ms between two play ticks at the current score: faster with every ten points and
    // every hundred, 80 from 900 on.
    std::int32_t PlayTickPeriod() const;

    // The automatic player: when some food is about to land (phase 7 or 0), it moves the pan
    // towards the column that most urgently needs it, one column per period, holding each
    // press for the first half of the period.
    struct AutoPlayer {
        std::int32_t Countdown = 0;  // ms until the next decision
        ButtonMask Last = 0;         // the command of the last decision

        void Next(const CookLogic& logic, ButtonMask& buttons);
        void Serialize(StateArchive& archive);
    };

private:
    void StepTimeSetting(bool alarm);
    void StepDemonstration();
    void StepGameStart();
    void StepPlay();
    void StepToss();
    void StepMissCounted();
    void StepGameOver();

    bool ModeButtonsHeld();
    // A Left or a Right press moves the pan one column (Left first); a move redraws.
    void PanPresses();
    bool LandedUnderPan() const;
    // One tick of the food of `column`; `demonstration` selects what a drop does.
    void AdvanceFood(int column, bool demonstration);
    void PanRandomWalk();

    void Redraw();
    void DrawFigures(bool lit);
    void DrawHolder();
    void DrawBody();
    void DrawArmsLow();
    void DrawFoods();
    void DrawMissMarks(bool on);
    // The cook standing at columns 0..2 (and 3 in game B) with the foods on the pan level.
    void DrawReadyPicture();
    void DrawDropFrame(int frame);
};

}  // namespace bk
