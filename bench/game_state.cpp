// The cost of saving and loading a whole game state through the driver, per game: the state of
// a game in play (Game B held, then 20 s of play), as a quick save or a resume pays it.
// The counter "bytes" is the size of the state. Then what the program adds around a state when
// it keeps the game the player leaves: the file written at the end and taken back at the start.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/random.h"
#include "games/driver_registry.h"
#include "games/sim_session.h"
#include "games/state_files.h"

namespace {

const bk::DriverRow& RowAt(std::int64_t index) {
    return bk::DriverRegistry::Rows()[static_cast<std::size_t>(index)];
}

// A session of the game in play.
void StartPlaying(bk::SimSession& session) {
    bk::SeedRandom(1);
    session.Step(bk::ButtonTime);
    for (int i = 0; i < 5; ++i) {
        session.Step(bk::ButtonGameB | bk::ButtonUpRight);
    }
    for (int i = 0; i < 2000; ++i) {
        session.Step(i % 100 < 5 ? bk::ButtonLeft | bk::ButtonUpLeft : 0);
    }
}

void SetLabel(benchmark::State& state, const bk::DriverRow& row, std::size_t bytes) {
    state.SetLabel(std::string(row.GameId.begin(), row.GameId.end()));
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_SaveState(benchmark::State& state) {
    const bk::DriverRow& row = RowAt(state.range(0));
    bk::SimSession session(row);
    StartPlaying(session);
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        bytes = session.SaveState();
        benchmark::DoNotOptimize(bytes.data());
    }
    SetLabel(state, row, bytes.size());
}

void BM_LoadState(benchmark::State& state) {
    const bk::DriverRow& row = RowAt(state.range(0));
    bk::SimSession session(row);
    StartPlaying(session);
    std::vector<std::uint8_t> bytes = session.SaveState();
    std::string error;
    for (auto _ : state) {
        bool loaded = session.LoadState(bytes, error);
        benchmark::DoNotOptimize(loaded);
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
    }
    SetLabel(state, row, bytes.size());
}

// A temporary States folder of its own for the file benchmarks.
std::string StatesFolder(const char* name) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bk-bench-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    return dir.string();
}

// The program's end: the running game's state written to its resume file (with the atomic
// replace, which flushes the file to the disk).
void BM_KeepAtEnd(benchmark::State& state) {
    const bk::DriverRow& row = RowAt(state.range(0));
    bk::SimSession session(row);
    StartPlaying(session);
    std::string folder = StatesFolder("keep");
    bk::StateFiles files(folder);
    bk::KeptGame kept;
    for (auto _ : state) {
        kept.State = session.SaveState();
        bool written = files.Keep(row.GameId, kept);
        benchmark::DoNotOptimize(written);
    }
    std::filesystem::remove_all(folder);
    SetLabel(state, row, kept.State.size());
}

// The start of a kept game when the player chooses it: the resume file read and removed, and
// its state loaded into the running game. Writing the file again for the next round is not
// counted.
void BM_ResumeAtStart(benchmark::State& state) {
    const bk::DriverRow& row = RowAt(state.range(0));
    bk::SimSession session(row);
    StartPlaying(session);
    std::string folder = StatesFolder("resume");
    bk::StateFiles files(folder);
    bk::KeptGame kept;
    kept.State = session.SaveState();
    kept.Paused = true;
    std::string error;
    for (auto _ : state) {
        state.PauseTiming();
        files.Keep(row.GameId, kept);
        state.ResumeTiming();
        bk::KeptGame taken;
        bool loaded = files.TakeKept(row.GameId, taken) && session.LoadState(taken.State, error);
        if (!loaded) {
            state.SkipWithError(error.empty() ? "no kept game" : error.c_str());
            break;
        }
    }
    std::filesystem::remove_all(folder);
    SetLabel(state, row, kept.State.size());
}

void EveryGame(benchmark::internal::Benchmark* benchmark) {
    for (std::size_t i = 0; i < bk::DriverRegistry::Rows().size(); ++i) {
        benchmark->Arg(static_cast<std::int64_t>(i));
    }
}

BENCHMARK(BM_SaveState)->Apply(EveryGame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadState)->Apply(EveryGame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeepAtEnd)->Apply(EveryGame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResumeAtStart)->Apply(EveryGame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
