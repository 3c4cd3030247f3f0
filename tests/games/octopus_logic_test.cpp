// The octopus game as recorded runs: each run places the logic in a known position (or starts
// at power-on), plays a script and compares the status lines with pictures worked out by
// hand. The arms grow at random at every play tick; runs about the figure leave the arm
// segments out of the comparison and are short enough that no arm can reach full length
// (each counter moves at most once in five ticks). Runs about the arms start them where no
// random choice decides what is checked.

#include "games/logics/octopus_logic.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "core/random.h"
#include "games/driver_registry.h"
#include "games/masked_segments.h"
#include "games/recorded_run.h"
#include "games/sim_session.h"

namespace bk {
namespace {

// Segment numbers of the octopus game.
constexpr int kCapacity = 69;
constexpr Lit::Display kDisplay{0, 1, 24, 2, 3, 10, 17};
constexpr int kGameA = 27;
constexpr int kFixed = 29;
constexpr int kSpare1 = 30;
constexpr int kSpare2 = 31;
constexpr int kWaiting = 32;
constexpr int kBasePose2 = 33;
constexpr int kBasePose1 = 34;
constexpr int kGoalIdle = 45;
constexpr int kPickup1 = 46;
constexpr int kPickup2 = 47;
constexpr int kCaughtFigure = 48;
constexpr int kCaughtFrame1 = 49;
constexpr int kCaughtFrame2 = 50;
constexpr MaskedRange kArms{51, 68};

int FigureAt(int position) {
    return 34 + position;
}
int Load(int position) {
    return 39 + position;
}

Lit ScoreShown(int score, std::initializer_list<int> lit) {
    Lit picture(kCapacity);
    picture.Score(kDisplay, score).On(lit);
    return picture;
}

Lit TimeShown(int hours, int minutes, std::initializer_list<int> lit) {
    Lit picture(kCapacity);
    picture.Time(kDisplay, hours, minutes).On(lit);
    return picture;
}

OctopusLogic& Octopus(HandheldLogic& logic) {
    return dynamic_cast<OctopusLogic&>(logic);
}

// Play in game A, `countdown` ms before the next play tick.
std::function<void(HandheldLogic&)> InPlay(int countdown, const std::function<void(OctopusLogic&)>& more) {
    return [countdown, more](HandheldLogic& logic) {
        OctopusLogic& octopus = Octopus(logic);
        octopus.State = OctopusLogic::Play;
        octopus.Countdown = countdown;
        more(octopus);
    };
}

struct RecordedRun {
    std::string Name;
    std::function<void(HandheldLogic&)> Setup;
    std::string Script;
    std::vector<std::string> Expected;
    std::vector<MaskedRange> Masked = {};
};

void Check(const std::vector<RecordedRun>& runs, std::u16string_view gameId = u"OC22_Octopus") {
    for (const RecordedRun& run : runs) {
        SCOPED_TRACE(run.Name);
        std::vector<std::string> lines = Record(gameId, run.Script, run.Setup);
        EXPECT_EQ(MaskSegments(lines, run.Masked), MaskSegments(run.Expected, run.Masked));
    }
}

TEST(OctopusLogicTest, RegistryRows) {
    // Two ids, one driver; tried after the fire game and after the number game.
    GameDriver octopus, ocean;
    ASSERT_TRUE(DriverRegistry::FindDriver(u"OC22_Octopus", octopus));
    ASSERT_TRUE(DriverRegistry::FindDriver(u"IM03_MysteriesOfTheOcean", ocean));
    EXPECT_EQ(octopus.Init, ocean.Init);
    EXPECT_EQ(octopus.Step, ocean.Step);
    EXPECT_EQ(octopus.Autoplay, nullptr);
    for (const char16_t* id : {u"OC22_Octopus", u"IM03_MysteriesOfTheOcean"}) {
        const DriverRow* row = DriverRegistry::FindRow(id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Settings.SegmentCapacity, kCapacity);
        EXPECT_EQ(row->Settings.ButtonsRead, 0x7Fu);  // bits 0-6
    }
    auto rows = DriverRegistry::Rows();
    auto at = [&](std::u16string_view id) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].GameId == id) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    EXPECT_EQ(at(u"OC22_Octopus"), at(u"FR27_Fire") + 1);
    EXPECT_EQ(at(u"IM50_SpaceFlight"), at(u"OC22_Octopus") + 1);
    EXPECT_LT(at(u"IM50_MerryArithmetics"), at(u"IM03_MysteriesOfTheOcean"));
    EXPECT_EQ(at(u"IM02_JustYouWait"), at(u"IM03_MysteriesOfTheOcean") + 1);
}

