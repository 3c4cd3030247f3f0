// The number game as recorded runs: each run places the logic in a known position (or starts
// at power-on), plays a script and compares the status lines with pictures worked out by
// hand. New numbers are drawn at random; runs that reach them leave the number segments out of
// the comparison, the others set the numbers themselves.

#include "games/logics/arithmetics_logic.h"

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

// Segment numbers of the number game.
constexpr int kCapacity = 149;
constexpr int kAm = 0;
constexpr int kPm = 1;
constexpr int kBell = 2;
constexpr std::array<int, 4> kDigits = {3, 10, 17, 24};
constexpr int kColon = 31;
constexpr std::array<int, 3> kMissMark = {37, 38, 39};
constexpr int kChoiceFrame = 40;
constexpr std::array<int, 4> kChoiceMark = {41, 42, 43, 44};
// Hundreds, tens and units of numbers 1..4.
constexpr std::array<std::array<int, 3>, 4> kNumberDigits = {{
    {50, 57, 64},
    {71, 78, 85},
    {102, 109, 116},
    {123, 130, 137},
}};
constexpr MaskedRange kNumbers{45, 148};

// Four full digits: h:m in 12-hour form with the hours' tens blank below 10.
Lit& FourDigitTime(Lit& lit, int hours, int minutes) {
    int shown = hours % 12 == 0 ? 12 : hours % 12;
    lit.On({hours < 12 ? kAm : kPm, kColon});
    return lit.Digit(kDigits[0], shown > 9 ? shown / 10 : -1)
        .Digit(kDigits[1], shown % 10)
        .Digit(kDigits[2], minutes / 10)
        .Digit(kDigits[3], minutes % 10);
}

Lit ScoreShown(int score, std::initializer_list<int> more) {
    Lit lit(kCapacity);
    lit.Digit(kDigits[0], -1)
        .Digit(kDigits[1], score >= 100 ? score / 100 : -1)
        .Digit(kDigits[2], score >= 10 ? score / 10 % 10 : -1)
        .Digit(kDigits[3], score % 10)
        .On(more);
    return lit;
}

Lit PowerOn(int hours, int minutes) {
    Lit lit(kCapacity);
    lit.On({kBell}).Range(32, 148);
    return FourDigitTime(lit, hours, minutes);
}

Lit ClockShown(int hours, int minutes, std::initializer_list<int> more) {
    Lit lit(kCapacity);
    lit.On(more);
    return FourDigitTime(lit, hours, minutes);
}

// The play picture: score, choice frame and mark, the numbers, plus the segments given.
Lit Play(int score, int choice, const std::array<int, 4>& numbers, std::initializer_list<int> more) {
    Lit lit = ScoreShown(score, more);
    lit.On({kChoiceFrame});
    if (choice > 0) {
        lit.On({kChoiceMark[static_cast<std::size_t>(choice - 1)]});
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        lit.Digit(kNumberDigits[i][0], numbers[i] / 100)
            .Digit(kNumberDigits[i][1], numbers[i] / 10 % 10)
            .Digit(kNumberDigits[i][2], numbers[i] % 10);
    }
    return lit;
}

ArithmeticsLogic& Arithmetics(HandheldLogic& logic) {
    return dynamic_cast<ArithmeticsLogic&>(logic);
}

constexpr std::array<int, 4> kShown = {412, 97, 412, 5};

// Game B waiting for a choice among 412, 97, 412 and 5, 100 ms before the end of the period.
std::function<void(HandheldLogic&)> Choosing(const std::function<void(ArithmeticsLogic&)>& more = {}) {
    return [more](HandheldLogic& logic) {
        ArithmeticsLogic& game = Arithmetics(logic);
        game.State = ArithmeticsLogic::Choosing;
        game.Countdown = 100;
        game.GameB = 1;
        game.Choice = 0;
        game.Numbers = {kShown[0], kShown[1], kShown[2], kShown[3]};
        if (more) {
            more(game);
        }
    };
}

struct RecordedRun {
    std::string Name;
    std::function<void(HandheldLogic&)> Setup;
    std::string Script;
    std::vector<std::string> Expected;
    std::vector<MaskedRange> Masked = {};
};

void Check(const std::vector<RecordedRun>& runs) {
    for (const RecordedRun& run : runs) {
        SCOPED_TRACE(run.Name);
        std::vector<std::string> lines = Record(u"IM50_MerryArithmetics", run.Script, run.Setup);
        EXPECT_EQ(MaskSegments(lines, run.Masked), MaskSegments(run.Expected, run.Masked));
    }
}

