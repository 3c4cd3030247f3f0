/*
 * Runs one loaded game package for a libretro host. Load builds the package archive, the game
 * runner, the runner's sounds in the mixer and a frame view, then fixes the save state's size.
 * RunFrame turns each frame's time into 48 kHz samples, starts a 10 ms game step whenever the
 * sample count reaches a step boundary, mixes the sound between steps and then renders the
 * segments. The best scores pass through a 16-byte save RAM both ways: TakeSaveRam adopts what the
 * host wrote before the game runs, and PutSaveRam writes the game's scores back afterwards. A save
 * state is the game's own bytes followed by a fixed-size core block, which the one
 * CoreBlockFields::Serialize both writes and reads.
 */
#include "libretro/core.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>

#include "core/fatal_error.h"
#include "core/text.h"
#include "data/package_manager.h"
#include "data/zip/package_archive.h"
#include "games/game_runner.h"
#include "games/game_state.h"

namespace bk::libretro {
namespace {

// The core's part of a save state, after the game's own bytes.
constexpr char kBlockMagic[4] = {'B', 'K', 'R', 'C'};
// LoadState refuses a block of any other version, so a change to the fields of CoreBlockFields
// needs a new number here.
constexpr std::uint16_t kBlockVersion = 1;
// Copies of sounds kept in a state; beeps are short, so more rarely play at once (the oldest
// are left out).
constexpr std::size_t kSavedVoices = 32;
// Follows the bytes after the magic in field order: version 2, the two pause flags 1 each, units,
// phase and countdown 4 each, corner and count 1 each, then 12 bytes (item, position, volume) for
// each of the 32 voice slots, 406 bytes in all. The state size rests on this sum, so a new field
// must be added here too.
constexpr std::size_t kBlockSize = 4 + 2 + 1 + 1 + 4 + 4 + 4 + 1 + 1 + kSavedVoices * 12;

// The save RAM: magic, version, then the best scores of game A and game B (16 bits each).
constexpr char kScoresMagic[4] = {'B', 'K', 'B', 'S'};
// The layout is bytes 0..3 the magic, 4 this version, 8..9 game A's best score and 10..11 game
// B's, low byte first; every other byte stays zero.
constexpr std::uint8_t kScoresVersion = 1;

// Keeps what follows the last slash or backslash for messages: "packs/a.bkz" gives "a.bkz", and a
// path with neither comes back whole.
std::string FileName(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}


// The core's part of a state, after the game's own, described once for saving and loading.
struct CoreBlockFields {
    std::uint16_t Version = 0;
    bool Paused = false;
    bool PauseHeld = false;
    std::uint32_t Units = 0;
    std::uint32_t Phase = 0;
    std::int32_t Countdown = 0;
    std::uint8_t Corner = 0;
    std::uint8_t Count = 0;  // how many of the voices are playing
    // All 32 slots are serialized whether they play or not, so the block always has the same size.
    std::array<WaveMixer::Voice, kSavedVoices> Voices{};

