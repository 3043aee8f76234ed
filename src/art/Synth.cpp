#include "art/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace taxi::art {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A clip being built: a buffer of a set length and the ways of adding voices into it.
class Builder {
public:
    Builder(int rate, double seconds)
        : rate_(rate), samples_(static_cast<size_t>(std::max(1.0, seconds * rate)), 0.0f) {}

    size_t Size() const { return samples_.size(); }
    double Time(size_t i) const { return static_cast<double>(i) / rate_; }

    // A sine at `freq` Hz from `start` s, decaying with time constant `decay` s after a
    // short attack; `bend` multiplies the frequency per second (1: steady).
    void Tone(double start, double freq, double amp, double decay, double attack = 0.005,
              double bend = 1.0) {
        double phase = 0;
        for (size_t i = StartIndex(start); i < samples_.size(); ++i) {
            double t = Time(i) - start;
            double env = amp * std::min(1.0, t / attack) * std::exp(-t / decay);
            if (env < 1e-5 && t > attack) break;
            double f = freq * std::pow(bend, t);
            phase += kTwoPi * f / rate_;
            samples_[i] += static_cast<float>(env * std::sin(phase));
        }
    }

    // A bell: a tone with its inharmonic partials.
    void Bell(double start, double freq, double amp, double decay) {
        Tone(start, freq, amp, decay, 0.002);
        Tone(start, freq * 2.76, amp * 0.35, decay * 0.5, 0.002);
        Tone(start, freq * 5.4, amp * 0.12, decay * 0.25, 0.002);
    }

    // Low-passed noise (one pole at `cutoff` Hz) decaying with `decay` s.
    void Noise(double start, double amp, double decay, double cutoff, uint32_t seed) {
        double k = 1 - std::exp(-kTwoPi * cutoff / rate_);
        double y = 0;
        uint32_t s = seed;
        for (size_t i = StartIndex(start); i < samples_.size(); ++i) {
            double t = Time(i) - start;
            double env = amp * std::min(1.0, t / 0.002) * std::exp(-t / decay);
            if (env < 1e-5 && t > 0.01) break;
            s = s * 1664525u + 1013904223u;
            double white = static_cast<double>(s >> 8) / 8388608.0 - 1.0;
            y += (white - y) * k;
            samples_[i] += static_cast<float>(env * y * 2.5);
        }
    }

    float& operator[](size_t i) { return samples_[i]; }

    Clip Finish(bool loops, float peak = 0.6f) {
        float max = 0;
        for (float v : samples_) max = std::max(max, std::fabs(v));
        if (max > 0) {
            for (float& v : samples_) v *= peak / max;
        }
        if (!loops) {
            // A few milliseconds of fade at the end, so that nothing clicks.
            size_t fade = std::min(samples_.size(), static_cast<size_t>(rate_ / 200));
            for (size_t i = 0; i < fade; ++i) {
                samples_[samples_.size() - 1 - i] *= static_cast<float>(i) / fade;
            }
        }
        Clip c;
        c.samples = std::move(samples_);
        c.sampleRate = rate_;
        c.loops = loops;
        c.known = true;
        return c;
    }

private:
    size_t StartIndex(double start) const {
        return std::min(samples_.size(), static_cast<size_t>(std::max(0.0, start) * rate_));
    }

    int rate_;
    std::vector<float> samples_;
};

Clip Engine(int rate) {
    // Half a second holding whole cycles of every partial (all multiples of 2 Hz), so the
    // loop point is seamless: a low firing rhythm over a soft rumble.
    const double seconds = 0.5;
    Builder b(rate, seconds);
    for (size_t i = 0; i < b.Size(); ++i) {
        double t = b.Time(i);
        double pulse = 0.65 + 0.35 * std::sin(kTwoPi * 28 * t);
        double v = 0.55 * std::sin(kTwoPi * 56 * t) + 0.3 * std::sin(kTwoPi * 112 * t + 0.7) +
                   0.14 * std::sin(kTwoPi * 168 * t + 1.9) + 0.06 * std::sin(kTwoPi * 224 * t);
        b[i] = static_cast<float>(v * pulse);
    }
    return b.Finish(true, 0.5f);
}

Clip Crash(int rate) {
    Builder b(rate, 0.7);
    b.Noise(0, 0.9, 0.12, 1800, 7);
    b.Noise(0.03, 0.5, 0.2, 700, 9);
    b.Tone(0, 70, 0.8, 0.12, 0.003, 0.5);
    for (double f : {410.0, 655.0, 980.0}) b.Tone(0.01, f, 0.12, 0.09);
    return b.Finish(false);
}

