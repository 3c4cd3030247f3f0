/*
 * Runs the slalom handheld as a state machine that Step drives tick by tick: each timed state
 * returns early until CountDown() gives true, acts once, then sets the next State and its
 * Countdown in ms. A game runs GameChosen, StartHeld and NewRace with its count-down, then Race
 * with Point, Crash and Bonus breaks until the third crash leads through GameEnds to GameOver and
 * back to ClockEntry and the demonstration. The road is kept as bit rows (Obstacles per lane,
 * posts, verge) that shift one row down per race or demonstration step. Redraw turns State and
 * those rows into segment states, SetButtons fills Buttons for Step to read, and AutoPlayer::Next
 * computes button masks from a const view of the logic.
 */
#include "games/logics/autoslalom_logic.h"

#include "core/random.h"
#include "games/game_state.h"

namespace bk {
namespace {

// Given to ModeButtons in ModeButtonsHeld, which afterwards checks for GameChosen to set Level
// back to 0.
constexpr ModeTargets kModeTargets{AutoslalomLogic::GameChosen, AutoslalomLogic::AlarmTime,
                                   AutoslalomLogic::AlarmSetting};

constexpr SoundCode kSoundBeep = 1;  // the alarm and the first three count-down beeps
constexpr SoundCode kSoundRaceStep = 2;
constexpr SoundCode kSoundGameEnds = 3;
constexpr SoundCode kSoundCrash = 4;
constexpr SoundCode kSoundPoint = 5;
constexpr SoundCode kSoundLevel = 6;
constexpr SoundCode kSoundStart = 7;  // game chosen, race started or restarted
constexpr SoundCode kSoundGo = 8;     // end of the count-down, miss-clearing bonus

// GameOver waits 180000 ms (three minutes) with steering still live before it hands over to
// ClockEntry.
constexpr std::int32_t kGameOverTime = 180000;

// Applied after every left shift so a bit pushed past row 5 vanishes: 0b100000 << 1 is 0b1000000,
// and & 0x3F leaves 0.
constexpr std::uint8_t kRows = 0x3F;     // rows 0..5
// Tested before a shift to see what leaves the road this step: in RaceStep a set bit in the
// vehicle's lane is a crash, in any other lane a pass.
constexpr std::uint8_t kLastRow = 0x20;  // row 5, just above the vehicle

// Segment numbers.
constexpr int kGameAMark = 0;
constexpr int kGameBMark = 1;
constexpr int kVehicle = 2;  // lanes 0..2: 2..4
constexpr int kMotion = 5;   // lanes 0..2: 5..7
constexpr int kAlarmSymbol = 8;
constexpr int kVerge = 9;          // rows 0..5: 9..14
constexpr int kHoursTensTwo = 15;  // part of the hours' tens used only for the two
constexpr int kColon = 16;
// DrawScoreDisplay writes hundreds, tens and units into these three digits; DrawTime24 writes hour
// units, minute tens and minute units.
constexpr std::array<int, 3> kDigits = {17, 24, 31};  // hours units (score hundreds), minutes tens, units
constexpr int kPostsLeft = 38;                        // rows 0..5: 38..43
constexpr int kPostsRight = 44;                       // rows 0..5: 44..49
constexpr int kObstacles = 50;                        // lane l, row r: 50 + 6l + r
// The hours' tens is built from three segments: 68 lights for any ten, 69 adds the one and 15 the
// two, so 21 lights 68 and 15 but not 69.
constexpr int kHoursTensCommon = 68;                  // part common to the one and the two
constexpr int kHoursTensOne = 69;                     // part used only for the one

// The automatic player's steering: by the row-5 obstacles (bit l = lane l), the command for
// the vehicle in lane 0, 1, 2. It steers out of a blocked lane towards a free one.
constexpr ButtonMask kR = ButtonDownRight;
constexpr ButtonMask kL = ButtonDownLeft;
// Indexed [passing][Lane] by AutoPlayer::Next. Example: row-5 obstacles in lanes 0 and 1 give
// index 3; a vehicle in lane 0 gets kR and moves to lane 1, and if the row has not moved by the
// next decision, index 3 gives kR again, taking it to lane 2.
constexpr std::array<std::array<ButtonMask, 3>, 8> kSteering = {{
    // lane 0, lane 1, lane 2
    {0, 0, 0},    // nothing about to pass
    {kR, 0, 0},   // lane 0
    {0, kR, 0},   // lane 1
    {kR, kR, 0},  // lanes 0 and 1
    {0, 0, kL},   // lane 2
    {kR, 0, kL},  // lanes 0 and 2
    {0, kL, kL},  // lanes 1 and 2
    {0, 0, 0},    // all three: cannot happen
}};

}  // namespace

// Reset runs here so a new logic starts at its power-on values.
AutoslalomLogic::AutoslalomLogic(SegmentStates segments, SoundCode& sound) : HandheldLogic(segments, sound) {
    Reset();
}

void AutoslalomLogic::Reset() {
    // Assigns defaults to the AutoslalomFields base only; the HandheldLogic part is reset by the
    // next call.
    static_cast<AutoslalomFields&>(*this) = AutoslalomFields{};
    HandheldLogic::Reset();
    // This handheld starts at 12:00 with its alarm set to 6:00.
    Hours = 12;
    AlarmHours = 6;
}

void AutoslalomLogic::SetButtons(ButtonMask mask) {
    // FromMask fills every flag; Left and Right are then widened to take the down buttons too, and
    // DownLeft and DownRight are cleared so only the folded inputs reach Steering. Example: a mask
    // of just ButtonDownRight sets Right.
    Buttons = ButtonFlags::FromMask(mask);
    Buttons.Left = (mask & (ButtonLeft | ButtonDownLeft)) != 0;
    Buttons.Right = (mask & (ButtonRight | ButtonDownRight)) != 0;
    Buttons.DownLeft = false;
    Buttons.DownRight = false;
}

std::int32_t AutoslalomLogic::RaceStepPeriod() const {
    // Example: game A, Level 3 (shown 4), Score 150 gives 320 - 7 - 15 = 298 ms; game B, Level 15,
    // Score 999 gives 300 - 49 - 75 = 176 ms. Score / 20 is integer division, so the period drops
    // 1 ms per 20 points.
    return (GameB != 0 ? 300 : 320) - Score / 20 - 5 * Level;
}

void AutoslalomLogic::Step() {
    // Checked before the clock advances, so while Reset is held every tick restarts from the
    // power-on values and nothing else runs.
    if (Buttons.Reset) {
        Reset();
        return;
    }
    AdvanceClock();
    if (State != PowerOn && State != AlarmSetting && State != AlarmTime) {
        AlarmAction alarm = UpdateAlarm();
        // While racing the alarm only rings on the display.
        if (alarm == AlarmAction::Beep && State != Race && State != NewRace) {
            EmitSound(kSoundBeep);
        }
        // Any alarm action redraws the symbol, so its blinking shows even in states that do not
        // redraw that tick.
        if (alarm != AlarmAction::None) {
            DrawAlarmSymbol();
        }
    }

    // Countdown = 0 is used where a state must act again on the following tick, as GameChosen and
    // StartHeld do to poll their buttons.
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
            // The alarm time is drawn once and control passes to ClockEntry with no wait.
            Redraw();
            State = ClockEntry;
            Countdown = 0;
            break;
        case GameChosen:
            StepGameChosen();
            break;
        case StartHeld:
            if (!CountDown()) {
                return;
            }
            Redraw();
            // The count-down starts when UpRight is released.
            if (Buttons.UpRight) {
                Countdown = 0;
            } else {
                State = NewRace;
                Countdown = 200;
            }
            break;
        case Race:
            StepRace();
            break;
        case NewRace:
            if (!CountDown()) {
                return;
            }
            Lane = 2;
            ClearRoad();
            EmitSound(kSoundStart);
            Redraw();
            State = CountDown1;
            // Redraw ran with State still NewRace, so the spare vehicles from DrawSpares stay up
            // for these 4270 ms before the first beep.
            Countdown = 4270;
            break;
        case CountDown1:
        case CountDown3:
            if (!CountDown()) {
                return;
            }
            // Three beeps a second apart: CountDown1, CountDown2 and CountDown3 each beep when
            // their wait ends, and CountDownEnd sounds go a second after the third.
            EmitSound(kSoundBeep);
            Redraw();
            // += 1 relies on CountDown1 to CountDown2 and CountDown3 to CountDownEnd being
            // consecutive numbers.
            State += 1;
            Countdown = 1000;
            break;
        case CountDown2:
            if (!CountDown()) {
                return;
            }
            EmitSound(kSoundBeep);
            State = CountDown3;
            Countdown = 1000;
            break;
        case CountDownEnd:
            if (!CountDown()) {
                return;
            }
            EmitSound(kSoundGo);
            Redraw();
            State = Race;
            // The first race step after the count-down comes 100 ms later than a normal period.
            Countdown = RaceStepPeriod() + 100;
            break;
        case Point:
            if (!CountDown()) {
                return;
            }
            EmitSound(kSoundPoint);
            // Only one point per RaceStep even when two lanes pass at once, since RaceStep only
            // sets a flag.
            AddScore(1);
            Redraw();
            // The bonus runs only when the score lands exactly on 200 or 500 and at least one miss
            // is there to clear.
            State = (Score == 200 || Score == 500) && Misses >= 1 ? Bonus : Race;
            Countdown = RaceStepPeriod() + 20;
            break;
        case Crash:
            StepCrash();
            break;
        case GameEnds:
            if (!CountDown()) {
                return;
            }
            EmitSound(kSoundGameEnds);
            State = GameOver;
            Countdown = kGameOverTime;
            Redraw();
            break;
        // Redraw runs before State += 1, so each state draws its own picture: Bonus blank, Bonus+1
        // score, Bonus+2 blank, Bonus+3 score, Bonus+4 blank, 500 ms apart.
        case Bonus:
        case Bonus + 1:
        case Bonus + 2:
        case Bonus + 3:
            if (!CountDown()) {
                return;
            }
            Redraw();
            EmitSound(kSoundGo);
            State += 1;
            Countdown = 500;
            break;
        case Bonus + 4:
            if (!CountDown()) {
                return;
            }
            // Cleared before the redraw, so the next NewRace shows all three spares.
            Misses = 0;
            Redraw();
            EmitSound(kSoundGo);
            State = Race;
            Countdown = 500;
            break;
        case GameOver:
            // A mode button leaves GameOver at once; otherwise the vehicle can still be steered on
            // the last picture until the wait runs out.
            if (ModeButtonsHeld()) {
                return;
            }
            Steering();
            if (!CountDown()) {
                return;
            }
            State = ClockEntry;
            Countdown = 0;
            break;
        case ClockEntry:
            if (ModeButtonsHeld() || !CountDown()) {
                return;
            }
            // The demonstration starts from an empty road.
            ClearRoad();
            State = Demonstration;
            Countdown = 0;
            break;
        default:
            break;
    }
}

