#pragma once

// What the world's sound sources sound like from frame to frame, played through a Mixer.

#include <memory>
#include <string>
#include <unordered_map>

#include "art/Synth.h"
#include "engine/Media.h"
#include "engine/Ref.h"
#include "render/Mixer.h"

namespace taxi {
class World;
}

namespace taxi::render {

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
    std::shared_ptr<const art::Clip> GetClip(const std::string& name);
    void AddClip(const std::string& name, std::shared_ptr<const art::Clip> clip);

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
    std::unordered_map<std::string, std::shared_ptr<const art::Clip>> clips_;
    std::unordered_map<const SoundSource*, Source> sources_;
    Mixer::VoiceId nextVoice_ = 1;
};

}  // namespace taxi::render
