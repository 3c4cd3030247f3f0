// The egg game as recorded runs: each run places the logic in a known position (or starts at
// power-on), plays a script and compares the status lines with pictures worked out by hand.
// Positions are chosen so that no random choice is made where the picture is checked: with
// one egg in play at a score below 5, no new egg may enter.

#include "games/logics/egg_logic.h"

#include <gtest/gtest.h>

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

// Segment numbers of the egg game.
constexpr Lit::Display kDisplay{0, 44, 20, 43, 46, 53, 60};
constexpr std::array<int, 4> kBasket = {3, 4, 1, 2};        // by catcher position
constexpr std::array<int, 4> kBody = {67, 68, 67, 68};      // facing left or right
constexpr std::array<int, 4> kChuteTop = {31, 36, 21, 26};  // position 0 of chutes 0..3
constexpr int kGameA = 41;
constexpr int kGameB = 42;
constexpr int kBonusFigure = 45;
constexpr int kMissLabel = 73;
constexpr std::array<int, 3> kMissMark = {9, 10, 11};
constexpr int kRightBrokenEgg = 72;
constexpr int kRightChick1 = 70;
constexpr std::array<int, 4> kRightChick = {16, 17, 18, 19};  // positions 2..5

Lit PowerOn(int hours, int minutes) {
    Lit lit(74);
    lit.Range(1, 19).Range(21, 42).On({kBonusFigure}).Range(67, 73).Time(kDisplay, hours, minutes);
    return lit;
}

// A play picture: score, catcher, game A mark, plus the segments given.
Lit Play(int score, int catcher, std::initializer_list<int> more) {
    Lit lit(74);
    lit.Score(kDisplay, score)
        .On({kBasket[static_cast<std::size_t>(catcher)], kBody[static_cast<std::size_t>(catcher)], kGameA});
    lit.On(more);
    return lit;
}

EggLogic& Egg(HandheldLogic& logic) {
    return dynamic_cast<EggLogic&>(logic);
}

// Play in game A, one play tick away, catcher at the upper left.
void InPlay(EggLogic& egg) {
    egg.State = EggLogic::Play;
    egg.Countdown = 10;
    egg.CatcherPos = 0;
}

struct RecordedRun {
    const char* Name;
    std::function<void(HandheldLogic&)> Setup;
    std::string Script;
    std::vector<std::string> Expected;
};

void Check(const std::vector<RecordedRun>& runs, std::u16string_view gameId = u"EG26_Egg") {
    for (const RecordedRun& run : runs) {
        SCOPED_TRACE(run.Name);
        EXPECT_EQ(Record(gameId, run.Script, run.Setup), run.Expected);
    }
}

TEST(EggLogicTest, ClockModesAndSetting) {
    Check({
        {"power-on: every figure lit, 12:00 AM",
         {},
         "run 1\ndump\n",
         {Status(1, EggLogic::PowerOn, 0, 0, -1, PowerOn(0, 0))}},
        {"UpLeft and DownLeft each add an hour, UpRight and DownRight a minute",
         {},
         "hold 0xA00 1\ndump\nrun 24\nhold 0x1400 1\ndump\n",
         {Status(1, EggLogic::PowerOn, 0, 0, -1, PowerOn(2, 0)),
          Status(26, EggLogic::PowerOn, 0, 0, -1, PowerOn(2, 2))}},
        {"holding Time shows the alarm time, 12:00 PM",
         {},
         "hold 0x4 3\ndump\nrun 1\ndump\n",
         {Status(3, EggLogic::AlarmTime, 0, 0, -1, Lit(74).Time(kDisplay, 12, 0)),
          Status(4, EggLogic::ClockEntry, 0, 0, -1, Lit(74).Time(kDisplay, 12, 0))}},
        {"Alarm arms the alarm; its time is set like the clock's; a second press disarms",
         {},
         "hold 0x8 1\nrun 1\ndump\nhold 0x200 25\nhold 0x1000 25\ndump\nhold 0x8 1\nrun 1\ndump\n",
         {Status(2, EggLogic::AlarmSetting, 0, 0, -1, Lit(74).On({5}).Time(kDisplay, 12, 0)),
          Status(52, EggLogic::AlarmSetting, 0, 0, -1, Lit(74).On({5}).Time(kDisplay, 13, 1)),
          Status(54, EggLogic::AlarmSetting, 0, 0, -1, Lit(74).Time(kDisplay, 13, 1))}},
        // The best score of the chosen mode is shown while its button is held; leading zeros
        // are blank.
        {"Game B shows the best score of game B and starts play on release",
         [](HandheldLogic& logic) {
             logic.HiScoreA = 7;
             logic.HiScoreB = 70;
         },
         "hold 0x2 2\ndump\nrun 1\ndump\n",
         {Status(2, EggLogic::GameStart, 0, 0, -1, Lit(74).On({kGameB}).Score(kDisplay, 70)),
          Status(3, EggLogic::Play, 0, 0, -1, Lit(74).On({kGameB}).Score(kDisplay, 70))}},
        {"Game A shows a one-digit best score",
         [](HandheldLogic& logic) { logic.HiScoreA = 7; },
         "hold 0x1 2\ndump\n",
         {Status(2, EggLogic::GameStart, 0, 0, -1, Lit(74).On({kGameA}).Score(kDisplay, 7))}},
        {"and a three-digit one",
         [](HandheldLogic& logic) { logic.HiScoreA = 700; },
         "hold 0x1 2\ndump\n",
         {Status(2, EggLogic::GameStart, 0, 0, -1, Lit(74).On({kGameA}).Score(kDisplay, 700))}},
    });
}