bool AutoslalomLogic::ModeButtonsHeld() {
    if (!ModeButtons(Buttons, AlarmLatch, State == Demonstration || State == ClockEntry, kModeTargets)) {
        return false;
    }
    // State is read after ModeButtons, so this sees the state that call left; every entry into
    // GameChosen sets Level to 0.
    if (State == GameChosen) {
        // A new game always starts at level 1.
        EmitSound(kSoundStart);
        Level = 0;
    }
    return true;
}

void AutoslalomLogic::StepTimeSetting(bool alarm) {
    // Every 250 ms; each press counts once.
    if (SettingStep(ModeButtonsHeld(), alarm,
                    {{UpLeftLatch, Buttons.UpLeft, true},
                     {LeftLatch, Buttons.Left, true},
                     {UpRightLatch, Buttons.UpRight, false},
                     {RightLatch, Buttons.Right, false}})) {
        // Redraws only when SettingStep returns true.
        Redraw();
    }
}

void AutoslalomLogic::StepDemonstration() {
    if (ModeButtonsHeld() || !CountDown()) {
        return;
    }
    // Once a second the vehicle dodges what is about to pass, when it can.
    bool freeLane = false;
    for (std::uint8_t lane : Obstacles) {
        freeLane = freeLane || (lane & kLastRow) == 0;
    }
    // The pick is random among lanes with row 5 empty, so the vehicle may move even when its own
    // lane is clear and may jump from lane 0 to 2. The loop ends because freeLane proves such a
    // lane exists; when all three are blocked Lane stays.
    if (freeLane) {
        do {
            Lane = static_cast<std::uint8_t>(Random(3));
        } while ((Obstacles[Lane] & kLastRow) != 0);
    }
    // The road then moves; a new obstacle enters row 0 with chance 1 in 4 here, against 1 in 3 in
    // RaceStep.
    for (std::uint8_t& lane : Obstacles) {
        lane = static_cast<std::uint8_t>((lane << 1) & kRows);
        if (Random(4) == 0) {
            lane |= 1;
        }
    }
    GapRule();
    AdvanceVerge();
    AdvancePosts();
    Redraw();
    // The demonstration steps once a second; RaceStepPeriod plays no part.
    Countdown = 1000;
}

