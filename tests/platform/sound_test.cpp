// Wave lists on SDL's dummy audio driver, which mixes in real time without a device: copies of
// one sound overlap, the volume reaches the mixer, and without a device the lists only count.
#include "platform/sdl/sdl_sound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/wave.h"
#include "platform/headless.h"

namespace bk {
namespace {

// A tone of `ms` milliseconds in the given shape, samples written as a WAVE file stores them.
Wave Tone(int ms, int channels = 1, int bits = 16, bool isFloat = false, int rate = 22050) {
    Wave wave;
    wave.Channels = channels;
    wave.SampleRate = rate;
    wave.BitsPerSample = bits;
    wave.Float = isFloat;
    // Frames are whole milliseconds of the rate, truncated. For example, 22050 * 2000 / 1000 =
    // 44100 frames, which is 88200 bytes at 16-bit mono.
    int frames = rate * ms / 1000;
    int bytes = bits / 8;
    for (int i = 0; i < frames; ++i) {
        // Half of full scale keeps every scaled sample inside its range, with room to spare.
        double v = 0.5 * std::sin(i * 0.1);
        for (int c = 0; c < channels; ++c) {
            std::uint32_t raw = 0;
            if (isFloat) {
                float f = static_cast<float>(v);
                std::memcpy(&raw, &f, 4);
            } else if (bits == 8) {
                // 8-bit samples are unsigned and centred on 128. For example, v = 0.5 gives 128 +
                // lround(63.5) = 192.
                raw = static_cast<std::uint32_t>(128 + std::lround(v * 127));
            } else {
                // Signed widths scale to their largest positive value, 32767 for 16 bits. A
                // negative result wraps in the uint32, and its two's-complement low bytes are what
                // get written.
                raw = static_cast<std::uint32_t>(std::lround(v * ((1u << (bits - 1)) - 1)));
            }
            for (int b = 0; b < bytes; ++b) {
                // Only the low `bytes` bytes are stored, lowest first, as WAVE keeps them.
                wave.Samples.push_back(static_cast<std::uint8_t>(raw >> (8 * b)));
            }
        }
    }
    return wave;
}

std::vector<int> PlayingChannels() {
    std::vector<int> playing;
    // Mix_AllocateChannels(-1) only reports the current channel count. It does not change it.
    for (int i = 0; i < Mix_AllocateChannels(-1); ++i) {
        if (Mix_Playing(i) != 0) {
            playing.push_back(i);
        }
    }
    return playing;
}

class WaveListTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseHeadlessDrivers();
        // A fresh component is created for each test, after the headless drivers are chosen.
        ASSERT_TRUE(sound_.Initialize());
    }
    platform::SdlSoundComponent sound_;
};

TEST_F(WaveListTest, TheMixerBufferIsAboutTenMilliseconds) {
    EXPECT_GE(sound_.BufferMs(), 5.0);
    EXPECT_LE(sound_.BufferMs(), 12.0);
}

TEST_F(WaveListTest, CopiesOfOneSoundOverlap) {
    platform::SdlWaveList waves(sound_);
    // `other` is never filled. Its zero count shows that plays are counted per item.
    std::int32_t beep = waves.Add();
    std::int32_t other = waves.Add();
    waves.Fill(beep, Tone(2000));
    waves.Play(beep);
    // The second play takes a second mixer channel instead of restarting the first. The 2000 ms
    // tone is still sounding when the channels are counted.
    waves.Play(beep);
    EXPECT_EQ(waves.PlayCount(beep), 2u);
    EXPECT_EQ(waves.PlayCount(other), 0u);
    EXPECT_EQ(PlayingChannels().size(), 2u);
}

TEST_F(WaveListTest, BusyChannelsGrowInsteadOfDroppingASound) {
    platform::SdlWaveList waves(sound_);
    std::int32_t beep = waves.Add();
    waves.Fill(beep, Tone(3000));
    int before = Mix_AllocateChannels(-1);
    // With a 3000 ms tone, three more copies than there are channels must all still be playing.
    // This only holds if the list allocates more channels.
    for (int i = 0; i < before + 3; ++i) {
        waves.Play(beep);
    }
    EXPECT_GT(Mix_AllocateChannels(-1), before);
    EXPECT_EQ(PlayingChannels().size(), static_cast<std::size_t>(before + 3));
}

