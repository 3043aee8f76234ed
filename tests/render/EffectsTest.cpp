/*
 * Loads small scenes from JSON, advances Effects over them at a fixed frame time, and inspects the
 * particles and trail points it holds. A test changes the component in the scene, then calls Step,
 * since the changes show in Effects after an update. Step doesn't run the scene's own frame; the
 * test that destroys an object does that itself. Because the frame time is a sixtieth of a second,
 * step counts read as time: 60 steps are one second.
 */
#include "render/Effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "SceneWorld.h"
#include "engine/Object.h"

namespace taxi::render {
namespace {

constexpr float kDt = 1.0f / 60;

// Returns copies, so a snapshot stays valid while later steps change or remove the particles.
std::vector<Particle> Particles(const Effects& effects) {
    std::vector<Particle> out;
    effects.ForEachParticle([&](const Particle& p) { out.push_back(p); });
    return out;
}

class EffectsTest : public ::testing::Test {
protected:
    // Loads an object at x = 2, which the burst test relies on, and returns its component, which
    // stays owned by the scene. A burst of 0 or a rate of 0 lets a test look at the other kind of
    // emission alone.
    ParticleEffect* Effect(const std::string& kind, int burst, float rate, float lifetime = 1) {
        scene_.Load(R"({ "name": "Fx", "position": [2, 0, 3], "components": [
            { "type": "ParticleEffect", "Kind": ")" +
                    kind + R"(", "BurstCount": )" + std::to_string(burst) + R"(, "Rate": )" +
                    std::to_string(rate) + R"(, "Lifetime": )" + std::to_string(lifetime) +
                    " } ] }");
        return scene_.world().Find("Fx")->GetComponent<ParticleEffect>();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) effects_.Update(scene_.world(), kDt);
    }