void AutoslalomLogic::StepGameChosen() {
    if (!CountDown()) {
        return;
    }
    // Polled each tick with Countdown 0, so score, misses, lane and road are cleared again every
    // tick while the level is chosen.
    Misses = 0;
    Score = 0;
    Lane = 2;
    ClearRoad();
    if (UpLeftLatch.Press(Buttons.UpLeft)) {
        EmitSound(kSoundLevel);
        // Wraps: a press at level 15 (shown 16) goes back to 0 (shown 1).
        Level = (Level + 1) % 16;
    }
    if (UpRightLatch.Press(Buttons.UpRight)) {
        EmitSound(kSoundStart);
        State = StartHeld;
    }
    Redraw();
    Countdown = 0;
}

void AutoslalomLogic::StepRace() {
    // Steering runs every tick, before the step wait, so the step judges crashes against the
    // newest Lane.
    Steering();
    if (!CountDown()) {
        return;
    }
    RaceStep();
}

void AutoslalomLogic::RaceStep() {
    bool crash = false;
    bool pass = false;
    // Each lane shifts one row down and gets a new row-0 obstacle with chance 1 in 3; the bit that
    // left row 5 is judged against Lane.
    for (std::size_t lane = 0; lane < Obstacles.size(); ++lane) {
        std::uint8_t& rows = Obstacles[lane];
        bool leaving = (rows & kLastRow) != 0;
        rows = static_cast<std::uint8_t>((rows << 1) & kRows);
        if (Random(3) == 0) {
            rows |= 1;
        }
        if (leaving) {
            if (Lane == lane) {
                crash = true;
            } else {
                pass = true;
            }
        }
    }
    AdvanceVerge();
    AdvancePosts();
    GapRule();
    Redraw();
    // A crash wins over a pass in the same step: no point is given and the step sound is skipped.
    if (crash) {
        State = Crash;
        Countdown = 0;
        return;
    }
    EmitSound(kSoundRaceStep);
    if (pass) {
        State = Point;
        Countdown = 60;
    } else {
        // Without a pass the next step waits a full RaceStepPeriod; with one, Point sets that wait
        // after its 60 ms.
        Countdown = RaceStepPeriod();
    }
}