TEST_F(WaveListTest, EachCopyPlaysAtTheItemsVolume) {
    struct Case {
        std::int32_t attenuation;
        std::int32_t stored;  // clamped to silence..full
        int mixerVolume;      // of 128
    };
    // The pairs fit 128 × 10^(attenuation / 2000), rounded. For example, -600 gives 128 × 0.501 ≈
    // 64, and -2000 gives 12.8, which rounds to 13. Values below -10000 or above 0 are stored
    // clamped.
    const Case cases[] = {
        {0, 0, 128}, {-600, -600, 64}, {-2000, -2000, 13}, {-10000, -10000, 0}, {-20000, -10000, 0}, {500, 0, 128},
    };
    platform::SdlWaveList waves(sound_);
    std::int32_t beep = waves.Add();
    waves.Fill(beep, Tone(2000));
    for (const Case& c : cases) {
        // All channels are halted first, so the single playing channel is the copy just started.
        Mix_HaltChannel(-1);
        waves.SetVolume(beep, c.attenuation);
        EXPECT_EQ(waves.Volume(beep), c.stored);
        waves.Play(beep);
        std::vector<int> playing = PlayingChannels();
        ASSERT_EQ(playing.size(), 1u);
        // A volume of -1 reads the channel's volume without setting it.
        EXPECT_EQ(Mix_Volume(playing[0], -1), c.mixerVolume) << c.attenuation;
    }
    // A later volume is the new copy's; the copy already playing keeps its own.
    Mix_HaltChannel(-1);
    waves.SetVolume(beep, 0);
    waves.Play(beep);
    waves.SetVolume(beep, -600);
    waves.Play(beep);
    std::vector<int> playing = PlayingChannels();
    ASSERT_EQ(playing.size(), 2u);
    // The two copies may occupy either channel, so their volumes are compared as a sum.
    EXPECT_EQ(Mix_Volume(playing[0], -1) + Mix_Volume(playing[1], -1), 128 + 64);
}

TEST_F(WaveListTest, EveryWaveShapeThePackagesMayHoldPlays) {
    struct Case {
        int channels, bits;
        bool isFloat;
        int rate;
        bool plays;
    };
    const Case cases[] = {
        {1, 8, false, 11025, true},  {1, 16, false, 22050, true},  {2, 16, false, 44100, true},
        {1, 24, false, 48000, true}, {2, 32, false, 8000, true},   {1, 32, true, 48000, true},
        {6, 16, false, 48000, true}, {1, 12, false, 22050, false},
    };
    platform::SdlWaveList waves(sound_);
    for (const Case& c : cases) {
        Mix_HaltChannel(-1);
        std::int32_t item = waves.Add();
        // The 12-bit case is a well-formed 16-bit tone that is then relabelled. Only its declared
        // width is unusual.
        Wave wave = c.bits == 12 ? Tone(500) : Tone(500, c.channels, c.bits, c.isFloat, c.rate);
        wave.BitsPerSample = c.bits;
        waves.Fill(item, wave);
        waves.Play(item);
        EXPECT_EQ(PlayingChannels().size(), c.plays ? 1u : 0u)
            << c.channels << " channels, " << c.bits << (c.isFloat ? " bits float" : " bits") << ": " << Mix_GetError();
        // A play that produces no sound is still counted.
        EXPECT_EQ(waves.PlayCount(item), 1u);
    }
    // An empty item and indexes outside the list play nothing and count nothing.
    Mix_HaltChannel(-1);
    std::int32_t empty = waves.Add();
    waves.Play(empty);
    waves.Play(-1);
    // Count() is one past the last index.
    waves.Play(waves.Count());
    EXPECT_TRUE(PlayingChannels().empty());
    // The empty item counts its play. An index outside the list has no count at all.
    EXPECT_EQ(waves.PlayCount(empty), 1u);
    EXPECT_EQ(waves.PlayCount(-1), 0u);
}

TEST(WaveListSilent, WithoutADeviceItSaysSoOnceAndOnlyCounts) {
    // A driver name that cannot exist makes Initialize fail, whatever the machine has.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    platform::SdlSoundComponent sound;
    ::testing::internal::CaptureStderr();
    bool first = sound.Initialize();
    // The second attempt checks that the failure is reported only once. Standard error must still
    // hold exactly one line.
    bool second = sound.Initialize();
    std::string said = ::testing::internal::GetCapturedStderr();
    test::UseHeadlessDrivers();
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(sound.Initialized());
    EXPECT_EQ(sound.BufferMs(), 0.0);
    EXPECT_EQ(said.find("Blinkett: no sound device ("), 0u) << said;
    EXPECT_NE(said.find("), playing silently\n"), std::string::npos) << said;
    // The only newline is the last character, so the report is a single line.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;

    // The list still keeps counts and volumes when the component never initialized, although
    // nothing is heard.
    platform::SdlWaveList waves(sound);
    std::int32_t beep = waves.Add();
    waves.Fill(beep, Tone(100));
    waves.SetVolume(beep, -300);
    waves.Play(beep);
    waves.Play(beep);
    EXPECT_EQ(waves.PlayCount(beep), 2u);
    EXPECT_EQ(waves.Volume(beep), -300);
}

}  // namespace
}  // namespace bk
