#include "platform/sdl/sdl_sound.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

#include "data/wave.h"
#include "platform/sdl/sdl_handles.h"

namespace bk::platform {
namespace {

// The mixer's output: CD-like stereo at 48 kHz; 512 frames there are about 10.7 ms, short
// enough that a beep starts within the step that asked for it.
constexpr int kFrequency = 48000;
constexpr int kOutputChannels = 2;
constexpr int kBufferFrames = 512;
// Channels to begin with, and the most a burst of overlapping copies may grow them to. A game
// asks for at most one sound per 10 ms step and its beeps are short, so 32 are rarely all busy.
constexpr int kInitialChannels = 32;
constexpr int kMaxChannels = 256;

constexpr std::int32_t kSilence = -10000;  // attenuation in hundredths of a decibel

// The mixer's volume (0..MIX_MAX_VOLUME) for an attenuation: gain = 10^(dB / 20).
int MixerVolume(std::int32_t attenuation) {
    double gain = std::pow(10.0, attenuation / 2000.0);
    return static_cast<int>(std::lround(gain * MIX_MAX_VOLUME));
}

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

// The wave as a RIFF WAVE file again, so that SDL reads it and converts it to the mixer's
// format itself. Empty when the wave has a shape the file format cannot hold.
std::vector<std::uint8_t> RiffWave(const Wave& wave) {
    std::vector<std::uint8_t> out;
    bool bitsValid = wave.Float ? wave.BitsPerSample == 32
                                : (wave.BitsPerSample == 8 || wave.BitsPerSample == 16 || wave.BitsPerSample == 24 ||
                                   wave.BitsPerSample == 32);
    if (!bitsValid || wave.Channels < 1 || wave.Channels > 8 || wave.SampleRate <= 0) {
        return out;
    }
    std::uint32_t blockAlign = static_cast<std::uint32_t>(wave.Channels * wave.BitsPerSample / 8);
    // Whole frames only: a torn last frame would be noise at best.
    std::uint32_t dataSize = static_cast<std::uint32_t>(wave.Samples.size() / blockAlign * blockAlign);
    if (dataSize == 0) {
        return out;
    }
    std::uint32_t padded = dataSize + (dataSize & 1u);
    out.reserve(44 + padded);
    PutTag(out, "RIFF");
    PutLe(out, 36 + padded, 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutLe(out, 16, 4);
    PutLe(out, wave.Float ? 3 : 1, 2);  // IEEE float or integer PCM
    PutLe(out, static_cast<std::uint32_t>(wave.Channels), 2);
    PutLe(out, static_cast<std::uint32_t>(wave.SampleRate), 4);
    PutLe(out, static_cast<std::uint32_t>(wave.SampleRate) * blockAlign, 4);
    PutLe(out, blockAlign, 2);
    PutLe(out, static_cast<std::uint32_t>(wave.BitsPerSample), 2);
    PutTag(out, "data");
    PutLe(out, dataSize, 4);
    out.insert(out.end(), wave.Samples.begin(), wave.Samples.begin() + dataSize);
    if (padded != dataSize) {
        out.push_back(0);
    }
    return out;
}

}  // namespace

struct SdlSoundComponent::Impl {
    bool audioSubsystem = false;  // this component holds SDL's audio subsystem
    bool open = false;            // this component holds the mixer open
    int frequency = 0;            // as the mixer opened, which may differ from the request
    bool reported = false;        // the missing device has been said on standard error
    int lists = 0;                // wave lists bound to the component; they must go first

    void ReportSilence(const char* reason) {
        if (!reported) {
            std::fprintf(stderr, "Blinkett: no sound device (%s), playing silently\n", reason);
            reported = true;
        }
    }

