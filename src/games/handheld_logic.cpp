/*
 * Carries out what every handheld does alike: a clock advanced 10 ms per step, countdowns, the
 * alarm's ring cycle, the mode and setting buttons, scores and best scores, and drawing onto the
 * driver's segment array. A game's step calls these helpers and draws through SetSegment, which
 * writes into segments_, and it reports a sound through EmitSound, which writes into sound_. Reset
 * runs down the class chain, each level calling its base first and then restoring its own fields.
 * SerializeHandheld fixes the order of the common fields at the start of every body.
 */
#include "games/handheld_logic.h"

#include <algorithm>
#include <cassert>

#include "games/game_state.h"

namespace bk {

void HandheldClock::SetMisses(std::int32_t n) {
    // SetMisses(5) stores 3 and SetMisses(-1) stores 0.
    Misses = std::clamp(n, 0, 3);
}

void HandheldClock::Reset() {
    // Assigning through the ClockFields base replaces only those seven fields; GameB, the alarm
    // and the best scores are left to the Resets of the derived classes.
    static_cast<ClockFields&>(*this) = ClockFields{};
}

void HandheldClock::SetHours(std::int32_t h) {
    Hours = std::clamp(h, 0, 23);
}

void HandheldClock::SetMinutes(std::int32_t m) {
    Minutes = std::clamp(m, 0, 59);
}

void HandheldClock::AdvanceClock() {
    if (State == kPowerOn) {
        return;
    }
    // 59990 + 10 wraps to 0 and carries a minute, so 23:59 with 59990 ms becomes 00:00.
    MinuteMillis = (MinuteMillis + 10) % 60000;
    if (MinuteMillis == 0) {
        Minutes = (Minutes + 1) % 60;
        if (Minutes == 0) {
            Hours = (Hours + 1) % 24;
        }
    }
}

bool HandheldClock::CountDown() {
    // A countdown of 250 acts on the 25th call. A countdown of 0 acts on the very next call, since
    // 0 - 10 is already at or below 0.
    Countdown -= 10;
    return Countdown <= 0;
}

void HandheldModes::Reset() {
    HandheldClock::Reset();
    GameB = 0;
}

void HandheldAlarm::Reset() {
    HandheldModes::Reset();
    static_cast<AlarmFields&>(*this) = AlarmFields{};
}

HandheldAlarm::AlarmAction HandheldAlarm::UpdateAlarm() {
    // The alarm rings for the whole matching minute and no longer.
    bool alarmMinute = Hours == AlarmHours && Minutes == AlarmMinutes;
    switch (AlarmState) {
        case AlarmState::Armed:
            if (alarmMinute) {
                // Entering the alarm minute only switches the state; the first beep comes in a
                // later step.
                AlarmState = AlarmState::Sounding;
            }
            return AlarmAction::None;
        case AlarmState::Sounding:
            if (!alarmMinute) {
                AlarmState = AlarmState::Armed;
                return AlarmAction::None;
            }
            // Countdown may be below 0 here; % then keeps its sign, which counts as the quiet
            // half of the period.
            if (Countdown % 1000 <= 500) {
                AlarmState = AlarmState::Quiet;
                return AlarmAction::Beep;
            }
            return AlarmAction::Redraw;
        case AlarmState::Quiet:
            if (!alarmMinute) {
                AlarmState = AlarmState::Armed;
            } else if (Countdown % 1000 > 500) {
                AlarmState = AlarmState::Sounding;
            }
            return AlarmAction::None;
        case AlarmState::Silenced:
            // Silencing lasts until the minute passes, after which the alarm is armed again for
            // the next day.
            if (!alarmMinute) {
                AlarmState = AlarmState::Armed;
            }
            return AlarmAction::None;
        // A loaded state keeps AlarmState within Off..Silenced, so only the five named states
        // arrive here.
        default:
            return AlarmAction::None;
    }
}

void HandheldAlarm::SilenceAlarm() {
    // Ringing in either phase, or already silenced.
    if (AlarmState >= AlarmState::Sounding) {
        AlarmState = AlarmState::Silenced;
    }
}

void HandheldAlarm::ToggleAlarm() {
    // A ringing or silenced alarm also turns off.
    AlarmState = AlarmState == AlarmState::Off ? AlarmState::Armed : AlarmState::Off;
}

ButtonFlags ButtonFlags::FromMask(ButtonMask mask) {
    ButtonFlags flags;
    flags.GameA = (mask & ButtonGameA) != 0;
    flags.GameB = (mask & ButtonGameB) != 0;
    flags.Time = (mask & ButtonTime) != 0;
    flags.Alarm = (mask & ButtonAlarm) != 0;
    flags.Reset = (mask & ButtonReset) != 0;
    flags.Left = (mask & ButtonLeft) != 0;
    flags.Right = (mask & ButtonRight) != 0;
    flags.UpLeft = (mask & ButtonUpLeft) != 0;
    flags.UpRight = (mask & ButtonUpRight) != 0;
    flags.DownLeft = (mask & ButtonDownLeft) != 0;
    flags.DownRight = (mask & ButtonDownRight) != 0;
    return flags;
}

void ButtonFlags::Serialize(StateArchive& archive) {
    // The order of this list is the order of the eleven bytes in a state, so saving and loading
    // agree only while it stays the same.
    for (bool* flag :
         {&GameA, &GameB, &Time, &Alarm, &Reset, &Left, &Right, &UpLeft, &UpRight, &DownLeft, &DownRight}) {
        archive.Field(*flag);
    }
}

void PressLatch::Serialize(StateArchive& archive) {
    archive.Field(Latched);
}

void HandheldLogic::SerializeHandheld(StateArchive& archive, std::int32_t lastState) {
    // The order of these calls is the layout of the body's start; the highest state id comes from
    // the game.
    archive.Field(State, 0, lastState);
    archive.Field(Hours, 0, 23);
    archive.Field(Minutes, 0, 59);
    // 59990 is the last value a 10 ms clock reaches before it wraps to 0.
    archive.Field(MinuteMillis, 0, 59990);
    archive.Field(Score, 0, 999);
    // Half misses in the egg game count up to 6.
    archive.Field(Misses, 0, 6);
    archive.Field(Countdown, -kCounterLimit, kCounterLimit);
    archive.Field(GameB, 0, 1);
    archive.Field(AlarmState, AlarmState::Off, AlarmState::Silenced);
    archive.Field(AlarmHours, 0, 23);
    archive.Field(AlarmMinutes, 0, 59);
    archive.Field(HiScoreA, 0, 999);
    archive.Field(HiScoreB, 0, 999);
}

void HandheldLogic::Reset() {
    HandheldAlarm::Reset();
    HiScoreA = 0;
    HiScoreB = 0;
}

void HandheldLogic::SetBestScores(const ModeScores& scores) {
    // A stored 1200 becomes 999 and -5 becomes 0, so the LCD's three digits can always show the
    // result.
    HiScoreA = std::clamp(scores.GameA, 0, 999);
    HiScoreB = std::clamp(scores.GameB, 0, 999);
}

void HandheldLogic::AddScore(std::int32_t points) {
    // From 995, adding 10 leaves Score at 5 but sets the mode's best to 999, since the true total
    // no longer fits three digits.
    bool wraps = Score + points >= 1000;
    Score = (Score + points) % 1000;
    if (wraps) {
        BestScore() = 999;
    }
}

void HandheldLogic::KeepBestScore() {
    if (Score > BestScore()) {
        BestScore() = Score;
    }
}

bool HandheldLogic::RingAlarm(SoundCode sound, bool silent) {
    AlarmAction action = UpdateAlarm();
    // Redraw and Beep both return true; a silent beep still asks for the blinking symbols to be
    // redrawn.
    if (action == AlarmAction::Beep && !silent) {
        EmitSound(sound);
    }
    return action != AlarmAction::None;
}

bool HandheldLogic::ModeButtons(const ButtonFlags& buttons, PressLatch& alarmLatch, bool clockShown,
                                const ModeTargets& targets) {
    if (buttons.GameA || buttons.GameB || buttons.Time) {
        if (clockShown) {
            SilenceAlarm();
        }
        if (buttons.GameA || buttons.GameB) {
            // With Game A and Game B both held, Game A wins.
            GameB = buttons.GameA ? 0 : 1;
            State = targets.GameStart;
        } else {
            State = targets.AlarmTime;
        }
        // A countdown of 0 lets the new state act on its first step.
        Countdown = 0;
        return true;
    }
    // Unlike the other mode buttons, which act on every step they are held, Alarm toggles only
    // once per press.
    if (alarmLatch.Press(buttons.Alarm)) {
        ToggleAlarm();
        State = targets.AlarmSetting;
        Countdown = 0;
        return true;
    }
    return false;
}

void HandheldLogic::AddHour(bool alarm) {
    std::int32_t& hours = alarm ? AlarmHours : Hours;
    // 23 wraps to 0. For the clock, MinuteMillis is left alone.
    hours = (hours + 1) % 24;
}

void HandheldLogic::AddMinute(bool alarm) {
    std::int32_t& minutes = alarm ? AlarmMinutes : Minutes;
    minutes = (minutes + 1) % 60;
    // 59 wraps to 0 and carries one hour, so 23:59 becomes 00:00.
    if (minutes == 0) {
        AddHour(alarm);
    }
}

bool HandheldLogic::SettingStep(bool modeButtonActed, bool alarm, std::initializer_list<SettingButton> buttons) {
    // While the state counts down, no latch is looked at, so a button held across the wait acts
    // once, when the countdown runs out.
    if (modeButtonActed || !CountDown()) {
        return false;
    }
    for (const SettingButton& button : buttons) {
        if (button.Latch.Press(button.Held)) {
            if (button.AddsHour) {
                AddHour(alarm);
            } else {
                AddMinute(alarm);
            }
        }
    }
    // 250 ms is 25 steps until the next look.
    Countdown = 250;
    return true;
}

bool HandheldLogic::MoveLeftRight(std::uint8_t& position, std::uint8_t last, PressLatch& leftLatch,
                                  PressLatch& rightLatch, const ButtonFlags& buttons) {
    // A new Left press takes the step even at position 0, where it moves nothing; Right is looked
    // at only when Left brings no new press.
    if (leftLatch.Press(buttons.Left)) {
        if (position > 0) {
            --position;
            return true;
        }
    } else if (rightLatch.Press(buttons.Right)) {
        if (position < last) {
            ++position;
            return true;
        }
    }
    return false;
}

void HandheldLogic::SetSegment(int index, bool lit) {
    assert(index >= 0 && static_cast<std::size_t>(index) < segments_.size());
    // An index outside the array trips the assert where asserts are compiled in; otherwise it is
    // ignored.
    if (index >= 0 && static_cast<std::size_t>(index) < segments_.size()) {
        segments_[static_cast<std::size_t>(index)] = lit ? 1 : 0;
    }
}

void HandheldLogic::SetSegments(std::initializer_list<SegmentRange> ranges, bool lit) {
    for (const SegmentRange& range : ranges) {
        // Both ends are included; a range whose First is above its Last draws nothing.
        for (int i = range.First; i <= range.Last; ++i) {
            SetSegment(i, lit);
        }
    }
}

void HandheldLogic::DrawDigit(int firstSegment, int digit) {
    // The clamp turns -3 into 0 and 12 into the blank digit; 7, for example, lights a, b and c.
    const auto& pattern = DigitTable[static_cast<std::size_t>(std::clamp(digit, 0, kBlankDigit))];
    for (int k = 0; k < 7; ++k) {
        SetSegment(firstSegment + k, pattern[static_cast<std::size_t>(k)]);
    }
}

void HandheldLogic::DrawTime(const DisplayLayout& layout, std::int32_t h, std::int32_t m) {
    // Hour 0 shows as 12 with AM and the hours' one lit; 13 shows as 1 with PM; 10..12 light the
    // one.
    int shown = h % 12 == 0 ? 12 : h % 12;
    SetSegment(layout.Am, h < 12);
    SetSegment(layout.Pm, h >= 12);
    SetSegment(layout.Colon, true);
    SetSegment(layout.HoursTensOne, shown > 9);
    DrawDigit(layout.Digits[0], shown % 10);
    DrawDigit(layout.Digits[1], m / 10);
    DrawDigit(layout.Digits[2], m % 10);
}

void HandheldLogic::DrawScore(const DisplayLayout& layout, std::int32_t value) {
    SetSegment(layout.Am, false);
    SetSegment(layout.Pm, false);
    SetSegment(layout.Colon, false);
    SetSegment(layout.HoursTensOne, false);
    // 7 shows as blank, blank, 7; 42 as blank, 4, 2; 305 as 3, 0, 5.
    DrawDigit(layout.Digits[0], value < 100 ? kBlankDigit : value % 1000 / 100);
    DrawDigit(layout.Digits[1], value < 10 ? kBlankDigit : value % 100 / 10);
    DrawDigit(layout.Digits[2], value % 10);
}

void HandheldLogic::DrawModeMark(int gameAMark, int gameBMark) {
    SetSegment(gameAMark, GameB == 0);
    SetSegment(gameBMark, GameB != 0);
}

void HandheldLogic::DrawAlarmAndRinging(int symbol, int ringing) {
    SetSegment(symbol, AlarmState != AlarmState::Off);
    // The second segment is lit only in the quiet phase, so it blinks against the sounding phase.
    SetSegment(ringing, AlarmState == AlarmState::Quiet);
}

}  // namespace bk
