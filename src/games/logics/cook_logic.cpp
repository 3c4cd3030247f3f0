/*
 * Runs the cook handheld: a pan moves across four columns under foods that fly up and down arcs,
 * and Step drives a state machine whose timed states return early until CountDown() gives true,
 * then act once and set the next wait. Each food is a phase in Food, -1 for dropped or unused, 0
 * for landed at pan level and 1..7 along the arc, and HeightLevel maps phases to the five drawn
 * heights. On a play tick only the column named by kMovingColumn[MovingIndex] advances a phase; a
 * landed food under the pan is tossed for a point, while a landed food whose turn comes with the
 * pan elsewhere drops and runs the Drop states of kDropSequence before the miss is counted. Game A
 * uses columns 0..2 and game B all four, and Redraw turns State, Food, PanPos, Holder and Misses
 * into segment states.
 */
#include "games/logics/cook_logic.h"

#include "core/random.h"
#include "games/game_state.h"

namespace bk {
namespace {

// Given to ModeButtons together with the clock-shown flag built in ModeButtonsHeld.
constexpr ModeTargets kModeTargets{CookLogic::GameStart, CookLogic::AlarmTime, CookLogic::AlarmSetting};

constexpr SoundCode kSoundTick = 1;
constexpr SoundCode kSoundToss = 2;
constexpr SoundCode kSoundMiss = 3;  // drop sequence, miss count and miss-clearing bonus
constexpr SoundCode kSoundPlayStarts = 4;
constexpr SoundCode kSoundAlarm = 5;

// GameOver lasts 300000 ms, with the pan still movable, before ClockEntry.
constexpr std::int32_t kGameOverTime = 300000;

// The drop sequence, one row per state from 12 on: each state lights one frame of the drop
// track and waits. A food that drops further left passes through more frames.
struct DropStep {
    int Frame;            // frame 1..5 of the drop track lit by the state
    // A state number, so the sequence moves through the table by setting State.
    std::int32_t Next;    // the state that follows
    std::int32_t WaitMs;  // how long the frame is shown
};
// Entered at Drop + column. Each state's frame is drawn before State moves on and stays for that
// row's WaitMs: a column-0 drop shows frames 1 to 5 for 720, 180, 180, 180 and 720 ms, a column-3
// drop frames 4 and 5 for 720 ms each.
constexpr std::array<DropStep, 8> kDropSequence = {{
    {1, 16, 720},  // 12: column 0 drops
    {2, 17, 720},  // 13: column 1
    {3, 18, 720},  // 14: column 2
    {4, 19, 720},  // 15: column 3
    {2, 17, 180},  // 16
    {3, 18, 180},  // 17
    {4, 19, 180},  // 18
    {5, 20, 720},  // 19: the last frame, then the miss counts
}};

// The column of the food that moves when MovingIndex is 0..3.
constexpr std::array<int, 4> kMovingColumn = {0, 2, 1, 3};

// Segment numbers.
constexpr DisplayLayout kDisplay{.Am = 2, .Pm = 3, .Colon = 9, .HoursTensOne = 8, .Digits = {31, 38, 45}};
constexpr int kHolderResting = 0;
constexpr int kHolderReaching = 1;
constexpr int kGameAMark = 4;
constexpr int kGameBMark = 5;
constexpr int kAlarmSymbol = 6;
constexpr int kAlarmRinging = 7;  // lit in the quiet phase of a ringing alarm
constexpr int kDropTrackStart = 10;
constexpr int kDropTrackFrame1 = 11;  // frames 1..5 are 11..15
constexpr int kThirdMissMark = 16;
constexpr int kSecondMissMark = 17;
constexpr int kFirstMissMark = 18;
constexpr int kMissLabel = 72;   // lit with the first miss mark
// One segment per column; DrawBody lights only the one at PanPos.
constexpr int kBody = 19;        // body at columns 0..3: 19..22
constexpr int kArmsRaised = 23;  // 23..26
constexpr int kArmsLow = 27;     // 27..30
constexpr int kFood = 52;        // column k at height level l: 52 + 5k + l

// Example: column 2 at level 3 is 52 + 10 + 3 = 65; the last, column 3 at level 4, is 71, just
// below kMissLabel.
int FoodSegment(int column, int level) {
    return kFood + 5 * column + level;
}

// The height level 0..4 at which a phase 0..7 is shown: up and down the same arc.
int HeightLevel(std::int32_t phase) {
    // Phases 0..4 rise through levels 0..4 and phases 5, 6, 7 come back through 3, 2, 1, so phases
    // 2 and 6, and 3 and 5, look the same.
    return phase <= 4 ? phase : 8 - phase;
}

}  // namespace

CookLogic::CookLogic(SegmentStates segments, SoundCode& sound) : HandheldLogic(segments, sound) {
    Reset();
}

void CookLogic::Reset() {
    HandheldLogic::Reset();
    static_cast<CookFields&>(*this) = CookFields{};
}

std::int32_t CookLogic::PlayTickPeriod() const {
    // tens is the tens digit times ten. Examples: Score 57 gives 250 - 50 = 200 ms, 150 gives 240
    // - 50 = 190, 450 reaches the last line with 250 - 50 - 40 = 160, and from 900 on the tick
    // stays 80 ms.
    std::int32_t tens = Score % 100 / 10 * 10;
    if (Score < 100) {
        return 250 - tens;
    }
    if (Score < 200) {
        return 240 - tens;
    }
    if (Score < 300) {
        return 210 - tens;
    }
    if (Score < 400) {
        return 190 - tens;
    }
    if (Score >= 900) {
        return 80;
    }
    return 250 - tens - 10 * (Score / 100);
}

void CookLogic::Step() {
    if (Buttons.Reset) {
        // Unlike the other handhelds, this one also shows its power-on picture at once.
        Reset();
        Redraw();
        return;
    }
    AdvanceClock();
    // The alarm is not updated while time or alarm is set, while the alarm time is shown, or in
    // ClockEntry.
    if (State != PowerOn && State != AlarmSetting && State != AlarmTime && State != ClockEntry) {
        AlarmAction alarm = UpdateAlarm();
        // While a game runs the alarm only rings on the display.
        if (alarm == AlarmAction::Beep && State != AfterMiss && State != PlayStarts && State != Play) {
            EmitSound(kSoundAlarm);
        }
        if (alarm != AlarmAction::None) {
            // Any alarm action redraws the symbol and ringing mark without a full Redraw.
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
        }
    }

    switch (State) {
        case PowerOn:
            StepTimeSetting(false);
            break;
        case Demonstration:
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
        case AfterMiss:
            if (!CountDown()) {
                return;
            }
            // After the 720 ms miss pause the pan returns to column 1 and the holder rests; the
            // ready picture with the miss marks stays 250 ms.
            PanPos = 1;
            Holder = false;
            HolderTimer = 0;
            Redraw();
            State = PlayStarts;
            Countdown = 250;
            break;
        case PlayStarts:
            if (!CountDown()) {
                return;
            }
            // Every food restarts at phase 1, including any still in the air; in game A column 3
            // keeps the -1 StepGameStart gave it.
            Food[0] = 1;
            Food[1] = 1;
            Food[2] = 1;
            if (GameB != 0) {
                Food[3] = 1;
            }
            Redraw();
            EmitSound(kSoundPlayStarts);
            State = Play;
            Countdown = PlayTickPeriod();
            break;
        case ClockEntry:
            if (ModeButtonsHeld() || !CountDown()) {
                return;
            }
            PanPos = 1;
            Holder = false;
            // Bit 0 alone lights only the start of the drop track for this round.
            DemoDrops = 1;
            Redraw();
            State = DemonstrationStarts;
            Countdown = 1000;
            break;
        case DemonstrationStarts:
            if (ModeButtonsHeld() || !CountDown()) {
                return;
            }
            // The demonstration always uses all four foods, whatever the game.
            Food = {1, 1, 1, 1};
            Redraw();
            State = Demonstration;
            Countdown = 1000;
            break;
        case Play:
            StepPlay();
            break;
        case Toss:
            StepToss();
            break;
        case DemonstrationToss:
            if (!CountDown()) {
                return;
            }
            // Reached after the 1000 ms StepDemonstration set; the landed food under the pan
            // starts a new arc, then the toss picture is drawn.
            Food[PanPos] = 1;
            Redraw();
            State = Demonstration;
            Countdown = 1000;
            break;
        case Drop:
        case Drop + 1:
        case Drop + 2:
        case Drop + 3:
        case Drop + 4:
        case Drop + 5:
        case Drop + 6:
        case Drop + 7: {
            if (!CountDown()) {
                return;
            }
            EmitSound(kSoundMiss);
            Redraw();
            // State - Drop is the row; the wait set is this row's, so the frame drawn now stays
            // for its WaitMs.
            const DropStep& drop = kDropSequence[static_cast<std::size_t>(State - Drop)];
            State = drop.Next;
            Countdown = drop.WaitMs;
            break;
        }
        case MissCounted:
            StepMissCounted();
            break;
        case Bonus:
        case Bonus + 1:
        case Bonus + 2:
        case Bonus + 3:
            if (!CountDown()) {
                return;
            }
            Redraw();
            EmitSound(kSoundMiss);
            // Redraw runs before State += 1, so each Bonus state draws its own blink phase, 500 ms
            // apart.
            State += 1;
            Countdown = 500;
            break;
        case Bonus + 4:
            if (!CountDown()) {
                return;
            }
            // Cleared before the redraw, so Bonus+4 leaves every miss mark dark.
            Misses = 0;
            Redraw();
            EmitSound(kSoundMiss);
            State = Play;
            Countdown = 500;
            break;
        case GameOver:
            StepGameOver();
            break;
        default:
            break;
    }
}

bool CookLogic::ModeButtonsHeld() {
    bool clockShown = State == Demonstration || State == ClockEntry || State == DemonstrationStarts;
    return ModeButtons(Buttons, AlarmLatch, clockShown, kModeTargets);
}

void CookLogic::StepTimeSetting(bool alarm) {
    // Every 250 ms; each press counts once.
    if (SettingStep(ModeButtonsHeld(), alarm, {{LeftLatch, Buttons.Left, true}, {RightLatch, Buttons.Right, false}})) {
        Redraw();
    }
}

void CookLogic::StepDemonstration() {
    if (ModeButtonsHeld() || !CountDown()) {
        return;
    }
    // Once a second.
    if (DemoDrops == 0b11110) {
        // Every food has dropped: the last frame of the drop track, then start over.
        DemoDrops = 0b100000;
        PanRandomWalk();
        State = ClockEntry;
        Countdown = 1000;
        return;
    }
    // The holder flips with chance 1 in 3 each second.
    if (Random(3) == 0) {
        Holder = !Holder;
    }
    for (int column = 0; column < 4; ++column) {
        // All four columns advance in the demonstration, game B or not.
        AdvanceFood(column, true);
    }
    MovingIndex = (MovingIndex + 1) % 4;
    // Dropped columns lose their turn; anyFood keeps the skip loop from spinning when every food
    // is gone. Example: MovingIndex steps to 1, kMovingColumn[1] is column 2, which has dropped,
    // so it moves on to 2, column 1.
    bool anyFood = false;
    for (std::int32_t phase : Food) {
        anyFood = anyFood || phase != -1;
    }
    // Dropped foods lose their turn.
    while (anyFood && Food[static_cast<std::size_t>(kMovingColumn[static_cast<std::size_t>(MovingIndex)])] == -1) {
        MovingIndex = (MovingIndex + 1) % 4;
    }
    PanRandomWalk();
    // Checked after the pan step, so a landed food under the new pan position is caught this
    // second.
    if (LandedUnderPan()) {
        State = DemonstrationToss;
    }
    Countdown = 1000;
}

void CookLogic::StepGameStart() {
    if (!CountDown()) {
        return;
    }
    // Game A takes column 3 out by giving its food -1; PlayStarts then relaunches only columns
    // 0..2.
    if (GameB == 0) {
        Food[3] = -1;
    }
    Misses = 0;
    Score = 0;
    PanPos = 1;
    Holder = false;
    HolderTimer = 0;
    Redraw();
    // Play starts when the mode button is released.
    if (Buttons.GameA || Buttons.GameB) {
        Countdown = 0;
    } else {
        State = PlayStarts;
        Countdown = 250;
    }
}

void CookLogic::PanPresses() {
    // MoveLeftRight keeps PanPos in 0..3 through the two latches; Redraw only when it returns
    // true.
    if (MoveLeftRight(PanPos, 3, LeftLatch, RightLatch, Buttons)) {
        Redraw();
    }
}

bool CookLogic::LandedUnderPan() const {
    return Food[PanPos] == 0;
}

void CookLogic::StepPlay() {
    // The pan moves on every tick, between play ticks, so it can reach a landed food before its
    // column's turn.
    PanPresses();
    if (!CountDown()) {
        return;
    }
    // A play tick.
    if (LandedUnderPan()) {
        Redraw();
        State = Toss;
        Countdown = 0;
    } else {
        // A flip is tried only every other tick: below 1 the timer is set to 1 and the holder
        // flips with chance 1 in 4, otherwise the timer counts back to 0.
        if (HolderTimer < 1) {
            HolderTimer = 1;
            if (Random(4) == 0) {
                Holder = !Holder;
            }
        } else {
            HolderTimer -= 1;
        }
        // Every column uses MovingIndex from before it steps on, so only one column can drop and
        // at most one Drop state is entered per tick.
        for (int column = 0; column < 3; ++column) {
            AdvanceFood(column, false);
        }
        if (GameB != 0) {
            AdvanceFood(3, false);
            MovingIndex = (MovingIndex + 1) % 4;
        } else {
            // Game A cycles MovingIndex through 0..2, columns 0, 2, 1, so column 3 never moves.
            MovingIndex = (MovingIndex + 1) % 3;
        }
        Redraw();
    }
    EmitSound(kSoundTick);
    // AdvanceFood may have switched to a Drop state with Countdown 0; the tick period is set only
    // while play goes on.
    if (State == Play) {
        Countdown = PlayTickPeriod();
    }
}

void CookLogic::StepToss() {
    if (!CountDown()) {
        return;
    }
    EmitSound(kSoundToss);
    AddScore(1);
    // The tossed food starts its arc again at phase 1.
    Food[PanPos] = 1;
    Redraw();
    // The bonus runs only when the score lands exactly on 200 or 500 with a miss to clear.
    State = (Score == 200 || Score == 500) && Misses >= 1 ? Bonus : Play;
    Countdown = PlayTickPeriod();
}

void CookLogic::StepMissCounted() {
    if (!CountDown()) {
        return;
    }
    EmitSound(kSoundMiss);
    Misses += 1;
    Redraw();
    // The third miss (Misses 3) ends the game: the best score is kept and the GameOver picture
    // replaces the miss picture at once; otherwise AfterMiss follows in 720 ms.
    if (Misses > 2) {
        KeepBestScore();
        State = GameOver;
        Countdown = kGameOverTime;
        Redraw();
    } else {
        State = AfterMiss;
        Countdown = 720;
    }
}

void CookLogic::StepGameOver() {
    if (ModeButtonsHeld()) {
        return;
    }
    // A mode button leaves GameOver at once; otherwise the pan can still move until the wait runs
    // out.
    PanPresses();
    if (!CountDown()) {
        return;
    }
    State = ClockEntry;
    Countdown = 0;
}

// The rules apply in order: dropped foods are skipped, a landed food whose turn comes with the pan
// elsewhere drops, the holder freezes column 0, a lower arc may be taken, and only then the moving
// column steps a phase.
void CookLogic::AdvanceFood(int column, bool demonstration) {
    std::int32_t& phase = Food[static_cast<std::size_t>(column)];
    if (phase == -1) {
        return;
    }
    bool moving = kMovingColumn[static_cast<std::size_t>(MovingIndex)] == column;
    // A landed food drops only on its own turn, so the pan has until then to get under it.
    if (phase == 0 && moving && PanPos != column) {
        phase = -1;
        if (demonstration) {
            // Sets bit column + 1 and clears the round-start bit 0: column 0 sets 0b10, column 3
            // 0b10000.
            DemoDrops = static_cast<std::uint8_t>((DemoDrops | 1 << (column + 1)) & ~1);
        } else {
            Redraw();
            // Drop + column enters kDropSequence at row column; the drop frames start on the next
            // tick.
            State = Drop + column;
            Countdown = 0;
        }
        return;
    }
    if (column == 0 && Holder && (phase == 2 || phase == 6)) {
        // Held at height level 2 until the holder lets go.
        phase = 6;
        return;
    }
    // Now and then a lower arc: the height shown stays the same, the way down is shorter.
    if ((phase == 2 || phase == 3) && Random(5) == 0) {
        phase = phase == 2 ? 6 : 5;
    }
    if (moving) {
        // Phase 7 wraps to 0, the landed phase.
        phase = (phase + 1) % 8;
    }
}

void CookLogic::PanRandomWalk() {
    // Bounces at the ends: 0 goes to 1 and 3 to 2; otherwise one step either way with equal
    // chance.
    if (PanPos == 0) {
        PanPos = 1;
    } else if (PanPos == 3) {
        PanPos = 2;
    } else if (Random(2) == 0) {
        --PanPos;
    } else {
        ++PanPos;
    }
    Redraw();
}

void CookLogic::Redraw() {
    // Segments a case does not touch keep their last state, so the Toss, Drop, MissCounted and
    // Bonus pictures are drawn over what play left.
    switch (State) {
        case PowerOn:
            DrawFigures(true);
            DrawTime(kDisplay, Hours, Minutes);
            break;
        case Demonstration:
            DrawFigures(false);
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            DrawTime(kDisplay, Hours, Minutes);
            DrawHolder();
            // The drop track shows which foods have dropped (and the start of the round).
            for (int bit = 0; bit < 6; ++bit) {
                SetSegment(kDropTrackStart + bit, (DemoDrops >> bit & 1) != 0);
            }
            DrawBody();
            DrawArmsLow();
            DrawFoods();
            break;
        case AlarmSetting:
        case AlarmTime:
            DrawFigures(false);
            DrawTime(kDisplay, AlarmHours, AlarmMinutes);
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            break;
        case GameStart:
            DrawFigures(false);
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            DrawScore(kDisplay, BestScore());
            DrawModeMark(kGameAMark, kGameBMark);
            DrawReadyPicture();
            break;
        case AfterMiss:
            DrawFigures(false);
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            DrawScore(kDisplay, Score);
            DrawModeMark(kGameAMark, kGameBMark);
            DrawReadyPicture();
            DrawMissMarks(true);
            break;
        case PlayStarts:
            DrawFigures(false);
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            DrawScore(kDisplay, Score);
            DrawModeMark(kGameAMark, kGameBMark);
            // PlayStarts lights the cook at each used column with arms raised and foods at level
            // 1, matching the phase 1 they are set to.
            SetSegments({{kHolderResting, kHolderResting}, {kDropTrackStart, kDropTrackStart}, {kBody, kBody + 2}},
                        true);
            SetSegments({{kArmsRaised, kArmsRaised + 2}}, true);
            DrawMissMarks(true);
            for (int column = 0; column < 3; ++column) {
                SetSegment(FoodSegment(column, 1), true);
            }
            if (GameB != 0) {
                SetSegments({{kBody + 3, kBody + 3}, {kArmsRaised + 3, kArmsRaised + 3}}, true);
                SetSegment(FoodSegment(3, 1), true);
            }
            break;
        case ClockEntry:
        case DemonstrationStarts: {
            // The cook at every column, arms low with the foods on the pan level, then raised
            // with the foods tossed.
            bool tossed = State == DemonstrationStarts;
            DrawFigures(false);
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            DrawTime(kDisplay, Hours, Minutes);
            SetSegments({{kHolderResting, kHolderResting}, {kDropTrackStart, kDropTrackStart}, {kBody, kBody + 3}},
                        true);
            int arms = tossed ? kArmsRaised : kArmsLow;
            SetSegments({{arms, arms + 3}}, true);
            for (int column = 0; column < 4; ++column) {
                SetSegment(FoodSegment(column, tossed ? 1 : 0), true);
            }
            break;
        }
        case Play:
            DrawFigures(false);
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            DrawScore(kDisplay, Score);
            DrawHolder();
            SetSegment(kDropTrackStart, true);
            // During play the track start is lit and frames 1..5 are dark.
            SetSegments({{kDropTrackFrame1, kDropTrackFrame1 + 4}}, false);
            DrawBody();
            DrawMissMarks(true);
            DrawModeMark(kGameAMark, kGameBMark);
            DrawArmsLow();
            DrawFoods();
            break;
        case Toss:
        case DemonstrationToss:
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            // The inclusive range 23..30 clears raised and low arms before the raised arm at
            // PanPos is lit.
            SetSegments({{kArmsRaised, kArmsLow + 3}}, false);
            SetSegment(kArmsRaised + PanPos, true);
            DrawFoods();
            if (State == Toss) {
                DrawScore(kDisplay, Score);
            } else {
                DrawTime(kDisplay, Hours, Minutes);
            }
            break;
        case Drop:
        case Drop + 1:
        case Drop + 2:
        case Drop + 3:
        case Drop + 4:
        case Drop + 5:
        case Drop + 6:
        case Drop + 7:
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            SetSegment(kDropTrackStart, false);
            DrawDropFrame(kDropSequence[static_cast<std::size_t>(State - Drop)].Frame);
            break;
        case MissCounted:
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            SetSegments({{kDropTrackStart, kDropTrackFrame1 + 4}}, false);
            DrawMissMarks(true);
            break;
        case Bonus:
        case Bonus + 1:
        case Bonus + 2:
        case Bonus + 3:
        case Bonus + 4:
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            // Dark, lit, dark, lit, dark: 500 ms each.
            DrawMissMarks((State - Bonus) % 2 == 1);
            break;
        case GameOver:
            DrawFigures(false);
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            DrawScore(kDisplay, Score);
            DrawBody();
            DrawHolder();
            DrawModeMark(kGameAMark, kGameBMark);
            SetSegments({{kArmsRaised, kArmsLow + 3}}, false);
            DrawArmsLow();
            DrawMissMarks(true);
            DrawFoods();
            break;
        default:
            break;
    }
}

void CookLogic::DrawFigures(bool lit) {
    // Inclusive ranges 0..1, 4..7, 10..30 and 52..72: holder, marks, alarm marks, drop track, miss
    // marks, cook, foods and the miss label; AM, PM, colon, hours' tens and digits are left to
    // DrawTime and DrawScore.
    SetSegments({{0, 1}, {4, 7}, {10, 30}, {52, 72}}, lit);
}

void CookLogic::DrawHolder() {
    SetSegment(kHolderResting, !Holder);
    SetSegment(kHolderReaching, Holder);
}

void CookLogic::DrawBody() {
    for (int column = 0; column < 4; ++column) {
        SetSegment(kBody + column, PanPos == column);
    }
}

void CookLogic::DrawArmsLow() {
    for (int column = 0; column < 4; ++column) {
        SetSegment(kArmsLow + column, PanPos == column);
    }
}

void CookLogic::DrawFoods() {
    for (int column = 0; column < 4; ++column) {
        std::int32_t phase = Food[static_cast<std::size_t>(column)];
        for (int level = 0; level < 5; ++level) {
            // Example: phase 6 lights level 2, segment 52 + 5k + 2; phase -1 lights none of the
            // column.
            SetSegment(FoodSegment(column, level), phase != -1 && HeightLevel(phase) == level);
        }
    }
}

void CookLogic::DrawMissMarks(bool on) {
    // The marks fill by count: one miss lights the first mark and the label, three light all
    // three.
    SetSegment(kThirdMissMark, on && Misses > 2);
    SetSegment(kSecondMissMark, on && Misses > 1);
    SetSegment(kFirstMissMark, on && Misses > 0);
    SetSegment(kMissLabel, on && Misses > 0);
}

void CookLogic::DrawReadyPicture() {
    // The cook stands at columns 0..2 at once, 0..3 in game B, arms low, with a food at pan level
    // on each.
    SetSegments({{kHolderResting, kHolderResting}, {kDropTrackStart, kDropTrackStart}, {kBody, kBody + 2}}, true);
    SetSegments({{kArmsLow, kArmsLow + 2}}, true);
    for (int column = 0; column < 3; ++column) {
        SetSegment(FoodSegment(column, 0), true);
    }
    if (GameB != 0) {
        SetSegments({{kBody + 3, kBody + 3}, {kArmsLow + 3, kArmsLow + 3}}, true);
        SetSegment(FoodSegment(3, 0), true);
    }
}

void CookLogic::DrawDropFrame(int frame) {
    // Lights the given frame and darkens the other four.
    for (int f = 1; f <= 5; ++f) {
        SetSegment(kDropTrackFrame1 + f - 1, f == frame);
    }
}

void CookLogic::AutoPlayer::Next(const CookLogic& logic, ButtonMask& buttons) {
    // Its own period from the score's tens and hundreds digits: Score 57 gives 200 ms, 250 gives
    // 250 - 50 - 20 = 180 ms. Each call takes 10 off Countdown, and a decision comes once per
    // period.
    std::int32_t period = 250 - 10 * (logic.Score % 100 / 10) - 10 * (logic.Score / 100);
    Countdown -= 10;
    if (Countdown > 0) {
        // Each command is held for the first half of its period and released for the second.
        buttons = period / 2 < Countdown ? Last : 0;
        return;
    }
    Countdown = period;
    ButtonMask command = 0;
    if (logic.State == Play) {
        // Urgency per column: how far down its food is (landed counts as lowest), and among
        // equals the food that moves sooner.
        std::array<std::int32_t, 4> urgency{};
        for (std::size_t column = 0; column < 4; ++column) {
            std::int32_t phase = logic.Food[column];
            // A dropped food (-1) gets -4, below any live one; landed counts as phase 8, so it
            // beats phase 7.
            urgency[column] = 4 * (phase == 0 ? 8 : phase);
        }
        // In kMovingColumn order the column moving now gets +3, the next +2, then +1 and 0.
        for (int ahead = 0; ahead < 4; ++ahead) {
            auto index = static_cast<std::size_t>((logic.MovingIndex + ahead) % 4);
            urgency[static_cast<std::size_t>(kMovingColumn[index])] += 3 - ahead;
        }
        // Example: Food {3, 0, 7, -1} with MovingIndex 0 adds 3, 2, 1, 0 to columns 0, 2, 1, 3,
        // giving 15, 33, 30, -4, so column 1 is the target. Ties keep the lower column, since only
        // a strictly greater urgency replaces it.
        int target = 0;
        for (int column = 1; column < 4; ++column) {
            if (urgency[static_cast<std::size_t>(column)] > urgency[static_cast<std::size_t>(target)]) {
                target = column;
            }
        }
        // Only a food about to land (phase 7) or landed (phase 0) calls the pan.
        if (urgency[static_cast<std::size_t>(target)] >= 28) {
            // One step toward the target per decision; no command when the pan is already there.
            if (logic.PanPos > target) {
                command = ButtonLeft;
            } else if (logic.PanPos < target) {
                command = ButtonRight;
            }
        }
    }
    Last = command;
    buttons = command;
}

void CookLogic::Serialize(StateArchive& archive) {
    // Field order is the archive layout, shared fields first; Food's range -1..7 covers dropped
    // plus every phase, and PanPos and MovingIndex are bounded to 0..3.
    SerializeHandheld(archive, GameOver);
    archive.Field(PanPos, 0, 3);
    archive.Fields(Food, -1, 7);
    archive.Field(Holder);
    archive.Field(HolderTimer, -kCounterLimit, kCounterLimit);
    archive.Field(DemoDrops);
    archive.Field(MovingIndex, 0, 3);
    Buttons.Serialize(archive);
    for (PressLatch* latch : {&AlarmLatch, &LeftLatch, &RightLatch}) {
        latch->Serialize(archive);
    }
}

void CookLogic::AutoPlayer::Serialize(StateArchive& archive) {
    // Bounded by kCounterLimit both ways.
    archive.Field(Countdown, -kCounterLimit, kCounterLimit);
    archive.Field(Last);
}

}  // namespace bk