TEST(EggLogicTest, RollAndCatch) {
    // Step 1 is a play tick: the egg rolls from position 3 to 4 in chute 0 (sound 1). The next
    // tick comes 570 ms later (game A, score 0), at step 58: the catcher is there, the egg is
    // caught (Catch); step 59 counts the point with sound 5.
    Check({{"an egg rolls to the end of its chute and is caught",
            [](HandheldLogic& logic) {
                EggLogic& egg = Egg(logic);
                InPlay(egg);
                egg.Chutes[0] = 0b01000;
                egg.MovingChute = 3;
            },
            DumpAt(0, {1, 58, 59}),
            {Status(1, EggLogic::Play, 0, 0, 1, Play(0, 0, {kBonusFigure, kChuteTop[0] + 4})),
             Status(58, EggLogic::Catch, 0, 0, -1, Play(0, 0, {kBonusFigure})),
             Status(59, EggLogic::Play, 1, 0, 5, Play(1, 0, {kBonusFigure}))}}});
}

// The egg of chute 1 (upper right) falls past the catcher at the upper left: rolls at step 1,
// falls at step 58, the broken egg shows at step 59.
void EggFallsOnTheRight(EggLogic& egg) {
    InPlay(egg);
    egg.Chutes[1] = 0b01000;
    egg.MovingChute = 0;
    // Toggled at both ticks: the newest half-miss mark is lit when the miss is counted.
    egg.BlinkPhase = true;
}

struct MissTimings {
    const char16_t* GameId;
    int Capacity;
    int T1, T3, T7;  // T3..T6 are equal
};

TEST(EggLogicTest, MissWithTheBonusFigureLetsTheChickRun) {
    for (const MissTimings& t :
         {MissTimings{u"EG26_Egg", 74, 500, 250, 500}, MissTimings{u"IM02_JustYouWait", 74, 500, 250, 500},
          MissTimings{u"IM50_SpaceFlight", 71, 400, 560, 950}}) {
        // BrokenEgg acts at step 59 and waits T1; the chick steps wait T3..T6; the counted miss
        // waits T7 before play resumes.
        int chick2 = 59 + t.T1 / 10;
        int chick3 = chick2 + t.T3 / 10;
        int chick4 = chick3 + t.T3 / 10;
        int chick5 = chick4 + t.T3 / 10;
        int missed = chick5 + t.T3 / 10;
        int resumed = missed + t.T7 / 10;
        auto picture = [&](std::initializer_list<int> more) { return Play(0, 0, more).Cut(t.Capacity); };
        Check(
            {{"a broken egg on the right while the bonus figure is shown",
              [](HandheldLogic& logic) { EggFallsOnTheRight(Egg(logic)); },
              DumpAt(0, {1, 58, 59, chick2, chick3, chick4, chick5, missed, resumed}),
              {Status(1, EggLogic::Play, 0, 0, 2, picture({kBonusFigure, kChuteTop[1] + 4})),
               Status(58, EggLogic::BrokenEgg, 0, 0, 2, picture({kBonusFigure, kChuteTop[1] + 4})),
               Status(59, EggLogic::ChickRuns, 0, 0, 6, picture({kBonusFigure, kRightBrokenEgg, kRightChick1})),
               Status(chick2, EggLogic::ChickRuns + 1, 0, 0, 6,
                      picture({kBonusFigure, kRightBrokenEgg, kRightChick[0]})),
               Status(chick3, EggLogic::ChickRuns + 2, 0, 0, 6,
                      picture({kBonusFigure, kRightBrokenEgg, kRightChick[1]})),
               Status(chick4, EggLogic::ChickRuns + 3, 0, 0, 6,
                      picture({kBonusFigure, kRightBrokenEgg, kRightChick[2]})),
               Status(chick5, EggLogic::MissCounted, 0, 0, 6, picture({kBonusFigure, kRightBrokenEgg, kRightChick[3]})),
               Status(missed, EggLogic::Resume, 0, 1, -1, picture({kBonusFigure, kMissMark[0], kMissLabel})),
               Status(resumed, EggLogic::Play, 0, 1, -1, picture({kBonusFigure, kMissMark[0], kMissLabel}))}}},
            t.GameId);
    }
}