TEST(OctopusLogicTest, ClockAndGameStart) {
    Check({
        {"power-on: every figure lit, 12:00 AM",
         {},
         "run 1\ndump\n",
         {Status(1, OctopusLogic::PowerOn, 0, 0, -1, Lit(kCapacity).Range(25, 68).Time(kDisplay, 0, 0))}},
        // Game A shows the best score with the figure in the base; 220 ms after the release
        // play starts with both spares shown, the first play tick 250 ms later.
        {"Game A starts a game",
         [](HandheldLogic& logic) { logic.HiScoreA = 12; },
         "hold 0x1 2\ndump\nrun 1\ndump\n" + DumpAt(3, {25, 50}),
         {Status(2, OctopusLogic::GameStart, 0, 0, -1, ScoreShown(12, {kGameA, kFixed, kWaiting, kBasePose1})),
          Status(3, OctopusLogic::PlayStarts, 0, 0, -1, ScoreShown(12, {kGameA, kFixed, kWaiting, kBasePose1})),
          Status(25, OctopusLogic::Play, 0, 0, -1,
                 ScoreShown(0, {kGameA, kFixed, kSpare1, kSpare2, kWaiting, kBasePose1})),
          Status(50, OctopusLogic::Play, 0, 0, 1,
                 ScoreShown(0, {kGameA, kFixed, kSpare1, kSpare2, kWaiting, kBasePose1}))},
         {kArms}},
    });
}

TEST(OctopusLogicTest, ArmsGrowAndShrink) {
    // The play field as the restart of play draws it, for one arm counter at a time: the
    // base segment from 1, one further segment per step up to the reach, then back.
    struct Case {
        int Arm, Counter;
        std::vector<int> Lit;
    };
    const std::vector<Case> cases = {
        {0, 1, {51}},
        {0, 2, {51, 52}},
        {0, 3, {51, 52, 53}},
        {0, 4, {51, 52}},
        {0, 5, {51}},
        {1, 2, {51, 54}},
        {1, 4, {51, 54, 55, 56}},
        {1, 6, {51, 54}},
        {2, 1, {57}},
        {2, 2, {57, 58}},
        {2, 3, {57, 58, 59}},
        {2, 4, {57, 58, 59, 60}},
        {2, 5, {57, 58, 59, 60, 61}},
        {2, 6, {57, 58, 59, 60}},
        {2, 8, {57, 58}},
        {2, 9, {57}},
        {3, 4, {62, 63, 64, 65}},
        {3, 7, {62}},
        {4, 3, {66, 67, 68}},
        {4, 0, {}},
    };
    for (const Case& c : cases) {
        Lit expected = ScoreShown(0, {kGameA, kFixed, kSpare1, kSpare2, kWaiting, kBasePose1});
        for (int segment : c.Lit) {
            expected.On({segment});
        }
        Check({{"arm " + std::to_string(c.Arm) + " at " + std::to_string(c.Counter),
                [c](HandheldLogic& logic) {
                    logic.State = OctopusLogic::PlayStarts;
                    logic.Countdown = 10;
                    Octopus(logic).Arms[static_cast<std::size_t>(c.Arm)] = c.Counter;
                },
                "run 1\ndump\n",
                {Status(1, OctopusLogic::Play, 0, 0, -1, expected)}}});
    }
}

// The figure steps under arm 2 at full reach (position 3) while arm 3 is the moving one.
void UnderArmTwo(OctopusLogic& octopus) {
    octopus.Score = 7;
    octopus.PlayerPos = 2;
    octopus.Arms = {1, 0, 5, 0, 0};
    octopus.MovingArm = 3;
    octopus.BaseWait = 10;
}

