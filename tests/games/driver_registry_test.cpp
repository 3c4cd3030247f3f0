// The registry and the driver contract: which ids are known, what each driver reads, how much
// of the segment states it writes, and the state a driver keeps.

#include "games/driver_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/random.h"
#include "games/handheld_logic.h"
#include "games/logics/rhythm_logic.h"

namespace bk {
namespace {

TEST(DriverRegistryTest, KnownIdsAndTheirSettings) {
    struct Case {
        std::u16string Id;
        int Capacity;
        ButtonMask Buttons;
        std::array<std::int32_t, 7> Timing;
    };
    constexpr ButtonMask kEggButtons = 0x1E1F;   // bits 0-4 and 9-12
    constexpr ButtonMask kRhythmButtons = 0x7C;  // bits 2-6
    for (const Case& c : {Case{u"EG26_Egg", 74, kEggButtons, {500, 1000, 250, 250, 250, 250, 500}},
                          Case{u"IM50_SpaceFlight", 71, kEggButtons, {400, 2700, 560, 560, 560, 560, 950}},
                          Case{u"IM02_JustYouWait", 74, kEggButtons, {500, 1000, 250, 250, 250, 250, 500}},
                          Case{u"CE01_Rhythm", 26, kRhythmButtons, {}}}) {
        GameDriver driver;
        ASSERT_TRUE(DriverRegistry::FindDriver(c.Id, driver));
        EXPECT_NE(driver.Init, nullptr);
        EXPECT_NE(driver.Done, nullptr);
        EXPECT_NE(driver.Step, nullptr);
        EXPECT_NE(driver.SetClock, nullptr);
        EXPECT_NE(driver.ClearMisses, nullptr);
        EXPECT_EQ(driver.Autoplay, nullptr);
        const DriverRow* row = DriverRegistry::FindRow(c.Id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Settings.SegmentCapacity, c.Capacity);
        EXPECT_EQ(row->Settings.ButtonsRead, c.Buttons);
        if (c.Id != u"CE01_Rhythm") {
            EXPECT_EQ(row->Settings.Timing, c.Timing);
        }
    }
    // Egg and JustYouWait are the same driver; SpaceFlight shares the logic but not the
    // timing or the capacity.
    GameDriver egg, wait, space;
    DriverRegistry::FindDriver(u"EG26_Egg", egg);
    DriverRegistry::FindDriver(u"IM02_JustYouWait", wait);
    DriverRegistry::FindDriver(u"IM50_SpaceFlight", space);
    EXPECT_EQ(egg.Init, wait.Init);
    EXPECT_EQ(egg.Step, wait.Step);
    EXPECT_NE(egg.Init, space.Init);
    EXPECT_NE(egg.Step, space.Step);
    EXPECT_EQ(egg.Done, space.Done);
}

TEST(DriverRegistryTest, UnknownIdsLeaveTheDriverEmpty) {
    for (const std::u16string& id :
         {std::u16string(u"eg26_egg"), std::u16string(u"EG26_EGG"), std::u16string(), std::u16string(u"EG26_Egg "),
          std::u16string(u"EG26"), std::u16string(u"XX99_None"), std::u16string(u"CE01_Rhythm\0", 12)}) {
        GameDriver driver;
        ASSERT_TRUE(DriverRegistry::FindDriver(u"CE01_Rhythm", driver));
        EXPECT_FALSE(DriverRegistry::FindDriver(id, driver));
        EXPECT_EQ(driver.Init, nullptr);
        EXPECT_EQ(driver.Done, nullptr);
        EXPECT_EQ(driver.Step, nullptr);
        EXPECT_EQ(driver.SetClock, nullptr);
        EXPECT_EQ(driver.ClearMisses, nullptr);
        EXPECT_EQ(driver.Autoplay, nullptr);
        EXPECT_EQ(DriverRegistry::FindRow(id), nullptr);
    }
}

GameDriver Driver(const std::u16string& id) {
    GameDriver driver;
    EXPECT_TRUE(DriverRegistry::FindDriver(id, driver));
    return driver;
}

TEST(DriverRegistryTest, StepWritesAtMostTheCapacity) {
    // The power-on picture lights 69 of the egg game's 74 segments; a configuration with 80
    // segments keeps its last six bytes, a negative or zero count writes nothing.
    GameDriver driver = Driver(u"EG26_Egg");
    driver.Init();
    std::array<std::uint8_t, 80> segments;
    segments.fill(0xAA);
    SoundCode sound = 99;
    driver.Step(0, 80, segments.data(), sound);
    EXPECT_EQ(sound, NoSound);
    int lit = 0;
    for (int i = 0; i < 74; ++i) {
        ASSERT_LE(segments[static_cast<std::size_t>(i)], 1);
        lit += segments[static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(lit, 69);
    for (int i = 74; i < 80; ++i) {
        EXPECT_EQ(segments[static_cast<std::size_t>(i)], 0xAA);
    }
    segments.fill(0xAA);
    driver.Step(0, 5, segments.data(), sound);
    EXPECT_EQ(segments[4], 1);
    EXPECT_EQ(segments[5], 0xAA);
    segments.fill(0xAA);
    driver.Step(0, -3, segments.data(), sound);
    driver.Step(0, 0, segments.data(), sound);
    EXPECT_EQ(segments[0], 0xAA);
    driver.Done();

    // SpaceFlight has 71 segments: segments 71..73 are never written.
    driver = Driver(u"IM50_SpaceFlight");
    driver.Init();
    segments.fill(0xAA);
    driver.Step(0, 74, segments.data(), sound);
    EXPECT_EQ(segments[70], 1);
    EXPECT_EQ(segments[71], 0xAA);
    driver.Done();
}

struct Trace {
    std::vector<int> Sounds;
    std::vector<int> States;
    bool operator==(const Trace&) const = default;
};

// Runs a game B for 3000 steps and returns the sounds and states, writing `maxCount` segments.
Trace PlayGameB(int maxCount, std::array<std::uint8_t, 74>& segments) {
    GameDriver driver = Driver(u"EG26_Egg");
    SeedRandom(11);
    driver.Init();
    Trace trace;
    for (int step = 0; step < 3000; ++step) {
        SoundCode sound = 0;
        driver.Step(step < 2 ? ButtonGameB : 0, maxCount, segments.data(), sound);
        trace.Sounds.push_back(sound);
        trace.States.push_back(DriverRegistry::FindRow(u"EG26_Egg")->CurrentLogic()->State);
    }
    driver.Done();
    return trace;
}

TEST(DriverRegistryTest, StepWithoutSegmentsStillRunsTheLogic) {
    std::array<std::uint8_t, 74> drawn{};
    std::array<std::uint8_t, 74> untouched;
    untouched.fill(0xAA);
    Trace full = PlayGameB(74, drawn);
    EXPECT_TRUE(PlayGameB(0, untouched) == full);
    EXPECT_EQ(untouched[0], 0xAA);
    EXPECT_EQ(untouched[73], 0xAA);
    // The run did play: eggs rolled in every chute (sounds 1..4).
    for (int chute = 1; chute <= 4; ++chute) {
        EXPECT_NE(std::find(full.Sounds.begin(), full.Sounds.end(), chute), full.Sounds.end()) << chute;
    }
}

TEST(DriverRegistryTest, SetClockAndClearMissesReachTheLogic) {
    GameDriver driver = Driver(u"EG26_Egg");
    driver.Init();
    HandheldLogic* logic = DriverRegistry::FindRow(u"EG26_Egg")->CurrentLogic();
    ASSERT_NE(logic, nullptr);
    driver.SetClock(30, -4);
    EXPECT_EQ(logic->Hours, 23);
    EXPECT_EQ(logic->Minutes, 0);
    logic->Misses = 5;
    driver.ClearMisses();
    EXPECT_EQ(logic->Misses, 0);
    driver.Done();
    EXPECT_EQ(DriverRegistry::FindRow(u"EG26_Egg")->CurrentLogic(), nullptr);

    // The clock without a game ignores SetClock at power-on only.
    driver = Driver(u"CE01_Rhythm");
    driver.Init();
    logic = DriverRegistry::FindRow(u"CE01_Rhythm")->CurrentLogic();
    driver.SetClock(7, 30);
    EXPECT_EQ(logic->Hours, 0);
    logic->State = RhythmLogic::Clock;
    driver.SetClock(7, 30);
    EXPECT_EQ(logic->Hours, 7);
    EXPECT_EQ(logic->Minutes, 30);
    driver.Done();
}

TEST(DriverRegistryTest, DriversOfOneLogicShareTheirSegmentStates) {
    // The segment states belong to the logic class, not to the id or the logic object: a new
    // SpaceFlight game whose first step does not draw (Reset held) reports the picture the
    // egg game left.
    std::array<std::uint8_t, 74> segments{};
    SoundCode sound = NoSound;
    GameDriver egg = Driver(u"EG26_Egg");
    egg.Init();
    egg.Step(0, 74, segments.data(), sound);
    egg.Done();
    std::array<std::uint8_t, 74> powerOn = segments;
    segments.fill(0xAA);
    GameDriver space = Driver(u"IM50_SpaceFlight");
    space.Init();
    space.Step(ButtonReset, 71, segments.data(), sound);
    space.Done();
    EXPECT_TRUE(std::equal(segments.begin(), segments.begin() + 71, powerOn.begin()));
}

TEST(DriverRegistryTest, TestResetForgetsWhatEarlierGamesLeft) {
    // After the reset the same first step reports dark segments, as in a program that has
    // just started, and no logic is left running.
    std::array<std::uint8_t, 74> segments{};
    SoundCode sound = NoSound;
    GameDriver egg = Driver(u"EG26_Egg");
    egg.Init();
    egg.Step(0, 74, segments.data(), sound);
    ASSERT_NE(std::count(segments.begin(), segments.end(), 1), 0);
    DriverRegistry::ResetForTesting();
    EXPECT_EQ(DriverRegistry::FindRow(u"EG26_Egg")->CurrentLogic(), nullptr);
    segments.fill(0xAA);
    GameDriver space = Driver(u"IM50_SpaceFlight");
    space.Init();
    space.Step(ButtonReset, 71, segments.data(), sound);
    space.Done();
    EXPECT_TRUE(std::all_of(segments.begin(), segments.begin() + 71, [](std::uint8_t s) { return s == 0; }));
}

}  // namespace
}  // namespace bk