TEST(ArithmeticsLogicTest, RegistryRow) {
    const DriverRow* row = DriverRegistry::FindRow(u"IM50_MerryArithmetics");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Settings.SegmentCapacity, kCapacity);
    EXPECT_EQ(row->Settings.ButtonsRead, 0x1E1Fu);  // bits 0-4 and 9-12
    EXPECT_EQ(row->Driver.Autoplay, nullptr);
    // Tried right after the space game, which shares its model number.
    auto rows = DriverRegistry::Rows();
    auto space =
        std::find_if(rows.begin(), rows.end(), [](const DriverRow& r) { return r.GameId == u"IM50_SpaceFlight"; });
    ASSERT_NE(space, rows.end());
    ASSERT_NE(space + 1, rows.end());
    EXPECT_EQ((space + 1)->GameId, u"IM50_MerryArithmetics");
}

TEST(ArithmeticsLogicTest, ClockAndModes) {
    Check({
        {"power-on: every figure lit, 12:00 AM",
         {},
         "run 1\ndump\n",
         {Status(1, ArithmeticsLogic::PowerOn, 0, 0, -1, PowerOn(0, 0))}},
        // The hours' tens digit is blank below 10 and a full digit from 10.
        {"9:05 and 10:05",
         {},
         "clock 9 5\nrun 1\ndump\nclock 22 5\nrun 25\ndump\n",
         {Status(1, ArithmeticsLogic::PowerOn, 0, 0, -1, PowerOn(9, 5)),
          Status(26, ArithmeticsLogic::PowerOn, 0, 0, -1, PowerOn(22, 5))}},
        {"the diagonal buttons set the time",
         {},
         "hold 0xA00 1\ndump\nrun 24\nhold 0x1400 1\ndump\n",
         {Status(1, ArithmeticsLogic::PowerOn, 0, 0, -1, PowerOn(2, 0)),
          Status(26, ArithmeticsLogic::PowerOn, 0, 0, -1, PowerOn(2, 2))}},
        // Game A holds the state still and starts nothing; released, the time setting goes on.
        {"Game A starts nothing",
         {},
         "hold 0x1 30\nhold 0x200 1\ndump\n",
         {Status(31, ArithmeticsLogic::PowerOn, 0, 0, -1, PowerOn(1, 0))}},
        {"Time shows the alarm time",
         {},
         "hold 0x4 3\ndump\nrun 1\ndump\n",
         {Status(3, ArithmeticsLogic::AlarmTime, 0, 0, -1, ClockShown(12, 0, {})),
          Status(4, ArithmeticsLogic::ClockEntry, 0, 0, -1, ClockShown(12, 0, {}))}},
        // After the clock entry the second number is marked; the clock then marks at random.
        {"the clock",
         {},
         "hold 0x4 1\nrun 2\ndump\n",
         {Status(3, ArithmeticsLogic::Clock, 0, 0, -1, ClockShown(0, 0, {kChoiceFrame, kChoiceMark[1]}))}},
        // Game B shows game B's best score while held and starts on release with sound 1; new
        // numbers come 250 ms later, none marked.
        {"Game B starts a game",
         [](HandheldLogic& logic) {
             logic.HiScoreA = 5;
             logic.HiScoreB = 70;
         },
         "hold 0x2 2\ndump\nrun 1\ndump\n" + DumpAt(3, {28}),
         {Status(2, ArithmeticsLogic::GameStart, 0, 0, -1, ScoreShown(70, {})),
          Status(3, ArithmeticsLogic::NewNumbers, 0, 0, 1, ScoreShown(70, {})),
          Status(28, ArithmeticsLogic::Choosing, 0, 0, -1, Play(0, 0, {0, 0, 0, 0}, {}))},
         {kNumbers}},
    });
}