    // One function serves both directions, because the archive writes into bytes or reads from a
    // span, so the order of these calls is the block's layout. LoadState checks the archive's
    // failure after reading.
    void Serialize(StateArchive& a) {
        a.Field(Version);
        a.Field(Paused);
        a.Field(PauseHeld);
        a.Field(Units);
        a.Field(Phase);
        a.Field(Countdown, -1, 20);
        a.Field(Corner, 0, 4);
        a.Field(Count, 0, kSavedVoices);
        for (WaveMixer::Voice& v : Voices) {
            // The item passes through the archive as unsigned 32 bits; on the way back it is
            // capped at the int32 maximum so that a huge stored value cannot turn negative.
            auto item = static_cast<std::uint32_t>(v.Item);
            a.Field(item);
            a.Field(v.Position);
            a.Field(v.Volume, 0, WaveMixer::kFullVolume);
            v.Item = static_cast<std::int32_t>(std::min<std::uint32_t>(item, 0x7FFFFFFF));
        }
    }
};

}  // namespace

Core::Core() {
    // The system clock stays off until SetOptions passes on the host's choice.
    settings_.SystemTime = false;
}

Core::~Core() {
    Unload();
}

bool Core::Load(std::span<const std::uint8_t> bytes, const std::string& path, std::string& error) {
    // Emptying first means that a load failing below leaves nothing of the previous game behind.
    Unload();
    const std::string name = path.empty() ? std::string("the game package") : FileName(path);
    try {
        // With no bytes the archive reads the file at path; bytes that are given are copied, so
        // the host's buffer need not outlive the call.
        package_ = bytes.empty()
                       ? std::make_unique<zip::PackageArchive>(path)
                       : std::make_unique<zip::PackageArchive>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                                                               path);
        package_->SetDisplayName(Utf8ToUtf16(name));
        if (!package_->Problem().empty()) {
            error = name + ": " + package_->Problem();
            Unload();
            return false;
        }
        runner_ = std::make_unique<GameRunner>(*package_, &scores_);
        runner_->LoadSounds(mixer_);
        std::string why;
        const zip::PackageArchive& package = *package_;
        // The lambda refers to the archive owned by package_, which Unload destroys only after the
        // view.
        view_ = MakeFrameView(options_.View, runner_->Config,
                              [&package](std::u16string_view entry) { return LoadPackagePicture(package, entry); }, why);
        if (!view_) {
            error = name + ": " + why;
            Unload();
            return false;
        }
    } catch (const FatalError& e) {
        error = e.what();
        Unload();
        return false;
    } catch (const std::exception& e) {
        error = name + ": the package is damaged: " + e.what();
        Unload();
        return false;
    }
    segments_.assign(runner_->Config.Segments.size(), 0);
    // Measured once from the fresh game and kept fixed; SaveState refuses a game state of any
    // other length.
    gameStateSize_ = runner_->SaveState().size();
    stateSize_ = gameStateSize_ + kBlockSize;
    redraw_ = true;
    // The save RAM starts with the game's scores and is marked as seen, so TakeSaveRam does not
    // take them for the host's.
    PutSaveRam();
    saveRamSeen_ = saveRam_;
    return true;
}

void Core::Unload() {
    // The view goes before the runner, because the view points into the runner's Config.
    view_.reset();
    runner_.reset();
    mixer_.Clear();
    package_.reset();
    scores_ = ScoreBook();
    segments_.clear();
    audio_.clear();
    units_ = 0;
    stepPhase_ = 0;
    paused_ = false;
    pauseHeld_ = false;
    autoplay_ = 0;
    directions_ = DirectionRules();
    gameStateSize_ = 0;
    stateSize_ = 0;
    saveRam_.fill(0);
    saveRamSeen_.fill(0);
}

void Core::Reset() {
    if (!runner_) {
        return;
    }
    // Scores the host wrote into the save RAM reach the old runner before it is dropped.
    TakeSaveRam();
    // A new runner is a device switched on anew; the book hands it the best scores.
    runner_.reset();
    runner_ = std::make_unique<GameRunner>(*package_, &scores_);
    runner_->LoadSounds(mixer_);
    std::fill(segments_.begin(), segments_.end(), 0);
    units_ = 0;
    stepPhase_ = 0;
    // pauseHeld_ keeps its value, so a Start held through the reset does not toggle pause on the
    // next frame.
    paused_ = false;
    autoplay_ = 0;
    directions_ = DirectionRules();
    redraw_ = true;
}

bool Core::HasAutoplay() const {
    return runner_ && runner_->Driver.Autoplay != nullptr;
}

bool Core::SetOptions(const CoreOptions& options) {
    // Compared before options_ is overwritten, because only a change of kind rebuilds the view.
    const bool newView = options.View != options_.View;
    options_ = options;
    options_.LcdShadow = std::clamp(options_.LcdShadow, 0, kMaxLcdShadow);
    options_.Volume = std::clamp(options_.Volume, 0, 100);
    // Sound is off when disabled or at 0%, and the level is kept at 1 or more, so settings never
    // combine sound on with a level of 0.
    settings_.SoundInGame = options_.Sound && options_.Volume > 0;
    settings_.SoundVolume = std::max(options_.Volume, 1);
    settings_.SystemTime = options_.SystemTime;
    settings_.AutoplayMode = options_.Autoplay;
    redraw_ = true;
    if (!newView || !runner_) {
        return false;
    }
    // The old size, or 0 by 0 without a view, so that a first view always counts as a change.
    const std::int32_t w = view_ ? view_->Width() : 0;
    const std::int32_t h = view_ ? view_->Height() : 0;
    std::string why;
    const zip::PackageArchive& package = *package_;
    auto view = MakeFrameView(options_.View, runner_->Config,
                              [&package](std::u16string_view entry) { return LoadPackagePicture(package, entry); }, why);
    // On failure the old view stays and the call reports no size change.
    if (!view) {
        if (Notify) {
            Notify("This view cannot be shown: " + why);
        }
        return false;
    }
    view_ = std::move(view);
    return view_->Width() != w || view_->Height() != h;
}

