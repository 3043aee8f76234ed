/*
 * Keeps the moving state behind particle effects and trails, apart from the components that ask
 * for them. Once a frame Effects::Update walks the world's components, finds or makes the stream
 * or path belonging to each, and advances it by dt. State whose component was not met in that walk
 * gets no new particles or points and is dropped once it has run empty. All streams draw from one
 * random generator, so the order of the components affects the numbers each receives.
 */
#include "render/Effects.h"

#include <algorithm>
#include <cmath>

#include "engine/Object.h"
#include "engine/World.h"

namespace taxi::render {

namespace {

constexpr float kTwoPi = 6.2831853f;
// A trail keeps a new point once its object has moved this far (scene units).
constexpr float kTrailStep = 0.2f;
// Particles alive at once per effect; a runaway rate cannot eat the frame.
constexpr size_t kMaxParticles = 400;

enum class Look { Dust, Cash, Hit, Other };

// The match is exact, case included; an unknown kind gets the plain rising puffs of Look::Other.
Look LookOf(const std::string& kind) {
    if (kind == "dust") return Look::Dust;
    if (kind == "cash") return Look::Cash;
    if (kind == "hit") return Look::Hit;
    return Look::Other;
}

// `angle` is in radians around the vertical axis; the result has no height.
Vec3 Horizontal(float angle, float speed) {
    return {std::cos(angle) * speed, 0, std::sin(angle) * speed};
}

}  // namespace

float EffectRandom::Next() {
    // xorshift32: plenty for puffs and coins.
    state_ ^= state_ << 13;
    // The state must not be 0: shifts and xors would keep it there, and each draw would return 0.
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The top 24 bits over 2^24: a float holds them exactly, and the largest result stays just
    // below 1.
    return static_cast<float>(state_ >> 8) / 16777216.0f;
}

// Gives the opacity for the particle's age. A puff swells in over its first 1/12 second and thins
// steadily from a peak below 0.65. Other pictures stay solid for 70% of their life, then fade
// evenly: at 85% the result is 0.15 / 0.3 = 0.5. A life of 0 counts as over.
float Particle::Fade() const {
    float f = life > 0 ? age / life : 1;
    if (f >= 1) return 0;
    if (std::string_view(picture) == "puff") {
        return 0.65f * (1 - f) * std::min(1.0f, age * 12);
    }
    return f > 0.7f ? (1 - f) / 0.3f : 1;
}

void ParticleStream::Emit(const ParticleEffect& effect, const Vec3& emitter, const Vec3& forward,
                          EffectRandom& random) {
    // At the limit the new particle is dropped; the older ones are kept.
    if (particles_.size() >= kMaxParticles) return;
    Particle p;
    p.position = emitter;
    p.tint = effect.Tint;
    float life = std::max(effect.Lifetime, 0.05f);
    switch (LookOf(effect.Kind)) {
        case Look::Dust: {
            // Dust drifts against the direction of travel, with the slope of `forward` left out.
            Vec3 back = Vec3{-forward.x, 0, -forward.z}.Normalized();
            p.velocity = back * random.Range(0.6f, 1.4f) + Vec3{0, random.Range(0.4f, 0.9f), 0} +
                         Horizontal(random.Range(0, kTwoPi), random.Range(0, 0.4f));
            p.position += Horizontal(random.Range(0, kTwoPi), random.Range(0, 0.15f));
            p.size = random.Range(0.35f, 0.55f);
            p.growth = 1.1f;
            p.spin = random.Range(-40, 40);
            p.life = life * random.Range(0.7f, 1.0f);
            p.picture = "puff";
            break;
        }
        case Look::Cash: {
            bool note = random.Next() < 0.55f;
            p.velocity = Vec3{0, random.Range(5, 8), 0} +
                         Horizontal(random.Range(0, kTwoPi), random.Range(1.0f, 2.5f));
            // Thrown up at 5 to 8 against a pull of 14, a piece peaks after about 0.36 to 0.57
            // seconds and then falls.
            p.gravity = 14;
            p.size = note ? 0.62f : 0.45f;
            p.angle = random.Range(0, 360);
            p.spin = random.Range(-360, 360);
            p.life = life * random.Range(0.8f, 1.1f);
            p.picture = note ? "note" : "coin";
            break;
        }
        case Look::Hit: {
            p.velocity = Horizontal(random.Range(0, kTwoPi), random.Range(5, 9)) + Vec3{0, 2, 0};
            p.gravity = 6;
            p.size = random.Range(0.3f, 0.45f);
            p.spin = random.Range(-200, 200);
            // Sparks are short whatever the effect asks for: a Lifetime of 2 gives 0.3 to 0.5
            // seconds.
            p.life = std::min(life, 0.5f) * random.Range(0.6f, 1.0f);
            p.picture = "star";
            break;
        }
        case Look::Other:
            p.velocity = Vec3{0, random.Range(1, 2), 0} +
                         Horizontal(random.Range(0, kTwoPi), random.Range(0.2f, 1));
            p.size = random.Range(0.25f, 0.4f);
            p.life = life;
            p.picture = "puff";
            break;
    }
    particles_.push_back(p);
}

void ParticleStream::Update(const ParticleEffect* effect, bool active, const Vec3& emitter,
                            const Vec3& forward, float dt, EffectRandom& random) {
    // The room for every particle the stream may hold, taken as the stream is made (a few
    // streams, 30 KB each), so that the particles a frame adds never grow the list.
    if (effect && particles_.capacity() == 0) particles_.reserve(kMaxParticles);
    // Old particles move and expire before new ones are added, so a new one is first seen at its
    // starting place with age 0.
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= p.gravity * dt;
        p.position += p.velocity * dt;
        p.size = std::max(0.0f, p.size + p.growth * dt);
        p.angle += p.spin * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    // A null effect means its component is gone: what is left ages, nothing is added.
    if (!effect) return;

    // Several plays since the last update give one burst. The count is taken over even while
    // inactive, so a play made then does not burst later.
    if (effect->PlayCount() != seenPlays_) {
        seenPlays_ = effect->PlayCount();
        if (active) {
            if (LookOf(effect->Kind) == Look::Hit && effect->BurstCount > 0) {
                // The flash at the point of impact, then the sparks.
                Particle flash;
                // The flash has no velocity and stays at the emitter while it grows: over 0.4
                // seconds from 1.4 to 3.4.
                flash.position = emitter;
                flash.size = 1.4f;
                flash.growth = 5;
                flash.life = std::min(std::max(effect->Lifetime, 0.05f), 0.4f);
                flash.picture = "star";
                flash.tint = effect->Tint;
                particles_.push_back(flash);
            }
            for (int i = 0; i < effect->BurstCount; ++i) Emit(*effect, emitter, forward, random);
        }
    }
    if (active && effect->IsPlaying() && effect->Rate > 0) {
        owed_ += effect->Rate * dt;
        // The fraction left over carries to the next frame: a Rate of 30 at 60 frames a second
        // owes 0.5 each time and emits on every second frame. The debt is paid even when Emit
        // drops the particle, so none piles up at the limit.
        while (owed_ >= 1) {
            owed_ -= 1;
            Emit(*effect, emitter, forward, random);
        }
    } else {
        // A restarted effect begins without a fraction left from its last run.
        owed_ = 0;
    }
}

void TrailPath::Update(const Trail* trail, bool active, const Vec3& position, float dt,
                       float life) {
    for (Point& p : points_) p.age += dt;
    std::erase_if(points_, [life](const Point& p) { return p.age >= life; });
    // The point before this one may just have expired, so the oldest survivor has to open a
    // segment.
    if (!points_.empty()) points_.front().startsSegment = true;
    bool shown = trail && active && trail->Shown;
    if (shown) {
        bool far = points_.empty() ||
                   (points_.back().position - position).SqrMagnitude() >= kTrailStep * kTrailStep;
        // Reappearing adds a point at once and opens a new segment, so no line is drawn across the
        // stretch where the trail was hidden. The distances above are compared squared, 0.04 for a
        // step of 0.2.
        if (!wasShown_ || far) points_.push_back({position, 0, !wasShown_ || points_.empty()});
    }
    wasShown_ = shown;
}

// Drops everything at once, with no fading; the random sequence runs on.
void Effects::Clear() {
    streams_.clear();
    trails_.clear();
}

void Effects::Update(World& world, float dt) {
    // Marks are cleared first and set during the walk; what is still unmarked afterwards has lost
    // its component.
    for (auto& [key, s] : streams_) s.seen = false;
    for (auto& [key, t] : trails_) t.seen = false;

    for (Component* c : world.ComponentsInOrder()) {
        // Destroyed components stay unmarked, so their particles and points take the fading path
        // below.
        if (c->IsDestroyed()) continue;
        const TypeDescriptor* type = &c->Type();
        if (type == &ParticleEffect::Descriptor()) {
            auto* effect = static_cast<ParticleEffect*>(c);
            StreamState& s = streams_[effect];
            if (s.source.Get() != effect) {
                // A new effect (perhaps where a destroyed one lived): it starts clean, and
                // its first burst is the one that made it play.
                s = StreamState{};
                s.source = Ref<ParticleEffect>(effect);
            }
            s.seen = true;
            const Object& o = effect->GetObject();
            s.stream.Update(effect, effect->IsActive(), o.Position(), o.Forward(), dt, random_);
        } else if (type == &Trail::Descriptor()) {
            auto* trail = static_cast<Trail*>(c);
            TrailState& t = trails_[trail];
            // As with effects, a reused address must not join a new trail to the old one's points.
            if (t.source.Get() != trail) {
                t = TrailState{};
                t.source = Ref<Trail>(trail);
            }
            t.seen = true;
            // Copied every frame so that the values remain when the component is gone; the fading
            // below still needs `life`.
            t.tint = trail->Tint;
            t.width = trail->Width;
            t.life = std::max(trail->Lifetime, 0.05f);
            t.path.Update(trail, trail->IsActive(), trail->GetObject().Position(), dt, t.life);
        }
    }
    // Effects and trails that went away fade out what they left.
    for (auto it = streams_.begin(); it != streams_.end();) {
        if (!it->second.seen) {
            it->second.stream.Update(nullptr, false, {}, {}, dt, random_);
            if (it->second.stream.Empty()) {
                // erase returns the next entry, so the increment is skipped.
                it = streams_.erase(it);
                continue;
            }
        }
        ++it;
    }
    for (auto it = trails_.begin(); it != trails_.end();) {
        if (!it->second.seen) {
            // The null trail adds no points; the old ones expire by the last lifetime copied.
            it->second.path.Update(nullptr, false, {}, dt, it->second.life);
            if (it->second.path.Empty()) {
                it = trails_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

}  // namespace taxi::render