TEST(ArithmeticsLogicTest, RightChoices) {
    // A press marks at once; the choice is judged at the end of the period (step 10): the
    // largest number, ties counting, is right (the Right state); a period later the point
    // counts and new numbers follow after 250 ms.
    for (int choice : {1, 3}) {
        ButtonMask button = choice == 1 ? ButtonUpLeft : ButtonDownLeft;
        Check({{"number " + std::to_string(choice),
                Choosing(),
                "hold " + std::to_string(button) + " 1\ndump\n" + DumpAt(1, {9, 10, 35, 59}),
                {Status(1, ArithmeticsLogic::Choosing, 0, 0, -1, Play(0, choice, kShown, {})),
                 Status(9, ArithmeticsLogic::Choosing, 0, 0, -1, Play(0, choice, kShown, {})),
                 Status(10, ArithmeticsLogic::Right, 0, 0, -1, Play(0, choice, kShown, {})),
                 Status(35, ArithmeticsLogic::NewNumbers, 1, 0, -1, Play(1, choice, kShown, {})),
                 Status(59, ArithmeticsLogic::NewNumbers, 1, 0, -1, Play(1, choice, kShown, {}))}}});
    }
    Check({{"a later press changes the mark before the judgement",
            Choosing(),
            "hold 0x400 1\nhold 0x200 1\ndump\n" + DumpAt(2, {10}),
            {Status(2, ArithmeticsLogic::Choosing, 0, 0, -1, Play(0, 1, kShown, {})),
             Status(10, ArithmeticsLogic::Right, 0, 0, -1, Play(0, 1, kShown, {}))}}});
}

TEST(ArithmeticsLogicTest, WrongChoicesWaitFiveSeconds) {
    // A smaller number is wrong (sound 3); the miss counts a period later, and the next
    // numbers come only 5 s after that.
    for (int choice : {2, 4}) {
        ButtonMask button = choice == 2 ? ButtonUpRight : ButtonDownRight;
        Lit missed = Play(0, choice, kShown, {kMissMark[0]});
        Check({{"number " + std::to_string(choice),
                Choosing(),
                "hold " + std::to_string(button) + " 1\n" + DumpAt(1, {10, 35, 534, 535}),
                {Status(10, ArithmeticsLogic::Wrong, 0, 0, 3, Play(0, choice, kShown, {})),
                 Status(35, ArithmeticsLogic::NewNumbers, 0, 1, -1, missed),
                 Status(534, ArithmeticsLogic::NewNumbers, 0, 1, -1, missed),
                 Status(535, ArithmeticsLogic::Choosing, 0, 1, -1, Play(0, 0, kShown, {kMissMark[0]}))},
                {kNumbers}}});
    }
    // Without a mark the numbers simply stay.
    Check({{"no mark, no time limit",
            Choosing(),
            DumpAt(0, {10, 10000}),
            {Status(10, ArithmeticsLogic::Choosing, 0, 0, -1, Play(0, 0, kShown, {})),
             Status(10000, ArithmeticsLogic::Choosing, 0, 0, -1, Play(0, 0, kShown, {}))}}});
}

TEST(ArithmeticsLogicTest, ThirdWrongChoiceEndsTheGame) {
    // The game-over picture keeps the numbers; the diagonal buttons still move the mark. Five
    // minutes later the clock returns (12:05) with number 2 marked, and Game B shows the new
    // best score of game B.
    Check({{"third wrong choice",
            Choosing([](ArithmeticsLogic& game) {
                game.Misses = 2;
                game.Score = 5;
                game.HiScoreB = 3;
            }),
            "hold 0x400 1\n" + DumpAt(1, {35}) + "hold 0x1000 1\ndump\n" + DumpAt(36, {30034, 30035, 30036}) +
                "hold 0x2 2\ndump\n",
            {Status(35, ArithmeticsLogic::GameOver, 5, 3, 2,
                    Play(5, 2, kShown, {kMissMark[0], kMissMark[1], kMissMark[2]})),
             Status(36, ArithmeticsLogic::GameOver, 5, 3, -1,
                    Play(5, 4, kShown, {kMissMark[0], kMissMark[1], kMissMark[2]})),
             Status(30034, ArithmeticsLogic::GameOver, 5, 3, -1,
                    Play(5, 4, kShown, {kMissMark[0], kMissMark[1], kMissMark[2]})),
             Status(30035, ArithmeticsLogic::ClockEntry, 5, 3, -1,
                    Play(5, 4, kShown, {kMissMark[0], kMissMark[1], kMissMark[2]})),
             Status(30036, ArithmeticsLogic::Clock, 5, 3, -1, ClockShown(0, 5, {kChoiceFrame, kChoiceMark[1]})),
             Status(30038, ArithmeticsLogic::GameStart, 0, 0, -1, ScoreShown(5, {}))}}});
}

