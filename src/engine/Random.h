#pragma once

#include <cstdint>
#include <random>

namespace taxi {

// The shared random generator. Its seed can be read back and set; setting it restarts the
// sequence, so a seed fully determines the draws that follow.
class Random {
public:
    explicit Random(int32_t seed = 1) { SetSeed(seed); }

    int32_t Seed() const { return seed_; }
    void SetSeed(int32_t seed) {
        seed_ = seed;
        engine_.seed(static_cast<uint32_t>(seed));
    }

    // A uniform integer in [0, n); 0 when n is 0 or less.
    int32_t Below(int32_t n) {
        if (n <= 1) return 0;
        // Rejection keeps every value equally likely, and the same on every library.
        uint32_t bound = static_cast<uint32_t>(n);
        uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
        uint32_t v;
        do v = engine_();
        while (v >= limit);
        return static_cast<int32_t>(v % bound);
    }
    // A uniform integer in [lo, hi).
    int32_t Range(int32_t lo, int32_t hi) { return hi <= lo ? lo : lo + Below(hi - lo); }
    // A uniform float in [0, 1).
    float Value() { return static_cast<float>(engine_() >> 8) * (1.0f / 16777216.0f); }

private:
    int32_t seed_ = 1;
    std::mt19937 engine_;
};

}  // namespace taxi
