#pragma once

// The sound the window plays, as samples: playing voices of synthesised clips added into a
// buffer, with the master volume, muting, and a soft limit instead of clipping.

#include <cstdint>
#include <memory>
#include <vector>

#include "art/Synth.h"

namespace taxi::render {

// Adds playing voices into a buffer. Not thread-safe: the audio device calls Mix() under its
// lock and so must everyone else.
class Mixer {
public:
    using VoiceId = uint64_t;

    // Starts (or restarts from the beginning) the voice `id`.
    void Start(VoiceId id, std::shared_ptr<const art::Clip> clip, bool loop, float gain,
               float rate = 1);
    void Stop(VoiceId id);
    void SetGain(VoiceId id, float gain);
    // Playback speed: 1 plays the clip as made, 2 an octave up.
    void SetRate(VoiceId id, float rate);
    // False once a voice was stopped or a voice that does not loop reached its end (the
    // mixer then forgets it).
    bool IsPlaying(VoiceId id) const;
    size_t VoiceCount() const { return voices_.size(); }

    void SetMasterVolume(float volume);
    void SetMuted(bool muted) { muted_ = muted; }
    bool Muted() const { return muted_; }

    // Writes `frames` mono samples into `out`. Gain changes glide across the buffer, so
    // that a volume that follows the throttle does not crackle.
    void Mix(float* out, int frames);

private:
    struct Voice {
        VoiceId id;
        std::shared_ptr<const art::Clip> clip;
        double position = 0;  // in samples of the clip
        float rate = 1;
        float gain = 1;     // asked for
        float applied = 1;  // reached at the end of the last buffer
        bool loop = false;
        bool done = false;
    };
    Voice* Find(VoiceId id);
    const Voice* Find(VoiceId id) const;

    std::vector<Voice> voices_;
    float master_ = 1;
    bool muted_ = false;
};

}  // namespace taxi::render