TEST(ArithmeticsLogicTest, AlarmBellAndTheModeButtons) {
    // The alarm minute is now, in its sounding phase, over the clock: the step turns it to
    // the quiet phase (bell lit, sound 4 outside play). Game A then silences it; Time shows
    // the alarm time without silencing it.
    struct Case {
        ButtonMask Buttons;
        std::int32_t State;
        bk::AlarmState AlarmState;
    };
    for (const Case& c : {Case{0, ArithmeticsLogic::Clock, AlarmState::Quiet},
                          Case{ButtonGameA, ArithmeticsLogic::Clock, AlarmState::Silenced},
                          Case{ButtonGameB, ArithmeticsLogic::GameStart, AlarmState::Silenced},
                          Case{ButtonTime, ArithmeticsLogic::AlarmTime, AlarmState::Quiet}}) {
        SCOPED_TRACE(c.Buttons);
        SimSession session(*DriverRegistry::FindRow(u"IM50_MerryArithmetics"));
        ArithmeticsLogic& game = Arithmetics(*session.Logic());
        game.State = ArithmeticsLogic::Clock;
        game.Countdown = 1000;
        game.AlarmState = AlarmState::Sounding;
        game.AlarmHours = 0;
        session.Step(c.Buttons);
        EXPECT_EQ(session.LastSound(), 4);
        EXPECT_EQ(session.Segments()[kBell], 1);
        EXPECT_EQ(game.State, c.State);
        EXPECT_EQ(game.AlarmState, c.AlarmState);
    }
    // In play it rings without sound.
    SimSession session(*DriverRegistry::FindRow(u"IM50_MerryArithmetics"));
    ArithmeticsLogic& game = Arithmetics(*session.Logic());
    game.State = ArithmeticsLogic::Choosing;
    game.Countdown = 1000;
    game.AlarmState = AlarmState::Sounding;
    game.AlarmHours = 0;
    session.Step(0);
    EXPECT_EQ(session.LastSound(), -1);
    EXPECT_EQ(session.Segments()[kBell], 1);
}

TEST(ArithmeticsLogicTest, PlayTickPeriod) {
    struct Case {
        int Score, Period;
    };
    std::array<std::uint8_t, ArithmeticsLogic::SegmentCount> segments{};
    SoundCode sound = NoSound;
    ArithmeticsLogic game(segments, sound);
    for (const Case& c : {Case{0, 250}, Case{95, 160}, Case{100, 248}, Case{999, 142}}) {
        game.Score = c.Score;
        EXPECT_EQ(game.PlayTickPeriod(), c.Period) << c.Score;
    }
}

constexpr std::array<ButtonMask, 4> kDiagonals = {ButtonUpLeft, ButtonUpRight, ButtonDownLeft, ButtonDownRight};

