/*
 * Keeps the mixer's voices in step with the sound sources of the world. Sync() is meant to run
 * repeatedly: it marks every entry unseen, starts, updates or stops a voice for each source it
 * meets, then drops the entries left unmarked. Clips are kept by name and shared by Sync() and
 * PlayOnce().
 */
#include "render/SoundPlayer.h"

#include <cmath>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/World.h"

namespace taxi::render {

namespace {

// The engine's hum runs faster as its volume (the throttle) rises.
float EnginePitch(float volume) {
    // Runs from 0.8 at rest to 1.3 at full volume; half volume gives 1.05.
    return 0.8f + 0.5f * Clamp01(volume);
}

}  // namespace

void SoundPlayer::AddClip(const std::string& name, std::shared_ptr<const art::Clip> clip) {
    // A name already present keeps its clip, so a clip must be added before its name is first
    // played to take effect.
    clips_.emplace(name, std::move(clip));
}

std::shared_ptr<const art::Clip> SoundPlayer::GetClip(const std::string& name) {
    auto it = clips_.find(name);
    if (it != clips_.end()) return it->second;
    auto clip = std::make_shared<const art::Clip>(art::SynthesiseClip(name, sampleRate_));
    clips_.emplace(name, clip);
    return clip;
}

void SoundPlayer::Sync(World& world, bool muted) {
    mixer_.SetMasterVolume(world.Services().MasterVolume());
    mixer_.SetMuted(muted);
    for (auto& [key, s] : sources_) s.seen = false;

    for (Component* c : world.ComponentsInOrder()) {
        if (c->IsDestroyed() || &c->Type() != &SoundSource::Descriptor()) continue;
        auto* source = static_cast<SoundSource*>(c);
        Source& s = sources_[source];
        // The map is keyed by address, which a later component may reuse. The Ref tells a new or
        // replaced source apart, and it then gets a fresh voice.
        if (s.source.Get() != source) {
            if (s.voice) mixer_.Stop(s.voice);
            s = Source{};
            s.source = Ref<SoundSource>(source);
            s.voice = nextVoice_++;
        }
        s.seen = true;
        if (!source->IsActive() || !source->IsPlaying()) {
            if (s.started) mixer_.Stop(s.voice);
            s.started = false;
            s.plays = source->PlayCount();
            continue;
        }
        bool engine = source->Clip == "engine";
        float rate = engine ? EnginePitch(source->Volume) : 1.0f;
        // A changed play count restarts the clip even while its voice is still sounding.
        if (source->PlayCount() != s.plays || !s.started) {
            s.plays = source->PlayCount();
            mixer_.Start(s.voice, GetClip(source->Clip), source->Loop, source->Volume, rate);
            s.started = true;
        } else if (!mixer_.IsPlaying(s.voice)) {
            // A one-shot sound that has run out: the source hears of it.
            mixer_.Stop(s.voice);
            s.started = false;
            source->Finished();
        } else {
            mixer_.SetGain(s.voice, source->Volume);
            mixer_.SetRate(s.voice, rate);
        }
    }
    for (auto it = sources_.begin(); it != sources_.end();) {
        if (!it->second.seen) {
            mixer_.Stop(it->second.voice);
            // erase() hands back the next entry, so the loop advances only in the other branch.
            it = sources_.erase(it);
        } else {
            ++it;
        }
    }
}

void SoundPlayer::PlayOnce(const std::string& clip, float gain) {
    // One-shot voices of the window's own live apart from the sources' ids.
    Mixer::VoiceId id = (1ull << 62) + nextVoice_++;
    mixer_.Start(id, GetClip(clip), false, gain);
}

void SoundPlayer::StopAll() {
    for (auto& [key, s] : sources_) mixer_.Stop(s.voice);
    // With the entries gone, the next Sync() starts any source still playing from the beginning on
    // a new voice.
    sources_.clear();
}

}  // namespace taxi::render
