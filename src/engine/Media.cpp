/*
 * Keeps the play state of sounds and particle effects, reports the plays and stops of sounds as
 * events, stores texture offsets by property name, and describes the fields and operations of the
 * media component types. Play() and Stop() change the shared state first and then run the kind's
 * own hook, so a hook sees the new state. RegisterEngineTypes hands these descriptors to a
 * registry, along with those of the physics, UI and other engine components.
 */
#include "engine/Media.h"

#include "engine/MuteToggle.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Scenery.h"
#include "engine/Ui.h"
#include "engine/World.h"

namespace taxi {

namespace {
// The one property whose offset lives in the described field TextureOffset; other names go to
// otherOffsets_.
constexpr std::string_view kMainTexture = "_MainTex";
}

// The count rises before the hook runs, so on the first play OnPlayed() already reads a
// PlayCount() of 1. Playing again without a stop runs the hook again and makes it 2.
void PlayableMedia::Play() {
    playing_ = true;
    ++playCount_;
    OnPlayed();
}

// Stopping what is already stopped still runs the hook, so a sound reports "stop" again. The play
// count is kept, not reset.
void PlayableMedia::Stop() {
    playing_ = false;
    OnStopped();
}

const TypeDescriptor& SoundSource::Descriptor() {
    // Built on the first call and kept until the program ends, so the reference stays valid and
    // later calls return the same object.
    static const TypeDescriptor d = DescriptorBuilder<SoundSource>("SoundSource")
                                        .Field("Clip", &SoundSource::Clip)
                                        .Field("Volume", &SoundSource::Volume, Range(0, 1))
                                        .Field("Loop", &SoundSource::Loop)
                                        .Field("PlayOnStart", &SoundSource::PlayOnStart)
                                        .Op("Play", &SoundSource::Play)
                                        .Op("Stop", &SoundSource::Stop)
                                        .Build();
    return d;
}

void SoundSource::OnLoaded() {
    // Goes through Play(), so an automatic start is counted and reported like a requested one.
    if (PlayOnStart) Play();
}

void SoundSource::OnPlayed() {
    const Services& services = GetWorld().Services();
    services.EmitFields("sound", {EventField("object", GetObject()), EventField("action", "play")});
}

void SoundSource::OnStopped() {
    // Reached through Stop() only: a sound that runs out ends by Finished(), so a "play" event
    // need not be followed by a "stop".
    const Services& services = GetWorld().Services();
    services.EmitFields("sound", {EventField("object", GetObject()), EventField("action", "stop")});
}

const TypeDescriptor& ParticleEffect::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<ParticleEffect>("ParticleEffect")
                                        .Field("Kind", &ParticleEffect::Kind)
                                        .Field("PlayOnStart", &ParticleEffect::PlayOnStart)
                                        .Field("Rate", &ParticleEffect::Rate)
                                        .Field("BurstCount", &ParticleEffect::BurstCount)
                                        .Field("Lifetime", &ParticleEffect::Lifetime)
                                        .Field("Tint", &ParticleEffect::Tint)
                                        .Op("Play", &ParticleEffect::Play)
                                        .Op("Stop", &ParticleEffect::Stop)
                                        .Build();
    return d;
}

// Effects copied from a template start playing as soon as they exist.
void ParticleEffect::OnLoaded() {
    // Neither hook is overridden for particles, so this changes only the flag and the count and
    // emits no event.
    if (PlayOnStart) Play();
}

const TypeDescriptor& Trail::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<Trail>("Trail")
                                        .Field("Shown", &Trail::Shown)
                                        .Field("Width", &Trail::Width)
                                        .Field("Lifetime", &Trail::Lifetime)
                                        .Field("Tint", &Trail::Tint)
                                        .Build();
    return d;
}

const TypeDescriptor& SpriteRenderer::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<SpriteRenderer>("SpriteRenderer")
                                        .Field("Sprite", &SpriteRenderer::Sprite)
                                        .Field("Tint", &SpriteRenderer::Tint)
                                        .Field("Size", &SpriteRenderer::Size)
                                        .Field("Tiling", &SpriteRenderer::Tiling)
                                        .Field("TextureOffset", &SpriteRenderer::TextureOffset)
                                        .Field("Order", &SpriteRenderer::Order)
                                        .Field("Visible", &SpriteRenderer::Visible)
                                        .Build();
    return d;
}

void SpriteRenderer::SetTextureOffset(std::string_view property, Vec2 offset) {
    if (property == kMainTexture) {
        TextureOffset = offset;
        return;
    }
    // Names are compared exactly and each is held once: setting a known name again replaces its
    // offset in place.
    for (auto& [name, value] : otherOffsets_) {
        if (name == property) {
            value = offset;
            return;
        }
    }
    // The name is copied into a string because the view may not outlive the call.
    otherOffsets_.emplace_back(std::string(property), offset);
}

Vec2 SpriteRenderer::GetTextureOffset(std::string_view property) const {
    if (property == kMainTexture) return TextureOffset;
    for (const auto& [name, value] : otherOffsets_) {
        if (name == property) return value;
    }
    // A name never set reads as (0, 0) and is not added to the list.
    return {};
}

const TypeDescriptor& Animator::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<Animator>("Animator")
                                        .Field("Clip", &Animator::Clip)
                                        .Field("Playing", &Animator::Playing)
                                        .Build();
    return d;
}

const TypeDescriptor& Camera::Descriptor() {
    // The range stops short of 0 and 180 degrees, where the tangent of half the angle is zero or
    // undefined and no perspective view can be formed.
    static const TypeDescriptor d = DescriptorBuilder<Camera>("Camera")
                                        .Field("FieldOfView", &Camera::FieldOfView, Range(1, 179))
                                        .Field("Near", &Camera::Near)
                                        .Field("Far", &Camera::Far)
                                        .Field("Background", &Camera::Background)
                                        .Build();
    return d;
}

void RegisterEngineTypes(TypeRegistry& registry) {
    // Asking for each descriptor builds it if this is its first use. An engine component type left
    // out of this list is not registered here.
    for (const TypeDescriptor* d :
         {&RigidBody::Descriptor(), &ContactBody::Descriptor(), &UiRect::Descriptor(),
          &Text::Descriptor(), &Image::Descriptor(), &Button::Descriptor(),
          &SoundSource::Descriptor(), &ParticleEffect::Descriptor(), &Trail::Descriptor(),
          &SpriteRenderer::Descriptor(), &Animator::Descriptor(), &Camera::Descriptor(),
          &Block::Descriptor(), &MuteToggle::Descriptor()}) {
        registry.Add(*d);
    }
}

}  // namespace taxi
