// The sound component and its wave lists: the menu's two sounds and the current game's sounds.
// Playing never waits and never fails: without an audio device the program is silent.
#pragma once

#include <cstdint>
#include <memory>

#include "games/wave_sink.h"

namespace bk {

class WaveList;

class SoundComponent {
public:
    SoundComponent() = default;
    virtual ~SoundComponent() = default;
    SoundComponent(const SoundComponent&) = delete;
    SoundComponent& operator=(const SoundComponent&) = delete;

    // Opens the audio device with a small mixer buffer (about 10 ms) so that a sound starts
    // within one buffer of the step that asked for it. False when there is no device; the
    // reason is then said once on standard error and every wave list plays nothing.
    virtual bool Initialize() = 0;
    virtual bool Initialized() const = 0;
    // The mixer's buffer length in milliseconds (0 when not initialised).
    virtual double BufferMs() const = 0;

    // A new, empty list of sounds bound to this component; it must go before the component.
    virtual std::unique_ptr<WaveList> CreateWaveList() = 0;
};

// A list of sounds bound to the sound component. Items are addressed by index.
class WaveList : public WaveSink {
public:
    WaveList() = default;
    ~WaveList() override = default;
    WaveList(const WaveList&) = delete;
    WaveList& operator=(const WaveList&) = delete;

    virtual std::int32_t Count() const = 0;
    virtual std::int32_t Volume(std::int32_t index) const = 0;
    // How often Play started the item since it was added (for tests and measurements).
    virtual std::uint64_t PlayCount(std::int32_t index) const = 0;
};

}  // namespace bk

namespace bk::platform {

// The front end's sound output.
std::unique_ptr<SoundComponent> CreateSoundComponent();

}  // namespace bk::platform
