/*
 * Runs one game from its package. The constructor reads the configuration, finds the driver
 * registered for the game id, starts the logic and hands it the kept best scores. The destructor
 * stops the timer, stores the scores and frees the logic. Each Step passes through to the driver,
 * then stores the best scores if they changed. Optional entries are checked for null before use;
 * BestScores is called only when scores_ is set, which needs that entry.
 */
#include "games/game_runner.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "core/fatal_error.h"
#include "data/game_load_error.h"
#include "data/package_manager.h"
#include "data/settings.h"
#include "data/wave.h"
#include "games/driver_registry.h"
#include "games/handheld_logic.h"
#include "games/score_book.h"
#include "games/wave_sink.h"

namespace bk {
namespace {

// The length of one game step, matching the driver's 10 ms Step.
constexpr std::uint32_t kTickMs = 10;

// Reads the configuration under LoadingFromGame, as every package read in this file is.
GameConfig DescriptionOf(const zip::PackageArchive& package) {
    GameConfig config;
    LoadingFromGame(package, [&] { config = ReadGameConfig(package); });
    return config;
}

}  // namespace

GameRunner::GameRunner(const zip::PackageArchive& package, ScoreBook* scores)
    : Package(&package), Config(DescriptionOf(package)) {
    if (!DriverRegistry::FindDriver(Config.GameId, Driver)) {
        LoadingFromGame(package, [&] { Fatal(u"Cannot find module ", Config.GameId); });
    }
    Driver.Init();
    // Scores are kept only when there is both a book and a BestScores entry; otherwise scores_
    // stays null and every score step is skipped.
    if (scores != nullptr && Driver.BestScores != nullptr) {
        scores_ = scores;
        keptScores_ = scores->Get(Config.GameId);
        ModeScores given = keptScores_;
        Driver.BestScores(given, true);
    }
    // Init has already run, so a failed timer setup must free the logic here before passing the
    // exception on.
    try {
        Timer = std::make_unique<TickTimer>();
        Timer->SetInterval(kTickMs);
        // 0 asks for the finest period the platform grants.
        Timer->SetResolution(0);
    } catch (...) {
        // The destructor will not run for a runner that was never made.
        Timer.reset();
        Driver.Done();
        throw;
    }
}

GameRunner::~GameRunner() {
    // Stops the timer first, then stores the scores while the logic still exists, and frees the
    // logic last.
    Timer.reset();
    KeepBestScores();
    if (Driver.Done != nullptr) {
        Driver.Done();
    }
    // Cleared so that no entry can be called on the freed logic.
    Driver = GameDriver{};
    Package = nullptr;
}

void GameRunner::LoadSounds(WaveSink& waves) {
    // Each sound gets a new wave slot, whose index is stored in its configuration entry for
    // PlaySound.
    waves.Clear();
    for (SoundEntry& sound : Config.Sounds) {
        sound.WaveIndex = waves.Add();
        Wave wave;
        LoadingFromGame(*Package, [&] { LoadPackageSound(*Package, sound.FileName, wave); });
        waves.Fill(sound.WaveIndex, wave);
    }
}

void GameRunner::PlaySound(WaveSink& waves, SoundCode code, const Settings& settings) {
    if (!settings.SoundInGame || code == NoSound) {
        return;
    }
    // Picks the first sound with a matching code; an unknown code plays nothing.
    auto sound = std::find_if(Config.Sounds.begin(), Config.Sounds.end(),
                              [&](const SoundEntry& s) { return static_cast<SoundCode>(s.Code) == code; });
    if (sound == Config.Sounds.end()) {
        return;
    }
    waves.SetVolume(sound->WaveIndex, VolumeToAttenuation(settings.SoundVolume));
    waves.Play(sound->WaveIndex);
}

void GameRunner::Step(ButtonMask buttons, std::int32_t maxCount, std::uint8_t* segments, SoundCode& sound) {
    Driver.Step(buttons, maxCount, segments, sound);
    KeepBestScores();
}

void GameRunner::KeepBestScores() {
    if (scores_ == nullptr) {
        return;
    }
    ModeScores now;
    Driver.BestScores(now, false);
    // Writing only on a change keeps the book from being saved on every 10 ms step.
    if (now == keptScores_) {
        return;
    }
    keptScores_ = now;
    scores_->Set(Config.GameId, now);
    // A failed write keeps the book marked changed; the next change or the end of the
    // program tries again.
    scores_->Save();
}

void GameRunner::SetClock(std::int32_t hours, std::int32_t minutes) {
    if (Driver.SetClock != nullptr) {
        Driver.SetClock(hours, minutes);
    }
}

void GameRunner::ClearMisses() {
    if (Driver.ClearMisses != nullptr) {
        Driver.ClearMisses();
    }
}

void GameRunner::Autoplay(ButtonMask& buttons) {
    if (Driver.Autoplay != nullptr) {
        Driver.Autoplay(buttons);
    } else {
        buttons = 0;
    }
}

std::vector<std::uint8_t> GameRunner::SaveState() const {
    std::vector<std::uint8_t> bytes;
    if (Driver.SaveState != nullptr) {
        Driver.SaveState(Config.GameId, bytes);
    }
    return bytes;
}

bool GameRunner::LoadState(std::span<const std::uint8_t> bytes, std::int32_t maxCount, std::uint8_t* segments,
                           SoundCode& sound, std::string& error) {
    if (Driver.LoadState == nullptr) {
        error = "this game cannot load states";
        return false;
    }
    if (!Driver.LoadState(Config.GameId, bytes, maxCount, segments, sound, error)) {
        return false;
    }
    // Each mode keeps the higher of the loaded and kept scores. For example, a loaded 120/0
    // against a kept 90/300 gives 120/300, which is handed back to the logic.
    if (scores_ != nullptr) {
        ModeScores loaded;
        Driver.BestScores(loaded, false);
        ModeScores kept = scores_->Get(Config.GameId);
        ModeScores best{std::max(loaded.GameA, kept.GameA), std::max(loaded.GameB, kept.GameB)};
        if (best != loaded) {
            Driver.BestScores(best, true);
        }
        KeepBestScores();
    }
    return true;
}

namespace {

// The logic object is reached through the registry row, not through the driver.
HandheldLogic* RunningLogic(const std::u16string& gameId) {
    const DriverRow* row = DriverRegistry::FindRow(gameId);
    return row != nullptr && row->CurrentLogic != nullptr ? row->CurrentLogic() : nullptr;
}

}  // namespace

bool GameRunner::InPlay() const {
    const HandheldLogic* logic = RunningLogic(Config.GameId);
    // Only states beyond the clock's last state count as play.
    return logic != nullptr && logic->State > HandheldClock::kLastClockState;
}

void GameRunner::AdvanceClock(std::int64_t seconds) {
    HandheldLogic* logic = RunningLogic(Config.GameId);
    if (logic == nullptr || logic->State == HandheldClock::kPowerOn || seconds <= 0) {
        return;
    }
    constexpr std::int64_t kMsPerDay = 24 * 60 * 60 * 1000;
    // Whole days are dropped first, for example 90000 s becomes 3600 s, so the sum stays within a
    // day before the wrap.
    std::int64_t ms = (seconds % (kMsPerDay / 1000)) * 1000;
    // The time of day in ms plus the advance, wrapped at midnight: 23:30 plus 3600 s gives 00:30.
    std::int64_t now = ((std::int64_t{logic->Hours} * 60 + logic->Minutes) * 60 * 1000 + logic->MinuteMillis + ms) %
                       kMsPerDay;
    logic->Hours = static_cast<std::int32_t>(now / (60 * 60 * 1000));
    logic->Minutes = static_cast<std::int32_t>(now / (60 * 1000) % 60);
    // The clock counts in 10 ms steps.
    logic->MinuteMillis = static_cast<std::int32_t>(now % (60 * 1000)) / 10 * 10;
}

std::int32_t GameRunner::DeviceHeightOnDisplay(std::int32_t displayHeight) const {
    return bk::DeviceHeightOnDisplay(Config, displayHeight);
}

}  // namespace bk
