/*
 * Runs the fire game as a state machine advanced by Step, which handles Reset, the clock and the
 * alarm before it dispatches on State. In play, each tick either starts a bounce, when the
 * trampoline stands under a jumper at a bounce point, or moves the jumper in the slot named by
 * MovingJumper, which then passes round-robin to the next occupied slot. A move can make a jumper
 * fall, and a fall leads through four blinking pictures to the miss count. Trampoline presses are
 * read on every step, while ticks come only when the countdown runs out. Redraw repaints the
 * display from State and the fields.
 */
#include "games/logics/fire_logic.h"

#include <algorithm>

#include "core/random.h"
#include "games/game_state.h"

namespace bk {
namespace {

// The states that ModeButtons may switch to: game start, the alarm time display and alarm setting.
constexpr ModeTargets kModeTargets{FireLogic::GameStart, FireLogic::AlarmTime, FireLogic::AlarmSetting};

// Sounds.
constexpr SoundCode kSoundMove = 1;    // the jumpers move
constexpr SoundCode kSoundBounce = 2;  // a bounce
constexpr SoundCode kSoundMiss = 3;    // the fall sequence, the miss count and the bonus
constexpr SoundCode kSoundStart = 4;   // play starts or resumes
constexpr SoundCode kSoundAlarm = 5;

// Countdown is in ms, as PlayTickPeriod's values show, so the final display stays up for five
// minutes before the clock returns.
constexpr std::int32_t kGameOverTime = 300000;
// StepMissCounted resumes play only while Misses is below this, so the third miss ends the game.
constexpr std::int32_t kMissLimit = 3;

// Segment numbers.
constexpr DisplayLayout kDisplay{.Am = 2, .Pm = 3, .Colon = 5, .HoursTensOne = 4, .Digits = {13, 20, 27}};
constexpr int kGameAMark = 0;
constexpr int kGameBMark = 1;
constexpr int kMissLabel = 6;  // lit with the first miss mark
constexpr int kAlarmSymbol = 7;
constexpr int kClapperArmed = 8;  // armed, sounding or silenced
constexpr int kClapperQuiet = 9;  // the quiet phase of ringing
// Lit in this order as misses add up: 10 together with the label, then 12, then 11.
constexpr std::array<int, 3> kMissMarks = {10, 12, 11};
constexpr int kFlicker = 34;                              // 34..37
constexpr std::array<int, 3> kFallen = {38, 39, 40};      // by bounce point 1..3
constexpr std::array<int, 3> kTrampoline = {41, 42, 43};  // by place 0..2

// The path: the bounce points 1..3 lie at these positions, above trampoline places 0..2.
constexpr std::array<std::int32_t, 3> kBouncePositions = {6, 14, 20};
// NextPosition wraps from here to 0, which frees the slot.
constexpr std::int32_t kLastPosition = 23;

// The segment of a jumper at path position 1..23.
int JumperSegment(std::int32_t position) {
    switch (position) {
        case 1:
            return 45;  // the second window
        case 2:
            return 44;  // the first window
        default:
            return 43 + position;
    }
}

}  // namespace

FireLogic::FireLogic(SegmentStates segments, SoundCode& sound) : HandheldLogic(segments, sound) {
    Reset();
}

void FireLogic::Reset() {
    HandheldLogic::Reset();
    // Assigning through the FireFields base resets only the game's own fields to their defaults;
    // the HandheldLogic part is left to HandheldLogic::Reset above.
    static_cast<FireFields&>(*this) = FireFields{};
}

std::int32_t FireLogic::NextPosition(std::int32_t position) {
    // Position 1 skips to 4, and 23 becomes (23 + 1) % 24 = 0; every other position steps by one,
    // so 2 goes to 3. A 0 would give 1, but MoveJumper never moves a free slot.
    return position == 1 ? 4 : (position + 1) % (kLastPosition + 1);
}

// Linear search over the three bounce positions. Position 14 returns 2, and any other position,
// including 0 for a free slot, returns 0.
std::uint8_t FireLogic::BouncePointAt(std::int32_t position) {
    for (std::size_t i = 0; i < kBouncePositions.size(); ++i) {
        if (kBouncePositions[i] == position) {
            return static_cast<std::uint8_t>(i + 1);
        }
    }
    return 0;
}

// The period shrinks by 10 ms for each unit of the tens digit and of the hundreds digit. Score 345
// gives 250 - 40 - 30 = 180 ms, 899 gives 250 - 90 - 80 = 80 ms, and from 900 on the period is a
// fixed 70 ms.
std::int32_t FireLogic::PlayTickPeriod(std::int32_t score) {
    if (score >= 900) {
        return 70;
    }
    return 250 - 10 * (score % 100 / 10) - 10 * (score / 100);
}

void FireLogic::Step() {
    // Reset is checked before the clock advances, so a held Reset keeps every field at its
    // power-on value and skips the rest of the step.
    if (Buttons.Reset) {
        Reset();
        return;
    }
    AdvanceClock();
    // The alarm does not ring while a time is being set or shown, nor in the clock entry. The
    // second argument tells RingAlarm whether play is under way. When it returns true, only the
    // alarm symbols are repainted, not the whole display.
    if (State != PowerOn && State != AlarmSetting && State != AlarmTime && State != ClockEntry &&
        RingAlarm(kSoundAlarm, State == PlayStarts || State == Play)) {
        DrawAlarmSymbols();
    }

    switch (State) {
        case PowerOn:
            StepTimeSetting(false);
            break;
        case Clock:
            StepDemonstration();
            break;
        case AlarmSetting:
            StepTimeSetting(true);
            break;
        case AlarmTime:
            // The alarm time is drawn once. ClockEntry then stays put while ModeButtonsHeld is
            // true.
            Redraw();
            State = ClockEntry;
            Countdown = 0;
            break;
        case GameStart:
            StepGameStart();
            break;
        case PlayStarts:
            // Entered from game start and after each miss. Score is kept, so a resumed game goes
            // on at the speed its score sets.
            if (!CountDown()) {
                return;
            }
            Redraw();
            EmitSound(kSoundStart);
            State = Play;
            Countdown = PlayTickPeriod(Score);
            break;
        case ClockEntry:
            if (ModeButtonsHeld() || !CountDown()) {
                return;
            }
            // The demonstration starts from an empty path with the trampoline in the middle and
            // moves once a second.
            Jumpers = {};
            TrampolinePos = 1;
            Redraw();
            State = Clock;
            Countdown = 1000;
            break;
        case Play:
            StepPlay();
            break;
        case Bounce:
            StepBounce();
            break;
        case Fall:
        case Fall + 1:
        case Fall + 2:
        case Fall + 3:
            if (!CountDown()) {
                return;
            }
            // The fallen jumper shows lit (10, 12) and dark (11, 13); the first picture stays
            // 500 ms, the others 250 ms.
            EmitSound(kSoundMiss);
            Redraw();
            Countdown = State == Fall ? 500 : 250;
            // After Fall + 3 the increment lands on MissCounted (14), so the four pictures take
            // 500 + 3 × 250 = 1250 ms before the miss is counted.
            State += 1;
            break;
        case MissCounted:
            StepMissCounted();
            break;
        case Bonus:
        case Bonus + 1:
        case Bonus + 2:
        case Bonus + 3:
        case Bonus + 4:
            if (!CountDown()) {
                return;
            }
            if (State == Bonus + 4) {
                // Misses is cleared only at the last bonus step. The dark picture drawn below then
                // stays up for 500 ms before play resumes.
                Misses = 0;
            }
            Redraw();
            EmitSound(kSoundMiss);
            State = State == Bonus + 4 ? Play : State + 1;
            Countdown = 500;
            break;
        case GameOver:
            // While ModeButtonsHeld is true nothing else happens. Otherwise the trampoline still
            // answers Left and Right during the final display, before the countdown back to the
            // clock is checked.
            if (ModeButtonsHeld()) {
                return;
            }
            TrampolinePresses();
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

bool FireLogic::ModeButtonsHeld() {
    // Tells ModeButtons that the clock display is current; only Clock and ClockEntry pass true.
    return ModeButtons(Buttons, AlarmLatch, State == Clock || State == ClockEntry, kModeTargets);
}

void FireLogic::StepTimeSetting(bool alarm) {
    // Every 250 ms; each press counts once.
    if (SettingStep(ModeButtonsHeld(), alarm, {{LeftLatch, Buttons.Left, true}, {RightLatch, Buttons.Right, false}})) {
        Redraw();
    }
}

void FireLogic::StepDemonstration() {
    if (ModeButtonsHeld() || !CountDown()) {
        return;
    }
    // Once a second; no score, no miss, no sound.
    MoveJumper();
    // The fall result is ignored here. A fall has already set FallenAt and freed the slot, and the
    // Redraw below shows the fallen jumper.
    NextMovingJumper();
    for (std::int32_t& jumper : Jumpers) {
        // The demonstration has no score cap, and its new jumpers always start at position 2.
        if (jumper == 0 && EntryTest(false)) {
            jumper = 2;
        }
    }
    // The trampoline swings between the middle and a side picked by Random(2), ignoring the
    // jumpers, so falls do happen in the demonstration.
    if (TrampolinePos == 1) {
        TrampolinePos = Random(2) == 0 ? 0 : 2;
    } else {
        TrampolinePos = 1;
    }
    DrawFlickerAtRandom();
    Redraw();
    // A fallen jumper shows for this one second.
    FallenAt = 0;
    Countdown = 1000;
}

void FireLogic::StepGameStart() {
    if (!CountDown()) {
        return;
    }
    // While Game A or B is held, this reset and redraw repeat with Countdown 0. The release moves
    // on to PlayStarts 250 ms later.
    Misses = 0;
    Score = 0;
    TrampolinePos = 0;
    Jumpers = {};
    FallenAt = 0;
    Redraw();
    // Play starts when the mode button is released.
    if (Buttons.GameA || Buttons.GameB) {
        Countdown = 0;
    } else {
        State = PlayStarts;
        Countdown = 250;
    }
}

void FireLogic::TrampolinePresses() {
    if (MoveLeftRight(TrampolinePos, 2, LeftLatch, RightLatch, Buttons)) {
        Redraw();
    }
}

void FireLogic::DrawFlickerAtRandom() {
    for (bool& flicker : Flicker) {
        // Each of the four decorative segments is set lit or dark on its own by Random(2), once
        // per play tick and once per demonstration second.
        flicker = Random(2) == 0;
    }
}

void FireLogic::StepPlay() {
    // Presses are read on every step, not only at ticks, so the trampoline can move between ticks.
    TrampolinePresses();
    if (!CountDown()) {
        return;
    }
    DrawFlickerAtRandom();
    StepPlayTick();
}

void FireLogic::StepPlayTick() {
    // A due bounce takes up the whole tick: no jumper moves and none enters. StepBounce advances
    // the bounced jumpers after one more tick period.
    if (BounceDue()) {
        Redraw();
        EmitSound(kSoundBounce);
        State = Bounce;
        Countdown = PlayTickPeriod(Score);
        return;
    }
    // A fall switches to Fall, but the tick still finishes: the next slot is chosen, entries are
    // tried, and Redraw, now in the Fall state, shows the fallen jumper lit. Countdown is left at
    // 0 for Fall.
    if (MoveJumper()) {
        Redraw();
        State = Fall;
        Countdown = 0;
    }
    NextMovingJumper();
    // A new jumper at position 1 or 2 fails the entry test for every later slot, so at most
    // one enters per tick. In game B a slot may draw none and leave the chance to the next.
    for (std::int32_t& jumper : Jumpers) {
        if (jumper != 0 || !EntryTest(true)) {
            continue;
        }
        // Game A always enters at position 2. In game B a jumper enters at 2 when Random(2) is 0;
        // otherwise it enters at 1, and only when positions 1..5 are all empty.
        if (GameB == 0 || Random(2) == 0) {
            jumper = 2;
        } else if (!JumperWithin(1, 5)) {
            jumper = 1;
        }
    }
    Redraw();
    EmitSound(kSoundMove);
    // After a fall, the Fall state sets its own countdown.
    if (State == Play) {
        Countdown = PlayTickPeriod(Score);
    }
}

void FireLogic::StepBounce() {
    if (!CountDown()) {
        return;
    }
    // Every jumper at a bounce point over the trampoline moves on, not only the moving slot's. For
    // example, with the trampoline at place 1, a jumper at 14 goes to 15.
    for (std::int32_t& jumper : Jumpers) {
        std::uint8_t point = BouncePointAt(jumper);
        if (point != 0 && TrampolinePos == point - 1) {
            jumper = NextPosition(jumper);
        }
    }
    // One point however many bounced.
    AddScore(1);
    Redraw();
    // Single points make 200 and 500 exact, so each is met once. The bonus runs only when a miss
    // is on the board.
    State = (Score == 200 || Score == 500) && Misses >= 1 ? Bonus : Play;
    Countdown = PlayTickPeriod(Score);
}

void FireLogic::StepMissCounted() {
    if (!CountDown()) {
        return;
    }
    EmitSound(kSoundMiss);
    // The sound comes first, then the count, so Redraw shows the new miss mark.
    Misses += 1;
    Redraw();
    if (Misses < kMissLimit) {
        State = PlayStarts;
        Countdown = 500;
    } else {
        // On the third miss the best score is kept. Redraw runs again after the state change, so
        // the GameOver display replaces the miss picture.
        KeepBestScore();
        State = GameOver;
        Countdown = kGameOverTime;
        Redraw();
    }
}

std::int32_t FireLogic::ActiveJumpers() const {
    return static_cast<std::int32_t>(
        std::count_if(Jumpers.begin(), Jumpers.end(), [](std::int32_t p) { return p != 0; }));
}

bool FireLogic::JumperWithin(std::int32_t first, std::int32_t last) const {
    return std::any_of(Jumpers.begin(), Jumpers.end(), [&](std::int32_t p) { return p >= first && p <= last; });
}

bool FireLogic::EntryTest(bool scoreLimit) const {
    std::int32_t active = ActiveJumpers();
    // A jumper at 1..3 blocks every entry, which keeps new jumpers spaced apart.
    if (active >= static_cast<std::int32_t>(Jumpers.size()) || JumperWithin(1, 3)) {
        return false;
    }
    // The cap uses only the tens digit: a score of 0 allows one jumper on the path, 25 allows
    // three, and 125 also three.
    return !scoreLimit || active < Score / 10 % 10 + 1;
}

bool FireLogic::MoveJumper() {
    std::int32_t& jumper = Jumpers[static_cast<std::size_t>(MovingJumper)];
    if (jumper == 0) {
        return false;
    }
    std::uint8_t point = BouncePointAt(jumper);
    // A jumper at a bounce point falls when the trampoline is elsewhere. Point 1 needs place 0,
    // and point 3 needs place 2.
    if (point != 0 && TrampolinePos != point - 1) {
        FallenAt = point;
        jumper = 0;
        return true;
    }
    jumper = NextPosition(jumper);
    return false;
}

void FireLogic::NextMovingJumper() {
    // Each slot is tried at most once. With no jumper on the path, the nine steps bring
    // MovingJumper back to where it started.
    for (std::size_t i = 0; i < Jumpers.size(); ++i) {
        MovingJumper = (MovingJumper + 1) % static_cast<std::int32_t>(Jumpers.size());
        if (Jumpers[static_cast<std::size_t>(MovingJumper)] != 0) {
            return;
        }
    }
}

bool FireLogic::BounceDue() const {
    return std::any_of(Jumpers.begin(), Jumpers.end(), [&](std::int32_t p) {
        std::uint8_t point = BouncePointAt(p);
        return point != 0 && TrampolinePos == point - 1;
    });
}

// Paints from State and the fields. The Fall, MissCounted and Bonus states change only their own
// segments and leave the rest as the last full paint left it.
void FireLogic::Redraw() {
    switch (State) {
        case PowerOn:
            DrawFigures(true);
            DrawTime(kDisplay, Hours, Minutes);
            break;
        case Clock:
        case ClockEntry:
            DrawFigures(false);
            DrawAlarmSymbols();
            DrawTime(kDisplay, Hours, Minutes);
            DrawTrampoline();
            DrawJumpers();
            DrawFallen(true);
            DrawFlicker();
            break;
        case AlarmSetting:
        case AlarmTime:
            DrawFigures(false);
            DrawTime(kDisplay, AlarmHours, AlarmMinutes);
            DrawAlarmSymbols();
            break;
        case GameStart:
            DrawFigures(false);
            DrawAlarmSymbols();
            DrawScore(kDisplay, BestScore());
            DrawTrampoline();
            DrawModeMark(kGameAMark, kGameBMark);
            break;
        case PlayStarts:
            DrawFigures(false);
            DrawAlarmSymbols();
            DrawScore(kDisplay, Score);
            DrawTrampoline();
            DrawModeMark(kGameAMark, kGameBMark);
            DrawMissMarks(true);
            DrawFlicker();
            break;
        case Play:
        case Bounce:
        case GameOver:
            DrawFigures(false);
            DrawAlarmSymbols();
            DrawScore(kDisplay, Score);
            DrawTrampoline();
            DrawMissMarks(true);
            DrawModeMark(kGameAMark, kGameBMark);
            DrawJumpers();
            DrawFlicker();
            break;
        case Fall:
        case Fall + 1:
        case Fall + 2:
        case Fall + 3:
            DrawAlarmSymbols();
            DrawFallen((State - Fall) % 2 == 0);
            break;
        case MissCounted:
            DrawAlarmSymbols();
            DrawMissMarks(true);
            break;
        case Bonus:
        case Bonus + 1:
        case Bonus + 2:
        case Bonus + 3:
        case Bonus + 4:
            DrawAlarmSymbols();
            // Dark, lit, dark, lit, dark: 500 ms each.
            DrawMissMarks((State - Bonus) % 2 == 1);
            break;
        default:
            break;
    }
}

void FireLogic::DrawFigures(bool lit) {
    // The mode marks, the miss label, alarm symbols and miss marks, and from the flicker on
    // every figure up to the jumper at the end of the path.
    SetSegments({{0, 1}, {6, 12}, {34, 66}}, lit);
}

void FireLogic::DrawAlarmSymbols() {
    // All three alarm segments go dark first, so only the pair for the current state is lit. Any
    // other alarm state leaves all three dark.
    SetSegments({{kAlarmSymbol, kClapperQuiet}}, false);
    switch (AlarmState) {
        case AlarmState::Armed:
        case AlarmState::Sounding:
        case AlarmState::Silenced:
            SetSegment(kAlarmSymbol, true);
            SetSegment(kClapperArmed, true);
            break;
        case AlarmState::Quiet:
            SetSegment(kAlarmSymbol, true);
            SetSegment(kClapperQuiet, true);
            break;
        default:
            break;
    }
}

void FireLogic::DrawTrampoline() {
    for (std::size_t place = 0; place < kTrampoline.size(); ++place) {
        SetSegment(kTrampoline[place], TrampolinePos == static_cast<int>(place));
    }
}

void FireLogic::DrawMissMarks(bool on) {
    // The first mark and the label go together. With on false, all marks and the label go dark.
    SetSegment(kMissMarks[0], on && Misses > 0);
    SetSegment(kMissLabel, on && Misses > 0);
    SetSegment(kMissMarks[1], on && Misses > 1);
    SetSegment(kMissMarks[2], on && Misses > 2);
}

void FireLogic::DrawFallen(bool on) {
    for (std::size_t point = 0; point < kFallen.size(); ++point) {
        // At most one fallen figure lights, the one FallenAt names; a FallenAt of 0 lights none.
        SetSegment(kFallen[point], on && FallenAt == static_cast<int>(point) + 1);
    }
}

void FireLogic::DrawJumpers() {
    // This only lights segments. Every state that calls it has first run DrawFigures(false), which
    // darkens the path.
    for (std::int32_t position : Jumpers) {
        if (position > 0) {
            SetSegment(JumperSegment(position), true);
        }
    }
}

void FireLogic::DrawFlicker() {
    for (std::size_t i = 0; i < Flicker.size(); ++i) {
        SetSegment(kFlicker + static_cast<int>(i), Flicker[i]);
    }
}

// The field order and bounds make up the save format that kStateVersion tracks. The bounds match
// the fields: places 0..2, positions 0..23, fall points 0..3 and slots 0..8.
void FireLogic::Serialize(StateArchive& archive) {
    SerializeHandheld(archive, GameOver);
    archive.Field(TrampolinePos, 0, 2);
    archive.Fields(Jumpers, 0, 23);
    archive.Field(FallenAt, 0, 3);
    archive.Field(MovingJumper, 0, static_cast<std::int32_t>(Jumpers.size()) - 1);
    archive.Fields(Flicker);
    Buttons.Serialize(archive);
    for (PressLatch* latch : {&AlarmLatch, &LeftLatch, &RightLatch}) {
        latch->Serialize(archive);
    }
}

}  // namespace bk
