// A software mixer for a game's sounds: the waves converted once to 48 kHz stereo, and every
// Play an independent copy that sounds over whatever still plays, at the volume its item had
// when it started (as the desktop's sound output does it). A front end that is handed sample
// buffers instead of a sound device (a libretro host) pulls the mixed samples with Mix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "games/wave_sink.h"

namespace bk {

class WaveMixer : public WaveSink {
public:
    static constexpr int kSampleRate = 48000;
    // A copy's volume on the desktop's mixer scale: 0 silent, kFullVolume unchanged.
    static constexpr std::int32_t kFullVolume = 128;

    // One copy of a sound that is playing: the item, the next stereo frame of it, its volume.
    struct Voice {
        std::int32_t Item = 0;
        std::uint32_t Position = 0;
        std::int32_t Volume = kFullVolume;
        bool operator==(const Voice&) const = default;
    };

    void Clear() override;
    std::int32_t Add() override;
    void Fill(std::int32_t index, const Wave& wave) override;
    void SetVolume(std::int32_t index, std::int32_t attenuation) override;
    void Play(std::int32_t index) override;

    // Adds `frames` stereo frames of every playing copy to silence and writes them
    // interleaved (left, right) to `out`, clipped to 16 bits; copies that end are dropped.
    void Mix(std::int16_t* out, std::size_t frames);
    // Ends every playing copy.
    void StopAll() { voices_.clear(); }

    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    // An item's length in stereo frames at 48 kHz (0 for an empty or unknown item).
    std::uint32_t Frames(std::int32_t index) const;
    std::uint64_t PlayCount(std::int32_t index) const;
    // The copies that are playing, oldest first; a saved list given back to SetVoices goes on
    // from the same sample (copies of items that do not exist or have ended are left out).
    const std::vector<Voice>& Voices() const { return voices_; }
    void SetVoices(std::span<const Voice> voices);

    // The mixer's volume for an attenuation in hundredths of a decibel: the gain
    // 10^(dB / 20) on the 0..128 scale, rounded.
    static std::int32_t VolumeFor(std::int32_t attenuation);

private:
    struct Item {
        std::vector<float> Samples;  // interleaved stereo at 48 kHz, -1..1
        std::int32_t Volume = kFullVolume;
        std::uint64_t Plays = 0;
    };
    bool Valid(std::int32_t index) const { return index >= 0 && index < Count(); }

    std::vector<Item> items_;
    std::vector<Voice> voices_;
    std::vector<float> sum_;  // the mix of one call before clipping
};

// The wave's samples as 48 kHz stereo floats: mono to both sides, more than two channels
// from the first two, resampled linearly. Empty for a wave whose format cannot be read.
std::vector<float> ToMixerFormat(const Wave& wave);

}  // namespace bk
