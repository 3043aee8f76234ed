#include "platform/sdl/AudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <string_view>

#include "engine/Object.h"
#include "engine/World.h"

namespace taxi::sdl {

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
    // Without a sound card nothing is heard, and closing waits out a buffer: a short one.
    const char* driver = SDL_GetCurrentAudioDriver();
    want.samples = driver && std::string_view(driver) == "dummy" ? 256 : 1024;
    want.callback = &AudioDevice::Callback;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    device->device_ =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device->device_ == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    device->sampleRate_ = have.freq;
    device->channels_ = have.channels;
    device->player_ = std::make_unique<render::SoundPlayer>(device->mixer_, have.freq);
    device->mono_.resize(std::max<size_t>(have.samples, 4096));
    SDL_PauseAudioDevice(device->device_, 0);
    return device;
}

void AudioDevice::StartMakingClips() {
    // The clips a frame is most likely to want first are made now, the others aside.
    for (const char* name : {"engine", "click"}) player_->GetClip(name);
#ifndef TAXI_NO_THREADS
    made_ = std::async(std::launch::async, [rate = sampleRate_, stop = &stopMaking_] {
        Clips clips;
        for (const std::string& name : art::ClipNames()) {
            if (stop->load(std::memory_order_relaxed)) break;
            clips.emplace_back(name,
                               std::make_shared<const art::Clip>(art::SynthesiseClip(name, rate)));
        }
        return clips;
    });
#endif
    // With one thread only, each clip is made when it is first wanted.
}

AudioDevice::~AudioDevice() {
    stopMaking_ = true;
    if (made_.valid()) made_.wait();
    if (device_) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::Callback(void* self, uint8_t* stream, int bytes) {
    auto* device = static_cast<AudioDevice*>(self);
    const int channels = std::max(device->channels_, 1);
    const int frames = bytes / static_cast<int>(sizeof(float)) / channels;
    if (static_cast<int>(device->mono_.size()) < frames) {
        // Only if the device asks for more than it said it would.
        device->mono_.resize(static_cast<size_t>(frames));
    }
    (device->videoPlaying_ ? device->videoMixer_ : device->mixer_)
        .Mix(device->mono_.data(), frames);
    auto* out = reinterpret_cast<float*>(stream);
    for (int i = 0; i < frames; ++i) {
        float v = device->mono_[static_cast<size_t>(i)];
        for (int ch = 0; ch < channels; ++ch) out[i * channels + ch] = v;
    }
}

void AudioDevice::SetPaused(bool paused) {
    SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioDevice::Sync(World& world, bool muted) {
    // Clips are made once the first frame is on screen: until then the processor is the
    // first frame's (a clip wanted sooner is made as it is wanted, below).
    if (++syncs_ == 2) StartMakingClips();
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
    SDL_LockAudioDevice(device_);
    player_->Sync(world, muted);
    SDL_UnlockAudioDevice(device_);
}

void AudioDevice::PlayOnce(const std::string& clip, float gain) {
    player_->GetClip(clip);
    SDL_LockAudioDevice(device_);
    player_->PlayOnce(clip, gain);
    SDL_UnlockAudioDevice(device_);
}

void AudioDevice::BeginVideoSound(bool muted) {
    SDL_LockAudioDevice(device_);
    videoMixer_ = render::Mixer();
    videoMixer_.SetMuted(muted);
    videoPlaying_ = true;
    SDL_UnlockAudioDevice(device_);
}

void AudioDevice::PlayVideoSound(const std::string& clip, bool loop, float gain, float rate) {
    std::shared_ptr<const art::Clip> made = player_->GetClip(clip);
    SDL_LockAudioDevice(device_);
    videoMixer_.Start(nextVideoVoice_++, std::move(made), loop, gain, rate);
    SDL_UnlockAudioDevice(device_);
}

void AudioDevice::EndVideoSound() {
    SDL_LockAudioDevice(device_);
    videoPlaying_ = false;
    videoMixer_ = render::Mixer();
    SDL_UnlockAudioDevice(device_);
}

}  // namespace taxi::sdl