void AutoslalomLogic::StepCrash() {
    if (!CountDown()) {
        return;
    }
    // Example: the third crash makes Misses 3, which is > 2, so the best score is kept and the
    // game ends; after the first or second it is back to NewRace in 620 ms.
    Misses += 1;
    Redraw();
    EmitSound(kSoundCrash);
    if (Misses > 2) {
        KeepBestScore();
        State = GameEnds;
        Countdown = 600;
    } else {
        State = NewRace;
        Countdown = 620;
    }
}

void AutoslalomLogic::Steering() {
    bool moved = false;
    // The guards keep Lane in 0..2. Left and right pressed on the same tick both apply: from lane
    // 1 the vehicle goes to 0 and back to 1, and still redraws.
    if (LeftLatch.Press(Buttons.Left) && Lane > 0) {
        --Lane;
        moved = true;
    }
    if (RightLatch.Press(Buttons.Right) && Lane < 2) {
        ++Lane;
        moved = true;
    }
    if (moved) {
        Redraw();
    }
}

void AutoslalomLogic::ClearRoad() {
    // Clears obstacles, posts and verge; Lane is left to the caller.
    Obstacles = {};
    PostsLeft = 0;
    PostsRight = 0;
    Verge = 0;
}

void AutoslalomLogic::AdvanceVerge() {
    // Example: Verge 0b000001 shifts to 0b000010; rows 0..3 are not empty, bit 1 is set and row 5
    // is clear, so with chance 4 in 5 row 0 is marked, giving 0b000011. The run can keep growing
    // while bit 1 stays set, and a mark in row 5 lowers the chance to 1 in 2.
    Verge = static_cast<std::uint8_t>((Verge << 1) & kRows);
    if ((Verge & 0x0F) == 0) {
        // Rows 0..3 empty: a new mark now and then.
        if (Random(3) == 0) {
            Verge |= 1;
        }
    } else if ((Verge & 0x02) != 0) {
        // A mark just started: mostly the marks come in pairs.
        if ((Verge & kLastRow) != 0) {
            if (Random(2) == 0) {
                Verge |= 1;
            }
        } else if (Random(5) != 0) {
            Verge |= 1;
        }
    }
}

