/*
 * Mixes the game's sounds into one mono stream and feeds it to an SDL audio device. On each sync,
 * the world's sound sources are compared with what was known of them before, and the differences
 * become starts, stops and changes of gain and rate on mixer voices. SDL's callback then pulls
 * blocks from the mixer and copies them to every channel. The voices are shared by the game's side
 * and the callback, so once the device runs they are changed under the device lock; clips are
 * synthesised before the lock is taken.
 */
#include "platform/sdl/Audio.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/Object.h"
#include "engine/World.h"

namespace taxi::sdl {

namespace {

// Sums above this level are bent down smoothly instead of clipping.
constexpr float kKnee = 0.7f;

// Leaves levels up to the knee as they are and squeezes the rest into what remains below 1 with
// tanh, whose slope of 1 at zero makes the bend start without a corner. For 1.0, `over` is 1 and
// the result about 0.7 + 0.3 * 0.76 = 0.93.
float SoftLimit(float x) {
    float a = std::fabs(x);
    if (a <= kKnee) return x;
    float over = (a - kKnee) / (1 - kKnee);
    float bent = kKnee + (1 - kKnee) * std::tanh(over);
    return x < 0 ? -bent : bent;
}

// The engine's hum runs faster as its volume (the throttle) rises.
float EnginePitch(float volume) {
    // Full volume gives 1.3 times the clip's own speed, half volume 1.05, silence 0.8.
    return 0.8f + 0.5f * Clamp01(volume);
}

}  // namespace

// ---------------------------------------------------------------- mixer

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

// Starting an id that already has a voice reuses that voice and plays from the beginning, so an id
// never sounds twice at once.
void Mixer::Start(VoiceId id, std::shared_ptr<const Clip> clip, bool loop, float gain, float rate) {
    Voice* v = Find(id);
    if (!v) {
        voices_.push_back(Voice{id, nullptr});
        v = &voices_.back();
    }
    v->clip = std::move(clip);
    v->position = 0;
    // The floor keeps the position moving, so that a one-shot voice does reach its end.
    v->rate = std::max(rate, 0.01f);
    v->gain = std::max(gain, 0.0f);
    // A new sound starts at its level at once; only later changes glide.
    v->applied = v->gain * (muted_ ? 0.0f : master_);
    v->loop = loop;
    // A missing or empty clip counts as finished at once, which keeps Mix() from reading samples
    // that aren't there.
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

// False both for a voice that has run out and for one Mix() has already removed.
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
        // The gain glides across the block from where the last one ended to the level wanted now,
        // so changes of volume or muting don't click. From 0 to 1 over 4 frames, the steps are
        // 0.25, 0.5, 0.75 and 1.
        const float from = v.applied, to = v.gain * overall;
        for (int i = 0; i < frames; ++i) {
            if (v.position >= size) {
                if (!v.loop) {
                    v.done = true;
                    break;
                }
                // Keeps the fraction past the end, so a loop at an uneven rate doesn't drift:
                // position 100.5 of 100 samples goes on at 0.5.
                v.position = std::fmod(v.position, size);
            }
            size_t i0 = static_cast<size_t>(v.position);
            // The last sample blends into the first when looping, and into itself otherwise.
            size_t i1 = i0 + 1 < s.size() ? i0 + 1 : (v.loop ? 0 : i0);
            float frac = static_cast<float>(v.position - static_cast<double>(i0));
            float sample = s[i0] + (s[i1] - s[i0]) * frac;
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

// ---------------------------------------------------------------- sound player

void SoundPlayer::AddClip(const std::string& name, std::shared_ptr<const Clip> clip) {
    // A clip already held under this name stays, and the one passed in is dropped.
    clips_.emplace(name, std::move(clip));
}

std::shared_ptr<const Clip> SoundPlayer::GetClip(const std::string& name) {
    auto it = clips_.find(name);
    if (it != clips_.end()) return it->second;
    auto clip = std::make_shared<const Clip>(SynthesiseClip(name, sampleRate_));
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
        // Entries are keyed by address, which a later source may reuse. When the reference doesn't
        // lead to this source, the old voice is stopped and the entry begins anew with its own
        // voice id.
        if (s.source.Get() != source) {
            if (s.voice) mixer_.Stop(s.voice);
            s = Source{};
            s.source = Ref<SoundSource>(source);
            s.voice = nextVoice_++;
        }
        s.seen = true;
        if (!source->IsActive() || !source->IsPlaying()) {
            // Clearing `started` makes the sound begin from its start when the source is active
            // and playing again.
            if (s.started) mixer_.Stop(s.voice);
            s.started = false;
            s.plays = source->PlayCount();
            continue;
        }
        bool engine = source->Clip == "engine";
        float rate = engine ? EnginePitch(source->Volume) : 1.0f;
        // A changed play count restarts the sound even while it is still running.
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
    // Sources not met in this pass are gone from the world, so their voices, loops included, end
    // here.
    for (auto it = sources_.begin(); it != sources_.end();) {
        if (!it->second.seen) {
            mixer_.Stop(it->second.voice);
            it = sources_.erase(it);
        } else {
            ++it;
        }
    }
}

void SoundPlayer::PlayOnce(const std::string& clip, float gain) {
    // One-shot voices of the window's own live apart from the sources' ids.
    Mixer::VoiceId id = (1ull << 62) + nextVoice_++;
    // No entry in `sources_` refers to this voice, so Sync() and StopAll() leave it alone and
    // Mix() removes it when it runs out.
    mixer_.Start(id, GetClip(clip), false, gain);
}

void SoundPlayer::StopAll() {
    for (auto& [key, s] : sources_) mixer_.Stop(s.voice);
    sources_.clear();
}

// ---------------------------------------------------------------- device

std::unique_ptr<AudioDevice> AudioDevice::Open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<AudioDevice> device(new AudioDevice());
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioDevice::Callback;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    // Only the frequency may differ from what was asked; SDL converts the rest, so the callback
    // can write floats. Clips are made at the rate obtained.
    device->device_ =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device->device_ == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    device->sampleRate_ = have.freq;
    device->channels_ = have.channels;
    device->player_ = std::make_unique<SoundPlayer>(device->mixer_, have.freq);
    device->mono_.resize(std::max<size_t>(have.samples, 4096));
    // The clips a frame is most likely to want first are made now, the others aside.
    for (const char* name : {"engine", "click"}) device->player_->GetClip(name);
    const int rate = have.freq;
    // The task takes only the rate, by value, and shares nothing with the device until its result
    // is collected in Sync().
    device->made_ = std::async(std::launch::async, [rate] {
        Clips clips;
        for (const std::string& name : ClipNames()) {
            clips.emplace_back(name, std::make_shared<const Clip>(SynthesiseClip(name, rate)));
        }
        return clips;
    });
    // SDL opens devices paused; callbacks begin only here, once the player and buffer exist.
    SDL_PauseAudioDevice(device->device_, 0);
    return device;
}

AudioDevice::~AudioDevice() {
    if (made_.valid()) made_.wait();
    // Closing ends the callbacks while the mixer and buffer they use still exist.
    if (device_) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::Callback(void* self, uint8_t* stream, int bytes) {
    auto* device = static_cast<AudioDevice*>(self);
    const int channels = std::max(device->channels_, 1);
    // With two channels, 8192 bytes are 1024 frames.
    const int frames = bytes / static_cast<int>(sizeof(float)) / channels;
    if (static_cast<int>(device->mono_.size()) < frames) {
        // Only if the device asks for more than it said it would.
        device->mono_.resize(static_cast<size_t>(frames));
    }
    device->mixer_.Mix(device->mono_.data(), frames);
    auto* out = reinterpret_cast<float*>(stream);
    for (int i = 0; i < frames; ++i) {
        float v = device->mono_[static_cast<size_t>(i)];
        for (int ch = 0; ch < channels; ++ch) out[i * channels + ch] = v;
    }
}

void AudioDevice::SetPaused(bool paused) {
    // While paused, SDL doesn't call back, so voices keep their positions.
    SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioDevice::Sync(World& world, bool muted) {
    // Polls without waiting; get() leaves the future invalid, so the clips are taken over once.
    if (made_.valid() && made_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        for (auto& [name, clip] : made_.get()) player_->AddClip(name, std::move(clip));
    }
    // A clip wanted now is made outside the lock, so the sound thread never waits for it.
    for (Component* c : world.ComponentsInOrder()) {
        if (&c->Type() == &SoundSource::Descriptor() && !c->IsDestroyed()) {
            auto* source = static_cast<SoundSource*>(c);
            if (source->IsPlaying()) player_->GetClip(source->Clip);
        }
    }
    // Holds off the callback while voices change. Sources' Finished() also runs under this lock.
    SDL_LockAudioDevice(device_);
    player_->Sync(world, muted);
    SDL_UnlockAudioDevice(device_);
}

void AudioDevice::PlayOnce(const std::string& clip, float gain) {
    // Fills the cache first, so the lookup under the lock finds the clip ready.
    player_->GetClip(clip);
    SDL_LockAudioDevice(device_);
    player_->PlayOnce(clip, gain);
    SDL_UnlockAudioDevice(device_);
}

}  // namespace taxi::sdl
