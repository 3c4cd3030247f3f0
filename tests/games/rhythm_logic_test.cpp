// The alarm clock without a game: power-on, time setting, the clock display, the alarm and its
// setting, run as scripts and compared with pictures worked out by hand.

#include "games/logics/rhythm_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/driver_registry.h"
#include "games/recorded_run.h"
#include "games/sim_session.h"

namespace bk {
namespace {

// Segments: 0 AM, 1 alarm symbol, 2 colon, 3 hours' one, 4 PM, digits from 5, 12 and 19.
constexpr Lit::Display kDisplay{0, 4, 2, 3, 5, 12, 19};
constexpr int kAlarmSymbol = 1;

Lit Clock(int hours, int minutes, bool alarmSymbol) {
    Lit lit(26);
    lit.Time(kDisplay, hours, minutes);
    if (alarmSymbol) {
        lit.On({kAlarmSymbol});
    }
    return lit;
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

struct RecordedRun {
    const char* Name;
    std::string Script;
    std::vector<std::string> Expected;
};

TEST(RhythmLogicTest, RecordedRuns) {
    // After Reset: 12:00 AM with the alarm symbol lit; the clock stands and ignores SetClock
    // until Time or Alarm is pressed. The hour and minute buttons are looked at every 250 ms
    // (steps 1, 26, 51, ...), once per press.
    const std::vector<RecordedRun> runs = {
        {"power-on picture, clock standing, SetClock ignored",
         "run 1\ndump\nclock 7 30\nrun 6000\ndump\n",
         {Status(1, RhythmLogic::PowerOn, 0, 0, -1, Clock(0, 0, true)),
          Status(6001, RhythmLogic::PowerOn, 0, 0, -1, Clock(0, 0, true))}},
        {"Left adds an hour and Right a minute once per press; a press between two looks is lost",
         "hold 0x20 25\nrun 25\nhold 0x20 25\nhold 0x40 100\nrun 5\nhold 0x40 10\nrun 20\ndump\n",
         {Status(210, RhythmLogic::PowerOn, 0, 0, -1, Clock(2, 1, true))}},
        {"sixty minute presses carry into the hours",
         Repeat("hold 0x40 25\nrun 25\n", 60) + "dump\n",
         {Status(3000, RhythmLogic::PowerOn, 0, 0, -1, Clock(1, 0, true))}},
        {"holding Time shows the alarm time (12:00 PM, alarm off), releasing it the clock",
         "hold 0x4 3\ndump\nrun 1\ndump\nrun 1\ndump\n",
         {Status(3, RhythmLogic::AlarmTime, 0, 0, -1, Clock(12, 0, false)),
          Status(4, RhythmLogic::ClockEntry, 0, 0, -1, Clock(12, 0, false)),
          Status(5, RhythmLogic::Clock, 0, 0, -1, Clock(0, 0, false))}},
        {"the clock display redraws once a second and takes SetClock, clamped",
         "hold 0x4 1\nrun 2\nclock 24 75\nrun 99\ndump\nrun 1\ndump\nclock -1 -5\nrun 100\ndump\n"
         "clock 12 0\nrun 100\ndump\nclock 13 5\nrun 100\ndump\nclock 9 5\nrun 100\ndump\n"
         "clock 22 10\nrun 100\ndump\n",
         {Status(102, RhythmLogic::Clock, 0, 0, -1, Clock(0, 0, false)),
          Status(103, RhythmLogic::Clock, 0, 0, -1, Clock(23, 59, false)),
          Status(203, RhythmLogic::Clock, 0, 0, -1, Clock(0, 0, false)),
          Status(303, RhythmLogic::Clock, 0, 0, -1, Clock(12, 0, false)),
          Status(403, RhythmLogic::Clock, 0, 0, -1, Clock(13, 5, false)),
          Status(503, RhythmLogic::Clock, 0, 0, -1, Clock(9, 5, false)),
          Status(603, RhythmLogic::Clock, 0, 0, -1, Clock(22, 10, false))}},
        {"Alarm arms the alarm and sets its time; a second press turns it off",
         "hold 0x8 1\nrun 1\ndump\nhold 0x20 25\nhold 0x40 25\ndump\nhold 0x8 1\nrun 1\ndump\n",
         {Status(2, RhythmLogic::AlarmSetting, 0, 0, -1, Clock(12, 0, true)),
          Status(52, RhythmLogic::AlarmSetting, 0, 0, -1, Clock(13, 1, true)),
          Status(54, RhythmLogic::AlarmSetting, 0, 0, -1, Clock(13, 1, false))}},
        // The clock starts at step 2, so the minute turns at step 6001; the clock display acts
        // at steps 4, 104, ..., so Countdown is 1000 - 10 * ((step - 5) mod 100) at a step's
        // start. The alarm starts ringing at 6001, beeps and darkens its symbol at 6002 (30 ms
        // left, quiet phase), lights it again in the sounding phase (from 6007) and beeps again
        // at 6055 (500 ms left).
        {"the alarm rings in its minute: a beep a second, the symbol blinking",
         "hold 0x8 1\nhold 0x4 1\nrun 2\nclock 11 59\n" + DumpAt(4, {6000, 6001, 6002, 6004, 6006, 6007, 6054, 6055}),
         {Status(6000, RhythmLogic::Clock, 0, 0, -1, Clock(11, 59, true)),
          Status(6001, RhythmLogic::Clock, 0, 0, -1, Clock(11, 59, true)),
          Status(6002, RhythmLogic::Clock, 0, 0, 1, Clock(11, 59, false)),
          Status(6004, RhythmLogic::Clock, 0, 0, -1, Clock(12, 0, false)),
          Status(6006, RhythmLogic::Clock, 0, 0, -1, Clock(12, 0, false)),
          Status(6007, RhythmLogic::Clock, 0, 0, -1, Clock(12, 0, true)),
          Status(6054, RhythmLogic::Clock, 0, 0, -1, Clock(12, 0, true)),
          Status(6055, RhythmLogic::Clock, 0, 0, 1, Clock(12, 0, false))}},
        // Reset does nothing but reset: the picture changes with the next step.
        {"Reset returns to power-on and redraws only after it is released",
         "hold 0x4 1\nrun 2\nclock 15 45\nrun 100\nhold 0x10 5\ndump\nrun 1\ndump\n",
         {Status(108, RhythmLogic::PowerOn, 0, 0, -1, Clock(15, 45, false)),
          Status(109, RhythmLogic::PowerOn, 0, 0, -1, Clock(0, 0, true))}},
    };
    for (const RecordedRun& run : runs) {
        SCOPED_TRACE(run.Name);
        EXPECT_EQ(Record(u"CE01_Rhythm", run.Script), run.Expected);
    }
}

TEST(RhythmLogicTest, IgnoresGameAndDiagonalButtons) {
    // Game A, Game B and the four diagonal buttons, held through power-on, the clock, the
    // alarm setting and a ringing alarm, change nothing.
    const std::string script = "hold 0x8 1\nhold 0x4 1\nrun 2\nclock 11 59\nrun 6100\ndump\nhold 0x8 1\nrun 30\ndump\n";
    std::string noisy = script;
    for (std::size_t at = noisy.find("run "); at != std::string::npos; at = noisy.find("run ", at)) {
        noisy.replace(at, 4, "hold 0x1E03 ");
    }
    std::vector<std::string> quiet = Record(u"CE01_Rhythm", script);
    ASSERT_EQ(quiet.size(), 2u);
    EXPECT_EQ(Record(u"CE01_Rhythm", noisy), quiet);
}

// Runs the clock to a ringing 12:00 PM: alarm armed at 12:00, clock at 11:59 from step 5 on;
// the alarm minute is steps 6001..12000.
class RhythmAlarmTest : public ::testing::Test {
protected:
    void SetUp() override {
        session_.Step(ButtonAlarm);
        session_.Step(ButtonTime);
        session_.Step(0);
        session_.Step(0);
        session_.QueueClock(11, 59);
    }

    // Runs up to `lastStep` and returns the steps that beeped.
    std::vector<std::int64_t> BeepsUntil(std::int64_t lastStep, ButtonMask buttons = 0) {
        std::vector<std::int64_t> beeps;
        while (session_.Steps() < lastStep) {
            session_.Step(buttons);
            if (session_.LastSound() == 1) {
                beeps.push_back(session_.Steps());
            }
        }
        return beeps;
    }

    bk::AlarmState Alarm() const { return dynamic_cast<const RhythmLogic&>(*session_.Logic()).AlarmState; }

    SimSession session_{*DriverRegistry::FindRow(u"CE01_Rhythm")};
};

TEST_F(RhythmAlarmTest, BeepsOnceASecondForTheWholeMinuteThenIsArmedAgain) {
    std::vector<std::int64_t> expected = {6002};
    for (std::int64_t step = 6055; step <= 12000; step += 100) {
        expected.push_back(step);
    }
    EXPECT_EQ(BeepsUntil(12000), expected);
    EXPECT_NE(Alarm(), AlarmState::Armed);
    BeepsUntil(12001);
    EXPECT_EQ(Alarm(), AlarmState::Armed);
}

TEST_F(RhythmAlarmTest, TimeSilencesItUntilTheNextDay) {
    EXPECT_EQ(BeepsUntil(6100).size(), 2u);
    session_.Step(ButtonTime);
    EXPECT_EQ(Alarm(), AlarmState::Silenced);
    EXPECT_TRUE(BeepsUntil(12000).empty());
    BeepsUntil(12001);
    EXPECT_EQ(Alarm(), AlarmState::Armed);
    // A day is 8,640,000 steps: nothing until 12:00 PM comes again, then it rings.
    constexpr std::int64_t kDay = 24 * 60 * 60 * 100;
    EXPECT_TRUE(BeepsUntil(6000 + kDay).empty());
    EXPECT_EQ(BeepsUntil(6002 + kDay), std::vector<std::int64_t>{6002 + kDay});
}

}  // namespace
}  // namespace bk
