// The model every handheld shares: clamping, power-on values and the clock.

#include "games/handheld_logic.h"

#include <gtest/gtest.h>

#include <array>

#include "games/logics/egg_logic.h"
#include "games/logics/rhythm_logic.h"

namespace bk {
namespace {

TEST(HandheldLogicTest, SettersClamp) {
    std::array<std::uint8_t, RhythmLogic::SegmentCount> segments{};
    SoundCode sound = NoSound;
    RhythmLogic logic(segments, sound);
    struct Case {
        int In, Hours, Minutes, Misses;
    };
    for (const Case& c : {Case{-1, 0, 0, 0}, Case{0, 0, 0, 0}, Case{2, 2, 2, 2}, Case{5, 5, 5, 3}, Case{23, 23, 23, 3},
                          Case{24, 23, 24, 3}, Case{59, 23, 59, 3}, Case{75, 23, 59, 3}}) {
        SCOPED_TRACE(c.In);
        logic.SetHours(c.In);
        logic.SetMinutes(c.In);
        logic.SetMisses(c.In);
        EXPECT_EQ(logic.Hours, c.Hours);
        EXPECT_EQ(logic.Minutes, c.Minutes);
        EXPECT_EQ(logic.Misses, c.Misses);
    }
    // Setting the time leaves the running minute and the alarm alone.
    logic.MinuteMillis = 1230;
    logic.SetHours(4);
    EXPECT_EQ(logic.MinuteMillis, 1230);
    EXPECT_EQ(logic.AlarmHours, 12);
}

TEST(HandheldLogicTest, ResetRestoresPowerOnButKeepsWhatOutlivesIt) {
    std::array<std::uint8_t, EggLogic::SegmentCount> segments{};
    SoundCode sound = NoSound;
    EggLogic egg(segments, sound);
    egg.State = EggLogic::Play;
    egg.Hours = 5;
    egg.Score = 12;
    egg.GameB = 1;
    egg.AlarmState = AlarmState::Quiet;
    egg.AlarmHours = 6;
    egg.HiScoreA = 40;
    egg.Chutes = {1, 4, 16, 0};
    egg.BonusShown = false;
    egg.BrokenSide = 1;
    egg.LeftChickStep = 3;
    egg.Timing[6] = 950;
    egg.UpLeftLatch.Latched = true;
    egg.Reset();
    EXPECT_EQ(egg.State, EggLogic::PowerOn);
    EXPECT_EQ(egg.Hours, 0);
    EXPECT_EQ(egg.Score, 0);
    EXPECT_EQ(egg.GameB, 0);
    EXPECT_EQ(egg.AlarmState, AlarmState::Off);
    EXPECT_EQ(egg.AlarmHours, 12);
    EXPECT_EQ(egg.AlarmMinutes, 0);
    EXPECT_EQ(egg.HiScoreA, 0);
    EXPECT_EQ(egg.Chutes, (std::array<std::uint8_t, 4>{}));
    EXPECT_TRUE(egg.BonusShown);
    EXPECT_EQ(egg.BonusTimer, 5000);
    EXPECT_FALSE(egg.UpLeftLatch.Latched);
    // Not touched by Reset: the last broken side, the demonstration's chicks and the timing.
    EXPECT_EQ(egg.BrokenSide, 1);
    EXPECT_EQ(egg.LeftChickStep, 3);
    EXPECT_EQ(egg.Timing[6], 950);
}

TEST(HandheldLogicTest, ClockRunsTenMillisecondsAStepExceptInPowerOn) {
    std::array<std::uint8_t, RhythmLogic::SegmentCount> segments{};
    SoundCode sound = NoSound;
    RhythmLogic logic(segments, sound);
    for (int i = 0; i < 100000; ++i) {
        logic.Step();
    }
    EXPECT_EQ(logic.Minutes, 0);
    EXPECT_EQ(logic.MinuteMillis, 0);

    // In the clock state 6000 steps make exactly one minute; 23:59 turns into 0:00.
    logic.State = RhythmLogic::Clock;
    logic.SetHours(23);
    logic.SetMinutes(59);
    for (int i = 0; i < 5999; ++i) {
        logic.Step();
    }
    EXPECT_EQ(logic.Minutes, 59);
    EXPECT_EQ(logic.MinuteMillis, 59990);
    logic.Step();
    EXPECT_EQ(logic.Hours, 0);
    EXPECT_EQ(logic.Minutes, 0);
    EXPECT_EQ(logic.MinuteMillis, 0);
    for (int i = 0; i < 6000; ++i) {
        logic.Step();
    }
    EXPECT_EQ(logic.Hours, 0);
    EXPECT_EQ(logic.Minutes, 1);
}

}  // namespace
}  // namespace bk
