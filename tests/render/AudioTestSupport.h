/*
 * Makes clips of one constant level, runs a Mixer into a fresh buffer and measures how loud the
 * result is.
 */
#pragma once

// Clips and buffers for the sound tests.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "art/Synth.h"
#include "render/Mixer.h"

namespace taxi::testing {

inline constexpr int kRate = 44100;

inline std::shared_ptr<const art::Clip> Constant(float value, size_t length) {
    auto c = std::make_shared<art::Clip>();
    c->samples.assign(length, value);
    c->known = true;
    return c;
}

// Takes magnitudes, so {-0.8, 0.5} gives 0.8; an empty buffer gives 0.
inline float Peak(const std::vector<float>& buffer) {
    float peak = 0;
    for (float v : buffer) peak = std::max(peak, std::fabs(v));
    return peak;
}

// One float a frame; a negative count would become a huge size.
inline std::vector<float> Mix(render::Mixer& mixer, int frames) {
    std::vector<float> out(static_cast<size_t>(frames));
    mixer.Mix(out.data(), frames);
    return out;
}

}  // namespace taxi::testing