TEST(EggLogicTest, MissWithoutTheBonusFigureCountsTwoHalves) {
    // No chick: the broken egg shows T2 = 1000 ms, then a whole miss mark.
    Check({{"a broken egg on the right without the bonus figure",
            [](HandheldLogic& logic) {
                EggFallsOnTheRight(Egg(logic));
                Egg(logic).BonusShown = false;
            },
            DumpAt(0, {1, 59, 159, 209}),
            {Status(1, EggLogic::Play, 0, 0, 2, Play(0, 0, {kChuteTop[1] + 4})),
             Status(59, EggLogic::MissCounted, 0, 0, 6, Play(0, 0, {kRightBrokenEgg, kRightChick1})),
             Status(159, EggLogic::Resume, 0, 2, -1, Play(0, 0, {kMissMark[0], kMissLabel})),
             Status(209, EggLogic::Play, 0, 2, -1, Play(0, 0, {kMissMark[0], kMissLabel}))}}});
}

TEST(EggLogicTest, SixthHalfMissEndsTheGame) {
    // The game ends at step 209. The end sound is checked at the step whose Countdown is
    // 298500 when it starts: 150 steps of the game-over state have passed, so it is step 360.
    // After 300000 ms (step 30209) the clock returns; Game A then shows the new best score.
    Lit over = Play(4, 0, {kBonusFigure, kMissMark[0], kMissMark[1], kMissMark[2], kMissLabel});
    Check(
        {{"the sixth half miss ends the game",
          [](HandheldLogic& logic) {
              EggFallsOnTheRight(Egg(logic));
              logic.Misses = 5;
              logic.Score = 4;
              logic.HiScoreA = 3;
          },
          DumpAt(0, {208, 209, 359, 360, 361, 30208, 30209}) + "hold 0x1 2\ndump\n",
          {Status(208, EggLogic::MissCounted, 4, 5, -1,
                  Play(4, 0, {kBonusFigure, kRightBrokenEgg, kRightChick[3], kMissMark[0], kMissMark[1], kMissLabel})),
           Status(209, EggLogic::GameOver, 4, 6, -1, over), Status(359, EggLogic::GameOver, 4, 6, -1, over),
           Status(360, EggLogic::GameOver, 4, 6, 8, over), Status(361, EggLogic::GameOver, 4, 6, -1, over),
           Status(30208, EggLogic::GameOver, 4, 6, -1, over), Status(30209, EggLogic::ClockEntry, 4, 6, -1, over),
           Status(30211, EggLogic::GameStart, 0, 0, -1, Lit(74).On({kGameA}).Score(kDisplay, 4))}}});
}

TEST(EggLogicTest, MissClearingBonusAtTwoHundred) {
    // The catch at step 1 brings the score to 200 at step 2. With misses the marks then show
    // dark, lit, dark, lit, dark for 500 ms each (from step 59, after the play tick period of
    // 566 ms at score 200) and are cleared; without misses play simply goes on.
    auto setup = [](int misses) {
        return [misses](HandheldLogic& logic) {
            EggLogic& egg = Egg(logic);
            InPlay(egg);
            egg.Chutes[0] = 0b10000;
            egg.MovingChute = 3;
            egg.Score = 199;
            egg.Misses = misses;
        };
    };
    Lit marks = Play(200, 0, {kBonusFigure, kMissMark[0], kMissLabel});
    Lit noMarks = Play(200, 0, {kBonusFigure});
    Check({
        {"two half misses at 200",
         setup(2),
         DumpAt(0, {2, 59, 109, 159, 209, 259}),
         {Status(2, EggLogic::Bonus, 200, 2, 5, marks), Status(59, EggLogic::Bonus + 1, 200, 2, 6, noMarks),
          Status(109, EggLogic::Bonus + 2, 200, 2, 6, marks), Status(159, EggLogic::Bonus + 3, 200, 2, 6, noMarks),
          Status(209, EggLogic::Bonus + 4, 200, 2, 6, marks), Status(259, EggLogic::Play, 200, 0, 6, noMarks)}},
        {"no miss at 200", setup(0), DumpAt(0, {2}), {Status(2, EggLogic::Play, 200, 0, 5, noMarks)}},
    });
}

