// The model shared by every simulated handheld: a state machine run in 10 ms steps, a 24-hour
// clock shown in 12-hour form, an alarm, game modes A and B, a score, a miss counter and a best
// score per mode. Each game logic derives from HandheldLogic, adds its own fields and writes its
// own step and drawing, using the helpers here for what all handhelds do alike.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "games/game_driver.h"

namespace bk {

class StateArchive;

// The clock's fields at their power-on values. HandheldClock::Reset assigns a fresh copy, so
// the values are written here once.
struct ClockFields {
    std::int32_t State = 0;         // a state of the game's enum StateId; 0 is power-on
    std::int32_t Hours = 0;         // 0..23
    std::int32_t Minutes = 0;       // 0..59
    std::int32_t MinuteMillis = 0;  // ms elapsed in the current minute, 0..59990
    std::int32_t Score = 0;         // 0..999
    std::int32_t Misses = 0;        // unit and limit per game
    std::int32_t Countdown = 0;     // ms the current state still waits before it acts
};

class HandheldClock : public ClockFields {
public:
    // Every game numbers its power-on state, where the time is set, 0.
    static constexpr std::int32_t kPowerOn = 0;
    // Every game numbers the states of its clock side 0..3: power-on, the clock (with or
    // without a demonstration), the alarm setting, and the alarm time shown while Time is
    // held. A later state belongs to a game.
    static constexpr std::int32_t kLastClockState = 3;

    // The fields already hold their power-on values, as Reset would leave them.
    HandheldClock() = default;
    virtual ~HandheldClock() = default;

    // Misses := n clamped to 0..3.
    virtual void SetMisses(std::int32_t n);
    // Returns every field to its power-on value.
    virtual void Reset();

    // Store the value clamped to 0..23 and 0..59; neither touches MinuteMillis nor the alarm.
    void SetHours(std::int32_t h);
    void SetMinutes(std::int32_t m);

protected:
    // One step of the clock: 10 ms, carrying into minutes and hours. The clock stands still in
    // the power-on state, where the time is set.
    void AdvanceClock();
    // A waiting state's countdown: subtracts 10 and tells whether the state acts in this step
    // (the result is no longer above 0).
    bool CountDown();
};

class HandheldModes : public HandheldClock {
public:
    void Reset() override;

    std::int32_t GameB = 0;  // 0 game A, 1 game B
};

// The alarm as the Alarm button and the clock move it on, numbered 0..4 in this order.
enum class AlarmState : std::uint8_t {
    Off,
    Armed,     // rings when the clock reaches the alarm time
    Sounding,  // ringing, sounding phase
    Quiet,     // ringing, quiet phase
    Silenced,  // for the rest of the alarm minute
};

// The alarm's fields at their power-on values: off, set to 12:00.
struct AlarmFields {
    // Qualified: the field has the name of its type.
    bk::AlarmState AlarmState = bk::AlarmState::Off;
    std::int32_t AlarmHours = 12;
    std::int32_t AlarmMinutes = 0;
};

class HandheldAlarm : public HandheldModes, public AlarmFields {
public:
    void Reset() override;

protected:
    // What one step of the alarm asks of the game.
    enum class AlarmAction {
        None,
        Redraw,  // sounding phase: redraw the alarm symbols
        Beep,    // just entered the quiet phase: beep (unless playing) and redraw the symbols
    };
    // One step of the alarm, for the states in which a game evaluates it. While the alarm
    // minute lasts it switches between its sounding and quiet phases by the 1000 ms periods of
    // Countdown, so the clock display beeps once a second and the symbols blink.
    AlarmAction UpdateAlarm();
    // A mode button pressed over the clock display silences a ringing alarm.
    void SilenceAlarm();
    // The Alarm button: off becomes armed, anything else off.
    void ToggleAlarm();
};

// One flag per device button, true while its bit is held. A logic reads the flags of its own
// buttons only; its driver sets them before every step.
struct ButtonFlags {
    bool GameA = false;
    bool GameB = false;
    bool Time = false;
    bool Alarm = false;
    bool Reset = false;
    bool Left = false;
    bool Right = false;
    bool UpLeft = false;
    bool UpRight = false;
    bool DownLeft = false;
    bool DownRight = false;

    static ButtonFlags FromMask(ButtonMask mask);
    // Names every flag for a save state.
    void Serialize(StateArchive& archive);
};

// Makes one press act once: remembers that a held button was acted on until it is seen
// released.
struct PressLatch {
    bool Latched = false;

    // True for a held button not yet acted on (and latches it); a released button clears the
    // latch.
    bool Press(bool held) {
        if (!held) {
            Latched = false;
            return false;
        }
        if (Latched) {
            return false;
        }
        Latched = true;
        return true;
    }

