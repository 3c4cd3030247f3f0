// The fire game as recorded runs: each run places the logic in a known position (or starts at
// power-on), plays a script and compares the status lines with pictures worked out by hand.
// The four flicker segments are lit at random at every play tick, so play pictures leave them
// out of the comparison. Positions are chosen so that no other random choice is made: in game
// A at a score below 10 only one jumper may be in play.

#include "games/logics/fire_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Segment numbers of the fire game.
constexpr int kCapacity = 67;
constexpr Lit::Display kDisplay{2, 3, 5, 4, 13, 20, 27};
constexpr int kGameA = 0;
constexpr int kGameB = 1;
constexpr int kMissLabel = 6;
constexpr int kClapperArmed = 8;
constexpr std::array<int, 3> kMissMark = {10, 12, 11};
constexpr std::array<int, 3> kFallen = {38, 39, 40};      // bounce points 1..3
constexpr std::array<int, 3> kTrampoline = {41, 42, 43};  // places 0..2
constexpr MaskedRange kFlicker{34, 37};

int Jumper(int position) {
    return position == 1 ? 45 : position == 2 ? 44 : 43 + position;
}

Lit PowerOn(int hours, int minutes) {
    Lit lit(kCapacity);
    lit.On({kGameA, kGameB}).Range(6, 12).Range(34, 66).Time(kDisplay, hours, minutes);
    return lit;
}

// A play picture of game A: score, trampoline, mode mark, plus the segments given.
Lit Play(int score, int place, std::initializer_list<int> more) {
    Lit lit(kCapacity);
    lit.Score(kDisplay, score).On({kGameA, kTrampoline[static_cast<std::size_t>(place)]}).On(more);
    return lit;
}

FireLogic& Fire(HandheldLogic& logic) {
    return dynamic_cast<FireLogic&>(logic);
}

// Play in game A, one play tick away, with jumpers at the given positions.
std::function<void(HandheldLogic&)> InPlay(std::initializer_list<int> positions, int place,
                                           const std::function<void(FireLogic&)>& more = {}) {
    std::vector<int> jumpers(positions);
    return [jumpers, place, more](HandheldLogic& logic) {
        FireLogic& fire = Fire(logic);
        fire.State = FireLogic::Play;
        fire.Countdown = 10;
        fire.TrampolinePos = static_cast<std::uint8_t>(place);
        for (std::size_t i = 0; i < jumpers.size(); ++i) {
            fire.Jumpers[i] = jumpers[i];
        }
        if (more) {
            more(fire);
        }
    };
}

struct RecordedRun {
    std::string Name;
    std::function<void(HandheldLogic&)> Setup;
    std::string Script;
    std::vector<std::string> Expected;
    // Segments lit at random, left out of the comparison.
    std::vector<MaskedRange> Masked = {kFlicker};
};

void Check(const std::vector<RecordedRun>& runs) {
    for (const RecordedRun& run : runs) {
        SCOPED_TRACE(run.Name);
        std::vector<std::string> lines = Record(u"FR27_Fire", run.Script, run.Setup);
        EXPECT_EQ(MaskSegments(lines, run.Masked), MaskSegments(run.Expected, run.Masked));
    }
}

TEST(FireLogicTest, RegistryRow) {
    const DriverRow* row = DriverRegistry::FindRow(u"FR27_Fire");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Settings.SegmentCapacity, kCapacity);
    EXPECT_EQ(row->Settings.ButtonsRead, 0x7Fu);  // bits 0-6
    EXPECT_EQ(row->Driver.Autoplay, nullptr);
    // Tried right after the egg game.
    auto rows = DriverRegistry::Rows();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].GameId, u"EG26_Egg");
    EXPECT_EQ(rows[1].GameId, u"FR27_Fire");
}

