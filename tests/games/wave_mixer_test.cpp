#include "games/wave_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "data/settings.h"
#include "data/wave.h"

namespace bk {
namespace {

// A 16-bit mono wave of `frames` samples all at `value`.
Wave Flat(int rate, std::size_t frames, std::int16_t value) {
    Wave w;
    w.Channels = 1;
    w.SampleRate = rate;
    w.BitsPerSample = 16;
    for (std::size_t i = 0; i < frames; ++i) {
        w.Samples.push_back(static_cast<std::uint8_t>(value & 0xFF));
        w.Samples.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    }
    return w;
}

TEST(WaveMixerTest, CopiesOverlapAtTheVolumeTheirItemHadWhenStarted) {
    WaveMixer mixer;
    const std::int32_t beep = mixer.Add();
    mixer.Fill(beep, Flat(48000, 100, 8000));
    std::vector<std::int16_t> out(2 * 150);

    mixer.Play(beep);
    mixer.Mix(out.data(), 50);
    EXPECT_EQ(out[0], out[1]) << "mono on both sides";
    EXPECT_NEAR(out[0], 8000, 1);
    // A second copy starts half-way through the first, at half volume on the desktop's scale
    // (-10 dB: 41/128); the first goes on as it was.
    mixer.SetVolume(beep, VolumeToAttenuation(50));
    mixer.Play(beep);
    ASSERT_EQ(mixer.Voices().size(), 2u);
    mixer.Mix(out.data(), 150);
    EXPECT_NEAR(out[0], 8000 + 8000 * 41 / 128, 2);
    EXPECT_NEAR(out[2 * 60], 8000 * 41 / 128, 2) << "the first copy has ended";
    EXPECT_EQ(out[2 * 120], 0) << "both have ended";
    EXPECT_TRUE(mixer.Voices().empty());
    EXPECT_EQ(mixer.PlayCount(beep), 2u);
}

TEST(WaveMixerTest, LoudMixesClipInsteadOfWrapping) {
    WaveMixer mixer;
    const std::int32_t beep = mixer.Add();
    mixer.Fill(beep, Flat(48000, 10, 30000));
    for (int i = 0; i < 3; ++i) {
        mixer.Play(beep);
    }
    std::vector<std::int16_t> out(20);
    mixer.Mix(out.data(), 10);
    EXPECT_EQ(out[0], 32767);
}

TEST(WaveMixerTest, WavesOfOtherRatesAndShapesBecome48kHzStereo) {
    struct Case {
        int rate;
        std::size_t frames;
        std::size_t expected;
    };
    for (const Case& c : {Case{22050, 2205, 4800}, Case{44100, 441, 480}, Case{48000, 480, 480}, Case{8000, 80, 480}}) {
        EXPECT_EQ(ToMixerFormat(Flat(c.rate, c.frames, 1000)).size(), 2 * c.expected) << c.rate;
    }
    Wave stereo8;
    stereo8.Channels = 2;
    stereo8.SampleRate = 48000;
    stereo8.BitsPerSample = 8;
    stereo8.Samples = {255, 0, 128, 128};
    std::vector<float> s = ToMixerFormat(stereo8);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_NEAR(s[0], 127.0f / 128, 1e-6);
    EXPECT_NEAR(s[1], -1.0f, 1e-6);
    EXPECT_EQ(s[2], 0.0f);
    // What cannot be read plays nothing, and an item without a sound neither.
    Wave odd = Flat(48000, 10, 1);
    odd.BitsPerSample = 12;
    EXPECT_TRUE(ToMixerFormat(odd).empty());
    WaveMixer mixer;
    mixer.Fill(mixer.Add(), odd);
    mixer.Play(0);
    mixer.Play(7);
    EXPECT_TRUE(mixer.Voices().empty());
}

TEST(WaveMixerTest, SavedVoicesGoOnFromTheSameSample) {
    WaveMixer a;
    WaveMixer b;
    Wave ramp = Flat(48000, 300, 0);
    for (std::size_t i = 0; i < 300; ++i) {
        auto v = static_cast<std::int16_t>(i * 100);
        ramp.Samples[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
        ramp.Samples[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    a.Fill(a.Add(), ramp);
    b.Fill(b.Add(), ramp);
    a.Play(0);
    std::vector<std::int16_t> outA(400), outB(400);
    a.Mix(outA.data(), 123);
    // An item that does not exist and a copy that has ended are left out.
    std::vector<WaveMixer::Voice> saved = a.Voices();
    saved.push_back({5, 0, 128});
    saved.push_back({0, 300, 128});
    b.SetVoices(saved);
    EXPECT_EQ(b.Voices(), a.Voices());
    a.Mix(outA.data(), 200);
    b.Mix(outB.data(), 200);
    EXPECT_EQ(outA, outB);
}

}  // namespace
}  // namespace bk
