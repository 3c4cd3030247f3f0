/*
 * Runs the egg-catching handheld. Step is called once per tick: after the Reset check, the clock
 * and the alarm, it dispatches on State to a handler that waits on Countdown (in ms) and then sets
 * the next State and Countdown. Each chute's eggs are a five-bit mask: bit 0 is where a new egg
 * appears and bit 4 is the last position before it falls. Per play tick one chute, MovingChute,
 * shifts its bits, and an egg leaving bit 4 is caught if CatcherPos matches the chute, otherwise
 * it breaks. Redraw repaints the segments for the current State from these fields.
 */
#include "games/logics/egg_logic.h"

#include <algorithm>
#include <bit>

#include "core/random.h"
#include "games/game_state.h"

namespace bk {
namespace {

constexpr ModeTargets kModeTargets{EggLogic::GameStart, EggLogic::AlarmTime, EggLogic::AlarmSetting};

// Sounds: an egg rolling in chute c is c + 1.
constexpr SoundCode kSoundCatch = 5;
constexpr SoundCode kSoundBrokenEgg = 6;  // also the running chick and the bonus blinking
constexpr SoundCode kSoundAlarm = 7;
constexpr SoundCode kSoundGameOver = 8;

// The game-over picture stays five minutes; its sound comes 1.5 s after the end.
constexpr std::int32_t kGameOverTime = 300000;
constexpr std::int32_t kGameOverSoundAt = 298500;

// Segment numbers.
constexpr DisplayLayout kDisplay{.Am = 0, .Pm = 44, .Colon = 20, .HoursTensOne = 43, .Digits = {46, 53, 60}};
constexpr int kAlarmSymbol = 5;  // also the first part of ringing frame A
constexpr int kRingingB1 = 6;    // ringing frame B, first part
constexpr int kRingingA2 = 7;    // ringing frame A, second part
constexpr int kRingingB2 = 8;    // ringing frame B, second part
constexpr std::array<int, 3> kMissMarks = {9, 10, 11};
constexpr int kMissLabel = 73;  // lit together with the first miss mark
constexpr int kGameAMark = 41;
constexpr int kGameBMark = 42;
constexpr int kBonusFigure = 45;
constexpr int kBodyLeft = 67;  // catcher's body facing left (baskets on the left)
constexpr int kBodyRight = 68;
// The basket at catcher position 0..3 (upper left, upper right, lower left, lower right).
constexpr std::array<int, 4> kBaskets = {3, 4, 1, 2};
// The segment of position 0 of chutes 0..3; positions 1..4 follow it.
constexpr std::array<int, 4> kChuteSegments = {31, 36, 21, 26};

// One side's broken egg and chick.
struct ChickSegments {
    int BrokenEgg;
    std::array<int, 5> Positions;  // chick at positions 1..5
};
constexpr ChickSegments kLeftChick{71, {69, 12, 13, 14, 15}};
constexpr ChickSegments kRightChick{72, {70, 16, 17, 18, 19}};

// Masks over a chute's five position bits. The check on the second position stops a new egg from
// being placed right behind the previous one.
constexpr std::uint8_t kLastPosition = 1 << 4;
constexpr std::uint8_t kSecondPosition = 1 << 1;
constexpr std::uint8_t kPositions = 0x1F;

// Left side: chutes 0 and 2.
bool LeftChute(int chute) {
    // The chutes are numbered as the baskets: 0 upper left, 1 upper right, 2 lower left, 3 lower
    // right. So the even chutes feed the left chick and BrokenSide.
    return chute % 2 == 0;
}

}  // namespace

EggLogic::EggLogic(SegmentStates segments, SoundCode& sound) : HandheldLogic(segments, sound) {
    Reset();
}

void EggLogic::Reset() {
    HandheldLogic::Reset();
    // Clears only the egg game's own fields; the base Reset has already reset the shared clock,
    // score and state.
    static_cast<EggFields&>(*this) = EggFields{};
}

void EggLogic::Step() {
    if (Buttons.Reset) {
        Reset();
        return;
    }
    AdvanceClock();
    // During play the alarm only rings on the display.
    if (State != PowerOn && State != AlarmSetting && State != AlarmTime && State != ClockEntry &&
        RingAlarm(kSoundAlarm, State == Resume || State == Play)) {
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
            Redraw();
            State = ClockEntry;
            Countdown = 0;
            break;
        case GameStart:
            StepGameStart();
            break;
        case Resume:
            if (!CountDown()) {
                return;
            }
            // In game A the chute 3 - BlockedChute gets no new eggs, so a fresh one is drawn each
            // time play resumes after a miss.
            BlockedChute = static_cast<std::uint8_t>(Random(4));
            Redraw();
            State = Play;
            Countdown = PlayTickPeriod();
            break;
        case ClockEntry:
            if (ModeButtonsHeld() || !CountDown()) {
                return;
            }
            // Entering the clock display clears the eggs and chicks and places the catcher at
            // random before the demonstration starts.
            CatcherPos = static_cast<std::uint8_t>(Random(4));
            BonusShown = true;
            BonusTimer = kBonusPeriod;
            Chutes = {};
            LeftChickStep = 0;
            RightChickStep = 0;
            Redraw();
            State = Clock;
            Countdown = 1000;
            break;
        case Play:
            StepPlay();
            break;
        case Catch:
            if (!CountDown()) {
                return;
            }
            EmitSound(kSoundCatch);
            AddScore(1);
            Redraw();
            // A bonus, which blinks and then clears the miss marks, only happens when the score
            // reaches 200 or 500 and at least one half miss is on the board.
            State = (Score == 200 || Score == 500) && Misses >= 1 ? Bonus : Play;
            Countdown = PlayTickPeriod();
            break;
        case BrokenEgg:
            if (!CountDown()) {
                return;
            }
            EmitSound(kSoundBrokenEgg);
            Redraw();
            // With the bonus figure shown, a break runs the chick and counts only a half miss (see
            // StepMissCounted). Without it, the chick is skipped.
            if (BonusShown) {
                State = ChickRuns;
                Countdown = Timing[0];
            } else {
                State = MissCounted;
                Countdown = Timing[1];
            }
            break;
        case ChickRuns:
        case ChickRuns + 1:
        case ChickRuns + 2:
        case ChickRuns + 3:
            if (!CountDown()) {
                return;
            }
            EmitSound(kSoundBrokenEgg);
            Redraw();
            // T3..T6 for the four chick steps.
            Countdown = Timing[static_cast<std::size_t>(State - ChickRuns + 2)];
            // ChickRuns to ChickRuns + 3 use Timing[2] to Timing[5], while Redraw shows chick
            // positions 2 to 5. The broken egg state has already shown position 1.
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
            // Misses is cleared in the last blink state, so the Redraw just below already draws
            // the emptied marks.
            if (State == Bonus + 4) {
                Misses = 0;
            }
            Redraw();
            EmitSound(kSoundBrokenEgg);
            State = State == Bonus + 4 ? Play : State + 1;
            Countdown = 500;
            break;
        case GameOver:
            StepGameOver();
            break;
        default:
            break;
    }
}

bool EggLogic::ModeButtonsHeld() {
    // ModeButtons is given whether the clock is showing (Clock or ClockEntry) and the states the
    // mode buttons lead to.
    return ModeButtons(Buttons, AlarmLatch, State == Clock || State == ClockEntry, kModeTargets);
}

void EggLogic::StepTimeSetting(bool alarm) {
    // Every 250 ms; each press counts once.
    if (SettingStep(ModeButtonsHeld(), alarm,
                    {{UpLeftLatch, Buttons.UpLeft, true},
                     {UpRightLatch, Buttons.UpRight, false},
                     {DownLeftLatch, Buttons.DownLeft, true},
                     {DownRightLatch, Buttons.DownRight, false}})) {
        Redraw();
    }
}

void EggLogic::StepDemonstration() {
    if (ModeButtonsHeld()) {
        return;
    }
    // BonusTimer drops by 10 on every call but is only tested once Countdown runs out, so
    // BonusShown flips on a whole tick.
    if (BonusTimer > 0) {
        BonusTimer -= 10;
    }
    if (!CountDown()) {
        return;
    }
    // Once a second.
    if (BonusTimer < 1) {
        BonusShown = !BonusShown;
        BonusTimer = kBonusPeriod;
    }
    // A running chick steps 1..5, one step a second, then returns to 0. For example 5 becomes 6
    // and is reset to 0. A chick at 0 stays idle until a fall starts it.
    for (std::int32_t* chick : {&LeftChickStep, &RightChickStep}) {
        if (*chick > 0 && ++*chick > 5) {
            *chick = 0;
        }
    }
    // The demonstration catcher jumps at random, but unless a second draw of Random(4) gives 0 it
    // moves under the moving chute when that chute's egg is at the last position. So most such
    // eggs are caught.
    CatcherPos = static_cast<std::uint8_t>(Random(4));
    if (Random(4) != 0 && (Chutes[static_cast<std::size_t>(MovingChute)] & kLastPosition) != 0) {
        CatcherPos = static_cast<std::uint8_t>(MovingChute);
    }
    for (int chute = 0; chute < 4; ++chute) {
        std::uint8_t& eggs = Chutes[static_cast<std::size_t>(chute)];
        bool here = CatcherPos == chute;
        bool moving = MovingChute == chute;
        // A catch in the demonstration only removes the egg; there is no score or sound.
        if (here && moving && (eggs & kLastPosition) != 0) {
            eggs &= static_cast<std::uint8_t>(~kLastPosition);
        } else if (moving) {
            // The moving chute shifts even when it is empty. A bit 4 shifted out is masked off by
            // kPositions.
            bool falls = (eggs & kLastPosition) != 0;
            eggs = static_cast<std::uint8_t>((eggs << 1) & kPositions);
            if (falls && !here) {
                std::int32_t& chick = LeftChute(chute) ? LeftChickStep : RightChickStep;
                // A second fall on the same side while its chick is still running does not restart
                // the chick.
                if (chick == 0) {
                    chick = 1;
                }
            }
        }
    }
    // At most one new egg per second, tried from the moving chute onward. A chute is skipped when
    // a draw of Random(4) is not 0, when it already has an egg at the second position, or once
    // more than four eggs are on screen.
    for (int i = 0; i < 4; ++i) {
        std::uint8_t& eggs = Chutes[static_cast<std::size_t>((MovingChute + i) % 4)];
        if (TotalEggs() > 4 || Random(4) != 0 || (eggs & kSecondPosition) != 0) {
            continue;
        }
        eggs |= 1;
        break;
    }
    // The demonstration advances MovingChute after moving eggs, while play advances it before.
    // Both use NextMovingChute.
    NextMovingChute();
    Redraw();
    Countdown = 1000;
}

void EggLogic::StepGameStart() {
    if (!CountDown()) {
        return;
    }
    // The game is prepared again on every step while Game A or B stays held.
    Misses = 0;
    Score = 0;
    BonusShown = true;
    BonusTimer = kBonusPeriod;
    BlinkPhase = false;
    Chutes = {};
    Redraw();
    // Play starts when the mode button is released.
    if (Buttons.GameA || Buttons.GameB) {
        // Countdown 0 keeps re-entering this branch each step until the button is released.
        Countdown = 0;
    } else {
        State = Play;
        Countdown = 250;
    }
}

bool EggLogic::DirectionPress() {
    // The first new press decides; later ones wait for the next step.
    if (UpLeftLatch.Press(Buttons.UpLeft)) {
        CatcherPos = 0;
    } else if (UpRightLatch.Press(Buttons.UpRight)) {
        CatcherPos = 1;
    } else if (DownLeftLatch.Press(Buttons.DownLeft)) {
        CatcherPos = 2;
    } else if (DownRightLatch.Press(Buttons.DownRight)) {
        CatcherPos = 3;
    } else {
        return false;
    }
    return true;
}

void EggLogic::StepPlay() {
    if (BonusTimer > 0) {
        BonusTimer -= 10;
    }
    // The catcher follows presses on every step, not only on play ticks, so a press between ticks
    // is already counted when the next tick checks for a catch.
    if (DirectionPress()) {
        Redraw();
    }
    if (!CountDown()) {
        return;
    }
    // A play tick.
    BlinkPhase = !BlinkPhase;
    // Zeroed so that the Catch or BrokenEgg state entered below follows on the next steps without
    // a further wait.
    Countdown = 0;
    if (BonusTimer < 1) {
        BonusShown = !BonusShown;
        BonusTimer = kBonusPeriod;
    }
    // Picks the next chute that holds an egg. If all are empty it comes back to the same chute
    // after four tries.
    NextMovingChute();

    for (int chute = 0; chute < 4; ++chute) {
        std::uint8_t& eggs = Chutes[static_cast<std::size_t>(chute)];
        bool here = CatcherPos == chute;
        bool moving = MovingChute == chute;
        // A catch ends the tick at once. No other chute moves and no new egg is placed; scoring
        // happens in the Catch state.
        if (here && moving && (eggs & kLastPosition) != 0) {
            eggs &= static_cast<std::uint8_t>(~kLastPosition);
            Redraw();
            State = Catch;
            Countdown = 0;
            return;
        }
        // Only the moving chute shifts, and each shift plays that chute's rolling sound (chute +
        // 1).
        if (moving && eggs != 0) {
            bool falls = (eggs & kLastPosition) != 0;
            eggs = static_cast<std::uint8_t>((eggs << 1) & kPositions);
            EmitSound(chute + 1);
            // A break ends the tick without a Redraw. Countdown stays at the 0 set above, and
            // BrokenSide is 1 for the left chutes 0 and 2.
            if (falls && !here) {
                State = BrokenEgg;
                BrokenSide = LeftChute(chute) ? 1 : 0;
                return;
            }
        }
    }

    for (int i = 0; i < 4; ++i) {
        int chute = (MovingChute + i) % 4;
        // In game A one chute, 3 - BlockedChute, never receives a new egg.
        if (GameB == 0 && chute == 3 - BlockedChute) {
            continue;
        }
        // New eggs are limited by AllowedEggs and by a draw of Random(4). The first chute that
        // passes both is the only one tried this tick, because of the break below.
        if (TotalEggs() >= AllowedEggs() || Random(4) != 0) {
            continue;
        }
        std::uint8_t& eggs = Chutes[static_cast<std::size_t>(chute)];
        std::uint8_t before = eggs;
        // The egg is added only with the second position free and fewer than two eggs already in
        // the chute.
        if ((eggs & kSecondPosition) == 0 && std::popcount(eggs) < 2) {
            eggs |= 1;
        }
        // In game A an egg that would leave all four chutes holding eggs is taken back, and no
        // sound plays.
        if (GameB != 0 || NonEmptyChutes() < 4) {
            EmitSound(chute + 1);
        } else {
            eggs = before;
        }
        break;
    }
    Redraw();
    Countdown = PlayTickPeriod();
}

void EggLogic::StepMissCounted() {
    if (!CountDown()) {
        return;
    }
    Chutes = {};
    // Misses counts half misses: 1 with the bonus figure shown, 2 without, capped at 6. The game
    // ends above 5, so after three full misses or six half misses.
    Misses = std::min(Misses + (BonusShown ? 1 : 2), 6);
    Redraw();
    if (Misses > 5) {
        KeepBestScore();
        State = GameOver;
        Countdown = kGameOverTime;
        Redraw();
    } else {
        State = Resume;
        Countdown = Timing[6];
    }
}

void EggLogic::StepGameOver() {
    if (ModeButtonsHeld()) {
        return;
    }
    if (DirectionPress()) {
        Redraw();
    }
    // The sound plays only when Countdown is exactly kGameOverSoundAt, that is 1.5 s into the
    // game-over picture.
    if (Countdown == kGameOverSoundAt) {
        EmitSound(kSoundGameOver);
    }
    if (!CountDown()) {
        return;
    }
    State = ClockEntry;
    Countdown = 0;
}

std::int32_t EggLogic::AllowedEggs() const {
    // The egg limit rises by one every five points and drops back with each hundred. For example,
    // score 12 gives 12/5 + 1 = 3; score 37 gives 8, capped at 5; score 100 gives 1.
    return std::min(5, Score % 100 / 5 + 1);
}

std::int32_t EggLogic::PlayTickPeriod() const {
    // For example, game A at score 12 gives 600 - 30*3 - 0 = 510 ms. Game B at score 137 gives 560
    // - 30*5 - 2*1 = 408 ms.
    return (GameB != 0 ? 560 : 600) - 30 * AllowedEggs() - 2 * (Score / 100);
}

std::int32_t EggLogic::TotalEggs() const {
    std::int32_t total = 0;
    for (std::uint8_t eggs : Chutes) {
        total += std::popcount(static_cast<std::uint8_t>(eggs & kPositions));
    }
    return total;
}

std::int32_t EggLogic::NonEmptyChutes() const {
    return static_cast<std::int32_t>(
        std::count_if(Chutes.begin(), Chutes.end(), [](std::uint8_t eggs) { return (eggs & kPositions) != 0; }));
}

void EggLogic::NextMovingChute() {
    for (int i = 0; i < 4; ++i) {
        // Scans the chutes after the current one in cyclic order. For example, from 2 with only
        // chute 1 holding eggs, it checks 3, then 0, then stops at 1.
        MovingChute = (MovingChute + 1) % 4;
        if ((Chutes[static_cast<std::size_t>(MovingChute)] & kPositions) != 0) {
            return;
        }
    }
}

void EggLogic::Redraw() {
    switch (State) {
        case PowerOn:
            DrawFigures(true);
            DrawTime(kDisplay, Hours, Minutes);
            break;
        case Clock:
            DrawFigures(false);
            DrawAlarmSymbols();
            DrawTime(kDisplay, Hours, Minutes);
            DrawBonusFigure();
            DrawCatcher();
            DrawEggs();
            DrawChick(true, LeftChickStep);
            DrawChick(false, RightChickStep);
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
            DrawModeMark(kGameAMark, kGameBMark);
            break;
        case Resume:
        case Play:
            DrawFigures(false);
            DrawScore(kDisplay, Score);
            DrawBonusFigure();
            DrawCatcher();
            DrawMissMarks(true);
            DrawModeMark(kGameAMark, kGameBMark);
            DrawEggs();
            DrawAlarmSymbols();
            break;
        case ClockEntry:
            DrawFigures(false);
            DrawAlarmSymbols();
            DrawBonusFigure();
            DrawTime(kDisplay, Hours, Minutes);
            DrawCatcher();
            break;
        case Catch:
            DrawAlarmSymbols();
            DrawEggs();
            DrawScore(kDisplay, Score);
            break;
        case BrokenEgg:
            DrawAlarmSymbols();
            DrawEggs();
            // The broken egg is shown with the chick at its first position on the side of
            // BrokenSide.
            DrawChick(BrokenSide != 0, 1);
            break;
        case ChickRuns:
        case ChickRuns + 1:
        case ChickRuns + 2:
        case ChickRuns + 3:
            DrawAlarmSymbols();
            // ChickRuns to ChickRuns + 3 draw chick positions 2 to 5.
            DrawChick(BrokenSide != 0, State - ChickRuns + 2);
            break;
        case MissCounted:
            DrawAlarmSymbols();
            // Position 0 clears the broken egg and every chick segment on that side.
            DrawChick(BrokenSide != 0, 0);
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
        case GameOver:
            DrawFigures(false);
            DrawScore(kDisplay, Score);
            DrawCatcher();
            DrawBonusFigure();
            DrawModeMark(kGameAMark, kGameBMark);
            DrawMissMarks(true);
            DrawEggs();
            DrawAlarmSymbols();
            break;
        default:
            break;
    }
}

void EggLogic::DrawFigures(bool lit) {
    // Every segment except those of the time display: Am, Colon, the hours tens one, Pm and the
    // digit segments 46..66, which DrawTime handles.
    SetSegments({{1, 19}, {21, 42}, {45, 45}, {67, 73}}, lit);
}

void EggLogic::DrawAlarmSymbols() {
    // All four ringing segments are cleared first, so each alarm state lights only its own ones.
    // Sounding and Quiet show ringing frames A and B.
    SetSegments({{kAlarmSymbol, kRingingB2}}, false);
    switch (AlarmState) {
        case AlarmState::Armed:
        case AlarmState::Silenced:
            SetSegment(kAlarmSymbol, true);
            break;
        case AlarmState::Sounding:
            SetSegment(kAlarmSymbol, true);
            SetSegment(kRingingA2, true);
            break;
        case AlarmState::Quiet:
            SetSegment(kRingingB1, true);
            SetSegment(kRingingB2, true);
            break;
        default:
            break;
    }
}

void EggLogic::DrawCatcher() {
    for (int pos = 0; pos < 4; ++pos) {
        SetSegment(kBaskets[static_cast<std::size_t>(pos)], CatcherPos == pos);
    }
    // The body faces left when the basket is on the left (positions 0 and 2).
    SetSegment(kBodyLeft, CatcherPos == 0 || CatcherPos == 2);
    SetSegment(kBodyRight, CatcherPos == 1 || CatcherPos == 3);
}

void EggLogic::DrawEggs() {
    for (std::size_t chute = 0; chute < 4; ++chute) {
        for (int pos = 0; pos < 5; ++pos) {
            // Each chute's position pos is its first segment plus pos. For example, chute 2
            // position 3 is segment 24.
            SetSegment(kChuteSegments[chute] + pos, (Chutes[chute] >> pos & 1) != 0);
        }
    }
}

void EggLogic::DrawBonusFigure() {
    // The bonus figure is also forced on while the alarm is sounding or quiet.
    SetSegment(kBonusFigure, BonusShown || AlarmState == AlarmState::Sounding || AlarmState == AlarmState::Quiet);
}

void EggLogic::DrawMissMarks(bool on) {
    // Misses counts half misses: the mark of an odd count blinks.
    for (std::size_t mark = 0; mark < 3; ++mark) {
        // Mark m is lit from 2m + 2 half misses and blinks at 2m + 1. For example, Misses = 3
        // lights mark 0, blinks mark 1 and leaves mark 2 dark.
        std::int32_t full = 2 * static_cast<std::int32_t>(mark) + 2;
        bool lit = on && (Misses >= full || (Misses == full - 1 && BlinkPhase));
        SetSegment(kMissMarks[mark], lit);
    }
    SetSegment(kMissLabel, on && (Misses >= 2 || (Misses == 1 && BlinkPhase)));
}

void EggLogic::DrawChick(bool left, std::int32_t position) {
    const ChickSegments& chick = left ? kLeftChick : kRightChick;
    // A nonzero position lights that side's broken egg. Position p lights Positions[p - 1], so
    // only one chick segment is lit.
    SetSegment(chick.BrokenEgg, position != 0);
    for (std::size_t i = 0; i < chick.Positions.size(); ++i) {
        SetSegment(chick.Positions[i], position == static_cast<std::int32_t>(i) + 1);
    }
}

void EggLogic::Serialize(StateArchive& archive) {
    // The archive ranges below match what the code can produce. For example, the chick steps run
    // 0..5 and the catcher and chute indexes run 0..3.
    SerializeHandheld(archive, GameOver);
    archive.Field(CatcherPos, 0, 3);
    archive.Fields(Chutes);
    archive.Field(BlockedChute, 0, 3);
    archive.Field(BonusShown);
    archive.Field(BonusTimer, -kCounterLimit, kCounterLimit);
    archive.Field(BlinkPhase);
    archive.Field(MovingChute, 0, 3);
    Buttons.Serialize(archive);
    for (PressLatch* latch : {&AlarmLatch, &UpLeftLatch, &UpRightLatch, &DownLeftLatch, &DownRightLatch}) {
        latch->Serialize(archive);
    }
    archive.Field(BrokenSide, 0, 1);
    archive.Field(LeftChickStep, 0, 5);
    archive.Field(RightChickStep, 0, 5);
    // Timing is not state: the driver sets it from the game id, which the state names.
}

}  // namespace bk
