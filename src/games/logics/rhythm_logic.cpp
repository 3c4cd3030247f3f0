/*
 * Runs the rhythm handheld as a plain alarm clock. Step advances the shared clock and rings the
 * alarm, then steps a small state machine over PowerOn, Clock, AlarmSetting, AlarmTime and
 * ClockEntry, redrawing the time through kDisplay. The mode buttons move between states through
 * ModeButtons with kModeTargets, and Left and Right set hours and minutes in the two setting
 * states.
 */
#include "games/logics/rhythm_logic.h"

#include "games/game_state.h"

namespace bk {
namespace {

// No game modes: Game A and Game B never reach the logic, so the game-start target is unused.
constexpr ModeTargets kModeTargets{RhythmLogic::Clock, RhythmLogic::AlarmTime, RhythmLogic::AlarmSetting};

// The sound code handed to RingAlarm while the clock is in Clock.
constexpr SoundCode kSoundAlarm = 1;

// Segment numbers.
constexpr DisplayLayout kDisplay{.Am = 0, .Pm = 4, .Colon = 2, .HoursTensOne = 3, .Digits = {5, 12, 19}};
// Lit throughout PowerOn; in the other states it follows AlarmState.
constexpr int kAlarmSymbol = 1;

}  // namespace

RhythmLogic::RhythmLogic(SegmentStates segments, SoundCode& sound) : HandheldLogic(segments, sound) {
    // Running Reset here means a new logic starts in the same state a Reset press gives.
    Reset();
}

void RhythmLogic::Reset() {
    static_cast<RhythmFields&>(*this) = RhythmFields{};
    HandheldLogic::Reset();
}

void RhythmLogic::SetButtons(ButtonMask mask) {
    // Game A and Game B bits are dropped here, before ButtonFlags sees them.
    Buttons = ButtonFlags::FromMask(mask & (ButtonTime | ButtonAlarm | ButtonReset | ButtonLeft | ButtonRight));
}

void RhythmLogic::Step() {
    // Reset wins over every other button and skips the clock advance for this step.
    if (Buttons.Reset) {
        Reset();
        return;
    }
    AdvanceClock();
    // Only in Clock does a ringing alarm update the symbol at once; the other states draw it only
    // in Redraw.
    if (State == Clock && RingAlarm(kSoundAlarm, false)) {
        DrawAlarmSymbol();
    }

    switch (State) {
        case PowerOn:
        case AlarmSetting:
            // Nothing changes while a mode button is held or the countdown runs. A latched Left
            // press adds an hour and Right a minute, to the alarm time in AlarmSetting and to the
            // clock in PowerOn.
            if (ModeButtonsHeld() || !CountDown()) {
                return;
            }
            if (LeftLatch.Press(Buttons.Left)) {
                AddHour(State == AlarmSetting);
            }
            if (RightLatch.Press(Buttons.Right)) {
                AddMinute(State == AlarmSetting);
            }
            Redraw();
            // A quarter of the clock's 1000, so the setting display refreshes four times as often
            // as the clock.
            Countdown = 250;
            break;
        case Clock:
            if (ModeButtonsHeld() || !CountDown()) {
                return;
            }
            Redraw();
            Countdown = 1000;
            break;
        case AlarmTime:
            Redraw();
            // AlarmTime lasts a single step: it draws the alarm time and hands over to ClockEntry
            // with Countdown at 0.
            State = ClockEntry;
            Countdown = 0;
            break;
        case ClockEntry:
            if (ModeButtonsHeld() || !CountDown()) {
                return;
            }
            Redraw();
            State = Clock;
            Countdown = 1000;
            break;
        default:
            break;
    }
}

bool RhythmLogic::ModeButtonsHeld() {
    return ModeButtons(Buttons, AlarmLatch, State == Clock || State == ClockEntry, kModeTargets);
}

void RhythmLogic::Redraw() {
    switch (State) {
        case PowerOn:
            SetSegment(kAlarmSymbol, true);
            DrawTime(kDisplay, Hours, Minutes);
            break;
        case Clock:
        case ClockEntry:
            DrawAlarmSymbol();
            DrawTime(kDisplay, Hours, Minutes);
            break;
        case AlarmSetting:
        case AlarmTime:
            DrawTime(kDisplay, AlarmHours, AlarmMinutes);
            DrawAlarmSymbol();
            break;
        default:
            break;
    }
}

void RhythmLogic::DrawAlarmSymbol() {
    // Dark when off and in the quiet phase, so the symbol blinks while the alarm rings.
    SetSegment(kAlarmSymbol, AlarmState != AlarmState::Off && AlarmState != AlarmState::Quiet);
}

void RhythmLogic::Serialize(StateArchive& archive) {
    // ClockEntry is the highest StateId.
    SerializeHandheld(archive, ClockEntry);
    Buttons.Serialize(archive);
    for (PressLatch* latch : {&AlarmLatch, &LeftLatch, &RightLatch}) {
        latch->Serialize(archive);
    }
}

}  // namespace bk