void Core::Step(ButtonMask buttons) {
    // The device's clock follows local hours and minutes at every step.
    if (settings_.SystemTime) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        runner_->SetClock(local.tm_hour, local.tm_min);
    }
    if (settings_.AutoplayMode && HasAutoplay()) {
        runner_->Autoplay(autoplay_);
    } else {
        // Cleared so that buttons the automatic player held do not stay pressed once it is off.
        autoplay_ = 0;
    }
    SoundCode sound = NoSound;
    // The runner lights segments_ in place and reports the step's sound, which is then started on
    // the mixer with the current volume settings.
    runner_->Step(buttons | autoplay_, static_cast<std::int32_t>(segments_.size()), segments_.data(), sound);
    runner_->PlaySound(mixer_, sound, settings_);
}

bool Core::RunFrame(const FrameInput& input, std::int64_t units) {
    // Cleared first, so a frame without a game gives the host no audio.
    audio_.clear();
    if (!runner_) {
        return false;
    }
    TakeSaveRam();
    // Pause toggles only on the press, so Start held over many frames counts once.
    if (input.Pause && !pauseHeld_) {
        paused_ = !paused_;
        if (Notify) {
            Notify(paused_ ? "Paused: Start goes on" : "Going on");
        }
    }
    pauseHeld_ = input.Pause;
    ButtonMask pointer = input.PointerPressed ? view_->ButtonAt(input.PointerX, input.PointerY) : 0;
    const ButtonMask held = input.Buttons | pointer;

    // A frame longer than one second counts as one second. Whole samples are taken and the
    // remainder is carried over: a nominal 800,000-unit frame gives 800 samples and leaves 0.
    units_ += std::clamp<std::int64_t>(units, 0, kMaxFrameUnits);
    std::int64_t samples = units_ / kUnitsPerSample;
    units_ %= kUnitsPerSample;
    audio_.resize(static_cast<std::size_t>(samples) * 2);
    std::int16_t* out = audio_.data();
    while (samples > 0) {
        // A step runs whenever the phase is back at 0, so steps follow sample time and not frames.
        // From phase 0, 800 samples run a step, mix 480, run another step, mix 320 and end at
        // phase 320; the next 800 samples first mix 160, then run two steps of 480 and 160. While
        // paused no step runs, but the phase advances and playing sounds go on.
        if (stepPhase_ == 0 && !paused_) {
            Step(held | directions_.Step(input.Pad));
        }
        const std::int64_t chunk = std::min<std::int64_t>(samples, kSamplesPerStep - stepPhase_);
        mixer_.Mix(out, static_cast<std::size_t>(chunk));
        out += 2 * chunk;
        samples -= chunk;
        stepPhase_ = static_cast<std::int32_t>((stepPhase_ + chunk) % kSamplesPerStep);
    }
    PutSaveRam();
    // Buttons pressed by the automatic player are drawn as pressed too, and a pending full redraw
    // is used up.
    const bool changed = view_->Render(segments_, held | autoplay_, options_.LcdShadow, redraw_);
    redraw_ = false;
    return changed;
}

std::vector<std::uint8_t> Core::CoreBlock() const {
    std::vector<std::uint8_t> bytes(kBlockMagic, kBlockMagic + 4);
    CoreBlockFields f;
    f.Version = kBlockVersion;
    f.Paused = paused_;
    f.PauseHeld = pauseHeld_;
    f.Units = static_cast<std::uint32_t>(units_);
    f.Phase = static_cast<std::uint32_t>(stepPhase_);
    f.Countdown = directions_.Countdown;
    f.Corner = directions_.LastCorner;
    // The newest voices, when more play than a state keeps.
    const auto& voices = mixer_.Voices();
    // Only the newest 32 copies fit: with 40 playing, first is 8 and the oldest 8 are left out.
    const std::size_t first = voices.size() > kSavedVoices ? voices.size() - kSavedVoices : 0;
    f.Count = static_cast<std::uint8_t>(voices.size() - first);
    // Unused slots are zeroed, volume included, so they hold the same bytes in every save.
    std::fill(f.Voices.begin(), f.Voices.end(), WaveMixer::Voice{0, 0, 0});
    std::copy(voices.begin() + static_cast<std::ptrdiff_t>(first), voices.end(), f.Voices.begin());
    StateArchive a(bytes);
    f.Serialize(a);
    return bytes;
}

