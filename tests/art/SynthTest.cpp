/*
 * Synthesises the listed clips at one sample rate and checks their loudness, length and ending,
 * then checks the engine loop for a jump where it repeats.
 */
#include "art/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace taxi::art {
namespace {

constexpr int kRate = 44100;

float Peak(const std::vector<float>& samples) {
    float peak = 0;
    for (float v : samples) peak = std::max(peak, std::fabs(v));
    return peak;
}

TEST(SynthTest, EveryClipIsSoftAndEndsCleanly) {
    for (const std::string& name : ClipNames()) {
        Clip c = SynthesiseClip(name, kRate);
        EXPECT_TRUE(c.known) << name;
        // At 44100 samples a second this asks for more than 882 samples, or 20 ms. It also stops
        // the test before back() could read an empty clip.
        ASSERT_GT(c.samples.size(), static_cast<size_t>(kRate / 50)) << name;
        float peak = Peak(c.samples);
        EXPECT_GT(peak, 0.2f) << name;
        EXPECT_LE(peak, 0.61f) << name;  // headroom for several at once
        if (!c.loops) {
            EXPECT_NEAR(c.samples.back(), 0, 1e-3f) << name;
        }
    }
    // An unlisted name still has to give something audible, with known false to tell it apart.
    Clip other = SynthesiseClip("no-such-sound", kRate);
    EXPECT_FALSE(other.known);
    EXPECT_GT(Peak(other.samples), 0.1f);
}

TEST(SynthTest, TheEngineHumLoopsWithoutASeam) {
    Clip engine = SynthesiseClip("engine", kRate);
    ASSERT_TRUE(engine.loops);
    // The step over the loop point is no bigger than the steps inside the clip.
    float biggest = 0;
    for (size_t i = 1; i < engine.samples.size(); ++i) {
        biggest = std::max(biggest, std::fabs(engine.samples[i] - engine.samples[i - 1]));
    }
    // The extra 1% leaves room for rounding.
    EXPECT_LE(std::fabs(engine.samples.front() - engine.samples.back()), biggest * 1.01f);
}

}  // namespace
}  // namespace taxi::art