Clip Pickup(int rate) {
    Builder b(rate, 0.8);
    b.Bell(0, 1318.5, 0.5, 0.25);     // E6
    b.Bell(0.11, 1568.0, 0.5, 0.35);  // G6
    return b.Finish(false, 0.45f);
}

Clip Door(int rate) {
    Builder b(rate, 0.3);
    b.Tone(0, 95, 0.9, 0.06, 0.002, 0.35);
    b.Noise(0, 0.4, 0.03, 900, 3);
    b.Tone(0.05, 160, 0.15, 0.03);
    return b.Finish(false, 0.55f);
}

Clip Cash(int rate, double length) {
    Builder b(rate, length);
    // The drawer's clack, then the bell.
    b.Noise(0, 0.6, 0.02, 3000, 5);
    b.Noise(0.06, 0.5, 0.025, 2500, 6);
    b.Bell(0.1, 2093.0, 0.5, 0.35);  // C7
    b.Bell(0.1, 2637.0, 0.3, 0.3);   // E7
    return b.Finish(false, 0.45f);
}

Clip Success(int rate) {
    Clip register_ = Cash(rate, 1.2);
    Builder b(rate, 1.2);
    for (size_t i = 0; i < b.Size() && i < register_.samples.size(); ++i) {
        b[i] = register_.samples[i];
    }
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};  // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i) b.Bell(0.42 + 0.1 * i, notes[i], 0.35, 0.22 + 0.1 * i);
    return b.Finish(false, 0.5f);
}

Clip Click(int rate) {
    Builder b(rate, 0.06);
    b.Tone(0, 1800, 0.6, 0.008, 0.0005);
    b.Noise(0, 0.2, 0.004, 4000, 4);
    return b.Finish(false, 0.3f);
}

Clip Horn(int rate) {
    Builder b(rate, 0.45);
    for (size_t i = 0; i < b.Size(); ++i) {
        double t = b.Time(i);
        double env = std::min(1.0, t / 0.02) * std::min(1.0, (0.45 - t) / 0.06);
        double v = 0;
        for (double f : {370.0, 466.0}) {
            // A soft square: the first odd harmonics.
            v += std::sin(kTwoPi * f * t) + std::sin(kTwoPi * 3 * f * t) / 5;
        }
        b[i] = static_cast<float>(env * v);
    }
    return b.Finish(false, 0.4f);
}

Clip Jingle(int rate) {
    // The promotion's tune: a bright bell melody over a soft bass, two bars at 132 beats a
    // minute, ending on a held chord.
    constexpr double kBeat = 60.0 / 132.0;
    Builder b(rate, 8 * kBeat + 1.0);
    struct Note {
        double beat, freq, length;
    };
    constexpr Note kMelody[] = {{0, 659.25, 0.5},    {0.5, 783.99, 0.5}, {1, 1046.5, 1},
                                {2, 987.77, 0.5},    {2.5, 880.0, 0.5},  {3, 783.99, 1},
                                {4, 880.0, 0.5},     {4.5, 987.77, 0.5}, {5, 1046.5, 0.5},
                                {5.5, 1174.66, 0.5}, {6, 1318.51, 2}};
    for (const Note& n : kMelody) b.Bell(n.beat * kBeat, n.freq, 0.4, 0.18 + 0.22 * n.length);
    constexpr double kBass[] = {130.81, 98.0, 110.0, 130.81};  // C3 G2 A2 C3
    for (int i = 0; i < 4; ++i) b.Tone(2 * i * kBeat, kBass[i], 0.45, 0.5, 0.02);
    for (double f : {523.25, 659.25, 783.99}) b.Tone(6 * kBeat, f, 0.12, 0.7, 0.03);
    return b.Finish(false, 0.5f);
}

Clip Blip(int rate) {
    Builder b(rate, 0.15);
    b.Tone(0, 880, 0.5, 0.04);
    Clip c = b.Finish(false, 0.3f);
    c.known = false;
    return c;
}

struct Recipe {
    const char* name;
    Clip (*make)(int rate);
};

constexpr Recipe kRecipes[] = {
    {"engine", Engine}, {"crash", Crash},     {"pickup", Pickup},
    {"door", Door},     {"success", Success}, {"cash", [](int rate) { return Cash(rate, 0.8); }},
    {"click", Click},   {"horn", Horn},       {"jingle", Jingle},
};

}  // namespace

Clip SynthesiseClip(std::string_view name, int sampleRate) {
    for (const Recipe& r : kRecipes) {
        if (name == r.name) return r.make(sampleRate);
    }
    return Blip(sampleRate);
}

std::vector<std::string> ClipNames() {
    std::vector<std::string> names;
    for (const Recipe& r : kRecipes) names.emplace_back(r.name);
    return names;
}

}  // namespace taxi::art