void AutoslalomLogic::AdvancePosts() {
    // A post every third row.
    for (std::uint8_t* posts : {&PostsLeft, &PostsRight}) {
        // Room is judged before the shift: a post starts only when rows 0 and 1 were empty. From 0
        // the posts go 0b1, 0b10, 0b100, 0b1001, three rows apart.
        bool room = (*posts & 0x03) == 0;
        *posts = static_cast<std::uint8_t>((*posts << 1) & kRows);
        if (room) {
            *posts |= 1;
        }
    }
}

void AutoslalomLogic::GapRule() {
    // Bit 0 set in all three lanes means a full row just entered; one lane's bit is cleared at
    // random.
    if ((Obstacles[0] & Obstacles[1] & Obstacles[2] & 1) != 0) {
        Obstacles[static_cast<std::size_t>(Random(3))] &= static_cast<std::uint8_t>(~1);
    }
}

// Segments a case does not touch keep their last state; DrawFigures(false) clears the game figures
// first where a full picture is drawn.
void AutoslalomLogic::Redraw() {
    switch (State) {
        case PowerOn:
            DrawFigures(true);
            DrawTime24(Hours, Minutes);
            break;
        case Demonstration:
            DrawFigures(false);
            DrawAlarmSymbol();
            DrawTime24(Hours, Minutes);
            DrawVehicle();
            DrawRoad();
            break;
        case AlarmSetting:
        case AlarmTime:
            DrawFigures(false);
            DrawTime24(AlarmHours, AlarmMinutes);
            DrawAlarmSymbol();
            break;
        case GameChosen:
            DrawFigures(false);
            DrawAlarmSymbol();
            DrawScoreDisplay(Level + 1);
            DrawModeMark(kGameAMark, kGameBMark);
            // All three vehicle positions are lit.
            SetSegments({{kVehicle, kVehicle + 2}}, true);
            break;
        case StartHeld:
            DrawFigures(false);
            DrawAlarmSymbol();
            DrawScoreDisplay(BestScore());
            DrawModeMark(kGameAMark, kGameBMark);
            break;
        case Race:
        case GameOver:
            DrawFigures(false);
            DrawAlarmSymbol();
            DrawScoreDisplay(Score);
            DrawVehicle();
            DrawRoad();
            DrawModeMark(kGameAMark, kGameBMark);
            break;
        case NewRace:
            DrawFigures(false);
            DrawAlarmSymbol();
            DrawScoreDisplay(Score);
            DrawModeMark(kGameAMark, kGameBMark);
            DrawSpares();
            break;
        case CountDown1:
        case CountDown2:
        case CountDown3:
        case CountDownEnd:
            DrawFigures(false);
            DrawAlarmSymbol();
            DrawScoreDisplay(Score);
            DrawModeMark(kGameAMark, kGameBMark);
            DrawVehicle();
            break;
        // These cases call no DrawFigures, so the race picture stays and only the score, blank
        // display or alarm symbol change.
        case Point:
        case Bonus + 1:
        case Bonus + 3:
            DrawAlarmSymbol();
            DrawScoreDisplay(Score);
            break;
        case Crash:
        case GameEnds:
            DrawAlarmSymbol();
            break;
        case Bonus:
        case Bonus + 2:
        case Bonus + 4:
            DrawAlarmSymbol();
            DrawBlankDisplay();
            break;
        case ClockEntry:
            DrawFigures(false);
            DrawAlarmSymbol();
            DrawTime24(Hours, Minutes);
            DrawRoad();
            break;
        default:
            break;
    }
}

