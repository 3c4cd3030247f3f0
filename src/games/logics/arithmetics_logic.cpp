/*
 * Runs the number game and its clock as a state machine stepped every 10 ms. Step advances the
 * clock and alarm, then dispatches on State. Most states wait for Countdown (in ms) to run out,
 * then change the picture, the state and the next countdown. ModeButtonsHeld routes the Game A,
 * Game B, Time and Alarm buttons out of the clock, time-setting and game-over states. Redraw
 * builds each state's picture from the Draw helpers, and Serialize writes the fields in a fixed
 * order.
 */
#include "games/logics/arithmetics_logic.h"

#include <algorithm>

#include "core/random.h"
#include "games/game_state.h"

namespace bk {
namespace {

// Sounds.
constexpr SoundCode kSoundStart = 1;
constexpr SoundCode kSoundGameOver = 2;
constexpr SoundCode kSoundWrong = 3;
constexpr SoundCode kSoundAlarm = 4;

// In ms, like every Countdown here: the final score stays up for 300 seconds before the clock
// returns.
constexpr std::int32_t kGameOverTime = 300000;
constexpr std::int32_t kMissLimit = 3;
constexpr std::int32_t kWrongPause = 5000;  // after a wrong choice, before the next numbers

// Segment numbers.
constexpr int kAm = 0;
constexpr int kPm = 1;
constexpr int kAlarmBell = 2;  // lit in the quiet phase of ringing only
// The four digits: hours tens, hours units, minutes tens, minutes units; or the score.
constexpr std::array<int, 4> kDigits = {3, 10, 17, 24};
constexpr int kColon = 31;
constexpr std::array<int, 3> kMissMarks = {37, 38, 39};
constexpr int kChoiceFrame = 40;
constexpr int kChoiceMark1 = 41;  // 41..44: the mark of number 1..4

// The segments of each number: its hundreds, tens and units digits and its leading mark
// (five segments, dark outside the power-on picture).
struct NumberSegments {
    std::array<int, 3> Digits;
    int LeadingMark;
};
constexpr std::array<NumberSegments, 4> kNumbers = {{
    {{50, 57, 64}, 45},
    {{71, 78, 85}, 92},
    {{102, 109, 116}, 97},
    {{123, 130, 137}, 144},
}};
// Each leading mark spans five segments, for number 1 segments 45..49, ending just before its
// hundreds digit at 50.
constexpr int kLeadingMarkSegments = 5;

}  // namespace

ArithmeticsLogic::ArithmeticsLogic(SegmentStates segments, SoundCode& sound) : HandheldLogic(segments, sound) {
    Reset();
}

void ArithmeticsLogic::Reset() {
    HandheldLogic::Reset();
    // Assigning a default ArithmeticsFields returns Choice to 1, zeroes the numbers and resets the
    // button flags and latches in one step.
    static_cast<ArithmeticsFields&>(*this) = ArithmeticsFields{};
}

std::int32_t ArithmeticsLogic::PlayTickPeriod() const {
    // Each ten of the score takes 10 ms off and each full hundred 2 ms: score 57 gives 200 ms and
    // 190 gives 158 ms. The tens part restarts every hundred, so 100 (248 ms) is slower than 99
    // (160 ms).
    return 250 - 10 * (Score % 100 / 10) - 2 * (Score / 100);
}

bool ArithmeticsLogic::ChoiceIsRight() const {
    // Choice 0 means nothing is marked, so it is never right.
    if (Choice < 1 || Choice > Numbers.size()) {
        return false;
    }
    // Ties count: with numbers {512, 87, 903, 903}, choices 3 and 4 are both right.
    return Numbers[Choice - 1u] == *std::max_element(Numbers.begin(), Numbers.end());
}

void ArithmeticsLogic::Step() {
    // Reset held: power-on values only; the picture is redrawn when the state next acts.
    if (Buttons.Reset) {
        Reset();
        return;
    }
    // The clock runs on every step, in game and power-on states too; only a held Reset skips it.
    AdvanceClock();
    // The short-circuit keeps RingAlarm from running at all in the four listed states. Its second
    // argument is true only while numbers are being drawn or chosen.
    if (State != PowerOn && State != AlarmSetting && State != AlarmTime && State != ClockEntry &&
        RingAlarm(kSoundAlarm, State == NewNumbers || State == Choosing)) {
        DrawAlarmBell();
    }

    switch (State) {
        case PowerOn:
            StepTimeSetting(false);
            break;
        case Clock:
            // ModeButtonsHeld runs first, so a mode button is handled on every step. When it acts,
            // CountDown is skipped, so the random mark stays frozen while Game A is held.
            if (ModeButtonsHeld() || !CountDown()) {
                return;
            }
            // Marks a number at random once a second (0: none).
            Choice = static_cast<std::uint8_t>(Random(4));
            Redraw();
            Countdown = 1000;
            break;
        case AlarmSetting:
            StepTimeSetting(true);
            break;
        case AlarmTime:
            Redraw();
            // While Time is held, ClockEntry sends the state straight back here, so the alarm time
            // is redrawn on every other step. Once Time is released, ClockEntry returns to the
            // clock picture.
            State = ClockEntry;
            Countdown = 0;
            break;
        case GameStart:
            StepGameStart();
            break;
        case NewNumbers:
            if (!CountDown()) {
                return;
            }
            Choice = 0;
            // Each number is drawn independently, so duplicates can occur, and ChoiceIsRight then
            // accepts any of the tied largest.
            for (std::int32_t& number : Numbers) {
                number = Random(1000);
            }
            Redraw();
            State = Choosing;
            // Choosing starts with Choice cleared, so a period without a press judges nothing and
            // only restarts the timer.
            Countdown = PlayTickPeriod();
            break;
        case ClockEntry:
            if (ModeButtonsHeld() || !CountDown()) {
                return;
            }
            Choice = 2;
            Redraw();
            State = Clock;
            Countdown = 1000;
            break;
        case Choosing:
            StepChoosing();
            break;
        case Right:
            if (!CountDown()) {
                return;
            }
            AddScore(1);
            Redraw();
            State = NewNumbers;
            Countdown = 250;
            break;
        case Wrong:
            StepWrong();
            break;
        case GameOver:
            // Here the mode buttons can still start a game or set the alarm. In the play states
            // they are never checked, so only Reset interrupts a game.
            if (ModeButtonsHeld()) {
                return;
            }
            // A diagonal button still moves the mark over the last numbers.
            if (ChoicePresses()) {
                Redraw();
            }
            if (!CountDown()) {
                return;
            }
            State = ClockEntry;
            Countdown = 0;
            break;
        default:
            break;
    }
}

bool ArithmeticsLogic::ModeButtonsHeld() {
    // Only Game B starts a game: Game A selects mode A and otherwise holds the state still.
    // Time shows the alarm time without silencing a ringing alarm.
    bool clockShown = State == Clock || State == ClockEntry;
    // The checks run in a fixed priority, so with several buttons held only the first one acts.
    // Game A keeps the current state and only zeroes Countdown.
    if (Buttons.GameA) {
        GameB = 0;
        if (clockShown) {
            SilenceAlarm();
        }
        Countdown = 0;
        return true;
    }
    if (Buttons.GameB) {
        GameB = 1;
        if (clockShown) {
            SilenceAlarm();
        }
        State = GameStart;
        Countdown = 0;
        return true;
    }
    if (Buttons.Time) {
        State = AlarmTime;
        return true;
    }
    // The latch makes one press toggle the alarm once, however long Alarm is held.
    if (AlarmLatch.Press(Buttons.Alarm)) {
        ToggleAlarm();
        State = AlarmSetting;
        Countdown = 0;
        return true;
    }
    return false;
}

// The left buttons pass true and the right ones false. SettingStep returns true when the picture
// must be redrawn.
void ArithmeticsLogic::StepTimeSetting(bool alarm) {
    // Every 250 ms; each press counts once.
    if (SettingStep(ModeButtonsHeld(), alarm,
                    {{UpLeftLatch, Buttons.UpLeft, true},
                     {UpRightLatch, Buttons.UpRight, false},
                     {DownLeftLatch, Buttons.DownLeft, true},
                     {DownRightLatch, Buttons.DownRight, false}})) {
        Redraw();
    }
}

void ArithmeticsLogic::StepGameStart() {
    if (!CountDown()) {
        return;
    }
    Misses = 0;
    Score = 0;
    Choice = 0;
    Numbers = {};
    Redraw();
    // Play starts when the mode button is released.
    if (Buttons.GameA || Buttons.GameB) {
        // While the button is held, this state repeats with Countdown 0, clearing the game and
        // showing the best score. Releasing it plays the start sound and brings the first numbers
        // 250 ms later.
        Countdown = 0;
    } else {
        EmitSound(kSoundStart);
        State = NewNumbers;
        Countdown = 250;
    }
}

bool ArithmeticsLogic::ChoicePresses() {
    bool acted = false;
    if (UpLeftLatch.Press(Buttons.UpLeft)) {
        Choice = 1;
        acted = true;
    }
    if (UpRightLatch.Press(Buttons.UpRight)) {
        Choice = 2;
        acted = true;
    }
    if (DownLeftLatch.Press(Buttons.DownLeft)) {
        Choice = 3;
        acted = true;
    }
    if (DownRightLatch.Press(Buttons.DownRight)) {
        Choice = 4;
        acted = true;
    }
    return acted;
}

void ArithmeticsLogic::StepChoosing() {
    if (ChoicePresses()) {
        Redraw();
    }
    if (!CountDown()) {
        return;
    }
    // The choice is judged at the end of a period; without one the numbers simply stay.
    if (Choice != 0) {
        // Countdown is reset below after the switch, so Right and Wrong each wait one more play
        // period before they act.
        if (ChoiceIsRight()) {
            State = Right;
        } else {
            State = Wrong;
            EmitSound(kSoundWrong);
        }
    }
    Redraw();
    Countdown = PlayTickPeriod();
}

void ArithmeticsLogic::StepWrong() {
    if (!CountDown()) {
        return;
    }
    Misses += 1;
    Redraw();
    // The first and second misses pause 5 seconds before new numbers; the third ends the game.
    if (Misses < kMissLimit) {
        State = NewNumbers;
        Countdown = kWrongPause;
    } else {
        // The first Redraw showed the new miss mark in the Wrong picture. The one after the switch
        // draws the full game-over picture.
        KeepBestScore();
        State = GameOver;
        Countdown = kGameOverTime;
        Redraw();
        EmitSound(kSoundGameOver);
    }
}

void ArithmeticsLogic::Redraw() {
    switch (State) {
        case PowerOn:
            DrawFigures(true);
            DrawFourDigitTime(Hours, Minutes);
            break;
        case Clock:
        case ClockEntry:
            DrawFigures(false);
            DrawAlarmBell();
            DrawFourDigitTime(Hours, Minutes);
            DrawChoice();
            break;
        case AlarmSetting:
        case AlarmTime:
            DrawFigures(false);
            DrawFourDigitTime(AlarmHours, AlarmMinutes);
            DrawAlarmBell();
            break;
        case GameStart:
            DrawFigures(false);
            DrawAlarmBell();
            DrawFourDigitScore(BestScore());
            break;
        case NewNumbers:
        case Choosing:
        case GameOver:
            DrawFigures(false);
            DrawFourDigitScore(Score);
            DrawChoice();
            DrawMissMarks(true);
            DrawAlarmBell();
            DrawNumbers();
            break;
        case Right:
            DrawAlarmBell();
            DrawFourDigitScore(Score);
            DrawNumbers();
            break;
        case Wrong:
            DrawAlarmBell();
            DrawMissMarks(true);
            break;
        default:
            break;
    }
}

// Segment 2 and 32..148 cover the bell, miss marks, choice frame and marks, and the numbers. Every
// state but PowerOn darkens them and relights what it needs.
void ArithmeticsLogic::DrawFigures(bool lit) {
    // The alarm bell and everything from the further figure segments on.
    SetSegments({{kAlarmBell, kAlarmBell}, {kColon + 1, SegmentCount - 1}}, lit);
}

void ArithmeticsLogic::DrawAlarmBell() {
    SetSegment(kAlarmBell, AlarmState == AlarmState::Quiet);
}

void ArithmeticsLogic::DrawFourDigitTime(std::int32_t h, std::int32_t m) {
    // Hour 0 shows 12 AM; 13:05 shows a blank tens digit, then 1:05 PM. Minutes keep their leading
    // zero.
    int shown = h % 12 == 0 ? 12 : h % 12;
    SetSegment(kAm, h < 12);
    SetSegment(kPm, h >= 12);
    SetSegment(kColon, true);
    DrawDigit(kDigits[0], shown > 9 ? shown / 10 : kBlankDigit);
    DrawDigit(kDigits[1], shown % 10);
    DrawDigit(kDigits[2], m / 10);
    DrawDigit(kDigits[3], m % 10);
}

void ArithmeticsLogic::DrawFourDigitScore(std::int32_t value) {
    SetSegment(kAm, false);
    SetSegment(kPm, false);
    SetSegment(kColon, false);
    // Each digit is blank only below its place value: 57 shows as blank, blank, 5, 7, and 0 shows
    // a single 0. A value of 10000 or more shows only its low four digits.
    DrawDigit(kDigits[0], value < 1000 ? kBlankDigit : value / 1000 % 10);
    DrawDigit(kDigits[1], value < 100 ? kBlankDigit : value / 100 % 10);
    DrawDigit(kDigits[2], value < 10 ? kBlankDigit : value / 10 % 10);
    DrawDigit(kDigits[3], value % 10);
}

void ArithmeticsLogic::DrawChoice() {
    SetSegment(kChoiceFrame, true);
    for (int number = 1; number <= 4; ++number) {
        // With Choice 0 the frame stays lit, but no mark is.
        SetSegment(kChoiceMark1 + number - 1, Choice == number);
    }
}

void ArithmeticsLogic::DrawMissMarks(bool on) {
    for (std::size_t mark = 0; mark < kMissMarks.size(); ++mark) {
        // With Misses 2, segments 37 and 38 are lit and 39 is dark.
        SetSegment(kMissMarks[mark], on && Misses > static_cast<std::int32_t>(mark));
    }
}

void ArithmeticsLogic::DrawNumbers() {
    // All three digits always, leading zeros included.
    for (std::size_t i = 0; i < kNumbers.size(); ++i) {
        std::int32_t number = Numbers[i];
        const NumberSegments& segments = kNumbers[i];
        DrawDigit(segments.Digits[0], number / 100 % 10);
        DrawDigit(segments.Digits[1], number / 10 % 10);
        DrawDigit(segments.Digits[2], number % 10);
        // Leading marks stay dark here; only DrawFigures(true) lights them, in the power-on
        // picture.
        SetSegments({{segments.LeadingMark, segments.LeadingMark + kLeadingMarkSegments - 1}}, false);
    }
}

void ArithmeticsLogic::Serialize(StateArchive& archive) {
    // GameOver is the largest StateId. The fields that follow have a fixed order and fixed ranges,
    // so reordering them changes the saved layout.
    SerializeHandheld(archive, GameOver);
    archive.Field(Choice, 0, 4);
    archive.Fields(Numbers, 0, 999);
    Buttons.Serialize(archive);
    for (PressLatch* latch : {&AlarmLatch, &UpLeftLatch, &UpRightLatch, &DownLeftLatch, &DownRightLatch}) {
        latch->Serialize(archive);
    }
}

}  // namespace bk
