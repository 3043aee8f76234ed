#pragma once

// The window's sound: the SDL audio device, which plays what render/'s Mixer mixes.

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "art/Synth.h"
#include "render/Mixer.h"
#include "render/SoundPlayer.h"

namespace taxi {
class World;
}

namespace taxi::sdl {

// SDL pulls the mixed samples on a thread of its own; the frame loop syncs the sources.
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

    // A video's own sounds: while a video plays the device plays them instead of the game's,
    // whose voices wait where they were and carry on after it.
    void BeginVideoSound(bool muted);
    void PlayVideoSound(const std::string& clip, bool loop, float gain, float rate);
    void EndVideoSound();
    int SampleRate() const { return sampleRate_; }

private:
    AudioDevice() = default;
    static void Callback(void* self, uint8_t* stream, int bytes);
    // Makes the clips wanted first, and sets the others going on a thread of their own.
    void StartMakingClips();

    uint32_t device_ = 0;
    int sampleRate_ = 44100;
    int channels_ = 2;
    render::Mixer mixer_;
    render::Mixer videoMixer_;
    bool videoPlaying_ = false;  // read by the sound thread under the device's lock
    render::Mixer::VoiceId nextVideoVoice_ = 1;
    std::unique_ptr<render::SoundPlayer> player_;
    std::vector<float> mono_;
    int syncs_ = 0;
    // The game's clips, made on a thread of their own from the second frame.
    using Clips = std::vector<std::pair<std::string, std::shared_ptr<const art::Clip>>>;
    std::future<Clips> made_;
    // Set when the device goes: the clips not made yet are not wanted.
    std::atomic<bool> stopMaking_{false};
};

}  // namespace taxi::sdl