void AutoslalomLogic::DrawFigures(bool lit) {
    // Inclusive ranges 0..7, 9..14 and 38..67: marks, vehicles, motion lines, verge, posts and
    // obstacles, leaving the alarm symbol and the clock figures to their own draw calls.
    SetSegments({{0, 7}, {9, 14}, {38, 67}}, lit);
}

void AutoslalomLogic::DrawAlarmSymbol() {
    // Dark in the sounding phase, so the symbol blinks while the alarm rings.
    SetSegment(kAlarmSymbol, AlarmState != AlarmState::Off && AlarmState != AlarmState::Sounding);
}

void AutoslalomLogic::DrawTime24(std::int32_t h, std::int32_t m) {
    // Example: 21:05 lights 68 and 15 but not 69, then digits 1, 0 and 5.
    SetSegment(kHoursTensCommon, h >= 10);
    SetSegment(kHoursTensOne, h >= 10 && h < 20);
    SetSegment(kHoursTensTwo, h >= 20);
    SetSegment(kColon, true);
    DrawDigit(kDigits[0], h % 10);
    DrawDigit(kDigits[1], m / 10);
    DrawDigit(kDigits[2], m % 10);
}

void AutoslalomLogic::DrawScoreDisplay(std::int32_t value) {
    // The one of the hours' tens would show a thousand, which no score or level reaches.
    SetSegment(kHoursTensTwo, false);
    SetSegment(kColon, false);
    SetSegment(kHoursTensCommon, value >= 1000);
    SetSegment(kHoursTensOne, value >= 1000);
    std::int32_t rest = value % 1000;
    // Example: 105 shows 1, 0, 5 because the tens blank only below 10; 7 shows blank, blank, 7.
    DrawDigit(kDigits[0], value < 100 ? kBlankDigit : rest / 100);
    DrawDigit(kDigits[1], value < 10 ? kBlankDigit : rest % 100 / 10);
    DrawDigit(kDigits[2], rest % 10);
}