TEST(OctopusLogicTest, CaughtAtTheNextPlayTick) {
    // The Right press redraws at once; the play tick at step 3 catches the figure (Caught,
    // no sound), step 4 sounds 3; from step 80 the caught figure waves for 8 frames of 350 ms
    // (sound 4); the catch counts at step 325 and play restarts with one spare 410 ms later.
    Lit reached = ScoreShown(7, {kGameA, kFixed, kSpare1, kSpare2, FigureAt(3), 51, 57, 58, 59, 60, 61});
    Lit wave1 = ScoreShown(7, {kGameA, kFixed, kSpare1, kSpare2, kCaughtFigure, kCaughtFrame1, 51, 57, 58, 62, 63});
    Lit wave2 = ScoreShown(7, {kGameA, kFixed, kSpare1, kSpare2, kCaughtFigure, kCaughtFrame2, 51, 57, 58, 62, 63});
    Check({{"first catch",
            InPlay(30, UnderArmTwo),
            "hold 0x40 1\ndump\n" + DumpAt(1, {3, 4, 80, 115, 150, 185, 220, 255, 290, 325, 366}),
            {Status(1, OctopusLogic::Play, 7, 0, -1, reached), Status(3, OctopusLogic::Caught, 7, 0, -1, reached),
             Status(4, OctopusLogic::CaughtFrames, 7, 0, 3, reached),
             Status(80, OctopusLogic::CaughtFrames + 1, 7, 0, 4, wave1),
             Status(115, OctopusLogic::CaughtFrames + 2, 7, 0, 4, wave2),
             Status(150, OctopusLogic::CaughtFrames + 3, 7, 0, 4, wave1),
             Status(185, OctopusLogic::CaughtFrames + 4, 7, 0, 4, wave2),
             Status(220, OctopusLogic::CaughtFrames + 5, 7, 0, 4, wave1),
             Status(255, OctopusLogic::CaughtFrames + 6, 7, 0, 4, wave2),
             Status(290, OctopusLogic::CaughtCounted, 7, 0, 4, wave1),
             Status(325, OctopusLogic::PlayStarts, 7, 1, 4, wave2),
             Status(366, OctopusLogic::Play, 7, 1, -1,
                    ScoreShown(7, {kGameA, kFixed, kSpare2, kWaiting, kBasePose1, 51, 57, 58, 59, 60, 61}))}}});
}

TEST(OctopusLogicTest, ThirdCatchEndsTheGame) {
    // The game-over picture blinks the caught figure once a second for five minutes, then the
    // clock returns (12:05) with the demonstration; Game A shows the new best score.
    Lit over1 = ScoreShown(7, {kGameA, kFixed, kCaughtFigure, kCaughtFrame1, 51, 57, 58, 62, 63});
    Lit over2 = ScoreShown(7, {kGameA, kFixed, kCaughtFigure, kCaughtFrame2, 51, 57, 58, 62, 63});
    Check(
        {{"third catch",
          InPlay(30,
                 [](OctopusLogic& octopus) {
                     UnderArmTwo(octopus);
                     octopus.Misses = 2;
                     octopus.HiScoreA = 3;
                 }),
          "hold 0x40 1\n" + DumpAt(1, {290, 325, 326, 426, 30325, 30326}) + "hold 0x1 2\ndump\n",
          {Status(290, OctopusLogic::CaughtCounted, 7, 2, 4, over1),
           Status(325, OctopusLogic::GameOver, 7, 3, 4, over1), Status(326, OctopusLogic::GameOver, 7, 3, -1, over2),
           Status(426, OctopusLogic::GameOver, 7, 3, -1, over1),
           Status(30325, OctopusLogic::ClockEntry, 7, 3, -1, over1),
           Status(30326, OctopusLogic::Demo, 7, 0, -1,
                  TimeShown(0, 5, {kFixed, kSpare1, kSpare2, kWaiting, kBasePose1})),
           Status(30328, OctopusLogic::GameStart, 0, 0, -1, ScoreShown(7, {kGameA, kFixed, kWaiting, kBasePose1}))}}});
}