TEST(EggLogicTest, AlarmRingsWithoutSoundDuringPlay) {
    // The alarm minute is now. Step 1 starts the ringing and the play tick redraws it in its
    // sounding picture (5 and 7, with the bonus figure lit for the ringing); at step 9
    // (Countdown 500) it turns to its quiet picture (6 and 8) without a beep.
    Check({{"alarm in play",
            [](HandheldLogic& logic) {
                EggLogic& egg = Egg(logic);
                InPlay(egg);
                egg.Chutes[1] = 0b00001;
                egg.BonusShown = false;
                egg.AlarmState = AlarmState::Armed;
                egg.AlarmHours = 0;
            },
            DumpAt(0, {1, 8, 9}),
            {Status(1, EggLogic::Play, 0, 0, 2, Play(0, 0, {kBonusFigure, kChuteTop[1] + 1, 5, 7})),
             Status(8, EggLogic::Play, 0, 0, -1, Play(0, 0, {kBonusFigure, kChuteTop[1] + 1, 5, 7})),
             Status(9, EggLogic::Play, 0, 0, -1, Play(0, 0, {kBonusFigure, kChuteTop[1] + 1, 6, 8}))}}});
}

constexpr std::array<ButtonMask, 4> kDiagonals = {ButtonUpLeft, ButtonUpRight, ButtonDownLeft, ButtonDownRight};

// A player who never misses: the chute that moves next is the first one after the moving
// chute that holds an egg; when its last egg is about to fall, go there.
ButtonMask CatchingButtons(const EggLogic& egg) {
    for (int i = 1; i <= 4; ++i) {
        auto chute = static_cast<std::size_t>((egg.MovingChute + i) % 4);
        if (egg.Chutes[chute] != 0) {
            return (egg.Chutes[chute] & 0x10) != 0 ? kDiagonals[chute] : 0;
        }
    }
    return 0;
}

class EggSessionTest : public ::testing::Test {
protected:
    void SetUp() override { SeedRandom(7); }

    EggLogic& Logic() { return dynamic_cast<EggLogic&>(*session_.Logic()); }
    void Run(ButtonMask buttons, int steps) {
        for (int i = 0; i < steps; ++i) {
            session_.Step(buttons);
        }
    }

    SimSession session_{*DriverRegistry::FindRow(u"EG26_Egg")};
};

TEST_F(EggSessionTest, ScoreWrapMakesTheBestScore999) {
    Run(ButtonGameB, 2);
    Run(0, 1);
    Logic().State = EggLogic::Catch;
    Logic().Countdown = 0;
    Logic().Score = 999;
    Run(0, 1);
    EXPECT_EQ(Logic().Score, 0);
    EXPECT_EQ(Logic().HiScoreB, 999);
    EXPECT_EQ(Logic().HiScoreA, 0);
    EXPECT_EQ(session_.LastSound(), 5);
}

TEST_F(EggSessionTest, AlarmBeepsOnceASecondOverTheClock) {
    // Alarm armed at 12:00, clock entered at 11:59 with the demonstration running.
    Run(ButtonAlarm, 1);
    Run(ButtonTime, 1);
    Run(0, 2);
    session_.QueueClock(11, 59);
    std::vector<std::int64_t> beeps;
    while (session_.Steps() < 12100) {
        Run(0, 1);
        if (session_.LastSound() == 7) {
            beeps.push_back(session_.Steps());
        }
    }
    ASSERT_EQ(Logic().State, EggLogic::Clock);
    ASSERT_GE(beeps.size(), 60u);
    EXPECT_LE(beeps.size(), 61u);
    EXPECT_GT(beeps.front(), 6000);
    EXPECT_LE(beeps.back(), 12000);
    for (std::size_t i = 2; i < beeps.size(); ++i) {
        EXPECT_EQ(beeps[i] - beeps[i - 1], 100);
    }
    EXPECT_EQ(Logic().AlarmState, AlarmState::Armed);
}