    void Serialize(StateArchive& archive);
};

// Segments a..g (top, upper right, lower right, bottom, lower left, upper left, middle) of the
// digits 0..9 and of the blank digit, index 10.
inline constexpr int kBlankDigit = 10;
inline constexpr std::array<std::array<bool, 7>, 11> DigitTable = {{
    //  a  b  c  d  e  f  g
    {1, 1, 1, 1, 1, 1, 0},  // 0
    {0, 1, 1, 0, 0, 0, 0},  // 1
    {1, 1, 0, 1, 1, 0, 1},  // 2
    {1, 1, 1, 1, 0, 0, 1},  // 3
    {0, 1, 1, 0, 0, 1, 1},  // 4
    {1, 0, 1, 1, 0, 1, 1},  // 5
    {1, 0, 1, 1, 1, 1, 1},  // 6
    {1, 1, 1, 0, 0, 0, 0},  // 7
    {1, 1, 1, 1, 1, 1, 1},  // 8
    {1, 1, 1, 1, 0, 1, 1},  // 9
    {0, 0, 0, 0, 0, 0, 0},  // blank
}};

// Where a game shows its time and score: the common three-digit display with a single
// segment for the tens of the hours. Each digit is seven consecutive segments a..g.
struct DisplayLayout {
    int Am;                     // AM mark
    int Pm;                     // PM mark
    int Colon;                  // colon
    int HoursTensOne;           // the "1" of hours 10..12
    std::array<int, 3> Digits;  // first segment of: hours units or score hundreds, minutes
                                // tens or score tens, minutes units or score units
};

// An inclusive run of segment numbers, for figure areas.
struct SegmentRange {
    int First;
    int Last;
};

// The states a game's mode buttons lead to.
struct ModeTargets {
    std::int32_t GameStart;     // Game A or Game B: shows the best score, play starts on release
    std::int32_t AlarmTime;     // Time: shows the alarm time while held
    std::int32_t AlarmSetting;  // Alarm: alarm on or off and its time setting
};

class HandheldLogic : public HandheldAlarm {
public:
    // The logic draws into `segments` and reports its sound in `sound`; both belong to its
    // driver and outlive the logic.
    HandheldLogic(SegmentStates segments, SoundCode& sound) : segments_(segments), sound_(sound) {}

    void Reset() override;

    // The driver ignores SetClock in the power-on state for the logics that say so.
    static constexpr bool kIgnoresClockInPowerOn = false;

    // The logics without a game (a plain clock) say so: nobody keeps their best scores.
    static constexpr bool kKeepsScore = true;

    std::int32_t HiScoreA = 0;  // best score of game A; the runner keeps it in the score book
    std::int32_t HiScoreB = 0;  // best score of game B

    ModeScores BestScores() const { return {HiScoreA, HiScoreB}; }
    // Both best scores, clamped to what the LCD can show.
    void SetBestScores(const ModeScores& scores);

    // The bounds a save state's countdowns and timers must keep: far beyond what a game sets,
    // near enough to zero that counting down by 10 ms a step cannot overflow within a week.
    static constexpr std::int32_t kCounterLimit = 1 << 30;

protected:
    // Names the fields of the common model (clock, modes, alarm, score, misses, best scores)
    // for a save state; each logic's Serialize calls it first, then names its own fields.
    // `lastState` is the highest state id of the game.
    void SerializeHandheld(StateArchive& archive, std::int32_t lastState);

    // The best score of the current mode.
    std::int32_t& BestScore() { return GameB != 0 ? HiScoreB : HiScoreA; }
    // Adds to the score modulo 1000; when it wraps, the mode's best score becomes 999.
    void AddScore(std::int32_t points);
    // At the end of a game a higher score becomes the mode's best score.
    void KeepBestScore();
    // One step of the alarm for a game that evaluates it in the current state: the switch to
    // the quiet phase beeps `sound`, except while `silent` (play, where the alarm only rings on
    // the display). True when the alarm symbols must be redrawn.
    bool RingAlarm(SoundCode sound, bool silent);

    // Mode buttons: looks at Game A, Game B, Time and Alarm in this order; the first held one
    // (Alarm: once per press) decides the step, which then does nothing more: the caller
    // returns when this is true. `clockShown` tells that the clock display is current, where
    // Game A, Game B and Time silence a ringing alarm.
    bool ModeButtons(const ButtonFlags& buttons, PressLatch& alarmLatch, bool clockShown, const ModeTargets& targets);
    // One press of an hour or minute button while the clock (alarm false) or the alarm time is
    // being set; the minutes carry into the hours.
    void AddHour(bool alarm);
    void AddMinute(bool alarm);
    // A button of the time and alarm setting: its latch, whether it is held, and whether a press
    // adds an hour (else a minute).
    struct SettingButton {
        PressLatch& Latch;
        bool Held;
        bool AddsHour;
    };
    // The time or alarm setting state, the same in every game: unless a mode button decided
    // the step (`modeButtonActed`) or the state still counts down, each new press of a setting
    // button, in the order given, adds its hour or minute, and the next look comes 250 ms
    // later. True when the state acted; the caller then redraws.
    bool SettingStep(bool modeButtonActed, bool alarm, std::initializer_list<SettingButton> buttons);
    // A figure that Left and Right move one place at a time between 0 and `last`; a new Left
    // press is looked at first, and Right only in a step without one. True when it moved.
    bool MoveLeftRight(std::uint8_t& position, std::uint8_t last, PressLatch& leftLatch, PressLatch& rightLatch,
                       const ButtonFlags& buttons);

    void EmitSound(SoundCode code) { sound_ = code; }
    void SetSegment(int index, bool lit);
    void SetSegments(std::initializer_list<SegmentRange> ranges, bool lit);
    // Draws a digit 0..9 or kBlankDigit onto seven segments a..g from `firstSegment` on.
    void DrawDigit(int firstSegment, int digit);
    // h:m in 12-hour form: 0 shows as 12 with AM, 13..23 as 1..11 with PM; colon lit.
    void DrawTime(const DisplayLayout& layout, std::int32_t h, std::int32_t m);
    // A score 0..999 with its leading zeros blank; AM, PM, colon and the hours' one dark.
    void DrawScore(const DisplayLayout& layout, std::int32_t value);
    // The mark of the current mode: one of the two segments lit.
    void DrawModeMark(int gameAMark, int gameBMark);
    // The alarm of the games that show it with two segments: the symbol lit while the alarm is
    // on, the second one lit in the quiet phase of its ringing, so that it blinks.
    void DrawAlarmAndRinging(int symbol, int ringing);

private:
    SegmentStates segments_;
    SoundCode& sound_;
};

}  // namespace bk