    // Starts the chunk on a free channel at the given mixer volume. The channel is chosen here
    // rather than by the mixer so that its volume is set before the copy sounds; the mixer's
    // thread only ever frees channels, so the one found stays free until it is started. When
    // every channel is busy the mixer gets more rather than the new copy being dropped.
    bool Play(Mix_Chunk* chunk, int volume) {
        int channel = Mix_GroupAvailable(-1);
        while (channel < 0) {
            int count = Mix_AllocateChannels(-1);
            if (count >= kMaxChannels) {
                return false;
            }
            Mix_AllocateChannels(std::min(std::max(count * 2, kInitialChannels), kMaxChannels));
            channel = Mix_GroupAvailable(-1);
        }
        Mix_Volume(channel, volume);
        return Mix_PlayChannel(channel, chunk, 0) >= 0;
    }
};

SdlSoundComponent::SdlSoundComponent() : impl_(std::make_unique<Impl>()) {}

SdlSoundComponent::~SdlSoundComponent() {
    // Every chunk must be freed while the mixer that converted it is still open.
    assert(impl_->lists == 0 && "wave lists must be destroyed before their sound component");
    if (impl_->open) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
    }
    if (impl_->audioSubsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool SdlSoundComponent::Initialize() {
    if (impl_->open) {
        return true;
    }
    if (!impl_->audioSubsystem) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            impl_->ReportSilence(SDL_GetError());
            return false;
        }
        impl_->audioSubsystem = true;
    }
    if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, kOutputChannels, kBufferFrames) != 0) {
        impl_->ReportSilence(Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        impl_->audioSubsystem = false;
        return false;
    }
    impl_->open = true;
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    impl_->frequency = Mix_QuerySpec(&frequency, &format, &channels) != 0 ? frequency : kFrequency;
    if (Mix_AllocateChannels(-1) < kInitialChannels) {
        Mix_AllocateChannels(kInitialChannels);
    }
    return true;
}

bool SdlSoundComponent::Initialized() const {
    return impl_->open;
}

double SdlSoundComponent::BufferMs() const {
    return impl_->open && impl_->frequency > 0 ? 1000.0 * kBufferFrames / impl_->frequency : 0.0;
}

std::unique_ptr<WaveList> SdlSoundComponent::CreateWaveList() {
    return std::make_unique<SdlWaveList>(*this);
}

std::unique_ptr<SoundComponent> CreateSoundComponent() {
    return std::make_unique<SdlSoundComponent>();
}

struct SdlWaveList::Item {
    MixChunkPtr Chunk;        // none while the item is empty or the mixer refused the wave
    std::int32_t Volume = 0;  // attenuation in hundredths of a decibel
    std::uint64_t Plays = 0;
};

SdlWaveList::SdlWaveList(SdlSoundComponent& sound) : sound_(sound) {
    ++sound_.Internals().lists;
}

SdlWaveList::~SdlWaveList() {
    Clear();
    --sound_.Internals().lists;
}

void SdlWaveList::Clear() {
    items_.clear();
}

std::int32_t SdlWaveList::Add() {
    items_.push_back(std::make_unique<Item>());
    return static_cast<std::int32_t>(items_.size() - 1);
}

std::int32_t SdlWaveList::Count() const {
    return static_cast<std::int32_t>(items_.size());
}

void SdlWaveList::Fill(std::int32_t index, const Wave& wave) {
    if (index < 0 || index >= Count()) {
        return;
    }
    Item& item = *items_[static_cast<std::size_t>(index)];
    item.Chunk.reset();
    if (!sound_.Initialized()) {
        return;
    }
    std::vector<std::uint8_t> file = RiffWave(wave);
    if (file.empty()) {
        return;
    }
    SDL_RWops* source = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    if (source == nullptr) {
        return;
    }
    // The chunk holds its own copy, converted to the mixer's format; the file can go.
    item.Chunk.reset(Mix_LoadWAV_RW(source, 1));
}

void SdlWaveList::SetVolume(std::int32_t index, std::int32_t attenuation) {
    if (index >= 0 && index < Count()) {
        items_[static_cast<std::size_t>(index)]->Volume = std::clamp(attenuation, kSilence, 0);
    }
}

std::int32_t SdlWaveList::Volume(std::int32_t index) const {
    return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)]->Volume : 0;
}

void SdlWaveList::Play(std::int32_t index) {
    if (index < 0 || index >= Count()) {
        return;
    }
    Item& item = *items_[static_cast<std::size_t>(index)];
    ++item.Plays;
    if (item.Chunk != nullptr && sound_.Initialized()) {
        sound_.Internals().Play(item.Chunk.get(), MixerVolume(item.Volume));
    }
}

std::uint64_t SdlWaveList::PlayCount(std::int32_t index) const {
    return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)]->Plays : 0;
}

}  // namespace bk::platform