TEST_F(EggSessionTest, GameALeavesOutChuteThreeUntilTheFirstMiss) {
    // After Reset the blocked chute is 0, so chute 3 (lower right) never gets an egg until the
    // first miss draws another. Catch everything up to score 30, then let an egg fall.
    Run(ButtonGameA, 2);
    std::set<int> fed;
    while (Logic().State != EggLogic::BrokenEgg) {
        Run(Logic().Score < 30 ? CatchingButtons(Logic()) : 0, 1);
        ASSERT_LT(session_.Steps(), 200000);
        for (int chute = 0; chute < 4; ++chute) {
            if (Logic().Chutes[static_cast<std::size_t>(chute)] != 0) {
                fed.insert(chute);
            }
        }
    }
    EXPECT_GE(Logic().Score, 30);
    EXPECT_EQ(fed, (std::set<int>{0, 1, 2}));
}

// A long run with a fixed seed, alternating random buttons with a player who starts games
// and catches nearly everything: whatever happens, no chute ever holds two eggs on
// neighbouring positions, at most five eggs are in play, game A keeps its blocked chute
// empty, and the counters stay in range.
TEST_F(EggSessionTest, InvariantsHoldUnderRandomButtons) {
    std::set<int> states;
    std::set<int> gameBChutes;
    ButtonMask buttons = 0;
    int hold = 0;
    for (int step = 0; step < 400000; ++step) {
        int phase = step / 100000;
        if (phase % 2 == 0) {
            if (hold-- <= 0) {
                hold = Random(60);
                int pick = Random(1000);
                if (pick < 4) {
                    buttons = ButtonReset;
                } else if (pick < 20) {
                    buttons = pick % 2 == 0 ? ButtonGameA : ButtonGameB;
                } else if (pick < 30) {
                    buttons = pick % 2 == 0 ? ButtonTime : ButtonAlarm;
                } else if (pick < 500) {
                    buttons = kDiagonals[static_cast<std::size_t>(Random(4))];
                } else {
                    buttons = 0;
                }
            }
        } else {
            // The player lets one egg fall at each score ending in 10, so that the miss
            // marks blink and are cleared at 200 and 500.
            const EggLogic& egg = Logic();
            if (egg.State <= EggLogic::AlarmTime || egg.State == EggLogic::ClockEntry ||
                egg.State == EggLogic::GameOver) {
                buttons = phase == 1 ? ButtonGameA : ButtonGameB;
            } else if (egg.State == EggLogic::GameStart || (egg.Score % 100 == 10 && egg.Misses % 2 == 0)) {
                buttons = 0;
            } else {
                buttons = CatchingButtons(egg);
            }
        }
        session_.Step(buttons);
        const EggLogic& egg = Logic();
        states.insert(egg.State);
        int total = 0;
        for (std::uint8_t eggs : egg.Chutes) {
            ASSERT_EQ(eggs & ~0x1F, 0) << "step " << step;
            ASSERT_EQ(eggs & (eggs >> 1), 0) << "neighbouring eggs at step " << step;
            total += std::popcount(eggs);
        }
        ASSERT_LE(total, 5) << "step " << step;
        // (A game starts with the chutes emptied in GameStart.)
        if (egg.GameB == 0 && (egg.State == EggLogic::Resume || egg.State >= EggLogic::Play)) {
            ASSERT_EQ(egg.Chutes[static_cast<std::size_t>(3 - egg.BlockedChute)], 0) << "step " << step;
        }
        if (egg.GameB == 1 && egg.State == EggLogic::Play) {
            for (int chute = 0; chute < 4; ++chute) {
                if (egg.Chutes[static_cast<std::size_t>(chute)] != 0) {
                    gameBChutes.insert(chute);
                }
            }
        }
        ASSERT_GE(egg.Misses, 0);
        ASSERT_LE(egg.Misses, 6);
        ASSERT_LE(egg.AlarmState, AlarmState::Silenced);
        ASSERT_LT(egg.Score, 1000);
        for (std::uint8_t segment : session_.Segments()) {
            ASSERT_LE(segment, 1);
        }
    }
    // The run went through every state, and game B used every chute.
    for (int state = EggLogic::PowerOn; state <= EggLogic::GameOver; ++state) {
        EXPECT_TRUE(states.count(state)) << "never in state " << state;
    }
    EXPECT_EQ(gameBChutes.size(), 4u);
}

}  // namespace
}  // namespace bk