TEST(OctopusLogicTest, PickupAndItsPause) {
    // At the goal Right picks up (Pickup, then PickupDone a tick period later: one point, sound 1).
    // The next pick-up waits three play ticks: a press after one tick does nothing.
    Lit base = ScoreShown(9, {kGameA, kFixed, kSpare1, kSpare2});
    Check({{"pick-up",
            InPlay(10,
                   [](OctopusLogic& octopus) {
                       octopus.Score = 9;
                       octopus.PlayerPos = 4;
                   }),
            "run 1\ndump\nhold 0x40 1\ndump\nrun 1\nhold 0x40 1\ndump\nrun 1\ndump\n" + DumpAt(5, {27, 48}) +
                "hold 0x40 1\ndump\nrun 41\nhold 0x40 1\ndump\n",
            {Status(1, OctopusLogic::Play, 9, 0, 1, Lit(base).On({FigureAt(4)})),
             Status(2, OctopusLogic::Play, 9, 0, -1, Lit(base).On({FigureAt(5), kGoalIdle})),
             Status(4, OctopusLogic::Pickup, 9, 0, -1, Lit(base).On({FigureAt(5), kPickup1})),
             Status(5, OctopusLogic::PickupDone, 9, 0, 2, Lit(base).On({FigureAt(5), kPickup1})),
             Status(27, OctopusLogic::Play, 10, 0, 1,
                    ScoreShown(10, {kGameA, kFixed, kSpare1, kSpare2, FigureAt(5), kPickup2})),
             Status(48, OctopusLogic::Play, 10, 0, 1,
                    ScoreShown(10, {kGameA, kFixed, kSpare1, kSpare2, FigureAt(5), Load(5), kGoalIdle})),
             Status(49, OctopusLogic::Play, 10, 0, -1,
                    ScoreShown(10, {kGameA, kFixed, kSpare1, kSpare2, FigureAt(5), Load(5), kGoalIdle})),
             Status(91, OctopusLogic::Pickup, 10, 0, -1,
                    ScoreShown(10, {kGameA, kFixed, kSpare1, kSpare2, FigureAt(5), Load(5), kPickup1}))},
            {kArms}}});
}

TEST(OctopusLogicTest, DeliveryStartsTheBonusOverTwoHundred) {
    // With a load, Left at position 1 climbs into the base: three 250 ms delivery pictures
    // (sound 2), then 3 points carry 199 to 202, which clears the catch: the spares blink
    // off, on, off, on, off for 500 ms each.
    Lit base = ScoreShown(199, {kGameA, kFixed, kSpare2, kWaiting, kBasePose2});
    Check(
        {{"delivery",
          InPlay(10,
                 [](OctopusLogic& octopus) {
                     octopus.Score = 199;
                     octopus.Misses = 1;
                     octopus.PlayerPos = 2;
                     octopus.Carrying = true;
                 }),
          "run 1\ndump\nhold 0x20 1\ndump\nrun 1\nhold 0x20 1\ndump\nrun 1\ndump\n" +
              DumpAt(5, {30, 55, 77, 127, 177, 227, 277, 327}),
          {Status(1, OctopusLogic::Play, 199, 1, 1, ScoreShown(199, {kGameA, kFixed, kSpare2, FigureAt(2), Load(2)})),
           Status(2, OctopusLogic::Play, 199, 1, -1, ScoreShown(199, {kGameA, kFixed, kSpare2, FigureAt(1), Load(1)})),
           Status(4, OctopusLogic::Delivery, 199, 1, -1, base), Status(5, OctopusLogic::Delivery + 1, 199, 1, 2, base),
           Status(30, OctopusLogic::DeliveryDone, 199, 1, 2,
                  ScoreShown(199, {kGameA, kFixed, kSpare2, kWaiting, kBasePose1})),
           Status(55, OctopusLogic::Bonus, 202, 1, 2, ScoreShown(202, {kGameA, kFixed, kSpare2, kWaiting, kBasePose2})),
           Status(77, OctopusLogic::Bonus + 1, 202, 1, 4, ScoreShown(202, {kGameA, kFixed, kBasePose2})),
           Status(127, OctopusLogic::Bonus + 2, 202, 1, 4,
                  ScoreShown(202, {kGameA, kFixed, kSpare2, kWaiting, kBasePose2})),
           Status(177, OctopusLogic::Bonus + 3, 202, 1, 4, ScoreShown(202, {kGameA, kFixed, kBasePose2})),
           Status(227, OctopusLogic::BonusDone, 202, 1, 4,
                  ScoreShown(202, {kGameA, kFixed, kSpare2, kWaiting, kBasePose2})),
           Status(277, OctopusLogic::Play, 202, 0, 4, ScoreShown(202, {kGameA, kFixed, kBasePose2})),
           Status(327, OctopusLogic::Play, 202, 0, 1,
                  ScoreShown(202, {kGameA, kFixed, kSpare1, kSpare2, kWaiting, kBasePose1}))},
          {kArms}}},
        u"IM03_MysteriesOfTheOcean");
}

