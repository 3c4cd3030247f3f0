// The cost of one 10 ms game step through the driver, as the game screen pays it every tick:
// the egg game in play (game B, a new game started whenever one ends) and the alarm clock.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "core/random.h"
#include "games/driver_registry.h"
#include "games/handheld_logic.h"
#include "games/logics/egg_logic.h"

namespace {

using bk::EggLogic;

void BM_EggStepInPlay(benchmark::State& state) {
    bk::SeedRandom(1);
    bk::GameDriver driver;
    bk::DriverRegistry::FindDriver(u"EG26_Egg", driver);
    driver.Init();
    const bk::HandheldLogic* logic = bk::DriverRegistry::FindRow(u"EG26_Egg")->CurrentLogic();
    std::array<std::uint8_t, 74> segments{};
    bk::SoundCode sound = bk::NoSound;
    // Alternate the catcher between the two lower places so that eggs are caught and missed.
    std::int64_t step = 0;
    std::int64_t playSteps = 0;
    for (auto _ : state) {
        bk::ButtonMask buttons = step / 40 % 2 == 0 ? bk::ButtonDownLeft : bk::ButtonDownRight;
        if (logic->State == EggLogic::GameOver || logic->State <= EggLogic::AlarmTime ||
            logic->State == EggLogic::ClockEntry) {
            buttons = bk::ButtonGameB;
        }
        driver.Step(buttons, 74, segments.data(), sound);
        benchmark::DoNotOptimize(segments.data());
        benchmark::DoNotOptimize(sound);
        playSteps += logic->State >= EggLogic::Resume && logic->State != EggLogic::ClockEntry &&
                     logic->State < EggLogic::GameOver;
        ++step;
    }
    state.counters["play_share"] = static_cast<double>(playSteps) / static_cast<double>(step);
    driver.Done();
}
BENCHMARK(BM_EggStepInPlay);

void BM_RhythmStepInClock(benchmark::State& state) {
    bk::GameDriver driver;
    bk::DriverRegistry::FindDriver(u"CE01_Rhythm", driver);
    driver.Init();
    std::array<std::uint8_t, 26> segments{};
    bk::SoundCode sound = bk::NoSound;
    // Leave the power-on state for the running clock.
    driver.Step(bk::ButtonTime, 26, segments.data(), sound);
    for (auto _ : state) {
        driver.Step(0, 26, segments.data(), sound);
        benchmark::DoNotOptimize(segments.data());
        benchmark::DoNotOptimize(sound);
    }
    driver.Done();
}
BENCHMARK(BM_RhythmStepInClock);

}  // namespace

BENCHMARK_MAIN();
