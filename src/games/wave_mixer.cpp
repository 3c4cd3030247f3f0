#include "games/wave_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/wave.h"

namespace bk {
namespace {

// One sample of the wave's format at byte `p` as -1..1.
float SampleAt(const std::uint8_t* p, int bits, bool isFloat) {
    if (isFloat) {
        std::uint32_t u = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
        float f;
        static_assert(sizeof f == sizeof u);
        std::memcpy(&f, &u, sizeof f);
        return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
    }
    switch (bits) {
        case 8:
            return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<std::int16_t>(p[0] | (p[1] << 8)) / 32768.0f;
        case 24: {
            std::int32_t v = static_cast<std::int32_t>((std::uint32_t{p[0]} << 8) | (std::uint32_t{p[1]} << 16) |
                                                       (std::uint32_t{p[2]} << 24));
            return static_cast<float>(v / 2147483648.0);
        }
        default: {
            std::int32_t v = static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24));
            return static_cast<float>(v / 2147483648.0);
        }
    }
}

}  // namespace

std::vector<float> ToMixerFormat(const Wave& wave) {
    std::vector<float> out;
    const bool bitsValid = wave.Float ? wave.BitsPerSample == 32
                                      : (wave.BitsPerSample == 8 || wave.BitsPerSample == 16 ||
                                         wave.BitsPerSample == 24 || wave.BitsPerSample == 32);
    if (!bitsValid || wave.Channels < 1 || wave.Channels > 8 || wave.SampleRate <= 0) {
        return out;
    }
    const std::size_t bytes = static_cast<std::size_t>(wave.BitsPerSample / 8);
    const std::size_t frameBytes = bytes * static_cast<std::size_t>(wave.Channels);
    const std::size_t inFrames = wave.Samples.size() / frameBytes;
    if (inFrames == 0) {
        return out;
    }
    // The source as stereo first.
    std::vector<float> source(inFrames * 2);
    for (std::size_t i = 0; i < inFrames; ++i) {
        const std::uint8_t* frame = wave.Samples.data() + i * frameBytes;
        float left = SampleAt(frame, wave.BitsPerSample, wave.Float);
        float right = wave.Channels > 1 ? SampleAt(frame + bytes, wave.BitsPerSample, wave.Float) : left;
        source[2 * i] = left;
        source[2 * i + 1] = right;
    }
    if (wave.SampleRate == WaveMixer::kSampleRate) {
        return source;
    }
    const double step = static_cast<double>(wave.SampleRate) / WaveMixer::kSampleRate;
    const auto outFrames = static_cast<std::size_t>(
        std::max<std::int64_t>(1, static_cast<std::int64_t>(std::llround(inFrames / step))));
    out.resize(outFrames * 2);
    for (std::size_t i = 0; i < outFrames; ++i) {
        double at = i * step;
        auto j = static_cast<std::size_t>(at);
        double t = at - static_cast<double>(j);
        std::size_t k = std::min(j + 1, inFrames - 1);
        j = std::min(j, inFrames - 1);
        for (int c = 0; c < 2; ++c) {
            out[2 * i + c] = static_cast<float>(source[2 * j + c] * (1 - t) + source[2 * k + c] * t);
        }
    }
    return out;
}

std::int32_t WaveMixer::VolumeFor(std::int32_t attenuation) {
    double gain = std::pow(10.0, attenuation / 2000.0);
    return std::clamp(static_cast<std::int32_t>(std::lround(gain * kFullVolume)), 0, kFullVolume);
}

void WaveMixer::Clear() {
    items_.clear();
    voices_.clear();
}

std::int32_t WaveMixer::Add() {
    items_.emplace_back();
    return Count() - 1;
}

void WaveMixer::Fill(std::int32_t index, const Wave& wave) {
    if (Valid(index)) {
        items_[static_cast<std::size_t>(index)].Samples = ToMixerFormat(wave);
    }
}

void WaveMixer::SetVolume(std::int32_t index, std::int32_t attenuation) {
    if (Valid(index)) {
        items_[static_cast<std::size_t>(index)].Volume = VolumeFor(attenuation);
    }
}

void WaveMixer::Play(std::int32_t index) {
    if (!Valid(index)) {
        return;
    }
    Item& item = items_[static_cast<std::size_t>(index)];
    ++item.Plays;
    if (!item.Samples.empty()) {
        voices_.push_back({index, 0, item.Volume});
    }
}

std::uint32_t WaveMixer::Frames(std::int32_t index) const {
    return Valid(index) ? static_cast<std::uint32_t>(items_[static_cast<std::size_t>(index)].Samples.size() / 2) : 0;
}

std::uint64_t WaveMixer::PlayCount(std::int32_t index) const {
    return Valid(index) ? items_[static_cast<std::size_t>(index)].Plays : 0;
}

void WaveMixer::SetVoices(std::span<const Voice> voices) {
    voices_.clear();
    for (const Voice& v : voices) {
        if (v.Position < Frames(v.Item)) {
            voices_.push_back({v.Item, v.Position, std::clamp(v.Volume, 0, kFullVolume)});
        }
    }
}

void WaveMixer::Mix(std::int16_t* out, std::size_t frames) {
    sum_.assign(frames * 2, 0.0f);
    for (Voice& v : voices_) {
        const std::vector<float>& samples = items_[static_cast<std::size_t>(v.Item)].Samples;
        const std::size_t length = samples.size() / 2;
        const std::size_t count = std::min<std::size_t>(frames, length - v.Position);
        const float gain = static_cast<float>(v.Volume) / kFullVolume;
        const float* from = samples.data() + 2 * static_cast<std::size_t>(v.Position);
        for (std::size_t i = 0; i < 2 * count; ++i) {
            sum_[i] += from[i] * gain;
        }
        v.Position += static_cast<std::uint32_t>(count);
    }
    std::erase_if(voices_, [this](const Voice& v) { return v.Position >= Frames(v.Item); });
    for (std::size_t i = 0; i < 2 * frames; ++i) {
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(sum_[i], -1.0f, 1.0f) * 32767.0f));
    }
}

}  // namespace bk