TEST(OctopusLogicTest, DemonstrationWalksByItself) {
    // Once a second the figure steps towards the goal, picks it up in three pictures,
    // walks back and climbs into the base in three more; no score.
    std::initializer_list<int> shown = {kFixed, kSpare1, kSpare2};
    auto demo = [&](std::initializer_list<int> more) {
        Lit lit = TimeShown(0, 0, shown);
        lit.On(more);
        return lit;
    };
    Check({{"demonstration",
            [](HandheldLogic& logic) {
                logic.State = OctopusLogic::Demo;
                logic.Countdown = 10;
                Octopus(logic).PlayerPos = 4;
            },
            DumpAt(0, {1, 101, 102, 202, 302, 402, 802, 803, 903, 1003, 1103}),
            {Status(1, OctopusLogic::Demo, 0, 0, -1, demo({FigureAt(5), kGoalIdle})),
             Status(101, OctopusLogic::DemoPickup, 0, 0, -1, demo({FigureAt(5), kGoalIdle})),
             Status(102, OctopusLogic::DemoPickup + 1, 0, 0, -1, demo({FigureAt(5), kPickup1})),
             Status(202, OctopusLogic::DemoPickupDone, 0, 0, -1, demo({FigureAt(5), kPickup2})),
             Status(302, OctopusLogic::Demo, 0, 0, -1, demo({FigureAt(5), Load(5), kGoalIdle})),
             Status(402, OctopusLogic::Demo, 0, 0, -1, demo({FigureAt(4), Load(4)})),
             Status(802, OctopusLogic::DemoDelivery, 0, 0, -1, demo({FigureAt(1), Load(1)})),
             Status(803, OctopusLogic::DemoDelivery + 1, 0, 0, -1, demo({kWaiting, kBasePose2})),
             Status(903, OctopusLogic::DemoDeliveryDone, 0, 0, -1, demo({kWaiting, kBasePose1})),
             Status(1003, OctopusLogic::Demo, 0, 0, -1, demo({kWaiting, kBasePose2})),
             Status(1103, OctopusLogic::Demo, 0, 0, -1, demo({FigureAt(1)}))},
            {kArms}}});
}

class OctopusSessionTest : public ::testing::Test {
protected:
    void SetUp() override { SeedRandom(9); }

    OctopusLogic& Logic() { return Octopus(*session_.Logic()); }

    SimSession session_{*DriverRegistry::FindRow(u"OC22_Octopus")};
};

TEST_F(OctopusSessionTest, BaseTimerPushesTheFigureOut) {
    // After 30 play ticks in the base the figure stands at position 1; without a load Left
    // cannot take it back.
    session_.Step(ButtonGameA);
    session_.Step(ButtonGameA);
    int ticks = 0;
    while (Logic().PlayerPos == 0) {
        ASSERT_LT(session_.Steps(), 2000);
        bool inPlay = Logic().State == OctopusLogic::Play;
        session_.Step(0);
        if (inPlay && (session_.LastSound() == 1 || Logic().State == OctopusLogic::Caught)) {
            ++ticks;
        }
    }
    EXPECT_EQ(ticks, 30);
    EXPECT_EQ(Logic().PlayerPos, 1);
    EXPECT_EQ(Logic().BaseWait, 0);
    session_.Step(ButtonLeft);
    EXPECT_EQ(Logic().PlayerPos, 1);
}

