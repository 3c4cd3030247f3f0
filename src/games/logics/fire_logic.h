// The fire game: jumpers leave a building one after another and travel along a path
// of 23 positions from left to right. The player moves a trampoline between three places with
// Left and Right and must be under a jumper when it reaches one of the three bounce points,
// else the jumper falls. A jumper that passed all three leaves at the end of the path. Game B
// lets jumpers start from a second window as well. Between games the clock shows a
// self-playing demonstration.
#pragma once

#include <array>
#include <cstdint>

#include "games/handheld_logic.h"

namespace bk {

// The fire game's own fields at their power-on values; its Reset assigns a fresh copy.
struct FireFields {
    std::uint8_t TrampolinePos = 0;  // 0 left, 1 middle, 2 right
    // Path position 1..23 of each jumper slot, 0 for a free slot.
    std::array<std::int32_t, 9> Jumpers{};
    std::uint8_t FallenAt = 0;      // 1..3: a jumper fell at that bounce point; 0 none
    std::int32_t MovingJumper = 0;  // 0..8, the slot whose jumper moves next
    std::array<bool, 4> Flicker{};  // the four decorative segments
    ButtonFlags Buttons;            // Game A, Game B, Time, Alarm, Reset, Left, Right
    PressLatch AlarmLatch;
    PressLatch LeftLatch;
    PressLatch RightLatch;
};

class FireLogic : public HandheldLogic, public FireFields {
public:
    static constexpr int SegmentCount = 67;

    // The states of the game, numbered as traces and tests know them.
    enum StateId : std::int32_t {
        PowerOn = 0,  // time setting, every figure lit
        Clock = 1,    // clock with demonstration
        AlarmSetting = 2,
        AlarmTime = 3,   // alarm time shown while Time is held
        GameStart = 4,   // best score shown while Game A or B is held
        PlayStarts = 5,  // play starts, or resumes after a miss
        ClockEntry = 6,
        Play = 7,
        Bounce = 8,
        Fall = 10,  // 10..13: the fallen jumper blinks
        MissCounted = 14,
        Bonus = 15,  // 15..19: the miss marks blink and are cleared
        GameOver = 20,
    };

    FireLogic(SegmentStates segments, SoundCode& sound);

    void Reset() override;

    void SetButtons(ButtonMask mask) { Buttons = ButtonFlags::FromMask(mask); }
    void Step();

    // The version of this logic's save-state fields: raise it whenever Serialize changes.
    static constexpr std::uint16_t kStateVersion = 1;
    // Names every field of the logic for a save state (see games/game_state.h).
    void Serialize(StateArchive& archive);

    // The position after `position` on the path: 1 skips to 4 (the second window's jumpers
    // join the first window's path there); 23 leads off the path (0).
    static std::int32_t NextPosition(std::int32_t position);
    // The bounce point 1..3 at `position`, or 0.
    static std::uint8_t BouncePointAt(std::int32_t position);
    // The play tick period in ms at `score`.
    static std::int32_t PlayTickPeriod(std::int32_t score);

private:
    void StepTimeSetting(bool alarm);
    void StepDemonstration();
    void StepGameStart();
    void StepPlay();
    void StepPlayTick();
    void StepBounce();
    void StepMissCounted();

    bool ModeButtonsHeld();
    void TrampolinePresses();
    void DrawFlickerAtRandom();
    std::int32_t ActiveJumpers() const;
    bool JumperWithin(std::int32_t first, std::int32_t last) const;
    // Room for a new jumper: fewer than nine and none at positions 1..3; in play also fewer
    // than the tens digit of the score plus one.
    bool EntryTest(bool scoreLimit) const;
    // The moving jumper's move: it advances, or falls at a bounce point without the
    // trampoline. True when it fell.
    bool MoveJumper();
    void NextMovingJumper();
    // Is the trampoline under a jumper at one of the bounce points?
    bool BounceDue() const;

    void Redraw();
    void DrawFigures(bool lit);
    void DrawAlarmSymbols();
    void DrawTrampoline();
    void DrawMissMarks(bool on);
    void DrawFallen(bool on);
    void DrawJumpers();
    void DrawFlicker();
};

}  // namespace bk
