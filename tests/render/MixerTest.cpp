/*
 * Plays constant and ramp clips through a mixer and compares the blocks of samples that come out
 * with levels worked out by hand. Each case builds its own mixer, but voices and volumes carry
 * over from one Mix() to the next, so the order and length of those calls are part of what is
 * tested.
 */
#include "render/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "AudioTestSupport.h"

namespace taxi::render {
namespace {

using testing::Constant;
using testing::Mix;
using testing::Peak;

TEST(MixerTest, MasterVolumeAndMuteScaleEverySound) {
    const struct {
        float master;
        bool muted;
        float level;
    } cases[] = {{1, false, 0.5f}, {0.5f, false, 0.25f}, {0.2f, false, 0.1f},
                 {0, false, 0},    {1, true, 0},         {0.5f, true, 0}};
    for (const auto& c : cases) {
        Mixer mixer;
        mixer.SetMasterVolume(c.master);
        mixer.SetMuted(c.muted);
        mixer.Start(1, Constant(0.5f, 100000), true, 1);
        // Every sample is compared, so a volume set before the start must hold from the first one,
        // without a glide.
        std::vector<float> out = Mix(mixer, 512);
        for (float v : out) ASSERT_NEAR(v, c.level, 1e-5f) << c.master << " " << c.muted;
    }
}

TEST(MixerTest, ChangesOfVolumeGlideAcrossABuffer) {
    Mixer mixer;
    mixer.Start(1, Constant(0.5f, 100000), true, 1);
    // Brings the voice to its full 0.5 first, so that the next block has a level to fall from.
    Mix(mixer, 256);
    mixer.SetMasterVolume(0);  // as the game goes quiet, or is muted
    std::vector<float> out = Mix(mixer, 256);
    EXPECT_GT(out.front(), 0.49f);
    EXPECT_NEAR(out.back(), 0, 1e-6f);
    EXPECT_TRUE(std::is_sorted(out.rbegin(), out.rend()));
    EXPECT_EQ(Peak(Mix(mixer, 256)), 0);
    mixer.SetMasterVolume(1);
    mixer.SetGain(1, 0.5f);
    // Takes up the glide from silence; only the block after it is measured, at 0.5 * 0.5 = 0.25.
    Mix(mixer, 256);
    EXPECT_NEAR(Mix(mixer, 256).back(), 0.25f, 1e-5f);
}

TEST(MixerTest, OneShotsEndWhileLoopsGoOn) {
    Mixer mixer;
    mixer.Start(1, Constant(0.3f, 100), false, 1);
    mixer.Start(2, Constant(0.2f, 100), true, 1);
    std::vector<float> out = Mix(mixer, 300);
    EXPECT_NEAR(out[50], 0.5f, 1e-5f);
    EXPECT_NEAR(out[250], 0.2f, 1e-5f);  // the one-shot is over, the loop carries on
    EXPECT_FALSE(mixer.IsPlaying(1));
    EXPECT_TRUE(mixer.IsPlaying(2));
    EXPECT_EQ(mixer.VoiceCount(), 1u);
    mixer.Stop(2);
    EXPECT_FALSE(mixer.IsPlaying(2));
    EXPECT_EQ(Peak(Mix(mixer, 64)), 0);
}

TEST(MixerTest, StartingAgainPlaysFromTheBeginning) {
    auto ramp = std::make_shared<art::Clip>();
    for (int i = 0; i < 1000; ++i) ramp->samples.push_back(i / 2000.0f);
    Mixer mixer;
    mixer.Start(7, ramp, false, 1);
    Mix(mixer, 600);
    mixer.Start(7, ramp, false, 1);
    // Had the first playing gone on, sample 600 would give 0.3 here instead of 0.
    std::vector<float> out = Mix(mixer, 4);
    EXPECT_NEAR(out[0], 0, 1e-6f);
    EXPECT_NEAR(out[3], 3 / 2000.0f, 1e-6f);
    // Twice the rate: the clip is through in half the samples.
    mixer.Start(8, ramp, false, 1, 2);
    mixer.Stop(7);
    // At double rate 499 samples use up 998 of the clip's 1000; two more pass its end.
    Mix(mixer, 499);
    EXPECT_TRUE(mixer.IsPlaying(8));
    Mix(mixer, 2);
    EXPECT_FALSE(mixer.IsPlaying(8));
}

TEST(MixerTest, LoudSumsAreBentDownNotClipped) {
    Mixer mixer;
    for (int i = 0; i < 3; ++i)
        mixer.Start(static_cast<Mixer::VoiceId>(i), Constant(0.6f, 1000), true, 1);
    // The three voices add up to 1.8; plain clipping would give exactly 1, which the strict bound
    // below rejects.
    float v = Mix(mixer, 16)[8];
    EXPECT_LT(v, 1.0f);
    EXPECT_GT(v, 0.9f);
    Mixer quiet;
    quiet.Start(1, Constant(0.6f, 1000), true, 1);
    EXPECT_NEAR(Mix(quiet, 16)[8], 0.6f, 1e-6f);  // below the knee nothing changes
}

}  // namespace
}  // namespace taxi::render
