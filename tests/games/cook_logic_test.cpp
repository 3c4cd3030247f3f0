// The cook game as recorded runs: each run places the logic in a known position (or starts at
// power-on), plays a script and compares the status lines with pictures worked out by hand.
// Positions avoid the random choices where the picture is checked: foods stay off phases 2
// and 3 (where a lower arc may be drawn) and the holder's timer is far from its next chance.

#include "games/logics/cook_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/random.h"
#include "games/driver_registry.h"
#include "games/recorded_run.h"
#include "games/sim_session.h"

namespace bk {
namespace {

constexpr int kCapacity = 73;

// Segment numbers of the cook game.
constexpr Lit::Display kDisplay{2, 3, 9, 8, 31, 38, 45};
constexpr int kHolderResting = 0;
constexpr int kHolderReaching = 1;
constexpr int kGameA = 4;
constexpr int kGameB = 5;
constexpr int kAlarmSymbol = 6;
constexpr int kTrackStart = 10;
constexpr int kMissMark1 = 18;
constexpr int kMissMark2 = 17;
constexpr int kMissMark3 = 16;
constexpr int kMissLabel = 72;
constexpr int kBody = 19;
constexpr int kArmsRaised = 23;
constexpr int kArmsLow = 27;

// The segment of the food of `column` at height `level`.
constexpr int Food(int column, int level) {
    return 52 + 5 * column + level;
}

// The drop track frame 1..5.
constexpr int Frame(int frame) {
    return 10 + frame;
}

Lit PowerOn(int hours, int minutes) {
    Lit lit(kCapacity);
    lit.Range(0, 1).Range(4, 7).Range(10, 30).Range(52, 72).Time(kDisplay, hours, minutes);
    return lit;
}

// A play picture of game A (Play): score, resting holder, start of the drop track, the cook
// at `pan` with low arms, plus the segments given.
Lit Play(int score, int pan, std::initializer_list<int> more) {
    Lit lit(kCapacity);
    lit.Score(kDisplay, score).On({kGameA, kHolderResting, kTrackStart, kBody + pan, kArmsLow + pan});
    lit.On(more);
    return lit;
}

CookLogic& Cook(HandheldLogic& logic) {
    return dynamic_cast<CookLogic&>(logic);
}

// Game A in play, one play tick away, the holder's next chance far off.
std::function<void(HandheldLogic&)> InPlay(int pan, std::array<std::int32_t, 4> food, int movingIndex = 0) {
    return [=](HandheldLogic& logic) {
        CookLogic& cook = Cook(logic);
        cook.State = CookLogic::Play;
        cook.Countdown = 10;
        cook.PanPos = static_cast<std::uint8_t>(pan);
        cook.Food = food;
        cook.MovingIndex = movingIndex;
        cook.HolderTimer = 1000;
    };
}

struct RecordedRun {
    const char* Name;
    std::function<void(HandheldLogic&)> Setup;
    std::string Script;
    std::vector<std::string> Expected;
};

void Check(const std::vector<RecordedRun>& runs) {
    for (const RecordedRun& run : runs) {
        SCOPED_TRACE(run.Name);
        EXPECT_EQ(Record(u"IM04_MerryCook", run.Script, run.Setup), run.Expected);
    }
}

TEST(CookLogicTest, RegistryRow) {
    GameDriver driver;
    ASSERT_TRUE(DriverRegistry::FindDriver(u"IM04_MerryCook", driver));
    EXPECT_NE(driver.Autoplay, nullptr);
    const DriverRow* row = DriverRegistry::FindRow(u"IM04_MerryCook");
    EXPECT_EQ(row->Settings.SegmentCapacity, 73);
    EXPECT_EQ(row->Settings.ButtonsRead, 0x7Fu);  // bits 0-6
    // Tried after "IM50_SpaceFlight" and before "IM02_JustYouWait".
    auto rows = DriverRegistry::Rows();
    auto at = [&](std::u16string_view id) {
        return std::find_if(rows.begin(), rows.end(), [&](const DriverRow& r) { return r.GameId == id; });
    };
    EXPECT_LT(at(u"IM50_SpaceFlight"), at(u"IM04_MerryCook"));
    EXPECT_LT(at(u"IM23_Autoslalom"), at(u"IM04_MerryCook"));
    EXPECT_LT(at(u"IM04_MerryCook"), at(u"IM02_JustYouWait"));
}

TEST(CookLogicTest, ClockModesAndGameStart) {
    // Game B ready picture: the cook at every column with low arms and the foods on the pan
    // level; then the foods tossed (level 1) with arms raised at the three left columns and,
    // in game B, the fourth.
    Lit readyB(kCapacity);
    readyB.On({kGameB, kHolderResting, kTrackStart, 19, 20, 21, 22, 27, 28, 29, 30})
        .On({Food(0, 0), Food(1, 0), Food(2, 0), Food(3, 0)})
        .Score(kDisplay, 70);
    Lit tossedB(kCapacity);
    tossedB.On({kGameB, kHolderResting, kTrackStart, 19, 20, 21, 22, 23, 24, 25, 26})
        .On({Food(0, 1), Food(1, 1), Food(2, 1), Food(3, 1)})
        .Score(kDisplay, 0);
    Lit tossedA(kCapacity);
    tossedA.On({kGameA, kHolderResting, kTrackStart, 19, 20, 21, 23, 24, 25})
        .On({Food(0, 1), Food(1, 1), Food(2, 1)})
        .Score(kDisplay, 0);
    // Clock entry: the cook everywhere, arms low, foods on the pan level; a second later the
    // foods are tossed and the demonstration begins.
    Lit entry(kCapacity);
    entry.On({kHolderResting, kTrackStart, 19, 20, 21, 22, 27, 28, 29, 30})
        .On({Food(0, 0), Food(1, 0), Food(2, 0), Food(3, 0)})
        .Time(kDisplay, 0, 0);
    Lit demoStart(kCapacity);
    demoStart.On({kHolderResting, kTrackStart, 19, 20, 21, 22, 23, 24, 25, 26})
        .On({Food(0, 1), Food(1, 1), Food(2, 1), Food(3, 1)})
        .Time(kDisplay, 0, 0);
    Check({
        {"power-on: every figure lit, 12:00 AM",
         {},
         "run 1\ndump\n",
         {Status(1, CookLogic::PowerOn, 0, 0, -1, PowerOn(0, 0))}},
        {"Left adds an hour and Right a minute, looked at every 250 ms",
         {},
         "hold 0x20 1\ndump\nrun 24\nhold 0x40 1\ndump\n",
         {Status(1, CookLogic::PowerOn, 0, 0, -1, PowerOn(1, 0)),
          Status(26, CookLogic::PowerOn, 0, 0, -1, PowerOn(1, 1))}},
        {"Reset shows the power-on picture at once",
         {},
         "hold 0x1 2\nrun 40\nhold 0x10 1\ndump\n",
         {Status(43, CookLogic::PowerOn, 0, 0, -1, PowerOn(0, 0))}},
        {"Game B: best score and ready picture while held; play starts 250 ms after release",
         [](HandheldLogic& logic) { logic.HiScoreB = 70; },
         "hold 0x2 2\ndump\nrun 1\ndump\nrun 25\ndump\n",
         {Status(2, CookLogic::GameStart, 0, 0, -1, readyB), Status(3, CookLogic::PlayStarts, 0, 0, -1, readyB),
          Status(28, CookLogic::Play, 0, 0, 4, tossedB)}},
        {"Game A leaves the fourth column out",
         {},
         "hold 0x1 2\nrun 26\ndump\n",
         {Status(28, CookLogic::Play, 0, 0, 4, tossedA)}},
        {"Time shows the alarm time (12:00 PM); on release the clock and its demonstration",
         {},
         "hold 0x4 3\ndump\nrun 2\ndump\nrun 100\ndump\n",
         {Status(3, CookLogic::AlarmTime, 0, 0, -1, Lit(kCapacity).Time(kDisplay, 12, 0)),
          Status(5, CookLogic::DemonstrationStarts, 0, 0, -1, entry),
          Status(105, CookLogic::Demonstration, 0, 0, -1, demoStart)}},
        {"Alarm arms the alarm; its time is set with Left and Right",
         {},
         "hold 0x8 1\nrun 1\nhold 0x20 25\nrun 24\nhold 0x40 1\ndump\n",
         {Status(52, CookLogic::AlarmSetting, 0, 0, -1, Lit(kCapacity).On({kAlarmSymbol}).Time(kDisplay, 13, 1))}},
    });
}

TEST(CookLogicTest, Toss) {
    // Food of column 1 on the pan level with the pan under it: the tick at step 1 sees it
    // landed (sound 1), step 2 tosses it for a point with the arm raised (sound 2), and the
    // next tick 250 ms later moves the column-0 food from the top (phase 4) down to phase 5.
    // Alternatively the pan arrives (Right at step 2) after the landing, before that food's
    // next move.
    Check({
        {"landed under the pan",
         InPlay(1, {4, 0, 5, -1}),
         DumpAt(0, {1, 2, 27}),
         {Status(1, CookLogic::Toss, 0, 0, 1, Play(0, 1, {Food(0, 4), Food(1, 0), Food(2, 3)})),
          Status(2, CookLogic::Play, 1, 0, 2,
                 Play(1, 1, {Food(0, 4), Food(1, 1), Food(2, 3), kArmsRaised + 1}).Off({kArmsLow + 1})),
          Status(27, CookLogic::Play, 1, 0, 1, Play(1, 1, {Food(0, 3), Food(1, 1), Food(2, 3)}))}},
        {"the pan arrives after the landing",
         InPlay(0, {4, 0, 5, -1}),
         "run 1\ndump\nhold 0x40 1\ndump\nrun 24\ndump\nrun 1\ndump\n",
         {Status(1, CookLogic::Play, 0, 0, 1, Play(0, 0, {Food(0, 3), Food(1, 0), Food(2, 3)})),
          Status(2, CookLogic::Play, 0, 0, -1, Play(0, 1, {Food(0, 3), Food(1, 0), Food(2, 3)})),
          Status(26, CookLogic::Toss, 0, 0, 1, Play(0, 1, {Food(0, 3), Food(1, 0), Food(2, 3)})),
          Status(27, CookLogic::Play, 1, 0, 2,
                 Play(1, 1, {Food(0, 3), Food(1, 1), Food(2, 3), kArmsRaised + 1}).Off({kArmsLow + 1}))}},
    });
}

TEST(CookLogicTest, DropSequencePerColumn) {
    // Game B; the food of column k is on the pan level and moves next, the pan is one column
    // to the right of it, the others are coming down (phase 5, level 3). The tick at step 1
    // drops it (sound 1) and lights the first frame of its drop sequence; from step 2 each
    // frame is shown with sound 3, the first and the last for 720 ms, the middle ones for
    // 180 ms: the further left the column, the more frames. The miss counts after the last
    // frame, and 720 ms later the cook stands ready again.
    struct Shown {
        int Step;
        int State;  // after the step
        int Frame;  // the drop track frame lit
    };
    struct Drop {
        int Column;
        int MovingIndex;  // names the column
        std::vector<Shown> Frames;
        int MissStep;
    };
    for (const Drop& drop : {
             Drop{0,
                  0,
                  {{1, CookLogic::Drop, 1},
                   {2, CookLogic::Drop + 4, 1},
                   {74, CookLogic::Drop + 5, 2},
                   {92, CookLogic::Drop + 6, 3},
                   {110, CookLogic::Drop + 7, 4},
                   {128, CookLogic::MissCounted, 5}},
                  200},
             Drop{1,
                  2,
                  {{1, CookLogic::Drop + 1, 2},
                   {2, CookLogic::Drop + 5, 2},
                   {74, CookLogic::Drop + 6, 3},
                   {92, CookLogic::Drop + 7, 4},
                   {110, CookLogic::MissCounted, 5}},
                  182},
             Drop{2,
                  1,
                  {{1, CookLogic::Drop + 2, 3},
                   {2, CookLogic::Drop + 6, 3},
                   {74, CookLogic::Drop + 7, 4},
                   {92, CookLogic::MissCounted, 5}},
                  164},
             Drop{3,
                  3,
                  {{1, CookLogic::Drop + 3, 4}, {2, CookLogic::Drop + 7, 4}, {74, CookLogic::MissCounted, 5}},
                  146},
         }) {
        SCOPED_TRACE(drop.Column);
        int pan = (drop.Column + 1) % 4;
        std::array<std::int32_t, 4> food = {5, 5, 5, 5};
        food[static_cast<std::size_t>(drop.Column)] = 0;
        Lit base(kCapacity);
        base.Score(kDisplay, 0).On({kGameB, kHolderResting, kBody + pan, kArmsLow + pan});
        for (int column = 0; column < 4; ++column) {
            if (column != drop.Column) {
                base.On({Food(column, 3)});
            }
        }
        std::string script;
        std::vector<std::string> expected;
        int done = 0;
        for (const Shown& shown : drop.Frames) {
            script += DumpAt(done, {shown.Step});
            done = shown.Step;
            Lit lit = base;
            expected.push_back(
                Status(shown.Step, shown.State, 0, 0, shown.Step == 1 ? 1 : 3, lit.On({Frame(shown.Frame)})));
        }
        script += DumpAt(done, {drop.MissStep, drop.MissStep + 72});
        Lit missed = base;
        expected.push_back(Status(drop.MissStep, CookLogic::AfterMiss, 0, 1, 3, missed.On({kMissMark1, kMissLabel})));
        Lit ready(kCapacity);
        ready.Score(kDisplay, 0)
            .On({kGameB, kHolderResting, kTrackStart, 19, 20, 21, 22, 27, 28, 29, 30, kMissMark1, kMissLabel})
            .On({Food(0, 0), Food(1, 0), Food(2, 0), Food(3, 0)});
        expected.push_back(Status(drop.MissStep + 72, CookLogic::PlayStarts, 0, 1, -1, ready));
        Check({{"drop",
                [&](HandheldLogic& logic) {
                    InPlay(pan, food, drop.MovingIndex)(logic);
                    logic.GameB = 1;
                },
                script, expected}});
    }
}

TEST(CookLogicTest, ThirdMissEndsTheGame) {
    // The third miss (step 1) keeps the score as the best of game A and shows the game-over
    // picture for 300000 ms; then the clock returns (12:05 AM after 300 s) and Game A shows
    // the new best score.
    Lit over = Play(4, 1, {Food(0, 3), Food(1, 3), kMissMark1, kMissMark2, kMissMark3, kMissLabel}).Off({kTrackStart});
    Lit entry(kCapacity);
    entry.On({kHolderResting, kTrackStart, 19, 20, 21, 22, 27, 28, 29, 30})
        .On({Food(0, 0), Food(1, 0), Food(2, 0), Food(3, 0)})
        .Time(kDisplay, 0, 5);
    Lit best(kCapacity);
    best.Score(kDisplay, 4)
        .On({kGameA, kHolderResting, kTrackStart, 19, 20, 21, 27, 28, 29})
        .On({Food(0, 0), Food(1, 0), Food(2, 0)});
    Check({{"third miss",
            [](HandheldLogic& logic) {
                CookLogic& cook = Cook(logic);
                cook.State = CookLogic::MissCounted;
                cook.Countdown = 10;
                cook.Misses = 2;
                cook.Score = 4;
                cook.HiScoreA = 3;
                cook.PanPos = 1;
                cook.Food = {5, 5, -1, -1};
            },
            DumpAt(0, {1, 30000, 30001, 30002}) + "hold 0x1 2\ndump\n",
            {Status(1, CookLogic::GameOver, 4, 3, 3, over), Status(30000, CookLogic::GameOver, 4, 3, -1, over),
             Status(30001, CookLogic::ClockEntry, 4, 3, -1, over),
             Status(30002, CookLogic::DemonstrationStarts, 4, 3, -1, entry),
             Status(30004, CookLogic::GameStart, 0, 0, -1, best)}}});
}

TEST(CookLogicTest, MissClearingBonusAtTwoHundred) {
    // The toss at step 2 brings the score to 200 with one miss: after the play tick period
    // (210 ms at 200) the miss marks go dark, lit, dark, lit, dark for 500 ms each and the
    // miss is cleared.
    Lit marks =
        Play(200, 1, {Food(0, 3), Food(1, 1), Food(2, 3), kArmsRaised + 1, kMissMark1, kMissLabel}).Off({kArmsLow + 1});
    Lit noMarks = marks;
    noMarks.Off({kMissMark1, kMissLabel});
    Check({{"one miss at 200",
            [](HandheldLogic& logic) {
                InPlay(1, {5, 0, 5, -1})(logic);
                logic.Score = 199;
                logic.Misses = 1;
            },
            DumpAt(0, {2, 23, 73, 123, 173, 223, 273}),
            {Status(2, CookLogic::Bonus, 200, 1, 2, marks), Status(23, CookLogic::Bonus + 1, 200, 1, 3, noMarks),
             Status(73, CookLogic::Bonus + 2, 200, 1, 3, marks), Status(123, CookLogic::Bonus + 3, 200, 1, 3, noMarks),
             Status(173, CookLogic::Bonus + 4, 200, 1, 3, marks), Status(223, CookLogic::Play, 200, 0, 3, noMarks),
             Status(273, CookLogic::Play, 200, 0, 1, Play(200, 1, {Food(0, 2), Food(1, 1), Food(2, 3)}))}}});
}

class CookSessionTest : public ::testing::Test {
protected:
    void SetUp() override { SeedRandom(5); }