TEST_F(OctopusSessionTest, DeliveryOverAThousandMakesTheBestScore999) {
    session_.Step(ButtonGameB);
    session_.Step(0);
    Logic().State = OctopusLogic::DeliveryDone;
    Logic().Countdown = 0;
    Logic().Score = 998;
    Logic().Carrying = true;
    session_.Step(0);
    EXPECT_EQ(Logic().Score, 1);
    EXPECT_EQ(Logic().HiScoreB, 999);
    EXPECT_EQ(Logic().HiScoreA, 0);
    EXPECT_FALSE(Logic().Carrying);
    EXPECT_EQ(Logic().State, OctopusLogic::Play);
}

TEST_F(OctopusSessionTest, PlayTickPeriod) {
    struct Case {
        int GameB, Score, Period;
    };
    for (const Case& c : {Case{0, 0, 220}, Case{1, 0, 190}, Case{0, 95, 130}, Case{0, 100, 218}, Case{1, 999, 82}}) {
        Logic().GameB = c.GameB;
        Logic().Score = c.Score;
        EXPECT_EQ(Logic().PlayTickPeriod(), c.Period) << c.GameB << " " << c.Score;
    }
}

// The counter of the arm that threatens position 1..5.
std::int32_t ArmOver(const OctopusLogic& octopus, int position) {
    return octopus.Arms[static_cast<std::size_t>(position - 1)];
}

bool Safe(const OctopusLogic& octopus, int position) {
    if (position == 0) {
        return true;
    }
    std::int32_t reach = OctopusLogic::ArmReach(position - 1);
    std::int32_t n = ArmOver(octopus, position);
    return n != reach && n != reach - 1;
}

// A careful figure: out to the goal, back with the load, never stepping under an arm that
// is at or one step before full reach, stepping away from one that threatens it.
ButtonMask WalkingButtons(const OctopusLogic& octopus, ButtonMask last) {
    if (last != 0) {
        return 0;
    }
    int p = octopus.PlayerPos;
    int want = octopus.Carrying ? -1 : 1;
    if (!octopus.Carrying && p == 5) {
        return octopus.PickupPause == 0 ? ButtonRight : 0;
    }
    if (Safe(octopus, p + want) && !(p == 1 && want < 0 && !octopus.Carrying)) {
        return want < 0 ? ButtonLeft : ButtonRight;
    }
    if (!Safe(octopus, p)) {
        int away = -want;
        if (p + away >= 1 && p + away <= 5 && Safe(octopus, p + away)) {
            return away < 0 ? ButtonLeft : ButtonRight;
        }
    }
    return 0;
}

