// The libretro core's game: one game package, its logic paced by the host's frames, its
// sounds mixed into the host's audio, its segments drawn by a frame view, its best scores as
// the host's save RAM. Nothing here knows the libretro API; the entry points (libretro.cpp)
// translate between the two, so this class is what the tests drive directly as well.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/settings.h"
#include "games/direction_rules.h"
#include "games/score_book.h"
#include "games/wave_mixer.h"
#include "libretro/frame_view.h"

namespace bk {

class GameRunner;

namespace zip {
class PackageArchive;
}

namespace libretro {

// The choices the host's core options offer.
struct CoreOptions {
    ViewKind View = ViewKind::Device;
    int LcdShadow = 0;  // percent, 0..kMaxLcdShadow
    bool Sound = true;
    int Volume = 100;   // percent
    bool SystemTime = false;
    bool Autoplay = false;
    bool operator==(const CoreOptions&) const = default;
};

// What the host's input says for one frame.
struct FrameInput {
    ButtonMask Buttons = 0;  // the device buttons the pad holds
    Directions Pad;          // the d-pad
    bool Pause = false;      // Start held
    bool PointerPressed = false;
    std::int32_t PointerX = 0;  // frame pixels
    std::int32_t PointerY = 0;
};

class Core {
public:
    // Time is counted in 1/48,000,000 s: a whole number for an output sample (1000) and for a
    // microsecond (48).
    static constexpr std::int64_t kUnitsPerSample = 1000;
    static constexpr std::int64_t kUnitsPerMicrosecond = 48;
    static constexpr int kSamplesPerStep = WaveMixer::kSampleRate / 100;  // one 10 ms step
    static constexpr int kFramesPerSecond = 60;
    // One frame at the core's own rate.
    static constexpr std::int64_t kNominalFrameUnits = WaveMixer::kSampleRate * kUnitsPerSample / kFramesPerSecond;
    // The most time one frame may stand for, as the desktop's tick timer allows: after a longer
    // stall the rest is dropped rather than run as a burst.
    static constexpr std::int64_t kMaxFrameUnits = WaveMixer::kSampleRate * kUnitsPerSample;
    static constexpr std::size_t kSaveRamSize = 16;

    Core();
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // Loads the game package from `bytes` (none: read from `path`; `path` also names it in
    // messages). False, with `error` saying why, for a file that is not a readable game
    // package; the core is then empty.
    bool Load(std::span<const std::uint8_t> bytes, const std::string& path, std::string& error);
    void Unload();
    bool Loaded() const { return runner_ != nullptr; }
    // The game anew, as the device is switched on; the best scores stay.
    void Reset();

    // Takes the options; a changed view is made at once. True when the frame's size changed.
    bool SetOptions(const CoreOptions& options);
    const CoreOptions& Options() const { return options_; }
    bool HasAutoplay() const;

    // Runs the steps that fall into a frame of `units` of time (see kUnitsPerSample) and mixes
    // its sound, which AudioSamples then holds (interleaved stereo at 48 kHz); the frame is
    // brought up to date. True when the picture changed.
    bool RunFrame(const FrameInput& input, std::int64_t units);
    const std::vector<std::int16_t>& AudioSamples() const { return audio_; }

    const FrameView* View() const { return view_.get(); }
    std::span<const std::uint8_t> Segments() const { return segments_; }
    bool Paused() const { return paused_; }
    GameRunner* Runner() const { return runner_.get(); }
    WaveMixer& Mixer() { return mixer_; }

    // The save state: the game's own state bytes, then the core's (time within the step, pause,
    // the d-pad's memory, the sounds playing), padded to a size fixed for the game.
    std::size_t StateSize() const { return stateSize_; }
    bool SaveState(std::span<std::uint8_t> out) const;
    bool LoadState(std::span<const std::uint8_t> in, std::string& error);

    // The best scores, kept by the host beside the content. The host may write new ones
    // into it before a frame (a save file read after loading); they then become the game's.
    std::uint8_t* SaveRam() { return saveRam_.data(); }

    // How messages reach the player (the host's notifications), and the log.
    std::function<void(const std::string&)> Notify;

private:
    void Step(ButtonMask buttons);
    void TakeSaveRam();
    void PutSaveRam();
    std::vector<std::uint8_t> CoreBlock() const;

    std::unique_ptr<zip::PackageArchive> package_;
    ScoreBook scores_;
    std::unique_ptr<GameRunner> runner_;
    std::unique_ptr<FrameView> view_;
    WaveMixer mixer_;
    Settings settings_;
    CoreOptions options_;
    DirectionRules directions_;
    std::vector<std::uint8_t> segments_;
    std::vector<std::int16_t> audio_;
    std::int64_t units_ = 0;       // time not yet a whole sample
    std::int32_t stepPhase_ = 0;   // samples since the last step began; 0: a step is due
    bool paused_ = false;
    bool pauseHeld_ = false;
    bool redraw_ = true;
    ButtonMask autoplay_ = 0;
    std::size_t gameStateSize_ = 0;
    std::size_t stateSize_ = 0;
    std::array<std::uint8_t, kSaveRamSize> saveRam_{};
    std::array<std::uint8_t, kSaveRamSize> saveRamSeen_{};
};

}  // namespace libretro
}  // namespace bk