bool Core::SaveState(std::span<std::uint8_t> out) const {
    if (!runner_ || out.size() < stateSize_) {
        return false;
    }
    std::vector<std::uint8_t> game = runner_->SaveState();
    // A game state of another length would move the core block away from where LoadState looks for
    // it.
    if (game.size() != gameStateSize_) {
        return false;
    }
    std::vector<std::uint8_t> block = CoreBlock();
    // Zeroed first, so any room the host gives beyond the state holds zeros.
    std::fill(out.begin(), out.end(), 0);
    std::copy(game.begin(), game.end(), out.begin());
    std::copy(block.begin(), block.end(), out.begin() + static_cast<std::ptrdiff_t>(gameStateSize_));
    return true;
}

bool Core::LoadState(std::span<const std::uint8_t> in, std::string& error) {
    if (!runner_) {
        error = "no game is loaded";
        return false;
    }
    if (in.size() < stateSize_) {
        error = "the state is too short for this game";
        return false;
    }
    std::span<const std::uint8_t> block = in.subspan(gameStateSize_, kBlockSize);
    if (!std::equal(block.begin(), block.begin() + 4, kBlockMagic)) {
        error = "the state was not saved by this core";
        return false;
    }
    StateArchive a(block.subspan(4));
    CoreBlockFields f;
    f.Serialize(a);
    // Everything is checked before anything is applied, so a damaged block leaves the game
    // untouched. Units below 1000 and a phase below 480 keep RunFrame's arithmetic within its
    // ranges.
    if (a.Failed() || f.Version != kBlockVersion || f.Units >= kUnitsPerSample || f.Phase >= kSamplesPerStep) {
        error = a.Failed() ? a.Error() : "the core's part of the state is damaged";
        return false;
    }
    SoundCode sound = NoSound;
    // If the game's own part fails here, the core's fields keep their old values.
    if (!runner_->LoadState(in.first(gameStateSize_), static_cast<std::int32_t>(segments_.size()), segments_.data(),
                            sound, error)) {
        return false;
    }
    paused_ = f.Paused;
    pauseHeld_ = f.PauseHeld;
    units_ = f.Units;
    stepPhase_ = static_cast<std::int32_t>(f.Phase);
    directions_.Countdown = f.Countdown;
    directions_.LastCorner = f.Corner;
    // Only the Count slots that were playing are passed; SetVoices leaves out those whose item
    // does not exist or has ended.
    mixer_.SetVoices({f.Voices.begin(), f.Voices.begin() + f.Count});
    redraw_ = true;
    PutSaveRam();
    return true;
}

void Core::TakeSaveRam() {
    // Acts only when the host has changed the bytes since the core last wrote or read them.
    if (saveRam_ == saveRamSeen_ || !runner_) {
        return;
    }
    // Marked as seen before the checks, so a block without the magic or the version is passed over
    // once and not on every frame.
    saveRamSeen_ = saveRam_;
    if (!std::equal(saveRam_.begin(), saveRam_.begin() + 4, kScoresMagic) || saveRam_[4] != kScoresVersion ||
        runner_->Driver.BestScores == nullptr) {
        return;
    }
    ModeScores scores{saveRam_[8] | (saveRam_[9] << 8), saveRam_[10] | (saveRam_[11] << 8)};
    // With true the scores go into the game, the reverse of PutSaveRam's false call, and the
    // runner is then told to keep them.
    runner_->Driver.BestScores(scores, true);
    runner_->KeepBestScores();
}

void Core::PutSaveRam() {
    ModeScores scores;
    if (runner_ && runner_->Driver.BestScores != nullptr) {
        runner_->Driver.BestScores(scores, false);
    }
    // Cleared whole, so the bytes outside magic, version and scores are always zero.
    saveRam_.fill(0);
    std::copy(kScoresMagic, kScoresMagic + 4, saveRam_.begin());
    saveRam_[4] = kScoresVersion;
    saveRam_[8] = static_cast<std::uint8_t>(scores.GameA);
    saveRam_[9] = static_cast<std::uint8_t>(scores.GameA >> 8);
    saveRam_[10] = static_cast<std::uint8_t>(scores.GameB);
    saveRam_[11] = static_cast<std::uint8_t>(scores.GameB >> 8);
    saveRamSeen_ = saveRam_;
}

}  // namespace bk::libretro
