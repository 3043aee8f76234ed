#pragma once

// Sound, effect and picture data of scene objects. Nothing here makes a sound or a pixel:
// a backend reads these components (and their play counters) and renders them; the
// headless one only reports what would be heard.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Descriptor.h"
#include "engine/Math.h"

namespace taxi {

// What sounds and particle effects share: playing and stopping when asked, and a count of
// the plays. Play() starts from the beginning, also while already playing.
class PlayableMedia : public Component {
public:
    void Play();
    void Stop();
    bool IsPlaying() const { return playing_; }
    // Grows with every Play(), so a player can tell a restart from one still playing.
    unsigned PlayCount() const { return playCount_; }

protected:
    // Run once Play() or Stop() has changed the state, for what a kind reports of it.
    virtual void OnPlayed() {}
    virtual void OnStopped() {}
    // Ends playing without a Stop(): nothing is reported.
    void EndQuietly() { playing_ = false; }

private:
    bool playing_ = false;
    unsigned playCount_ = 0;
};

// A sound that plays from its start when asked, once or looping, at its own volume
// (scaled by the world's master volume).
class SoundSource : public PlayableMedia {
    TAXI_COMPONENT(SoundSource)
public:
    std::string Clip;
    float Volume = 1;
    bool Loop = false;
    bool PlayOnStart = false;

    // A non-looping sound that has reached its end, as its player saw it.
    void Finished() { EndQuietly(); }

protected:
    void OnLoaded() override;
    void OnPlayed() override;
    void OnStopped() override;
};

// Particles: a stream while playing, or one burst. `Kind` names the look ("dust", "cash",
// "hit", ...) that the backend draws.
class ParticleEffect : public PlayableMedia {
    TAXI_COMPONENT(ParticleEffect)
public:
    std::string Kind;
    bool PlayOnStart = false;
    float Rate = 20;     // particles per second while playing
    int BurstCount = 0;  // particles at once when it begins to play
    float Lifetime = 1;  // seconds a particle lives
    Color Tint{1, 1, 1, 1};

protected:
    void OnLoaded() override;
};

// A trail left behind the object while shown (skid marks).
class Trail : public Component {
    TAXI_COMPONENT(Trail)
public:
    bool Shown = false;
    float Width = 0.25f;
    float Lifetime = 2;  // seconds a trail point lasts
    Color Tint{0.1f, 0.1f, 0.1f, 0.8f};

    void SetShown(bool shown) { Shown = shown; }
};

// A flat picture lying on the ground plane under the object (cars, roads, the ground),
// `Size` wide (x) and long (z) in the object's axes. Its material's textures can be moved
// by an offset per texture property; "_MainTex" is the main one.
class SpriteRenderer : public Component {
    TAXI_COMPONENT(SpriteRenderer)
public:
    std::string Sprite;
    Color Tint{1, 1, 1, 1};
    Vec2 Size{1, 1};
    Vec2 Tiling{1, 1};    // texture repeats across the picture
    Vec2 TextureOffset;   // offset of "_MainTex"
    int Order = 0;        // pictures with a higher order are drawn over lower ones
    bool Visible = true;  // a hidden picture is not drawn; its object stays active

    void SetTextureOffset(std::string_view property, Vec2 offset);
    Vec2 GetTextureOffset(std::string_view property) const;

private:
    std::vector<std::pair<std::string, Vec2>> otherOffsets_;
};

// Switches a figure's looping animation (a passenger's walk) on and off; the backend
// draws the motion.
class Animator : public Component {
    TAXI_COMPONENT(Animator)
public:
    std::string Clip = "walk";
    bool Playing = false;

    void SetPlaying(bool playing) { Playing = playing; }
};

// Where the view is seen from: perspective, looking along the object's forward axis.
class Camera : public Component {
    TAXI_COMPONENT(Camera)
public:
    float FieldOfView = 60;  // vertical, degrees
    float Near = 0.3f;
    float Far = 500;
    Color Background{0.45f, 0.7f, 0.4f, 1};
};

class TypeRegistry;
// Adds the engine's own component types (physics, UI, sound, effects, pictures, camera).
void RegisterEngineTypes(TypeRegistry& registry);

}  // namespace taxi