void AutoslalomLogic::DrawBlankDisplay() {
    // Inclusive ranges 15..16 and 68..69: the hours' tens parts and the colon.
    SetSegments({{kHoursTensTwo, kColon}, {kHoursTensCommon, kHoursTensOne}}, false);
    for (int first : kDigits) {
        DrawDigit(first, kBlankDigit);
    }
}

void AutoslalomLogic::DrawVehicle() {
    // Motion lines only in Demonstration and Race, so count-down and GameOver pictures show a
    // still vehicle.
    bool moving = State == Demonstration || State == Race;
    for (int lane = 0; lane < 3; ++lane) {
        SetSegment(kVehicle + lane, Lane == lane);
        SetSegment(kMotion + lane, moving && Lane == lane);
    }
}

void AutoslalomLogic::DrawSpares() {
    // Spares left: Misses 0 lights all three positions, 1 lights lanes 1 and 2, 2 only lane 2.
    SetSegment(kVehicle, Misses == 0);
    SetSegment(kVehicle + 1, Misses < 2);
    SetSegment(kVehicle + 2, Misses < 3);
}

void AutoslalomLogic::DrawRoad() {
    for (int row = 0; row < 6; ++row) {
        for (std::size_t lane = 0; lane < 3; ++lane) {
            SetSegment(kObstacles + 6 * static_cast<int>(lane) + row, (Obstacles[lane] >> row & 1) != 0);
        }
        SetSegment(kPostsLeft + row, (PostsLeft >> row & 1) != 0);
        SetSegment(kPostsRight + row, (PostsRight >> row & 1) != 0);
        SetSegment(kVerge + row, (Verge >> row & 1) != 0);
    }
}

void AutoslalomLogic::AutoPlayer::Next(const AutoslalomLogic& logic, ButtonMask& buttons) {
    // Each call takes 10 off Countdown, and a decision is made every period / 2. Example: period
    // 300 resets Countdown to 150; the command is held while Countdown stays above 75, then
    // released until the next decision.
    std::int32_t period = logic.RaceStepPeriod();
    Countdown -= 10;
    if (Countdown > 0) {
        // A command is held for the first half of the wait and released for the second.
        buttons = period / 4 >= Countdown ? 0 : Last;
        return;
    }
    Countdown = period / 2;
    ButtonMask command = 0;
    if (logic.State == Race) {
        std::size_t passing = 0;
        for (std::size_t lane = 0; lane < 3; ++lane) {
            if ((logic.Obstacles[lane] & kLastRow) != 0) {
                passing |= std::size_t{1} << lane;
            }
        }
        // Lane is clamped to 2 for the lookup; outside Race the command stays 0.
        command = kSteering[passing][logic.Lane < 3 ? logic.Lane : 2];
    }
    Last = command;
    buttons = command;
}

void AutoslalomLogic::Serialize(StateArchive& archive) {
    // Field order is the archive layout: the shared handheld fields first, given ClockEntry, the
    // largest StateId; Lane and Level carry their ranges 0..2 and 0..15.
    SerializeHandheld(archive, ClockEntry);
    archive.Field(Lane, 0, 2);
    archive.Fields(Obstacles);
    archive.Field(PostsLeft);
    archive.Field(PostsRight);
    archive.Field(Verge);
    archive.Field(Level, 0, 15);
    Buttons.Serialize(archive);
    for (PressLatch* latch : {&AlarmLatch, &UpLeftLatch, &UpRightLatch, &LeftLatch, &RightLatch}) {
        latch->Serialize(archive);
    }
}

void AutoslalomLogic::AutoPlayer::Serialize(StateArchive& archive) {
    // Bounded by kCounterLimit both ways.
    archive.Field(Countdown, -kCounterLimit, kCounterLimit);
    archive.Field(Last);
}

}  // namespace bk
