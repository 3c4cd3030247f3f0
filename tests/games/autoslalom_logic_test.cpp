// The slalom racer as recorded runs: each run places the logic in a known position (or starts
// at power-on), plays a script and compares the status lines with pictures worked out by
// hand. Every race step may put new obstacles into row 0 and a new roadside mark at row 0, so
// the segments of the rows that the race steps of a run have filled at random are left out
// of the comparison; everything else (the posts, the obstacles set up, the vehicle, the
// display) is compared.

#include "games/logics/autoslalom_logic.h"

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

constexpr int kCapacity = 70;

// Segment numbers of the slalom racer.
constexpr Lit::Display kDigits{0, 0, 16, 0, 17, 24, 31};  // only the three digits are used
constexpr int kGameA = 0;
constexpr int kGameB = 1;
constexpr int kVehicle = 2;
constexpr int kMotion = 5;
constexpr int kAlarmSymbol = 8;
constexpr int kHoursTwo = 15;
constexpr int kColon = 16;
constexpr int kPostLeft = 38;
constexpr int kPostRight = 44;
constexpr int kHoursCommon = 68;
constexpr int kHoursOne = 69;

constexpr int Obstacle(int lane, int row) {
    return 50 + 6 * lane + row;
}

// Rows 0 and 1 of the obstacles and the roadside marks: filled at random by race steps.
const std::initializer_list<int> kRandomRows = {
    9, 10, Obstacle(0, 0), Obstacle(0, 1), Obstacle(1, 0), Obstacle(1, 1), Obstacle(2, 0), Obstacle(2, 1)};

Lit& Time24(Lit& lit, int hours, int minutes) {
    if (hours >= 10) {
        lit.On({kHoursCommon, hours >= 20 ? kHoursTwo : kHoursOne});
    }
    lit.On({kColon});
    return lit.Digit(17, hours % 10).Digit(24, minutes / 10).Digit(31, minutes % 10);
}

Lit PowerOn(int hours, int minutes) {
    Lit lit(kCapacity);
    lit.Range(0, 7).Range(9, 14).Range(38, 67);
    return Time24(lit, hours, minutes);
}

// A score display (or a level) with the mode mark; `more` lit as well.
Lit Shown(int value, bool gameB, std::initializer_list<int> more = {}) {
    Lit lit(kCapacity);
    lit.Score(kDigits, value).On({gameB ? kGameB : kGameA}).On(more);
    return lit;
}

// The race picture: the score (or the blank display for -1), the vehicle in `lane` (with its
// motion mark in the race), and the posts at `postsRow`.
Lit Race(int score, int lane, bool moving, int postsRow, bool gameB = false) {
    Lit lit(kCapacity);
    if (score >= 0) {
        lit.Score(kDigits, score);
    }
    lit.On({gameB ? kGameB : kGameA, kVehicle + lane, kPostLeft + postsRow, kPostRight + postsRow});
    if (moving) {
        lit.On({kMotion + lane});
    }
    return lit;
}