    testing::SceneWorld scene_;
    Effects effects_;
};

TEST(EffectKindsTest, EachKindLooksItsOwn) {
    const struct {
        const char* kind;
        std::set<std::string> pictures;
        bool falls;  // pulled down by gravity
    } cases[] = {
        {"dust", {"puff"}, false},
        {"cash", {"coin", "note"}, true},
        {"hit", {"star"}, true},
        {"sparkles", {"puff"}, false},
    };
    for (const auto& c : cases) {
        // A new scene and new Effects for each kind, so no particles of the previous kind are
        // counted.
        testing::SceneWorld scene;
        scene.Load(std::string(R"({ "name": "Fx", "components": [ { "type": "ParticleEffect",
            "Rate": 0, "BurstCount": 40, "Lifetime": 1, "Kind": ")") +
                   c.kind + "\" } ] }");
        Effects effects;
        scene.world().Find("Fx")->GetComponent<ParticleEffect>()->Play();
        effects.Update(scene.world(), kDt);
        std::set<std::string> seen;
        bool falls = false;
        effects.ForEachParticle([&](const Particle& p) {
            seen.insert(p.picture);
            falls = falls || p.gravity > 0;
        });
        // The sets must be equal, so each picture of a kind has to turn up at least once; hence
        // the large burst of 40.
        EXPECT_EQ(seen, c.pictures) << c.kind;
        EXPECT_EQ(falls, c.falls) << c.kind;
    }
}

TEST_F(EffectsTest, ABurstGoesOffEachTimeTheEffectPlays) {
    ParticleEffect* fx = Effect("cash", 12, 0);
    Step();
    // Loading alone throws nothing; the effect has to be played.
    EXPECT_TRUE(Particles(effects_).empty());
    fx->Play();
    Step();
    std::vector<Particle> burst = Particles(effects_);
    ASSERT_EQ(burst.size(), 12u);
    for (const Particle& p : burst) {
        EXPECT_NEAR(p.position.x, 2, 0.5f);  // from the emitter, a frame into their flight
        EXPECT_GT(p.velocity.y, 0);          // thrown up
    }
    Step();
    EXPECT_EQ(Particles(effects_).size(), 12u);  // one burst a play, not a frame
    fx->Play();
    Step();
    // The first burst is a few frames into its one-second life, so both are in flight: 12 + 12.
    EXPECT_EQ(Particles(effects_).size(), 24u);
    // An inactive effect that plays throws nothing.
    fx->GetObject().SetActive(false);
    fx->Play();
    Step();
    EXPECT_EQ(Particles(effects_).size(), 24u);
}

TEST_F(EffectsTest, APlayingStreamEmitsAtItsRateAndParticlesLiveTheirLife) {
    ParticleEffect* fx = Effect("dust", 0, 30, 2);
    fx->Play();
    Step(60);  // a second at 30 a second
    // Half a particle is due each frame, and sixty rounded frame times may end just short of a
    // second, hence the tolerance of one. With a life of 2 seconds none has expired yet.
    EXPECT_NEAR(static_cast<double>(Particles(effects_).size()), 30, 1);
    fx->Stop();
    Step(30);
    size_t left = Particles(effects_).size();
    EXPECT_GT(left, 0u);  // what was in flight lives on
    // Now 150 frames, or 2.5 seconds, after the stop, which outlasts the 2 seconds of the youngest
    // particle.
    Step(120);
    EXPECT_TRUE(Particles(effects_).empty());
    // A particle fades as it ages and is gone at the end of its life.
    Particle p;
    p.picture = "star";
    p.life = 1;
    p.age = 0.5f;
    EXPECT_FLOAT_EQ(p.Fade(), 1);
    p.age = 0.85f;
    // The values fit a ramp over the last 0.3 of the life: (1 - 0.85) / 0.3 = 0.5.
    EXPECT_NEAR(p.Fade(), 0.5f, 1e-4f);
    p.age = 1;
    EXPECT_EQ(p.Fade(), 0);
}

TEST_F(EffectsTest, ADestroyedEffectLeavesItsParticlesToLiveOut) {
    ParticleEffect* fx = Effect("hit", 10, 0, 0.5f);
    fx->Play();
    Step();
    size_t thrown = Particles(effects_).size();
    EXPECT_EQ(thrown, 11u);  // the flash, then the sparks
    // fx must not be used after this, as its object goes away.
    scene_.world().Destroy(&fx->GetObject());
    scene_.Frame();
    Step();
    EXPECT_GT(Particles(effects_).size(), 0u);
    // A second, twice the particles' life of 0.5.
    Step(60);
    EXPECT_TRUE(Particles(effects_).empty());
}

TEST_F(EffectsTest, TrailsLeavePointsAsTheyMoveAndFadeThemOut) {
    scene_.Load(R"({ "name": "Wheel", "components": [
        { "type": "Trail", "Shown": true, "Width": 0.4, "Lifetime": 1 } ] })");
    Object* wheel = scene_.world().Find("Wheel");
    // The width starts at 0, so the check on it also fails when no trail is visited. An empty
    // result therefore means a trail without points, not a missing trail.
    auto points = [this] {
        std::vector<TrailPath::Point> out;
        float width = 0;
        effects_.ForEachTrail([&](const Color&, float w, float, const TrailPath& path) {
            width = w;
            out = path.Points();
        });
        EXPECT_FLOAT_EQ(width, 0.4f);
        return out;
    };
    Step();
    ASSERT_EQ(points().size(), 1u);
    // A point every 0.2 units moved: small moves add none.
    wheel->SetPosition({0, 0, 0.1f});
    Step();
    EXPECT_EQ(points().size(), 1u);
    // Only 0.15 from the previous position but 0.25 from the last point left, so the distance
    // counts from that point and slow movement still adds up.
    wheel->SetPosition({0, 0, 0.25f});
    Step();
    EXPECT_EQ(points().size(), 2u);
    // Hidden, then shown again elsewhere: a new segment, not joined to the old one.
    wheel->GetComponent<Trail>()->SetShown(false);
    // Gives the update a frame in which the trail is hidden, before it is shown at its new place.
    Step();
    wheel->SetPosition({5, 0, 0});
    wheel->GetComponent<Trail>()->SetShown(true);
    Step();
    std::vector<TrailPath::Point> p = points();
    // Two points from before and one at the new place, oldest first.
    ASSERT_EQ(p.size(), 3u);
    EXPECT_TRUE(p[0].startsSegment);
    EXPECT_FALSE(p[1].startsSegment);
    EXPECT_TRUE(p[2].startsSegment);
    // A second on, the oldest are gone.
    wheel->GetComponent<Trail>()->SetShown(false);
    // One frame more than the lifetime of a second, so rounding can't keep the newest point; being
    // hidden, the trail adds none meanwhile.
    Step(61);
    EXPECT_TRUE(points().empty());
}

}  // namespace
}  // namespace taxi::render