TEST(FireLogicTest, ClockAndGameStart) {
    Check({
        {"power-on: every figure lit, 12:00 AM",
         {},
         "run 1\ndump\n",
         {Status(1, FireLogic::PowerOn, 0, 0, -1, PowerOn(0, 0))},
         {}},
        {"Left adds an hour, Right a minute",
         {},
         "hold 0x20 1\ndump\nrun 24\nhold 0x40 1\ndump\n",
         {Status(1, FireLogic::PowerOn, 0, 0, -1, PowerOn(1, 0)),
          Status(26, FireLogic::PowerOn, 0, 0, -1, PowerOn(1, 1))},
         {}},
        // Game A shows the best score while held; play starts 250 ms after the release (sound
        // 4) and the first play tick, 250 ms later at score 0, brings a jumper to the window.
        {"Game A starts a game",
         [](HandheldLogic& logic) { logic.HiScoreA = 12; },
         "hold 0x1 2\ndump\nrun 1\ndump\n" + DumpAt(3, {28, 53}),
         {Status(2, FireLogic::GameStart, 0, 0, -1, Lit(kCapacity).On({kGameA, kTrampoline[0]}).Score(kDisplay, 12)),
          Status(3, FireLogic::PlayStarts, 0, 0, -1, Lit(kCapacity).On({kGameA, kTrampoline[0]}).Score(kDisplay, 12)),
          Status(28, FireLogic::Play, 0, 0, 4, Play(0, 0, {})),
          Status(53, FireLogic::Play, 0, 0, 1, Play(0, 0, {Jumper(2)}))}},
        // Left at place 0 does nothing; Right moves and redraws at once, between play ticks.
        {"the trampoline moves between its three places",
         InPlay({}, 0, [](FireLogic& fire) { fire.Countdown = 1000; }),
         "hold 0x20 1\nrun 1\nhold 0x40 1\ndump\nrun 1\nhold 0x40 1\ndump\nrun 1\nhold 0x40 1\ndump\n"
         "run 1\nhold 0x20 1\ndump\n",
         {Status(3, FireLogic::Play, 0, 0, -1, Play(0, 1, {})), Status(5, FireLogic::Play, 0, 0, -1, Play(0, 2, {})),
          Status(7, FireLogic::Play, 0, 0, -1, Play(0, 2, {})), Status(9, FireLogic::Play, 0, 0, -1, Play(0, 1, {}))}},
    });
}

TEST(FireLogicTest, BounceAtEachPoint) {
    // At the first play tick the jumper is over the trampoline: Bounce (sound 2); one tick
    // period later it goes on to the next position and scores one point.
    struct Point {
        int Position, Place;
    };
    for (const Point& p : {Point{6, 0}, Point{14, 1}, Point{20, 2}}) {
        Check({{"bounce at position " + std::to_string(p.Position),
                InPlay({p.Position}, p.Place),
                DumpAt(0, {1, 26, 51}),
                {Status(1, FireLogic::Bounce, 0, 0, 2, Play(0, p.Place, {Jumper(p.Position)})),
                 Status(26, FireLogic::Play, 1, 0, -1, Play(1, p.Place, {Jumper(p.Position + 1)})),
                 Status(51, FireLogic::Play, 1, 0, 1, Play(1, p.Place, {Jumper(p.Position + 2)}))}}});
    }
    Check({
        // From position 5 the jumper reaches the bounce point at one tick and bounces at
        // the next; the two on one bounce point earn one point.
        {"a jumper arrives at the first bounce point",
         InPlay({5}, 0),
         DumpAt(0, {1, 26, 51, 76}),
         {Status(1, FireLogic::Play, 0, 0, 1, Play(0, 0, {Jumper(6)})),
          Status(26, FireLogic::Bounce, 0, 0, 2, Play(0, 0, {Jumper(6)})),
          Status(51, FireLogic::Play, 1, 0, -1, Play(1, 0, {Jumper(7)})),
          Status(76, FireLogic::Play, 1, 0, 1, Play(1, 0, {Jumper(8)}))}},
        {"two jumpers bouncing together earn one point",
         InPlay({6, 6}, 0),
         DumpAt(0, {1, 26}),
         {Status(1, FireLogic::Bounce, 0, 0, 2, Play(0, 0, {Jumper(6)})),
          Status(26, FireLogic::Play, 1, 0, -1, Play(1, 0, {Jumper(7)}))}},
        // The second window's jumper skips positions 2 and 3.
        {"position 1 leads to 4, 23 off the path",
         InPlay({1}, 0, [](FireLogic& fire) { fire.Score = 10; }),
         DumpAt(0, {1}),
         {Status(1, FireLogic::Play, 10, 0, 1, Play(10, 0, {Jumper(4), Jumper(2)}))}},
        {"a jumper at the end leaves the path",
         InPlay({23}, 0),
         DumpAt(0, {1}),
         {Status(1, FireLogic::Play, 0, 0, 1, Play(0, 0, {Jumper(2)}))}},
    });
}