// A long run with a fixed seed, alternating random buttons with a player who marks the
// largest number (and now and then a wrong one): whatever happens, only Game B starts a game
// and every game is a game B, a choice is right exactly when it marks the largest number, a
// point or a miss counts only after its judgement, new numbers come 5 s after a wrong choice
// and 250 ms after a right one, a game ends only at the third miss, and the counters stay in
// range.
TEST(ArithmeticsLogicTest, InvariantsHoldUnderRandomButtons) {
    SeedRandom(17);
    SimSession session(*DriverRegistry::FindRow(u"IM50_MerryArithmetics"));
    std::set<int> states;
    ButtonMask buttons = 0;
    int hold = 0;
    std::int64_t newNumbersFrom = -1;  // the step that entered NewNumbers from Right or Wrong
    int newNumbersAfter = 0;           // 8 or 9
    int wrongWaits = 0;
    for (int step = 0; step < 600000; ++step) {
        const ArithmeticsLogic& game = Arithmetics(*session.Logic());
        int phase = step / 150000;
        if (phase % 2 == 0) {
            if (hold-- <= 0) {
                hold = Random(60);
                int pick = Random(1000);
                if (pick < 3) {
                    buttons = ButtonReset;
                } else if (pick < 30) {
                    buttons = pick % 2 == 0 ? ButtonGameA : ButtonGameB;
                } else if (pick < 40) {
                    buttons = pick % 2 == 0 ? ButtonTime : ButtonAlarm;
                } else if (pick < 400) {
                    buttons = kDiagonals[static_cast<std::size_t>(Random(4))];
                    hold = Random(3);
                } else {
                    buttons = 0;
                }
            }
        } else if (game.State == ArithmeticsLogic::Choosing && game.Choice == 0 && buttons == 0) {
            // Mostly the largest number; a wrong one at each score ending in 7.
            auto largest = std::max_element(game.Numbers.begin(), game.Numbers.end()) - game.Numbers.begin();
            auto pick = game.Score % 10 == 7 ? (largest + 1) % 4 : largest;
            buttons = kDiagonals[static_cast<std::size_t>(pick)];
        } else if (game.State <= ArithmeticsLogic::AlarmSetting || game.State == ArithmeticsLogic::ClockEntry ||
                   game.State == ArithmeticsLogic::GameOver) {
            buttons = buttons != 0 ? 0 : ButtonGameB;
        } else {
            buttons = 0;
        }

        int prevState = game.State;
        int prevScore = game.Score;
        int prevMisses = game.Misses;
        session.Step(buttons);

        states.insert(game.State);
        for (std::int32_t number : game.Numbers) {
            ASSERT_GE(number, 0);
            ASSERT_LE(number, 999);
        }
        ASSERT_LE(game.Choice, 4);
        bool reset = (buttons & ButtonReset) != 0;
        if (game.State == ArithmeticsLogic::GameStart && prevState != ArithmeticsLogic::GameStart && !reset) {
            ASSERT_NE(buttons & ButtonGameB, 0u) << "step " << step;
        }
        if (game.State == ArithmeticsLogic::NewNumbers ||
            (game.State >= ArithmeticsLogic::Choosing && game.State <= ArithmeticsLogic::Wrong)) {
            ASSERT_EQ(game.GameB, 1) << "step " << step;
        }
        if (prevState == ArithmeticsLogic::Choosing &&
            (game.State == ArithmeticsLogic::Right || game.State == ArithmeticsLogic::Wrong) && !reset) {
            // A press in the judging step counts; the mark and the numbers stay until then.
            ASSERT_EQ(game.State == ArithmeticsLogic::Right, game.ChoiceIsRight()) << "step " << step;
        }
        bool restarted = reset || prevState == ArithmeticsLogic::GameStart;
        if (game.Score != prevScore && !restarted) {
            ASSERT_EQ(prevState, ArithmeticsLogic::Right) << "step " << step;
            ASSERT_EQ(game.Score, (prevScore + 1) % 1000) << "step " << step;
        }
        if (game.Misses != prevMisses && !restarted) {
            ASSERT_EQ(prevState, ArithmeticsLogic::Wrong) << "step " << step;
            ASSERT_EQ(game.Misses, prevMisses + 1) << "step " << step;
        }
        if (game.State == ArithmeticsLogic::GameOver && prevState == ArithmeticsLogic::Wrong) {
            ASSERT_EQ(game.Misses, 3) << "step " << step;
        }
        ASSERT_LE(game.Misses, 3);
        if (reset) {
            newNumbersFrom = -1;
        } else if (game.State == ArithmeticsLogic::NewNumbers &&
                   (prevState == ArithmeticsLogic::Right || prevState == ArithmeticsLogic::Wrong)) {
            newNumbersFrom = step;
            newNumbersAfter = prevState;
        } else if (prevState == ArithmeticsLogic::NewNumbers && game.State == ArithmeticsLogic::Choosing &&
                   newNumbersFrom >= 0) {
            ASSERT_EQ(step - newNumbersFrom, newNumbersAfter == 9 ? 500 : 25) << "step " << step;
            wrongWaits += newNumbersAfter == 9 ? 1 : 0;
            newNumbersFrom = -1;
        }
        for (std::uint8_t segment : session.Segments()) {
            ASSERT_LE(segment, 1);
        }
    }
    for (int state : {ArithmeticsLogic::PowerOn, ArithmeticsLogic::Clock, ArithmeticsLogic::AlarmSetting,
                      ArithmeticsLogic::AlarmTime, ArithmeticsLogic::GameStart, ArithmeticsLogic::NewNumbers,
                      ArithmeticsLogic::ClockEntry, ArithmeticsLogic::Choosing, ArithmeticsLogic::Right,
                      ArithmeticsLogic::Wrong, ArithmeticsLogic::GameOver}) {
        EXPECT_TRUE(states.count(state)) << "never in state " << state;
    }
    EXPECT_GT(wrongWaits, 0);
}

}  // namespace
}  // namespace bk
