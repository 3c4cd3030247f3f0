// A sound component that plays nothing and remembers what it was asked: each item's volume
// and how often it was played.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound.h"

namespace bk::test {

class FakeWaveList : public WaveList {
public:
    void Clear() override { items_.clear(); }
    std::int32_t Add() override;
    std::int32_t Count() const override { return static_cast<std::int32_t>(items_.size()); }
    void Fill(std::int32_t index, const Wave& wave) override;
    void SetVolume(std::int32_t index, std::int32_t attenuation) override;
    std::int32_t Volume(std::int32_t index) const override;
    void Play(std::int32_t index) override;
    std::uint64_t PlayCount(std::int32_t index) const override;
    // Whether the item was given a sound.
    bool Filled(std::int32_t index) const;

private:
    struct Item {
        bool filled = false;
        std::int32_t volume = 0;
        std::uint64_t plays = 0;
    };
    bool Valid(std::int32_t index) const { return index >= 0 && index < Count(); }
    std::vector<Item> items_;
};

class FakeSoundComponent : public SoundComponent {
public:
    bool Initialize() override {
        initialized_ = true;
        return true;
    }
    bool Initialized() const override { return initialized_; }
    double BufferMs() const override { return initialized_ ? 10.0 : 0.0; }
    std::unique_ptr<WaveList> CreateWaveList() override { return std::make_unique<FakeWaveList>(); }

private:
    bool initialized_ = false;
};

}  // namespace bk::test