TEST(FireLogicTest, FallAtEachPoint) {
    // The moving jumper is at a bounce point without the trampoline: it falls at the tick,
    // which still lets a new jumper in (not drawn yet) and sounds 1. The fallen jumper shows
    // lit 500 ms, dark, lit, dark 250 ms each, the miss is counted and play resumes 500 ms
    // later (sound 4); the next tick moves the new jumper.
    for (int point = 1; point <= 3; ++point) {
        int position = std::array{6, 14, 20}[static_cast<std::size_t>(point - 1)];
        int place = point % 3;
        int fallen = kFallen[static_cast<std::size_t>(point - 1)];
        Check({{"fall at bounce point " + std::to_string(point),
                InPlay({position}, place),
                DumpAt(0, {1, 2, 52, 77, 102, 127, 177, 202}),
                {Status(1, FireLogic::Fall, 0, 0, 1, Play(0, place, {fallen})),
                 Status(2, FireLogic::Fall + 1, 0, 0, 3, Play(0, place, {fallen})),
                 Status(52, FireLogic::Fall + 2, 0, 0, 3, Play(0, place, {})),
                 Status(77, FireLogic::Fall + 3, 0, 0, 3, Play(0, place, {fallen})),
                 Status(102, FireLogic::MissCounted, 0, 0, 3, Play(0, place, {})),
                 Status(127, FireLogic::PlayStarts, 0, 1, 3, Play(0, place, {kMissLabel, kMissMark[0]})),
                 Status(177, FireLogic::Play, 0, 1, 4, Play(0, place, {kMissLabel, kMissMark[0]})),
                 Status(202, FireLogic::Play, 0, 1, 1, Play(0, place, {kMissLabel, kMissMark[0], Jumper(3)}))}}});
    }
}

TEST(FireLogicTest, ThirdMissEndsTheGame) {
    // The third miss is counted at step 127: the best score becomes 14 and the game-over
    // picture stays five minutes. The clock entry then shows the time and still the last
    // fallen jumper (the demonstration clears it after its first second); Game A shows the
    // new best score.
    Lit over = Play(14, 1, {kMissLabel, kMissMark[0], kMissMark[1], kMissMark[2], Jumper(2)});
    Check({{"third miss",
            InPlay({6}, 1,
                   [](FireLogic& fire) {
                       fire.Misses = 2;
                       fire.Score = 14;
                       fire.HiScoreA = 3;
                   }),
            DumpAt(0, {126, 127, 30126, 30127, 30128}) + "hold 0x1 2\ndump\n",
            {Status(126, FireLogic::MissCounted, 14, 2, -1, Play(14, 1, {kMissLabel, kMissMark[0], kMissMark[1]})),
             Status(127, FireLogic::GameOver, 14, 3, 3, over), Status(30126, FireLogic::GameOver, 14, 3, -1, over),
             Status(30127, FireLogic::ClockEntry, 14, 3, -1, over),
             Status(30128, FireLogic::Clock, 14, 3, -1,
                    Lit(kCapacity).Time(kDisplay, 0, 5).On({kTrampoline[1], kFallen[0]})),
             Status(30130, FireLogic::GameStart, 0, 0, -1,
                    Lit(kCapacity).On({kGameA, kTrampoline[0]}).Score(kDisplay, 14))}}});
}

