/*
 * Runs the octopus game as a state machine advanced by Step. The figure walks from the base
 * (position 0) to the goal at 5 and scores one point per pick-up there and three for carrying a
 * load back. Meanwhile arm counters grow and shrink, and an arm at full reach catches the figure
 * standing at its position. Presses are read on every step; play ticks, every PlayTickPeriod ms,
 * move one arm and count down BaseWait and PickupPause. Catches lead through the caught frames to
 * a miss count, and the third miss ends the game. The demonstration walks the figure once a second
 * through its own Demo states.
 */
#include "games/logics/octopus_logic.h"

#include "core/random.h"
#include "games/game_state.h"

namespace bk {
namespace {

// The states that ModeButtons may switch to: game start, the alarm time display and alarm setting.
constexpr ModeTargets kModeTargets{OctopusLogic::GameStart, OctopusLogic::AlarmTime, OctopusLogic::AlarmSetting};

// Sounds.
constexpr SoundCode kSoundTick = 1;   // the arms move, or a pick-up is completed
constexpr SoundCode kSoundCarry = 2;  // pick-up and delivery
constexpr SoundCode kSoundCaught = 3;
constexpr SoundCode kSoundCaughtFrame = 4;  // the caught animation and the miss-clearing bonus
constexpr SoundCode kSoundAlarm = 5;

// Countdown is in ms, as PlayTickPeriod's values show, so the final display stays up for five
// minutes.
constexpr std::int32_t kGameOverTime = 300000;
// Counted down at play ticks; at zero, a figure still in the base is put at position 1. It is
// restarted after each delivery and each time play starts.
constexpr std::int32_t kBaseWait = 30;    // play ticks in the base before the figure is pushed out
// After a pick-up, Right at the goal is ignored until this has counted down to 0 again.
constexpr std::uint8_t kPickupPause = 3;  // play ticks between two pick-ups
constexpr std::int32_t kGoal = 5;

// Segment numbers.
constexpr DisplayLayout kDisplay{.Am = 0, .Pm = 1, .Colon = 24, .HoursTensOne = 2, .Digits = {3, 10, 17}};
constexpr int kAlarmSymbol = 25;
constexpr int kAlarmRinging = 26;  // the quiet phase
constexpr int kGameAMark = 27;
constexpr int kGameBMark = 28;
constexpr int kFixedFigure = 29;  // lit in every drawing of the play field
constexpr int kSpareFirst = 30;   // lit while nobody was caught
constexpr int kSpareSecond = 31;  // lit while fewer than two catches
constexpr int kWaiting = 32;      // the figure waiting in the base
constexpr int kBasePose2 = 33;    // the figure in the base, second pose
constexpr int kBasePose1 = 34;    // and first pose
constexpr int kFigureAt1 = 35;    // 35..39: the figure at positions 1..5
constexpr int kLoadAt1 = 40;      // 40..44: the load at positions 1..5
constexpr int kGoalIdle = 45;
constexpr int kPickupFrame1 = 46;
constexpr int kPickupFrame2 = 47;
constexpr int kCaughtFigure = 48;
constexpr int kCaughtFrame1 = 49;
constexpr int kCaughtFrame2 = 50;
constexpr int kArm1Base = 51;  // shared by branches 1A and 1B

// The segments of each arm counter: its base and its first further segment; the further
// segments (reach - 1 of them) follow.
struct ArmSegments {
    int Base;
    int First;
};
// The two branches of arm 1 share base segment 51. DrawArms lights it for whichever branch is out
// and sets the Base of the other arms itself.
constexpr std::array<ArmSegments, OctopusLogic::kArmCount> kArmSegments = {{
    {kArm1Base, 52},  // branch 1A: 52, 53
    {kArm1Base, 54},  // branch 1B: 54, 55, 56
    {57, 58},         // arm 2: 58..61
    {62, 63},         // arm 3: 63..65
    {66, 67},         // arm 4: 67, 68
}};

}  // namespace

OctopusLogic::OctopusLogic(SegmentStates segments, SoundCode& sound) : HandheldLogic(segments, sound) {
    Reset();
}

void OctopusLogic::Reset() {
    HandheldLogic::Reset();
    // Assigning through the OctopusFields base resets only the game's own fields; the
    // HandheldLogic part is left to HandheldLogic::Reset above.
    static_cast<OctopusFields&>(*this) = OctopusFields{};
}

std::int32_t OctopusLogic::PlayTickPeriod() const {
    // Game A runs 30 ms slower, each tens digit takes 10 ms off and each hundreds digit 2 ms. Game
    // A at 345 gives 190 + 30 - 40 - 6 = 174 ms; game B at 0 gives 190 ms.
    return 190 + (GameB == 0 ? 30 : 0) - 10 * (Score % 100 / 10) - 2 * (Score / 100);
}

void OctopusLogic::Step() {
    // Reset is checked before the clock advances, so a held Reset skips the rest of the step.
    if (Buttons.Reset) {
        Reset();
        return;
    }
    AdvanceClock();
    // The alarm does not ring while a time is being set or shown, nor in the clock entry. The
    // second argument tells RingAlarm whether play is under way.
    if (State != PowerOn && State != AlarmSetting && State != AlarmTime && State != ClockEntry &&
        RingAlarm(kSoundAlarm, State == Play || State == PlayStarts)) {
        DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
    }

    switch (State) {
        case PowerOn:
            StepTimeSetting(false);
            break;
        case Demo:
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
        case Play:
            StepPlay();
            break;
        case PlayStarts:
            if (!CountDown()) {
                return;
            }
            // A restart after a catch puts the figure back in the base without a load and restarts
            // its base wait. The arms keep their counters.
            PickupPause = 0;
            PlayerPos = 0;
            BaseWait = kBaseWait;
            Carrying = false;
            Redraw();
            State = Play;
            Countdown = 250;
            break;
        case ClockEntry:
            if (ModeButtonsHeld() || !CountDown()) {
                return;
            }
            // Entering the demonstration clears the arms and the miss count, which
            // DemoCaughtCounted uses to restart after three catches.
            Misses = 0;
            PlayerPos = 0;
            Carrying = false;
            Arms = {};
            Redraw();
            State = Demo;
            Countdown = 1000;
            break;
        case DemoResumes:
            if (ModeButtonsHeld() || !CountDown()) {
                return;
            }
            // After a demonstration catch, the figure starts again from the base. The arms and the
            // miss count stay as they are.
            PlayerPos = 0;
            Carrying = false;
            Redraw();
            State = Demo;
            Countdown = 1000;
            break;
        case Pickup:
            if (!CountDown()) {
                return;
            }
            // Entered from a press with Countdown 0. The second pick-up picture, in PickupDone,
            // then waits one play tick period.
            Redraw();
            EmitSound(kSoundCarry);
            State = PickupDone;
            Countdown = PlayTickPeriod();
            break;
        case PickupDone:
            StepPickupDone();
            break;
        case Delivery:
        case Delivery + 1:
            if (!CountDown()) {
                return;
            }
            // Two delivery pictures 250 ms apart, with the base poses swapped between them.
            Redraw();
            EmitSound(kSoundCarry);
            State += 1;
            Countdown = 250;
            break;
        case DeliveryDone:
            StepDeliveryDone();
            break;
        case DemoPickup:
        case DemoPickup + 1:
        case DemoPickupDone:
        case DemoDelivery:
        case DemoDelivery + 1:
        case DemoDeliveryDone:
            if (ModeButtonsHeld() || !CountDown()) {
                return;
            }
            // The demonstration takes the load at the end of its pick-up and drops it at the end
            // of its delivery, with no score. Both ends return to Demo.
            if (State == DemoPickupDone) {
                Carrying = true;
            } else if (State == DemoDeliveryDone) {
                Carrying = false;
            }
            Redraw();
            State = State == DemoPickupDone || State == DemoDeliveryDone ? Demo : State + 1;
            Countdown = 1000;
            break;
        case Caught:
            if (!CountDown()) {
                return;
            }
            EmitSound(kSoundCaught);
            Redraw();
            State = CaughtFrames;
            // The caught picture holds 760 ms. The seven frame states that follow each wait 350 ms
            // and alternate the two caught frames.
            Countdown = 760;
            break;
        case CaughtFrames:
        case CaughtFrames + 1:
        case CaughtFrames + 2:
        case CaughtFrames + 3:
        case CaughtFrames + 4:
        case CaughtFrames + 5:
        case CaughtFrames + 6:
            if (!CountDown()) {
                return;
            }
            EmitSound(kSoundCaughtFrame);
            Redraw();
            State += 1;
            Countdown = 350;
            break;
        case CaughtCounted:
            StepCaughtCounted();
            break;
        case DemoCaught:
        case DemoCaught + 1:
        case DemoCaught + 2:
        case DemoCaught + 3:
        case DemoCaught + 4:
        case DemoCaught + 5:
        case DemoCaught + 6:
        case DemoCaught + 7:
        case DemoCaughtCounted:
            if (ModeButtonsHeld() || !CountDown()) {
                return;
            }
            Redraw();
            if (State == DemoCaughtCounted) {
                // Three catches restart the demonstration from the clock entry.
                Misses += 1;
                State = Misses > 2 ? ClockEntry : DemoResumes;
            } else {
                State += 1;
            }
            Countdown = 1000;
            break;
        case Bonus:
        case Bonus + 1:
        case Bonus + 2:
        case Bonus + 3:
        case BonusDone:
            if (!CountDown()) {
                return;
            }
            if (State == BonusDone) {
                // Misses is cleared only at the last bonus step. That step's dark picture stays up
                // for 500 ms before play resumes.
                Misses = 0;
            }
            Redraw();
            EmitSound(kSoundCaughtFrame);
            State = State == BonusDone ? Play : State + 1;
            Countdown = 500;
            break;
        case GameOver:
            StepGameOver();
            break;
        default:
            break;
    }
}

bool OctopusLogic::ModeButtonsHeld() {
    // The clock display is current in the demonstration and its clock entry.
    bool clockShown = State == Demo || State == ClockEntry || State == DemoResumes ||
                      (State >= DemoPickup && State <= DemoDeliveryDone) ||
                      (State >= DemoCaught && State <= DemoCaughtCounted);
    return ModeButtons(Buttons, AlarmLatch, clockShown, kModeTargets);
}

void OctopusLogic::StepTimeSetting(bool alarm) {
    // Every 250 ms; each press counts once.
    if (SettingStep(ModeButtonsHeld(), alarm, {{LeftLatch, Buttons.Left, true}, {RightLatch, Buttons.Right, false}})) {
        Redraw();
    }
}

void OctopusLogic::StepDemonstration() {
    if (ModeButtonsHeld() || !CountDown()) {
        return;
    }
    // Once a second the figure walks on its own: out to the goal, back with the load.
    std::int32_t before = State;
    if (Carrying) {
        if (PlayerPos == 1) {
            PlayerPos = 0;
            State = DemoDelivery;
        } else if (PlayerPos > 1) {
            --PlayerPos;
        }
    } else if (PlayerPos == kGoal) {
        State = DemoPickup;
    } else if (PlayerPos < kGoal) {
        ++PlayerPos;
    }
    Countdown = 0;
    // When the walk starts a pick-up or delivery animation, the arms do not move this second, and
    // the animation state begins with Countdown 0.
    if (State != before) {
        return;
    }
    // A demonstration catch goes to DemoCaught and leaves Countdown at 0.
    if (!MoveArms(DemoCaught)) {
        Redraw();
        Countdown = 1000;
    }
}

void OctopusLogic::StepGameStart() {
    if (!CountDown()) {
        return;
    }
    // While Game A or B is held, this reset and redraw repeat with Countdown 0. The release moves
    // on to PlayStarts one tick period later.
    PickupPause = 0;
    Misses = 0;
    Score = 0;
    PlayerPos = 0;
    BaseWait = kBaseWait;
    Carrying = false;
    Arms = {};
    MovingArm = 0;
    Redraw();
    // Play starts when the mode button is released.
    if (Buttons.GameA || Buttons.GameB) {
        Countdown = 0;
    } else {
        State = PlayStarts;
        Countdown = PlayTickPeriod();
    }
}

// Left is tested first, so a Right press counts only in a step without a Left press. Only a
// pick-up or a delivery changes State here, and the result reports that.
bool OctopusLogic::PlayPresses() {
    bool acted = false;
    if (LeftLatch.Press(Buttons.Left)) {
        // Only with a load may the figure climb back into the base.
        if (PlayerPos == 1 && Carrying) {
            PlayerPos = 0;
            State = Delivery;
            acted = true;
        } else if (PlayerPos > 1) {
            --PlayerPos;
            acted = true;
        }
    } else if (RightLatch.Press(Buttons.Right)) {
        // Right at the goal starts another pick-up even while a load is carried, once PickupPause
        // has run out. Right from the base (0) steps out to 1.
        if (PlayerPos == kGoal && PickupPause == 0) {
            State = Pickup;
            acted = true;
        } else if (PlayerPos < kGoal) {
            ++PlayerPos;
            acted = true;
        }
    }
    if (acted) {
        Redraw();
    }
    return State != Play;
}

void OctopusLogic::StepPlay() {
    if (PlayPresses()) {
        // A started animation takes over at once: this step's tick is skipped, and the animation
        // state begins with Countdown 0.
        Countdown = 0;
        return;
    }
    if (!CountDown()) {
        return;
    }
    // A play tick.
    if (BaseWait > 0) {
        // The last of the kBaseWait ticks pushes a figure still in the base out to position 1.
        --BaseWait;
        if (BaseWait == 0 && PlayerPos == 0) {
            PlayerPos = 1;
        }
    }
    if (PickupPause > 0) {
        --PickupPause;
    }
    // A catch ends the tick in Caught, without the tick sound or a new countdown.
    if (!MoveArms(Caught)) {
        EmitSound(kSoundTick);
        Redraw();
        Countdown = PlayTickPeriod();
    }
}

bool OctopusLogic::Catches(int arm) const {
    auto index = static_cast<std::size_t>(arm);
    // Both conditions must hold: the arm's counter exactly at its reach, and the figure at the
    // position that arm threatens.
    return Arms[index] == ArmReach(arm) && PlayerPos == kArmThreatens[index];
}

// Only the arm named by MovingArm can grow on a call; the others are checked for a catch as they
// stand. MovingArm runs over every arm index, so when it names the branch not chosen, nothing
// moves on that call. After a catch, MovingArm stays on the catching arm.
bool OctopusLogic::MoveArms(std::int32_t caughtState) {
    // Only one branch of the first arm is out at a time; when neither is, either may grow.
    int branch = 0;
    if (Arms[0] != 0 && Arms[1] == 0) {
        branch = 0;
    } else if (Arms[0] == 0 && Arms[1] != 0) {
        branch = 1;
    } else {
        // When both branches are in, Random(2) picks which one may move.
        branch = Random(2);
    }
    for (int arm : {branch, 2, 3, 4}) {
        // An arm already at full reach catches a figure that stepped under it.
        bool caught = Catches(arm);
        if (!caught && MovingArm == arm) {
            std::int32_t& counter = Arms[static_cast<std::size_t>(arm)];
            // The counter steps up unless Random(5) returns 0, and past its maximum it wraps to 0,
            // so the arm extends, retracts and starts over.
            if (Random(5) != 0 && ++counter > kArmMaximum[static_cast<std::size_t>(arm)]) {
                counter = 0;
            }
            caught = Catches(arm);
        }
        if (caught) {
            Redraw();
            State = caughtState;
            return true;
        }
    }
    MovingArm = (MovingArm + 1) % kArmCount;
    return false;
}

void OctopusLogic::StepPickupDone() {
    if (!CountDown()) {
        return;
    }
    // One point per pick-up, so 200 and 500 are met exactly.
    AddScore(1);
    PickupPause = kPickupPause;
    Redraw();
    EmitSound(kSoundTick);
    // Carrying is set after the redraw, so the PickupDone picture shows no load.
    Carrying = true;
    State = (Score == 200 || Score == 500) && Misses >= 1 ? Bonus : Play;
    Countdown = PlayTickPeriod();
}

void OctopusLogic::StepDeliveryDone() {
    if (!CountDown()) {
        return;
    }
    EmitSound(kSoundCarry);
    AddScore(3);
    Carrying = false;
    BaseWait = kBaseWait;
    Redraw();
    // Three points at once may step over 200 or 500.
    bool bonusScore = (Score >= 200 && Score <= 202) || (Score >= 500 && Score <= 502);
    // For example, 198 + 3 = 201 counts, and 200 + 3 = 203 does not.
    State = bonusScore && Misses > 0 ? Bonus : Play;
    Countdown = PlayTickPeriod();
}

void OctopusLogic::StepCaughtCounted() {
    if (!CountDown()) {
        return;
    }
    EmitSound(kSoundCaughtFrame);
    // Redraw runs before the count, so this picture still shows the spares for the previous count.
    Redraw();
    Misses += 1;
    if (Misses > 2) {
        KeepBestScore();
        State = GameOver;
        Countdown = kGameOverTime;
        Redraw();
    } else {
        State = PlayStarts;
        // The next figure starts 410 ms later through PlayStarts.
        Countdown = 410;
    }
}

void OctopusLogic::StepGameOver() {
    if (ModeButtonsHeld()) {
        return;
    }
    // The caught figure blinks once a second.
    if (Countdown % 1000 == 0) {
        BlinkPhase = !BlinkPhase;
        Redraw();
    }
    if (!CountDown()) {
        return;
    }
    State = ClockEntry;
    Countdown = 0;
}

// Paints from State. The pick-up, delivery and caught-frame states touch only their own segments
// and leave the rest as the last full paint left it. Paired play and Demo states draw the same
// pictures, with the score or the clock.
void OctopusLogic::Redraw() {
    switch (State) {
        case PowerOn:
            DrawFigures(true);
            DrawTime(kDisplay, Hours, Minutes);
            break;
        case Demo:
            DrawFigures(false);
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            DrawTime(kDisplay, Hours, Minutes);
            DrawFigure();
            DrawLoad();
            DrawArms();
            DrawSpares(true);
            SetSegment(kFixedFigure, true);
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
            DrawFigure();
            DrawLoad();
            DrawArms();
            SetSegment(kFixedFigure, true);
            break;
        case Play:
            DrawFigures(false);
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            DrawScore(kDisplay, Score);
            DrawFigure();
            DrawLoad();
            DrawSpares(true);
            DrawModeMark(kGameAMark, kGameBMark);
            DrawArms();
            SetSegment(kFixedFigure, true);
            break;
        case PlayStarts:
            DrawFigures(false);
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            DrawScore(kDisplay, Score);
            DrawModeMark(kGameAMark, kGameBMark);
            DrawPlayField();
            break;
        case ClockEntry:
        case DemoResumes:
            DrawFigures(false);
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            DrawTime(kDisplay, Hours, Minutes);
            DrawPlayField();
            break;
        case Pickup:
        case DemoPickup:
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            DrawFigure();
            DrawArms();
            SetSegment(kFixedFigure, true);
            DrawClockOrScore(State == DemoPickup);
            break;
        case PickupDone:
        case DemoPickup + 1:
            DrawFigure();
            DrawClockOrScore(State != PickupDone);
            break;
        case Delivery:
        case DemoDelivery:
            DrawLoad();
            DrawFigure();
            // The delivery pictures alternate the base poses: second pose, then first, then second
            // again at DeliveryDone.
            SetSegment(kBasePose1, false);
            SetSegment(kBasePose2, true);
            DrawClockOrScore(State == DemoDelivery);
            break;
        case Delivery + 1:
        case DemoDelivery + 1:
            DrawFigure();
            SetSegment(kBasePose1, true);
            SetSegment(kBasePose2, false);
            DrawClockOrScore(State != Delivery + 1);
            break;
        case DeliveryDone:
        case DemoDeliveryDone:
            DrawFigure();
            SetSegment(kBasePose1, false);
            SetSegment(kBasePose2, true);
            DrawClockOrScore(State == DemoDeliveryDone);
            break;
        case DemoPickupDone:
            DrawFigure();
            DrawLoad();
            DrawTime(kDisplay, Hours, Minutes);
            break;
        case Caught:
        case DemoCaught:
            DrawFigures(false);
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            DrawPlayField();
            if (State == Caught) {
                DrawModeMark(kGameAMark, kGameBMark);
            }
            DrawClockOrScore(State == DemoCaught);
            break;
        case GameOver:
            DrawFigures(false);
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            DrawScore(kDisplay, Score);
            DrawSpares(true);
            DrawModeMark(kGameAMark, kGameBMark);
            DrawArms();
            DrawCaughtPose();
            SetSegment(kCaughtFrame1, !BlinkPhase);
            SetSegment(kCaughtFrame2, BlinkPhase);
            break;
        case Bonus:
        case Bonus + 1:
        case Bonus + 2:
        case Bonus + 3:
        case BonusDone:
            DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
            // Off, on, off, on, off: 500 ms each.
            DrawSpares((State - Bonus) % 2 == 1);
            break;
        default:
            // The caught frames of play and of the demonstration. Frame 0, the first after Caught
            // or DemoCaught, repaints the whole caught scene; later frames only swap the two frame
            // segments. For example, CaughtFrames + 3 is frame 3, which lights the second frame.
            if ((State >= CaughtFrames && State <= CaughtCounted) ||
                (State > DemoCaught && State <= DemoCaughtCounted)) {
                bool demo = State > DemoCaught;
                std::int32_t frame = State - (demo ? DemoCaught + 1 : CaughtFrames);
                if (frame == 0) {
                    DrawFigures(false);
                    DrawAlarmAndRinging(kAlarmSymbol, kAlarmRinging);
                    DrawSpares(true);
                    DrawArms();
                    DrawCaughtPose();
                }
                DrawCaughtFrame(frame % 2 == 0);
                if (State == CaughtCounted || State == DemoCaughtCounted) {
                    DrawSpares(true);
                }
                if (State == CaughtFrames) {
                    DrawModeMark(kGameAMark, kGameBMark);
                }
                DrawClockOrScore(demo);
            }
            break;
    }
}

void OctopusLogic::DrawFigures(bool lit) {
    // From the alarm symbol on, every segment but the clock's.
    SetSegments({{kAlarmSymbol, OctopusLogic::SegmentCount - 1}}, lit);
}

void OctopusLogic::DrawClockOrScore(bool clock) {
    if (clock) {
        DrawTime(kDisplay, Hours, Minutes);
    } else {
        DrawScore(kDisplay, Score);
    }
}

void OctopusLogic::DrawFigure() {
    // Both base segments light only at position 0; DrawSpares may darken kWaiting again.
    SetSegment(kWaiting, PlayerPos == 0);
    SetSegment(kBasePose1, PlayerPos == 0);
    for (int pos = 1; pos <= kGoal; ++pos) {
        SetSegment(kFigureAt1 + pos - 1, PlayerPos == pos);
    }
    // The three goal pictures are cleared first so only one shows: a pick-up frame in the pick-up
    // states, otherwise the idle figure when at the goal.
    SetSegments({{kGoalIdle, kPickupFrame2}}, false);
    if (State == Pickup || State == DemoPickup) {
        SetSegment(kPickupFrame1, true);
    } else if (State == PickupDone || State == DemoPickup + 1) {
        SetSegment(kPickupFrame2, true);
    } else {
        SetSegment(kGoalIdle, PlayerPos == kGoal);
    }
}

void OctopusLogic::DrawLoad() {
    SetSegments({{kLoadAt1, kLoadAt1 + kGoal - 1}}, false);
    // Position 0 is the base, which has no load segment; at 1..5 the load follows the figure.
    if (PlayerPos >= 1 && PlayerPos <= kGoal) {
        SetSegment(kLoadAt1 + PlayerPos - 1, Carrying);
    }
}

void OctopusLogic::DrawArms() {
    // The shared base follows whichever branch is out, branch 1A first.
    SetSegment(kArm1Base, (Arms[0] != 0 ? Arms[0] : Arms[1]) >= 1);
    for (int arm = 0; arm < kArmCount; ++arm) {
        auto index = static_cast<std::size_t>(arm);
        std::int32_t n = Arms[index];
        std::int32_t maximum = kArmMaximum[index];
        if (arm >= 2) {
            SetSegment(kArmSegments[index].Base, n >= 1);
        }
        // The arm grows one segment per step up to its reach, then shrinks again.
        for (int k = 1; k < ArmReach(arm); ++k) {
            // Segment k lights while k < n < maximum - k + 1. With a maximum of 6, segment 1 is
            // lit for counters 2..5 and segment 2 for 3..4, so segments extend outward and retract
            // in reverse order.
            SetSegment(kArmSegments[index].First + k - 1, k < n && n < maximum - k + 1);
        }
    }
}

void OctopusLogic::DrawSpares(bool on) {
    // Both spares show with no miss, only the second after one, none after two. With on false, all
    // three segments go dark.
    SetSegment(kSpareFirst, on && Misses == 0);
    SetSegment(kSpareSecond, on && Misses < 2);
    SetSegment(kWaiting, on && Misses <= 2 && PlayerPos == 0);
}

void OctopusLogic::DrawPlayField() {
    DrawFigure();
    DrawLoad();
    DrawSpares(true);
    DrawArms();
    SetSegment(kFixedFigure, true);
}

void OctopusLogic::DrawCaughtPose() {
    // Shows arms 2 and 3 with only their base and first segment lit, arm 2's further segments
    // 59..61 dark, and the fixed and caught figures lit.
    for (int segment : {kFixedFigure, 57, 58, 62, 63, kCaughtFigure}) {
        SetSegment(segment, true);
    }
    SetSegments({{59, 61}}, false);
}

void OctopusLogic::DrawCaughtFrame(bool first) {
    SetSegment(kCaughtFrame1, first);
    SetSegment(kCaughtFrame2, !first);
}

void OctopusLogic::Serialize(StateArchive& archive) {
    // The field order and bounds make up the save format that kStateVersion tracks. BaseWait takes
    // the shared counter bounds, and PickupPause has none given.
    SerializeHandheld(archive, GameOver);
    archive.Field(PlayerPos, 0, kGoal);
    archive.Field(BaseWait, -kCounterLimit, kCounterLimit);
    archive.Field(Carrying);
    for (std::size_t arm = 0; arm < Arms.size(); ++arm) {
        archive.Field(Arms[arm], 0, kArmMaximum[arm]);
    }
    archive.Field(BlinkPhase);
    archive.Field(MovingArm, 0, kArmCount - 1);
    archive.Field(PickupPause);
    Buttons.Serialize(archive);
    for (PressLatch* latch : {&AlarmLatch, &LeftLatch, &RightLatch}) {
        latch->Serialize(archive);
    }
}

}  // namespace bk
