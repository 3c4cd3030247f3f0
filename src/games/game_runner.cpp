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
#include "games/score_book.h"
#include "platform/sound.h"

namespace bk {
namespace {

constexpr std::uint32_t kTickMs = 10;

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
    if (scores != nullptr && Driver.BestScores != nullptr) {
        scores_ = scores;
        keptScores_ = scores->Get(Config.GameId);
        ModeScores given = keptScores_;
        Driver.BestScores(given, true);
    }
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
    Timer.reset();
    KeepBestScores();
    if (Driver.Done != nullptr) {
        Driver.Done();
    }
    Driver = GameDriver{};
    Package = nullptr;
}

void GameRunner::LoadSounds(WaveList& waves) {
    waves.Clear();
    for (SoundEntry& sound : Config.Sounds) {
        sound.WaveIndex = waves.Add();
        Wave wave;
        LoadingFromGame(*Package, [&] { LoadPackageSound(*Package, sound.FileName, wave); });
        waves.Fill(sound.WaveIndex, wave);
    }
}

void GameRunner::PlaySound(WaveList& waves, SoundCode code, const Settings& settings) {
    if (!settings.SoundInGame || code == NoSound) {
        return;
    }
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

std::int32_t GameRunner::DeviceHeightOnDisplay(std::int32_t displayHeight) const {
    return bk::DeviceHeightOnDisplay(Config, displayHeight);
}

}  // namespace bk
