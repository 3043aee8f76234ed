#pragma once

// Sound for the window: a mixer of synthesised clips, the bridge that keeps it in step with
// the world's sound sources, and the SDL audio device that pulls samples from it.

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Media.h"
#include "engine/Ref.h"
#include "platform/sdl/Synth.h"

namespace taxi {
class World;
}

namespace taxi::sdl {

// Adds playing voices into a buffer. Not thread-safe: the device calls Mix() under its
// lock and so must everyone else.
class Mixer {
public:
    using VoiceId = uint64_t;

    // Starts (or restarts from the beginning) the voice `id`.
    void Start(VoiceId id, std::shared_ptr<const Clip> clip, bool loop, float gain, float rate = 1);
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
        std::shared_ptr<const Clip> clip;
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

// The sound every frame asks for: starts a source's voice when its play count grows, keeps
// looping ones going with their volume (scaled by the master volume; the engine's hum also
// rises in pitch with it), stops voices whose source stopped, went inactive or was
// destroyed, and tells a source when its one-shot sound has ended.
class SoundPlayer {
public:
    SoundPlayer(Mixer& mixer, int sampleRate) : mixer_(mixer), sampleRate_(sampleRate) {}

    void Sync(World& world, bool muted);
    // A sound of the window's own (the tick of a control); the master volume applies.
    void PlayOnce(const std::string& clip, float gain);
    void StopAll();
    // The clip of that name, synthesised on first use.
    std::shared_ptr<const Clip> GetClip(const std::string& name);
    void AddClip(const std::string& name, std::shared_ptr<const Clip> clip);

private:
    struct Source {
        Ref<SoundSource> source;
        unsigned plays = 0;
        Mixer::VoiceId voice = 0;
        bool started = false;  // a voice was started and not yet seen to end
        bool seen = false;
    };
    Mixer& mixer_;
    int sampleRate_;
    std::unordered_map<std::string, std::shared_ptr<const Clip>> clips_;
    std::unordered_map<const SoundSource*, Source> sources_;
    Mixer::VoiceId nextVoice_ = 1;
};

// The audio device: SDL pulls mixed samples on its own thread.
class AudioDevice {
public:
    // Null (with `error` set) when there is no audio device; the game then runs silent.
    static std::unique_ptr<AudioDevice> Open(std::string& error);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    void SetPaused(bool paused);
    void Sync(World& world, bool muted);
    void PlayOnce(const std::string& clip, float gain);
    int SampleRate() const { return sampleRate_; }

private:
    AudioDevice() = default;
    static void Callback(void* self, uint8_t* stream, int bytes);

    uint32_t device_ = 0;
    int sampleRate_ = 44100;
    int channels_ = 2;
    Mixer mixer_;
    std::unique_ptr<SoundPlayer> player_;
    std::vector<float> mono_;
    // The game's clips, made on a thread of their own while the first frames are drawn.
    using Clips = std::vector<std::pair<std::string, std::shared_ptr<const Clip>>>;
    std::future<Clips> made_;
};

}  // namespace taxi::sdl