    CookLogic& Logic() { return dynamic_cast<CookLogic&>(*session_.Logic()); }
    void Run(ButtonMask buttons, int steps) {
        for (int i = 0; i < steps; ++i) {
            session_.Step(buttons);
        }
    }
    // Steps until the next play tick (sound 1) and returns how many were run.
    int UntilTick() {
        for (int steps = 1; steps < 1000; ++steps) {
            session_.Step(0);
            if (session_.LastSound() == 1) {
                return steps;
            }
        }
        return -1;
    }

    SimSession session_{*DriverRegistry::FindRow(u"IM04_MerryCook")};
};

TEST_F(CookSessionTest, HolderKeepsTheColumnZeroFoodHalfWay) {
    // Reaching out, the holder catches the food going up at phase 2 and keeps it at phase 6
    // (height level 2), whether it is the food that moves or not; once it lets go, the food
    // comes down at its next move.
    CookLogic& cook = Logic();
    cook.State = CookLogic::Play;
    cook.Countdown = 10;
    cook.PanPos = 1;
    cook.Food = {2, 4, 4, -1};
    cook.Holder = true;
    cook.HolderTimer = 1000;
    for (int tick = 0; tick < 6; ++tick) {
        ASSERT_GT(UntilTick(), 0);
        EXPECT_EQ(cook.Food[0], 6) << tick;
        EXPECT_EQ(session_.Segments()[54], 1) << tick;
        EXPECT_EQ(session_.Segments()[1], 1) << tick;
        EXPECT_EQ(session_.Segments()[0], 0) << tick;
    }
    cook.Holder = false;
    cook.MovingIndex = 0;
    ASSERT_GT(UntilTick(), 0);
    EXPECT_EQ(cook.Food[0], 7);
    EXPECT_EQ(session_.Segments()[53], 1);
    EXPECT_EQ(session_.Segments()[54], 0);
}

TEST_F(CookSessionTest, PlayTickPeriod) {
    // Faster by ten points and by hundreds, measured between two play ticks.
    struct Case {
        int Score;
        int Period;
    };
    for (const Case& c :
         {Case{0, 250}, Case{90, 160}, Case{100, 240}, Case{150, 190}, Case{250, 160}, Case{390, 100}, Case{400, 210},
          Case{500, 200}, Case{789, 100}, Case{899, 80}, Case{900, 80}, Case{999, 80}}) {
        CookLogic& cook = Logic();
        cook.State = CookLogic::Play;
        cook.Countdown = 10;
        cook.GameB = 0;
        cook.Score = c.Score;
        cook.PanPos = 1;
        cook.Food = {4, 4, 4, -1};
        cook.MovingIndex = 0;
        cook.HolderTimer = 1000;
        ASSERT_EQ(UntilTick(), 1);
        EXPECT_EQ(UntilTick() * 10, c.Period) << c.Score;
        EXPECT_EQ(cook.PlayTickPeriod(), c.Period) << c.Score;
    }
}

TEST_F(CookSessionTest, ScoreWrapMakesTheBestScore999) {
    CookLogic& cook = Logic();
    cook.GameB = 1;
    cook.State = CookLogic::Toss;
    cook.Countdown = 10;
    cook.Score = 999;
    Run(0, 1);
    EXPECT_EQ(cook.Score, 0);
    EXPECT_EQ(cook.HiScoreB, 999);
    EXPECT_EQ(cook.HiScoreA, 0);
    EXPECT_EQ(session_.LastSound(), 2);
}

TEST(CookAutoPlayerTest, PressesTowardsTheLowestFoodInHalfPeriodPulses) {
    std::array<std::uint8_t, kCapacity> segments{};
    SoundCode sound = NoSound;
    CookLogic cook(segments, sound);
    cook.State = CookLogic::Play;
    auto pulses = [&](CookLogic::AutoPlayer& player, int calls) {
        std::vector<ButtonMask> pressed;
        for (int i = 0; i < calls; ++i) {
            ButtonMask buttons = 99;
            player.Next(cook, buttons);
            pressed.push_back(buttons);
        }
        return pressed;
    };
    auto pattern = [](ButtonMask command, int held, int released) {
        std::vector<ButtonMask> pressed(static_cast<std::size_t>(held), command);
        pressed.resize(static_cast<std::size_t>(held + released), 0);
        return pressed;
    };

    // The column-1 food has landed, the pan is at column 0: Right for 130 ms of the 250 ms
    // period (score 0), then released; the next decision comes at the 26th call.
    CookLogic::AutoPlayer player;
    cook.PanPos = 0;
    cook.Food = {4, 0, 4, -1};
    EXPECT_EQ(pulses(player, 25), pattern(ButtonRight, 13, 12));
    cook.PanPos = 1;
    EXPECT_EQ(pulses(player, 25), pattern(0, 0, 25));

    // A food at phase 7 calls the pan too: Left from column 3. At score 150 the period is
    // 250 - 50 - 10 = 190 ms.
    cook.Score = 150;
    cook.PanPos = 3;
    cook.Food = {7, 4, 4, 5};
    EXPECT_EQ(pulses(player, 19), pattern(ButtonLeft, 10, 9));

    // Nothing at phase 7 or 0: phase 6 of the food that moves next scores 24 + 3 < 28.
    cook.Food = {6, 5, 4, -1};
    cook.MovingIndex = 0;
    EXPECT_EQ(pulses(player, 19), pattern(0, 0, 19));

    // Two foods down: the one that moves sooner wins. Index 1 names column 2 (+3), then
    // column 1 (+2): both at phase 0 score 32; column 2 is the target.
    cook.Food = {4, 0, 0, -1};
    cook.MovingIndex = 1;
    cook.PanPos = 0;
    EXPECT_EQ(pulses(player, 1), pattern(ButtonRight, 1, 0));
    cook.PanPos = 2;
    pulses(player, 18);
    EXPECT_EQ(pulses(player, 1), pattern(0, 0, 1));

    // Outside play it presses nothing.
    cook.State = CookLogic::GameOver;
    cook.PanPos = 0;
    pulses(player, 18);
    EXPECT_EQ(pulses(player, 19), pattern(0, 0, 19));
}

int ScoreOf(const std::string& status) {
    std::size_t at = status.find(" score=");
    return std::stoi(status.substr(at + 7));
}

TEST(CookAutoPlayerTest, PlaysAGameAndScores) {
    std::vector<std::string> lines = Record(u"IM04_MerryCook", "hold 0x2 3\nauto 30000\ndump\n", {}, 3);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_GT(ScoreOf(lines[0]), 100) << lines[0];
}

// A long run with a fixed seed, alternating random buttons, the automatic player (which a
// player interrupts now and then to let a food drop) and the clock left alone: whatever happens, the counters stay
// in range, game A never feeds the fourth column, the play picture shows each food at its
// height, the drop track shows one frame, and the demonstration's drop track shows which
// foods have dropped.
TEST_F(CookSessionTest, InvariantsHoldUnderRandomButtons) {
    std::set<int> states;
    std::set<int> demoRestarts;
    ButtonMask buttons = 0;
    int hold = 0;
    int previousState = CookLogic::PowerOn;
    constexpr std::array<ButtonMask, 7> kButtons = {ButtonGameA, ButtonGameB, ButtonTime, ButtonAlarm,
                                                    ButtonReset, ButtonLeft,  ButtonRight};
    for (int step = 0; step < 800000; ++step) {
        int phase = step / 100000;
        const CookLogic& cook = Logic();
        bool automatic = false;
        if (phase % 4 == 3) {
            buttons = 0;
        } else if (phase % 4 == 0) {
            if (hold-- <= 0) {
                hold = Random(40);
                int pick = Random(1000);
                if (pick < 3) {
                    buttons = ButtonReset;
                } else if (pick < 40) {
                    buttons = kButtons[static_cast<std::size_t>(Random(4))];
                } else if (pick < 600) {
                    buttons = Random(2) == 0 ? ButtonLeft : ButtonRight;
                } else {
                    buttons = 0;
                }
            }
        } else if (cook.State <= CookLogic::AlarmTime || cook.State == CookLogic::ClockEntry ||
                   cook.State == CookLogic::DemonstrationStarts || cook.State == CookLogic::GameOver) {
            buttons = step % 2 == 0 ? 0 : (phase % 4 == 1 ? ButtonGameA : ButtonGameB);
        } else if (cook.Score % 100 == 50 && cook.Misses == 0) {
            buttons = 0;  // let a food drop, so that the miss is cleared at 200 and 500
        } else {
            automatic = true;
        }
        if (automatic) {
            session_.AutoStep();
        } else {
            session_.Step(buttons);
        }
        states.insert(cook.State);
        if (previousState == CookLogic::Demonstration && cook.State == CookLogic::ClockEntry) {
            demoRestarts.insert(step);
        }
        previousState = cook.State;

        auto segments = session_.Segments();
        auto lit = [&](int segment) { return segments[static_cast<std::size_t>(segment)] != 0; };
        ASSERT_LE(cook.PanPos, 3) << step;
        ASSERT_GE(cook.MovingIndex, 0);
        ASSERT_LE(cook.MovingIndex, 3);
        for (std::int32_t phase : cook.Food) {
            ASSERT_GE(phase, -1) << step;
            ASSERT_LE(phase, 7) << step;
        }
        ASSERT_GE(cook.Misses, 0);
        ASSERT_LE(cook.Misses, 3);
        ASSERT_LT(cook.Score, 1000);
        ASSERT_LE(cook.AlarmState, AlarmState::Silenced);
        for (std::uint8_t segment : segments) {
            ASSERT_LE(segment, 1);
        }
        if (cook.GameB == 0 && (cook.State == CookLogic::AfterMiss || cook.State == CookLogic::PlayStarts ||
                                (cook.State >= CookLogic::Play && cook.State != CookLogic::DemonstrationToss))) {
            ASSERT_EQ(cook.Food[3], -1) << step;
            for (int level = 0; level < 5; ++level) {
                ASSERT_FALSE(lit(Food(3, level))) << step;
            }
        }
        if (cook.State == CookLogic::Play) {
            for (int column = 0; column < 4; ++column) {
                std::int32_t phase = cook.Food[static_cast<std::size_t>(column)];
                for (int level = 0; level < 5; ++level) {
                    bool shown = phase != -1 && (phase <= 4 ? phase : 8 - phase) == level;
                    ASSERT_EQ(lit(Food(column, level)), shown) << "step " << step << " column " << column;
                }
            }
            ASSERT_NE(lit(kHolderResting), lit(kHolderReaching)) << step;
        }
        if (cook.State >= CookLogic::Drop && cook.State <= CookLogic::Drop + 7) {
            int frames = 0;
            for (int f = 1; f <= 5; ++f) {
                frames += lit(Frame(f)) ? 1 : 0;
            }
            ASSERT_EQ(frames, 1) << step;
            ASSERT_FALSE(lit(kTrackStart)) << step;
        }
        if (cook.State == CookLogic::Demonstration) {
            for (int bit = 0; bit < 6; ++bit) {
                ASSERT_EQ(lit(kTrackStart + bit), (cook.DemoDrops >> bit & 1) != 0) << step;
            }
            for (int column = 0; column < 4; ++column) {
                ASSERT_EQ(cook.Food[static_cast<std::size_t>(column)] == -1, (cook.DemoDrops >> (column + 1) & 1) != 0)
                    << step;
            }
        }
    }
    for (int state = CookLogic::PowerOn; state <= CookLogic::GameOver; ++state) {
        EXPECT_TRUE(states.count(state)) << "never in state " << state;
    }
    // The demonstration ran until every food had dropped, and started over.
    EXPECT_FALSE(demoRestarts.empty());
}

}  // namespace
}  // namespace bk