TEST(FireLogicTest, MissClearingBonusAtTwoHundred) {
    // The bounce at step 1 brings the score to 200; the tick period there is 230 ms. With a
    // miss the marks show dark, lit, dark, lit, dark for 500 ms each and are cleared.
    auto setup = [](int misses) {
        return [misses](HandheldLogic& logic) {
            FireLogic& fire = Fire(logic);
            fire.State = FireLogic::Bounce;
            fire.Countdown = 10;
            fire.Score = 199;
            fire.Misses = misses;
            fire.Jumpers[0] = 6;
        };
    };
    Lit marks = Play(200, 0, {kMissLabel, kMissMark[0], Jumper(7)});
    Lit noMarks = Play(200, 0, {Jumper(7)});
    Check({
        {"one miss at 200",
         setup(1),
         DumpAt(0, {1, 24, 74, 124, 174, 224, 274}),
         {Status(1, FireLogic::Bonus, 200, 1, -1, marks), Status(24, FireLogic::Bonus + 1, 200, 1, 3, noMarks),
          Status(74, FireLogic::Bonus + 2, 200, 1, 3, marks), Status(124, FireLogic::Bonus + 3, 200, 1, 3, noMarks),
          Status(174, FireLogic::Bonus + 4, 200, 1, 3, marks), Status(224, FireLogic::Play, 200, 0, 3, noMarks),
          Status(274, FireLogic::Play, 200, 0, 1, Play(200, 0, {Jumper(8)}))}},
        {"no miss at 200", setup(0), DumpAt(0, {1}), {Status(1, FireLogic::Play, 200, 0, -1, noMarks)}},
    });
}

TEST(FireLogicTest, DemonstrationNeverScores) {
    // A jumper at the first bounce point without the trampoline falls; the fallen jumper
    // shows for one second, no score or miss is counted, and a new jumper enters at the
    // window. The trampoline then moves at random (left out of the comparison).
    Lit demo = Lit(kCapacity).Time(kDisplay, 0, 0);
    Check({{"demonstration",
            [](HandheldLogic& logic) {
                FireLogic& fire = Fire(logic);
                fire.State = FireLogic::Clock;
                fire.Countdown = 10;
                fire.TrampolinePos = 2;
                fire.Jumpers[0] = 6;
            },
            DumpAt(0, {1, 100, 101}),
            {Status(1, FireLogic::Clock, 0, 0, -1, Lit(demo).On({kTrampoline[1], kFallen[0], Jumper(2)})),
             Status(100, FireLogic::Clock, 0, 0, -1, Lit(demo).On({kTrampoline[1], kFallen[0], Jumper(2)})),
             Status(101, FireLogic::Clock, 0, 0, -1, Lit(demo).On({Jumper(3)}))},
            {kFlicker, {41, 43}}}});
}

TEST(FireLogicTest, AlarmRingsSilentlyInPlay) {
    // The alarm minute is now: the first step starts the ringing, the second (Countdown 390)
    // turns to the quiet phase with the symbol and the second clapper; only outside play
    // does it beep.
    auto setup = [](int state) {
        return [state](HandheldLogic& logic) {
            logic.State = state;
            logic.Countdown = 400;
            logic.AlarmState = AlarmState::Armed;
            logic.AlarmHours = 0;
        };
    };
    Lit quiet = PowerOn(0, 0).Off({kClapperArmed});
    Check({
        {"in play", setup(FireLogic::Play), DumpAt(0, {2}), {Status(2, FireLogic::Play, 0, 0, -1, quiet)}, {}},
        {"game over", setup(FireLogic::GameOver), DumpAt(0, {2}), {Status(2, FireLogic::GameOver, 0, 0, 5, quiet)}, {}},
    });
}

