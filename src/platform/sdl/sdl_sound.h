// Sound through SDL_mixer: one mixer chunk per wave item, each play on a free channel at the
// item's volume.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound.h"

namespace bk::platform {

// Initialize opens SDL's audio subsystem and the mixer once, and later calls return true. A
// failure is reported on standard error only the first time.
class SdlSoundComponent : public SoundComponent {
public:
    SdlSoundComponent();
    ~SdlSoundComponent() override;

    bool Initialize() override;
    bool Initialized() const override;
    double BufferMs() const override;
    std::unique_ptr<WaveList> CreateWaveList() override;

    struct Impl;
    // Wave lists reach the shared Impl through here to count themselves and to start chunks on a
    // free channel.
    Impl& Internals() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

class SdlWaveList : public WaveList {
public:
    explicit SdlWaveList(SdlSoundComponent& sound);
    ~SdlWaveList() override;

    void Clear() override;
    std::int32_t Add() override;
    std::int32_t Count() const override;
    void Fill(std::int32_t index, const Wave& wave) override;
    void SetVolume(std::int32_t index, std::int32_t attenuation) override;
    std::int32_t Volume(std::int32_t index) const override;
    void Play(std::int32_t index) override;
    std::uint64_t PlayCount(std::int32_t index) const override;

    struct Item;

private:
    // This is a reference, so the component must outlive the list; the component's destructor
    // asserts this through the list count.
    SdlSoundComponent& sound_;
    std::vector<std::unique_ptr<Item>> items_;
};

}  // namespace bk::platform
