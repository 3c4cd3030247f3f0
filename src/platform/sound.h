// The sound component and its wave lists: the menu's two sounds and the current game's sounds.
// Playing never waits and never fails: without an audio device the program is silent.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace bk {

struct Wave;

class SoundComponent {
public:
    SoundComponent();
    ~SoundComponent();
    SoundComponent(const SoundComponent&) = delete;
    SoundComponent& operator=(const SoundComponent&) = delete;

    // Opens the audio device with a small mixer buffer (about 10 ms) so that a sound starts
    // within one buffer of the step that asked for it. False when there is no device; the
    // reason is then said once on standard error and every wave list plays nothing.
    bool Initialize();
    bool Initialized() const;
    // The mixer's buffer length in milliseconds (0 when not initialised).
    double BufferMs() const;

    struct Impl;
    Impl& Internals() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// A list of sounds bound to the sound component. Items are addressed by index.
class WaveList {
public:
    explicit WaveList(SoundComponent& sound);
    ~WaveList();
    WaveList(const WaveList&) = delete;
    WaveList& operator=(const WaveList&) = delete;

    void Clear();
    // Appends an empty item and returns its index.
    std::int32_t Add();
    std::int32_t Count() const;
    // Gives the item its sound. A wave the mixer cannot take leaves the item silent.
    void Fill(std::int32_t index, const Wave& wave);
    // Volume as an attenuation in hundredths of a decibel: 0 is full volume, -10000 silence.
    void SetVolume(std::int32_t index, std::int32_t attenuation);
    std::int32_t Volume(std::int32_t index) const;
    // Starts an independent copy of the item's sound without waiting; copies that are still
    // playing go on, so one sound may overlap itself. Out-of-range indexes play nothing.
    void Play(std::int32_t index);
    // How often Play started the item since it was added (for tests and measurements).
    std::uint64_t PlayCount(std::int32_t index) const;

    struct Item;

private:
    SoundComponent& sound_;
    std::vector<std::unique_ptr<Item>> items_;
};

}  // namespace bk