TEST(FireLogicTest, JumperLimitFollowsTheTensOfTheScore) {
    // One play tick with `active` jumpers at positions away from the windows and the bounce
    // points: a new one enters while there are fewer than the tens digit of the score plus
    // one, never more than nine.
    struct Case {
        int Score, Active;
        bool Enters;
    };
    constexpr std::array<int, 9> kPositions = {4, 8, 9, 10, 11, 12, 13, 15, 16};
    for (const Case& c :
         {Case{0, 0, true}, Case{0, 1, false}, Case{9, 1, false}, Case{10, 1, true}, Case{10, 2, false},
          Case{45, 4, true}, Case{45, 5, false}, Case{89, 8, true}, Case{99, 8, true}, Case{99, 9, false},
          Case{100, 1, false}, Case{100, 0, true}, Case{110, 1, true}, Case{990, 9, false}, Case{985, 8, true}}) {
        SCOPED_TRACE(testing::Message() << "score " << c.Score << ", " << c.Active << " jumpers");
        SeedRandom(3);
        SimSession session(*DriverRegistry::FindRow(u"FR27_Fire"));
        FireLogic& fire = Fire(*session.Logic());
        fire.State = FireLogic::Play;
        fire.Countdown = 10;
        fire.Score = c.Score;
        fire.TrampolinePos = 1;
        for (int i = 0; i < c.Active; ++i) {
            fire.Jumpers[static_cast<std::size_t>(i)] = kPositions[static_cast<std::size_t>(i)];
        }
        session.Step(0);
        auto active = std::count_if(fire.Jumpers.begin(), fire.Jumpers.end(), [](std::int32_t p) { return p != 0; });
        EXPECT_EQ(active, c.Active + (c.Enters ? 1 : 0));
        EXPECT_EQ(std::count(fire.Jumpers.begin(), fire.Jumpers.end(), 2), c.Enters ? 1 : 0);
    }
}

TEST(FireLogicTest, PlayTickPeriod) {
    struct Case {
        int Score, Period;
    };
    for (const Case& c : {Case{0, 250}, Case{9, 250}, Case{10, 240}, Case{90, 160}, Case{100, 240}, Case{899, 80},
                          Case{900, 70}, Case{999, 70}}) {
        EXPECT_EQ(FireLogic::PlayTickPeriod(c.Score), c.Period) << c.Score;
    }
}

// A player who keeps the trampoline under the jumper most in need: one waiting at a bounce
// point (the one that moves next first), else the one nearest to its next bounce point.
// Presses alternate with releases, since each press acts once.
ButtonMask CatchingButtons(const FireLogic& fire, ButtonMask last) {
    constexpr std::array<int, 3> kBounce = {6, 14, 20};
    int target = -1;
    int best = 100;
    for (std::size_t slot = 0; slot < fire.Jumpers.size(); ++slot) {
        int p = fire.Jumpers[slot];
        if (p == 0) {
            continue;
        }
        for (int point = 0; point < 3; ++point) {
            int distance = kBounce[static_cast<std::size_t>(point)] - (p == 1 ? 3 : p);
            if (distance < 0) {
                continue;
            }
            int urgency = distance * 2 + (static_cast<int>(slot) == fire.MovingJumper ? 0 : 1);
            if (urgency < best) {
                best = urgency;
                target = point;
            }
            break;
        }
    }
    if (target < 0 || target == fire.TrampolinePos || last != 0) {
        return 0;
    }
    return target < fire.TrampolinePos ? ButtonLeft : ButtonRight;
}