// A long run with a fixed seed, alternating random buttons with a careful player: whatever
// happens, at most one branch of the first arm is out, every counter stays within its arm, a
// figure in the base during play carries nothing and still has time there, points come only
// from pick-ups (1) and deliveries (3), a pick-up needs the pause to have run out, catches
// count only at the end of a caught sequence, and the counters stay in range.
TEST(OctopusLogicRandomTest, InvariantsHoldUnderRandomButtons) {
    SeedRandom(13);
    SimSession session(*DriverRegistry::FindRow(u"OC22_Octopus"));
    std::set<int> states;
    ButtonMask buttons = 0;
    int hold = 0;
    for (int step = 0; step < 600000; ++step) {
        const OctopusLogic& octopus = Octopus(*session.Logic());
        // Random buttons, a player of game A, the demonstration left alone, random buttons, a
        // player of game B.
        int phase = step / 120000;
        if (phase == 2) {
            bool demo =
                octopus.State == OctopusLogic::Demo || octopus.State == OctopusLogic::ClockEntry ||
                octopus.State == OctopusLogic::DemoResumes ||
                (octopus.State >= OctopusLogic::DemoPickup && octopus.State <= OctopusLogic::DemoDeliveryDone) ||
                (octopus.State >= OctopusLogic::DemoCaught && octopus.State <= OctopusLogic::DemoCaughtCounted);
            buttons = demo || octopus.State == OctopusLogic::AlarmTime || buttons != 0 ? 0 : ButtonTime;
        } else if (phase % 3 == 0) {
            if (hold-- <= 0) {
                hold = Random(40);
                int pick = Random(1000);
                if (pick < 3) {
                    buttons = ButtonReset;
                } else if (pick < 20) {
                    buttons = pick % 2 == 0 ? ButtonGameA : ButtonGameB;
                } else if (pick < 30) {
                    buttons = pick % 2 == 0 ? ButtonTime : ButtonAlarm;
                } else if (pick < 600) {
                    buttons = Random(2) == 0 ? ButtonLeft : ButtonRight;
                    hold = Random(3);
                } else {
                    buttons = 0;
                }
            }
        } else if (octopus.State == OctopusLogic::GameStart) {
            buttons = 0;
        } else if (octopus.State == OctopusLogic::Play) {
            // One catch in each hundred, so that the spares blink at 200 and 500.
            bool letCatch = octopus.Score % 100 >= 40 && octopus.Score % 100 < 50 && octopus.Misses == 0;
            buttons = letCatch ? 0 : WalkingButtons(octopus, buttons);
        } else if (octopus.State < OctopusLogic::GameStart || octopus.State == OctopusLogic::ClockEntry ||
                   octopus.State == OctopusLogic::DemoResumes ||
                   (octopus.State >= OctopusLogic::DemoPickup && octopus.State <= OctopusLogic::DemoDeliveryDone) ||
                   octopus.State >= OctopusLogic::DemoCaught) {
            bool modes = octopus.State < OctopusLogic::Bonus || octopus.State == OctopusLogic::GameOver;
            buttons = buttons != 0 || !modes ? 0 : (phase == 1 ? ButtonGameA : ButtonGameB);
        } else {
            buttons = 0;
        }

        int prevState = octopus.State;
        int prevScore = octopus.Score;
        int prevMisses = octopus.Misses;
        int prevPause = octopus.PickupPause;
        session.Step(buttons);

        states.insert(octopus.State);
        ASSERT_TRUE(octopus.Arms[0] == 0 || octopus.Arms[1] == 0) << "step " << step;
        for (int arm = 0; arm < OctopusLogic::kArmCount; ++arm) {
            ASSERT_GE(octopus.Arms[static_cast<std::size_t>(arm)], 0);
            ASSERT_LE(octopus.Arms[static_cast<std::size_t>(arm)],
                      OctopusLogic::kArmMaximum[static_cast<std::size_t>(arm)]);
        }
        ASSERT_GE(octopus.PlayerPos, 0);
        ASSERT_LE(octopus.PlayerPos, 5);
        ASSERT_LE(octopus.PickupPause, 3);
        if (octopus.State == OctopusLogic::Play && octopus.PlayerPos == 0) {
            ASSERT_FALSE(octopus.Carrying) << "step " << step;
            ASSERT_GT(octopus.BaseWait, 0) << "step " << step;
        }
        bool restarted = (buttons & ButtonReset) != 0 || prevState == OctopusLogic::GameStart;
        if (octopus.Score != prevScore && !restarted) {
            bool pickup = prevState == OctopusLogic::PickupDone && octopus.Score == (prevScore + 1) % 1000;
            bool delivery = prevState == OctopusLogic::DeliveryDone && octopus.Score == (prevScore + 3) % 1000;
            ASSERT_TRUE(pickup || delivery) << "step " << step;
        }
        if (octopus.State == OctopusLogic::Pickup && prevState == OctopusLogic::Play) {
            ASSERT_EQ(prevPause, 0) << "step " << step;
        }
        if (octopus.Misses != prevMisses && !restarted) {
            bool counted = (prevState == OctopusLogic::CaughtCounted || prevState == OctopusLogic::DemoCaughtCounted) &&
                           octopus.Misses == prevMisses + 1;
            bool cleared =
                (prevState == OctopusLogic::BonusDone || prevState == OctopusLogic::ClockEntry) && octopus.Misses == 0;
            ASSERT_TRUE(counted || cleared) << "step " << step << " state " << prevState;
        }
        ASSERT_LE(octopus.Misses, 3);
        ASSERT_LT(octopus.Score, 1000);
        ASSERT_LE(octopus.AlarmState, AlarmState::Silenced);
        for (std::uint8_t segment : session.Segments()) {
            ASSERT_LE(segment, 1);
        }
    }
    for (int state = OctopusLogic::PowerOn; state <= OctopusLogic::GameOver; ++state) {
        EXPECT_TRUE(states.count(state)) << "never in state " << state;
    }
}

}  // namespace
}  // namespace bk
