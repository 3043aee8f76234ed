/*
 * Voices sit in a list keyed by id, and Mix() adds them one after another into a mono buffer. The
 * setters only store targets, which Mix() picks up at its next buffer; for an id not in the list
 * they do nothing. Mix() also drops the voices that have ended, so a later SetGain() or SetRate()
 * cannot revive them, only Start().
 */
#include "render/Mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/Math.h"

namespace taxi::render {

namespace {

// Sums above this level are bent down smoothly instead of clipping.
constexpr float kKnee = 0.7f;

// The bend leaves the knee with slope 1, so there is no corner, and levels off towards 1: an input
// of 1.0 gives 0.7 + 0.3 * tanh(1), about 0.93.
float SoftLimit(float x) {
    float a = std::fabs(x);
    if (a <= kKnee) return x;
    float over = (a - kKnee) / (1 - kKnee);
    float bent = kKnee + (1 - kKnee) * std::tanh(over);
    return x < 0 ? -bent : bent;
}

}  // namespace

Mixer::Voice* Mixer::Find(VoiceId id) {
    for (Voice& v : voices_) {
        if (v.id == id) return &v;
    }
    return nullptr;
}

const Mixer::Voice* Mixer::Find(VoiceId id) const {
    for (const Voice& v : voices_) {
        if (v.id == id) return &v;
    }
    return nullptr;
}

void Mixer::Start(VoiceId id, std::shared_ptr<const art::Clip> clip, bool loop, float gain,
                  float rate) {
    Voice* v = Find(id);
    if (!v) {
        voices_.push_back(Voice{id, nullptr});
        v = &voices_.back();
    }
    v->clip = std::move(clip);
    v->position = 0;
    v->rate = std::max(rate, 0.01f);
    v->gain = std::max(gain, 0.0f);
    // A new sound starts at its level at once; only later changes glide.
    v->applied = v->gain * (muted_ ? 0.0f : master_);
    v->loop = loop;
    // A null or empty clip is done from the start, so Mix() skips it before touching its samples.
    v->done = !v->clip || v->clip->samples.empty();
}

void Mixer::Stop(VoiceId id) {
    std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

void Mixer::SetGain(VoiceId id, float gain) {
    if (Voice* v = Find(id)) v->gain = std::max(gain, 0.0f);
}

void Mixer::SetRate(VoiceId id, float rate) {
    if (Voice* v = Find(id)) v->rate = std::max(rate, 0.01f);
}

bool Mixer::IsPlaying(VoiceId id) const {
    const Voice* v = Find(id);
    return v && !v->done;
}

void Mixer::SetMasterVolume(float volume) {
    master_ = Clamp01(volume);
}

void Mixer::Mix(float* out, int frames) {
    std::fill(out, out + frames, 0.0f);
    const float overall = muted_ ? 0.0f : master_;
    for (Voice& v : voices_) {
        if (v.done) continue;
        const std::vector<float>& s = v.clip->samples;
        const double size = static_cast<double>(s.size());
        const float from = v.applied, to = v.gain * overall;
        for (int i = 0; i < frames; ++i) {
            if (v.position >= size) {
                if (!v.loop) {
                    v.done = true;
                    break;
                }
                // Keeps the fraction past the end, so a loop stays in time: position 10.5 in a
                // clip of 10 samples goes on at 0.5.
                v.position = std::fmod(v.position, size);
            }
            size_t i0 = static_cast<size_t>(v.position);
            size_t i1 = i0 + 1 < s.size() ? i0 + 1 : (v.loop ? 0 : i0);
            float frac = static_cast<float>(v.position - static_cast<double>(i0));
            float sample = s[i0] + (s[i1] - s[i0]) * frac;
            // Counting from i + 1 makes the last frame land exactly on `to`, where the next
            // buffer's glide begins.
            float gain = from + (to - from) * (static_cast<float>(i + 1) / frames);
            out[i] += sample * gain;
            v.position += v.rate;
        }
        v.applied = to;
        if (!v.loop && v.position >= size) v.done = true;
    }
    std::erase_if(voices_, [](const Voice& v) { return v.done; });
    for (int i = 0; i < frames; ++i) out[i] = SoftLimit(out[i]);
}

}  // namespace taxi::render