// A long run with a fixed seed, alternating random buttons with a player who starts games and
// keeps jumpers in the air: whatever happens, at most one jumper is at the windows (positions
// 1..3), game A never uses the second window, a new jumper enters only within the limit of
// the score, a point is scored only by a bounce and the demonstration never scores, and the
// counters stay in range.
TEST(FireLogicTest, InvariantsHoldUnderRandomButtons) {
    SeedRandom(5);
    SimSession session(*DriverRegistry::FindRow(u"FR27_Fire"));
    std::set<int> states;
    bool secondWindowUsed = false;
    ButtonMask buttons = 0;
    int hold = 0;
    for (int step = 0; step < 600000; ++step) {
        const FireLogic& fire = Fire(*session.Logic());
        int phase = step / 150000;
        if (phase % 2 == 0) {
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
        } else if (fire.State <= FireLogic::AlarmTime || fire.State == FireLogic::ClockEntry ||
                   fire.State == FireLogic::GameOver) {
            buttons = buttons != 0 ? 0 : (phase == 1 ? ButtonGameA : ButtonGameB);
        } else if (fire.State == FireLogic::GameStart || (fire.Score % 100 == 50 && fire.Misses == 0)) {
            // One miss in each hundred, so that the miss marks are cleared at 200 and 500.
            buttons = 0;
        } else {
            buttons = CatchingButtons(fire, buttons);
        }

        int prevState = fire.State;
        int prevScore = fire.Score;
        int prevMisses = fire.Misses;
        auto prevActive =
            std::count_if(fire.Jumpers.begin(), fire.Jumpers.end(), [](std::int32_t p) { return p != 0; });
        session.Step(buttons);

        states.insert(fire.State);
        auto active = std::count_if(fire.Jumpers.begin(), fire.Jumpers.end(), [](std::int32_t p) { return p != 0; });
        auto atWindows =
            std::count_if(fire.Jumpers.begin(), fire.Jumpers.end(), [](std::int32_t p) { return p >= 1 && p <= 3; });
        ASSERT_LE(atWindows, 1) << "step " << step;
        ASSERT_LE(active, prevActive + 1) << "step " << step;
        if (active > prevActive && prevState == FireLogic::Play) {
            ASSERT_LE(active, fire.Score / 10 % 10 + 1) << "step " << step;
        }
        bool atSecondWindow = std::count(fire.Jumpers.begin(), fire.Jumpers.end(), 1) != 0;
        // (Game A pressed at the end of a game B leaves its jumpers until the game starts.)
        if (fire.GameB == 0 && fire.State != FireLogic::GameStart) {
            ASSERT_FALSE(atSecondWindow) << "step " << step;
        }
        secondWindowUsed = secondWindowUsed || atSecondWindow;
        bool restarted = (buttons & ButtonReset) != 0 || prevState == FireLogic::GameStart;
        if (fire.Score != prevScore && !restarted) {
            ASSERT_EQ(prevState, FireLogic::Bounce) << "step " << step;
            ASSERT_EQ(fire.Score, (prevScore + 1) % 1000) << "step " << step;
        }
        if (fire.Misses != prevMisses && !restarted) {
            bool counted = prevState == FireLogic::MissCounted && fire.Misses == prevMisses + 1;
            bool cleared = prevState == FireLogic::Bonus + 4 && fire.Misses == 0;
            ASSERT_TRUE(counted || cleared) << "step " << step;
        }
        ASSERT_LE(fire.Misses, 3);
        ASSERT_LT(fire.Score, 1000);
        ASSERT_LE(fire.TrampolinePos, 2);
        ASSERT_LE(fire.FallenAt, 3);
        ASSERT_LE(fire.AlarmState, AlarmState::Silenced);
        for (std::int32_t p : fire.Jumpers) {
            ASSERT_GE(p, 0);
            ASSERT_LE(p, 23);
        }
        for (std::uint8_t segment : session.Segments()) {
            ASSERT_LE(segment, 1);
        }
    }
    // State 9 has no use in this game.
    for (int state : std::initializer_list<int>{
             FireLogic::PowerOn,   FireLogic::Clock,       FireLogic::AlarmSetting, FireLogic::AlarmTime,
             FireLogic::GameStart, FireLogic::PlayStarts,  FireLogic::ClockEntry,   FireLogic::Play,
             FireLogic::Bounce,    FireLogic::Fall,        FireLogic::Fall + 1,     FireLogic::Fall + 2,
             FireLogic::Fall + 3,  FireLogic::MissCounted, FireLogic::Bonus,        FireLogic::Bonus + 1,
             FireLogic::Bonus + 2, FireLogic::Bonus + 3,   FireLogic::Bonus + 4,    FireLogic::GameOver}) {
        EXPECT_TRUE(states.count(state)) << "never in state " << state;
    }
    EXPECT_TRUE(secondWindowUsed);
}

}  // namespace
}  // namespace bk
