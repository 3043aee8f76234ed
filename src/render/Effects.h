#pragma once

// What the window shows of particle effects and trails: the particles in flight and the
// points of skid marks, moved on by game time. The scene only says when an effect plays and
// when a trail is shown; the motion lives here, so the game's logic never depends on it.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"
#include "engine/Media.h"
#include "engine/Ref.h"

namespace taxi {
class World;
}

namespace taxi::render {

struct Particle {
    Vec3 position, velocity;
    float age = 0, life = 1;
    float size = 0.5f, growth = 0;  // scene units, and units a second
    float angle = 0, spin = 0;      // degrees, and degrees a second
    float gravity = 0;              // units a second squared, downwards
    const char* picture = "puff";
    Color tint;
    float Fade() const;  // opacity from its age
};

// A small generator of our own, so that drawing never disturbs the game's random numbers.
class EffectRandom {
public:
    explicit EffectRandom(uint32_t seed = 0x9e3779b9u) : state_(seed) {}
    float Next();  // 0 to 1
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }

private:
    uint32_t state_;
};

// The particles of one effect. A burst of BurstCount goes off whenever the effect's play
// count grows; while it plays, Rate particles a second stream from the emitter.
class ParticleStream {
public:
    // `effect` is null once the effect is gone: what is in flight lives out its life.
    void Update(const ParticleEffect* effect, bool active, const Vec3& emitter, const Vec3& forward,
                float dt, EffectRandom& random);
    const std::vector<Particle>& Particles() const { return particles_; }
    bool Empty() const { return particles_.empty(); }

private:
    void Emit(const ParticleEffect& effect, const Vec3& emitter, const Vec3& forward,
              EffectRandom& random);

    std::vector<Particle> particles_;
    unsigned seenPlays_ = 0;
    float owed_ = 0;  // particles due but not yet emitted
};

// The points a trail leaves while shown; each fades over the trail's lifetime.
class TrailPath {
public:
    struct Point {
        Vec3 position;
        float age = 0;
        bool startsSegment = false;  // not joined to the point before
    };
    // `trail` is null once the trail is gone: its points fade out.
    void Update(const Trail* trail, bool active, const Vec3& position, float dt, float life);
    const std::vector<Point>& Points() const { return points_; }
    bool Empty() const { return points_.empty(); }

private:
    std::vector<Point> points_;
    bool wasShown_ = false;
};

// Every effect and trail of a world, followed from frame to frame.
class Effects {
public:
    void Update(World& world, float dt);
    void Clear();

    template <class F>
    void ForEachParticle(F f) const {
        for (const auto& [key, s] : streams_) {
            for (const Particle& p : s.stream.Particles()) f(p);
        }
    }
    template <class F>
    void ForEachTrail(F f) const {
        for (const auto& [key, t] : trails_) f(t.tint, t.width, t.life, t.path);
    }

private:
    struct StreamState {
        Ref<ParticleEffect> source;
        ParticleStream stream;
        bool seen = false;
    };
    struct TrailState {
        Ref<Trail> source;
        TrailPath path;
        Color tint;
        float width = 0.25f, life = 2;
        bool seen = false;
    };
    std::unordered_map<const void*, StreamState> streams_;
    std::unordered_map<const void*, TrailState> trails_;
    EffectRandom random_;
};

}  // namespace taxi::render