// The status lines with the given segments replaced by '.'.
std::vector<std::string> Masked(std::vector<std::string> lines, std::initializer_list<int> segments) {
    for (std::string& line : lines) {
        std::size_t bits = line.find("segs=") + 5;
        for (int segment : segments) {
            line.at(bits + static_cast<std::size_t>(segment)) = '.';
        }
    }
    return lines;
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

AutoslalomLogic& Slalom(HandheldLogic& logic) {
    return dynamic_cast<AutoslalomLogic&>(logic);
}

// Game A racing, one race step away, the vehicle in `lane`, obstacles per lane as given.
std::function<void(HandheldLogic&)> Racing(int lane, std::array<std::uint8_t, 3> obstacles,
                                           std::function<void(AutoslalomLogic&)> more = {}) {
    return [=](HandheldLogic& logic) {
        AutoslalomLogic& slalom = Slalom(logic);
        slalom.State = AutoslalomLogic::Race;
        slalom.Countdown = 10;
        slalom.Lane = static_cast<std::uint8_t>(lane);
        slalom.Obstacles = obstacles;
        if (more) {
            more(slalom);
        }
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
        EXPECT_EQ(Masked(Record(u"IM23_Autoslalom", run.Script, run.Setup), kRandomRows),
                  Masked(run.Expected, kRandomRows));
    }
}

TEST(AutoslalomLogicTest, RegistryRow) {
    GameDriver driver;
    ASSERT_TRUE(DriverRegistry::FindDriver(u"IM23_Autoslalom", driver));
    EXPECT_NE(driver.Autoplay, nullptr);
    const DriverRow* row = DriverRegistry::FindRow(u"IM23_Autoslalom");
    EXPECT_EQ(row->Settings.SegmentCapacity, 70);
    EXPECT_EQ(row->Settings.ButtonsRead, 0x1E7Fu);  // bits 0-6 and 9-12
    auto rows = DriverRegistry::Rows();
    auto at = [&](std::u16string_view id) {
        return std::find_if(rows.begin(), rows.end(), [&](const DriverRow& r) { return r.GameId == id; });
    };
    EXPECT_LT(at(u"IM50_SpaceFlight"), at(u"IM23_Autoslalom"));
    EXPECT_LT(at(u"IM23_Autoslalom"), at(u"IM02_JustYouWait"));
}

TEST(AutoslalomLogicTest, ClockInTwentyFourHourForm) {
    // Power-on: 12:00 without AM or PM; SetClock is shown at the next look at the buttons.
    std::vector<RecordedRun> runs = {
        {"power-on", {}, "run 1\ndump\n", {Status(1, AutoslalomLogic::PowerOn, 0, 0, -1, PowerOn(12, 0))}},
        {"DownLeft and Left add an hour, Right and UpRight a minute, UpLeft an hour",
         {},
         "hold 0x800 1\nrun 24\nhold 0x40 1\nrun 24\nhold 0x400 1\nrun 24\nhold 0x200 1\ndump\nrun 24\nhold 0x20 "
         "1\ndump\n",
         {Status(76, AutoslalomLogic::PowerOn, 0, 0, -1, PowerOn(14, 2)),
          Status(101, AutoslalomLogic::PowerOn, 0, 0, -1, PowerOn(15, 2))}},
    };
    struct Time {
        int Hours, Minutes;
    };
    for (Time t : {Time{0, 0}, Time{9, 5}, Time{10, 30}, Time{19, 59}, Time{20, 0}, Time{23, 59}}) {
        runs.push_back({"the tens of the hours",
                        {},
                        "clock " + std::to_string(t.Hours) + " " + std::to_string(t.Minutes) + "\nrun 1\ndump\n",
                        {Status(1, AutoslalomLogic::PowerOn, 0, 0, -1, PowerOn(t.Hours, t.Minutes))}});
    }
    Lit alarmTime(kCapacity);
    Time24(alarmTime, 6, 0);
    Lit armed = alarmTime;
    armed.On({kAlarmSymbol});
    runs.push_back({"Time shows the alarm time, 6:00",
                    {},
                    "hold 0x4 3\ndump\nrun 1\ndump\n",
                    {Status(3, AutoslalomLogic::AlarmTime, 0, 0, -1, alarmTime),
                     Status(4, AutoslalomLogic::ClockEntry, 0, 0, -1, alarmTime)}});
    runs.push_back({"Alarm arms it",
                    {},
                    "hold 0x8 1\nrun 1\ndump\n",
                    {Status(2, AutoslalomLogic::AlarmSetting, 0, 0, -1, armed)}});
    Check(runs);
}

TEST(AutoslalomLogicTest, LevelChoiceAndCountDown) {
    // Game A: sound 7, then the level 1 with the three vehicles; UpLeft steps it 2, .., 16, 1
    // (sound 6).
    auto level = [](int shown) { return Shown(shown, false, {2, 3, 4}); };
    Check({{"level choice",
            {},
            "hold 0x1 1\ndump\nrun 1\ndump\nhold 0x200 1\ndump\n" + Repeat("run 1\nhold 0x200 1\n", 14) +
                "dump\nrun 1\nhold 0x200 1\ndump\n",
            {Status(1, AutoslalomLogic::GameChosen, 0, 0, 7, PowerOn(12, 0)),
             Status(2, AutoslalomLogic::GameChosen, 0, 0, -1, level(1)),
             Status(3, AutoslalomLogic::GameChosen, 0, 0, 6, level(2)),
             Status(31, AutoslalomLogic::GameChosen, 0, 0, 6, level(16)),
             Status(33, AutoslalomLogic::GameChosen, 0, 0, 6, level(1))}}});

    // Game B at level 16: UpRight (sound 7) shows the best score while held; 200 ms after
    // the release the spares (sound 7), 4270 ms later three beeps a second apart (sound 1, the
    // second without a redraw), then the start (sound 8). The first race step comes after
    // 225 + 100 ms, the next after 225 ms.
    Lit best = Shown(12, true);
    Lit spares = Shown(0, true, {2, 3, 4});
    Lit ready = Shown(0, true, {kVehicle + 2});
    Check({{"start and count-down",
            [](HandheldLogic& logic) { logic.HiScoreB = 12; },
            "hold 0x2 1\nrun 1\n" + Repeat("hold 0x200 1\nrun 1\n", 15) + "hold 0x400 3\ndump\nrun 1\ndump\n" +
                DumpAt(36, {55, 56, 482, 483, 583, 683, 783, 815, 816, 838, 839}),
            {Status(35, AutoslalomLogic::StartHeld, 0, 0, -1, best),
             Status(36, AutoslalomLogic::NewRace, 0, 0, -1, best), Status(55, AutoslalomLogic::NewRace, 0, 0, -1, best),
             Status(56, AutoslalomLogic::CountDown1, 0, 0, 7, spares),
             Status(482, AutoslalomLogic::CountDown1, 0, 0, -1, spares),
             Status(483, AutoslalomLogic::CountDown2, 0, 0, 1, ready),
             Status(583, AutoslalomLogic::CountDown3, 0, 0, 1, ready),
             Status(683, AutoslalomLogic::CountDownEnd, 0, 0, 1, ready),
             Status(783, AutoslalomLogic::Race, 0, 0, 8, ready), Status(815, AutoslalomLogic::Race, 0, 0, -1, ready),
             Status(816, AutoslalomLogic::Race, 0, 0, 2, Race(0, 2, true, 0, true)),
             Status(838, AutoslalomLogic::Race, 0, 0, -1, Race(0, 2, true, 0, true)),
             Status(839, AutoslalomLogic::Race, 0, 0, 2, Race(0, 2, true, 1, true))}}});
}

TEST(AutoslalomLogicTest, PassingAndCrashing) {
    // An obstacle leaving row 5 in another lane: the race step (sound 2) is followed 60 ms
    // later by the point (sound 5), and the next race step by 320 + 20 ms.
    // In the vehicle's lane: a crash without sound, then the miss (sound 4) and, 620 ms later,
    // a new race (sound 7) with one spare fewer.
    Check({
        {"pass",
         Racing(2, {0x20, 0, 0}),
         DumpAt(0, {1, 6, 7, 40, 41}),
         {Status(1, AutoslalomLogic::Point, 0, 0, 2, Race(0, 2, true, 0)),
          Status(6, AutoslalomLogic::Point, 0, 0, -1, Race(0, 2, true, 0)),
          Status(7, AutoslalomLogic::Race, 1, 0, 5, Race(1, 2, true, 0)),
          Status(40, AutoslalomLogic::Race, 1, 0, -1, Race(1, 2, true, 0)),
          Status(41, AutoslalomLogic::Race, 1, 0, 2, Race(1, 2, true, 1))}},
        {"crash",
         Racing(0, {0x20, 0, 0}, [](AutoslalomLogic& slalom) { slalom.Score = 3; }),
         DumpAt(0, {1, 2, 63, 64}),
         {Status(1, AutoslalomLogic::Crash, 3, 0, -1, Race(3, 0, true, 0)),
          Status(2, AutoslalomLogic::NewRace, 3, 1, 4, Race(3, 0, true, 0)),
          Status(63, AutoslalomLogic::NewRace, 3, 1, -1, Race(3, 0, true, 0)),
          Status(64, AutoslalomLogic::CountDown1, 3, 1, 7, Shown(3, false, {3, 4}))}},
        {"two passes in one step count one point",
         Racing(0, {0, 0x20, 0x20}),
         DumpAt(0, {7}),
         {Status(7, AutoslalomLogic::Race, 1, 0, 5, Race(1, 0, true, 0))}},
    });
}

TEST(AutoslalomLogicTest, ThirdCrashEndsTheGame) {
    // The third crash keeps the score as the best of game A (sound 4), 600 ms later the end
    // (sound 3) and the game-over picture, in which the vehicle still steers, for three
    // minutes; then the clock returns, and a new game A shows the best score 7.
    Check({{"third crash",
            Racing(1, {0, 0x20, 0},
                   [](AutoslalomLogic& slalom) {
                       slalom.Misses = 2;
                       slalom.Score = 7;
                       slalom.HiScoreA = 5;
                   }),
            DumpAt(0, {1, 2, 62}) + "hold 0x800 1\ndump\n" + DumpAt(63, {18061, 18062, 18063}) +
                "hold 0x1 1\nrun 1\nhold 0x400 1\ndump\n",
            {Status(1, AutoslalomLogic::Crash, 7, 2, -1, Race(7, 1, true, 0)),
             Status(2, AutoslalomLogic::GameEnds, 7, 3, 4, Race(7, 1, true, 0)),
             Status(62, AutoslalomLogic::GameOver, 7, 3, 3, Race(7, 1, false, 0)),
             Status(63, AutoslalomLogic::GameOver, 7, 3, -1, Race(7, 0, false, 0)),
             Status(18061, AutoslalomLogic::GameOver, 7, 3, -1, Race(7, 0, false, 0)),
             Status(18062, AutoslalomLogic::ClockEntry, 7, 3, -1, Race(7, 0, false, 0)),
             Status(18063, AutoslalomLogic::Demonstration, 7, 3, -1, Race(7, 0, false, 0)),
             Status(18066, AutoslalomLogic::StartHeld, 0, 0, 7, Shown(7, false))}}});
}

TEST(AutoslalomLogicTest, ScoreBlinksForTheMissClearingBonus) {
    // The point at step 7 makes 200 with one miss: after 310 + 20 ms the score blinks (blank,
    // shown, blank, shown, blank, 500 ms each, sound 8) and the miss is cleared.
    Check({{"one miss at 200",
            Racing(2, {0x20, 0, 0},
                   [](AutoslalomLogic& slalom) {
                       slalom.Score = 199;
                       slalom.Misses = 1;
                   }),
            DumpAt(0, {7, 39, 40, 90, 140, 190, 240, 289, 290}),
            {Status(7, AutoslalomLogic::Bonus, 200, 1, 5, Race(200, 2, true, 0)),
             Status(39, AutoslalomLogic::Bonus, 200, 1, -1, Race(200, 2, true, 0)),
             Status(40, AutoslalomLogic::Bonus + 1, 200, 1, 8, Race(-1, 2, true, 0)),
             Status(90, AutoslalomLogic::Bonus + 2, 200, 1, 8, Race(200, 2, true, 0)),
             Status(140, AutoslalomLogic::Bonus + 3, 200, 1, 8, Race(-1, 2, true, 0)),
             Status(190, AutoslalomLogic::Bonus + 4, 200, 1, 8, Race(200, 2, true, 0)),
             Status(240, AutoslalomLogic::Race, 200, 0, 8, Race(-1, 2, true, 0)),
             Status(289, AutoslalomLogic::Race, 200, 0, -1, Race(-1, 2, true, 0)),
             Status(290, AutoslalomLogic::Race, 200, 0, 2, Race(200, 2, true, 1))}}});
}

class AutoslalomSessionTest : public ::testing::Test {
protected:
    void SetUp() override { SeedRandom(9); }

    AutoslalomLogic& Logic() { return dynamic_cast<AutoslalomLogic&>(*session_.Logic()); }
    void Run(ButtonMask buttons, int steps) {
        for (int i = 0; i < steps; ++i) {
            session_.Step(buttons);
        }
    }
    // Steps until the next race step (sound 2) and returns how many were run.
    int UntilRaceStep() {
        for (int steps = 1; steps < 1000; ++steps) {
            session_.Step(0);
            if (session_.LastSound() == 2) {
                return steps;
            }
        }
        return -1;
    }

    SimSession session_{*DriverRegistry::FindRow(u"IM23_Autoslalom")};
};

TEST_F(AutoslalomSessionTest, RaceStepPeriod) {
    // (game A 320, game B 300) - score / 20 - 5 x level, measured in 10 ms steps.
    struct Case {
        int GameB, Level, Score;
        int Steps;
    };
    for (const Case& c : {Case{0, 0, 0, 32}, Case{1, 15, 0, 23}, Case{0, 3, 100, 30}, Case{1, 0, 999, 26},
                          Case{0, 15, 999, 20}, Case{0, 0, 19, 32}, Case{0, 0, 20, 32}, Case{0, 0, 200, 31}}) {
        AutoslalomLogic& slalom = Logic();
        slalom.State = AutoslalomLogic::Race;
        slalom.Countdown = 10;
        slalom.GameB = c.GameB;
        slalom.Level = c.Level;
        slalom.Score = c.Score;
        slalom.Obstacles = {};
        ASSERT_EQ(UntilRaceStep(), 1);
        EXPECT_EQ(UntilRaceStep(), c.Steps) << c.GameB << " " << c.Level << " " << c.Score;
    }
    Logic().GameB = 1;
    Logic().Level = 15;
    Logic().Score = 0;
    EXPECT_EQ(Logic().RaceStepPeriod(), 225);
    Logic().GameB = 0;
    Logic().Level = 0;
    EXPECT_EQ(Logic().RaceStepPeriod(), 320);
}

TEST_F(AutoslalomSessionTest, TwoButtonsSteerAsOne) {
    AutoslalomLogic& slalom = Logic();
    slalom.State = AutoslalomLogic::Race;
    slalom.Countdown = 100000;
    slalom.Lane = 1;
    // Left and DownLeft together are one press.
    Run(ButtonLeft | ButtonDownLeft, 3);
    EXPECT_EQ(slalom.Lane, 0);
    EXPECT_EQ(session_.Segments()[kVehicle], 1);
    Run(0, 1);
    Run(ButtonDownRight, 2);
    EXPECT_EQ(slalom.Lane, 1);
    // Adding Right while DownRight is held is no new press; releasing one of the two is no
    // release.
    Run(ButtonDownRight | ButtonRight, 2);
    Run(ButtonRight, 2);
    EXPECT_EQ(slalom.Lane, 1);
    Run(0, 1);
    Run(ButtonRight, 1);
    EXPECT_EQ(slalom.Lane, 2);
    EXPECT_EQ(session_.Segments()[kVehicle + 2], 1);
    EXPECT_EQ(session_.Segments()[kMotion + 2], 1);
    // Up buttons do not steer.
    Run(0, 1);
    Run(ButtonUpLeft, 1);
    EXPECT_EQ(slalom.Lane, 2);
}

TEST_F(AutoslalomSessionTest, AlarmBeepsOverTheClockButNotInTheRace) {
    // The alarm minute is 12:00, the power-on time. In the demonstration it beeps once a
    // second; in the race the symbol blinks without a sound.
    for (int state : {AutoslalomLogic::Demonstration, AutoslalomLogic::Race}) {
        AutoslalomLogic& slalom = Logic();
        slalom.State = state;
        slalom.Countdown = state == AutoslalomLogic::Demonstration ? 10 : 1000000;
        slalom.Hours = 12;
        slalom.Minutes = 0;
        slalom.MinuteMillis = 0;
        slalom.AlarmState = AlarmState::Armed;
        slalom.AlarmHours = 12;
        slalom.AlarmMinutes = 0;
        int beeps = 0;
        int blinks = 0;
        std::uint8_t symbol = session_.Segments()[kAlarmSymbol];
        for (int step = 1; step < 6000; ++step) {
            session_.Step(0);
            beeps += session_.LastSound() == 1 ? 1 : 0;
            blinks += session_.Segments()[kAlarmSymbol] != symbol ? 1 : 0;
            symbol = session_.Segments()[kAlarmSymbol];
        }
        // Once a second, and once more as the ringing starts.
        EXPECT_EQ(beeps, state == AutoslalomLogic::Demonstration ? 61 : 0) << state;
        EXPECT_GE(blinks, 110) << state;
        // The next minute begins.
        session_.Step(0);
        EXPECT_EQ(slalom.Minutes, 1) << state;
        EXPECT_EQ(slalom.AlarmState, AlarmState::Armed) << state;
    }
}

TEST(AutoslalomAutoPlayerTest, SteersOutOfTheLaneOfWhatIsAboutToPass) {
    std::array<std::uint8_t, kCapacity> segments{};
    SoundCode sound = NoSound;
    AutoslalomLogic slalom(segments, sound);
    slalom.State = AutoslalomLogic::Race;

    // Per mask of row-5 obstacles, the command in lane 0, 1, 2.
    constexpr ButtonMask R = ButtonDownRight;
    constexpr ButtonMask L = ButtonDownLeft;
    constexpr std::array<std::array<ButtonMask, 3>, 8> kExpected = {{
        {0, 0, 0},
        {R, 0, 0},
        {0, R, 0},
        {R, R, 0},
        {0, 0, L},
        {R, 0, L},
        {0, L, L},
        {0, 0, 0},
    }};
    for (std::uint8_t mask = 0; mask < 8; ++mask) {
        for (std::uint8_t lane = 0; lane < 3; ++lane) {
            AutoslalomLogic::AutoPlayer player;
            slalom.Lane = lane;
            for (int l = 0; l < 3; ++l) {
                slalom.Obstacles[static_cast<std::size_t>(l)] = (mask >> l & 1) != 0 ? 0x20 : 0x01;
            }
            ButtonMask buttons = 99;
            player.Next(slalom, buttons);
            EXPECT_EQ(buttons, kExpected[mask][lane]) << int{mask} << " " << int{lane};
        }
    }

    // Game A, level 1, score 0: a decision every 160 ms, held 80 ms and released 80 ms.
    AutoslalomLogic::AutoPlayer player;
    slalom.Lane = 0;
    slalom.Obstacles = {0x20, 0, 0};
    std::vector<ButtonMask> pressed;
    for (int i = 0; i < 32; ++i) {
        ButtonMask buttons = 99;
        player.Next(slalom, buttons);
        pressed.push_back(buttons);
        if (i == 15) {
            slalom.State = AutoslalomLogic::GameOver;  // outside the race it presses nothing
        }
    }
    std::vector<ButtonMask> expected(8, R);
    expected.resize(32, 0);
    EXPECT_EQ(pressed, expected);
}

int ScoreOf(const std::string& status) {
    return std::stoi(status.substr(status.find(" score=") + 7));
}

TEST(AutoslalomAutoPlayerTest, RacesAndScores) {
    std::vector<std::string> lines = Record(u"IM23_Autoslalom", "hold 0x1 2\nhold 0x400 2\nauto 30000\ndump\n", {}, 3);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_GT(ScoreOf(lines[0]), 100) << lines[0];
}

// A long run with a fixed seed, alternating random buttons, the automatic player (which a
// player interrupts now and then to let a crash happen) and the clock left alone: whatever
// happens, never do three lanes hold an obstacle in the same row, the posts come every third
// row on both sides alike, the race picture shows the road, and the counters stay in range.
TEST_F(AutoslalomSessionTest, InvariantsHoldUnderRandomButtons) {
    std::set<int> states;
    ButtonMask buttons = 0;
    int hold = 0;
    constexpr std::array<ButtonMask, 11> kButtons = {ButtonGameA,   ButtonGameB,    ButtonTime,     ButtonAlarm,
                                                     ButtonReset,   ButtonLeft,     ButtonRight,    ButtonUpLeft,
                                                     ButtonUpRight, ButtonDownLeft, ButtonDownRight};
    for (int step = 0; step < 800000; ++step) {
        int phase = step / 100000;
        const AutoslalomLogic& slalom = Logic();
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
                } else if (pick < 700) {
                    buttons = kButtons[static_cast<std::size_t>(5 + Random(6))];
                } else {
                    buttons = 0;
                }
            }
        } else if (slalom.State <= AutoslalomLogic::AlarmTime || slalom.State >= AutoslalomLogic::GameOver) {
            buttons = step % 2 == 0 ? 0 : (phase % 4 == 1 ? ButtonGameA : ButtonGameB);
        } else if (slalom.State == AutoslalomLogic::GameChosen) {
            // A random level, then start.
            buttons = step % 2 == 0 ? 0 : (Random(8) == 0 ? ButtonUpRight : ButtonUpLeft);
        } else if (slalom.State == AutoslalomLogic::StartHeld) {
            buttons = 0;
        } else if (slalom.Score % 100 == 50 && slalom.Misses == 0) {
            buttons = 0;  // drive straight on, so that the miss is cleared at 200 and 500
        } else {
            automatic = true;
        }
        if (automatic) {
            session_.AutoStep();
        } else {
            session_.Step(buttons);
        }
        states.insert(slalom.State);

        ASSERT_EQ(slalom.Obstacles[0] & slalom.Obstacles[1] & slalom.Obstacles[2], 0) << "step " << step;
        for (std::uint8_t rows : slalom.Obstacles) {
            ASSERT_EQ(rows & ~0x3F, 0) << step;
        }
        ASSERT_EQ(slalom.Verge & ~0x3F, 0) << step;
        ASSERT_EQ(slalom.PostsLeft, slalom.PostsRight) << step;
        ASSERT_EQ(slalom.PostsLeft & (slalom.PostsLeft >> 1 | slalom.PostsLeft >> 2), 0) << step;
        ASSERT_LE(slalom.Lane, 2);
        ASSERT_GE(slalom.Level, 0);
        ASSERT_LE(slalom.Level, 15);
        ASSERT_GE(slalom.Misses, 0);
        ASSERT_LE(slalom.Misses, 3);
        ASSERT_LT(slalom.Score, 1000);
        ASSERT_LE(slalom.AlarmState, AlarmState::Silenced);
        auto segments = session_.Segments();
        for (std::uint8_t segment : segments) {
            ASSERT_LE(segment, 1);
        }
        if (slalom.State == AutoslalomLogic::Race) {
            for (int lane = 0; lane < 3; ++lane) {
                ASSERT_EQ(segments[static_cast<std::size_t>(kVehicle + lane)], slalom.Lane == lane ? 1 : 0) << step;
                for (int row = 0; row < 6; ++row) {
                    ASSERT_EQ(segments[static_cast<std::size_t>(Obstacle(lane, row))],
                              slalom.Obstacles[static_cast<std::size_t>(lane)] >> row & 1)
                        << step;
                }
            }
            for (int row = 0; row < 6; ++row) {
                ASSERT_EQ(segments[static_cast<std::size_t>(kPostLeft + row)], slalom.PostsLeft >> row & 1) << step;
                ASSERT_EQ(segments[static_cast<std::size_t>(9 + row)], slalom.Verge >> row & 1) << step;
            }
            // No thousands in play.
            ASSERT_EQ(segments[kHoursCommon], 0);
            ASSERT_EQ(segments[kHoursOne], 0);
        }
    }
    for (int state = AutoslalomLogic::PowerOn; state <= AutoslalomLogic::ClockEntry; ++state) {
        EXPECT_TRUE(states.count(state)) << "never in state " << state;
    }
}

}  // namespace
}  // namespace bk
