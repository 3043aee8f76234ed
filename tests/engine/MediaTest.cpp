#include "engine/Media.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestComponents.h"
#include "engine/Object.h"
#include "engine/World.h"

namespace taxi {
namespace {

using test::TestWorld;

// The "action" of each sound event, in order.
std::vector<std::string> SoundActions(const test::TraceLog& trace) {
    std::vector<std::string> out;
    for (const auto& e : trace.Named("sound")) {
        EXPECT_EQ(e.fields["object"], "Thing");
        out.push_back(e.fields["action"].get<std::string>());
    }
    return out;
}

// Sounds and particle effects play, restart and stop alike, also when their operations are
// called by name as a control or a timed call would; only sounds report it.
TEST(MediaTest, SoundsAndEffectsPlayRestartAndStop) {
    struct Case {
        const char* type;
        bool reports;
    };
    for (const Case& c : {Case{"SoundSource", true}, Case{"ParticleEffect", false}}) {
        SCOPED_TRACE(c.type);
        TestWorld w;
        Object* thing = w.world->CreateObject("Thing");
        const TypeDescriptor* type = w.world->Types().Find(c.type);
        ASSERT_NE(type, nullptr);
        auto* media = static_cast<PlayableMedia*>(thing->AddComponent(type->create()));
        EXPECT_FALSE(media->IsPlaying());
        EXPECT_EQ(media->PlayCount(), 0u);

        media->Play();
        media->Play();  // from the start again
        EXPECT_TRUE(media->IsPlaying());
        EXPECT_EQ(media->PlayCount(), 2u);
        media->Stop();
        EXPECT_FALSE(media->IsPlaying());
        EXPECT_EQ(media->PlayCount(), 2u);

        type->FindOp("Play")->call(*media, 0);
        EXPECT_TRUE(media->IsPlaying());
        EXPECT_EQ(media->PlayCount(), 3u);
        type->FindOp("Stop")->call(*media, 0);
        EXPECT_FALSE(media->IsPlaying());

        std::vector<std::string> expected;
        if (c.reports) expected = {"play", "play", "stop", "play", "stop"};
        EXPECT_EQ(SoundActions(w.trace), expected);
    }
}

TEST(MediaTest, PlayOnStartPlaysOnceLoaded) {
    TestWorld w;
    w.world->BeginBuilding();
    Object* thing = w.world->CreateObject("Thing");
    auto* sound = thing->AddComponent<SoundSource>();
    auto* effect = thing->AddComponent<ParticleEffect>();
    auto* quiet = thing->AddComponent<SoundSource>();
    sound->PlayOnStart = true;
    effect->PlayOnStart = true;
    EXPECT_FALSE(sound->IsPlaying());
    w.world->EndBuilding();
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(sound->PlayCount(), 1u);
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_EQ(effect->PlayCount(), 1u);
    EXPECT_FALSE(quiet->IsPlaying());
    EXPECT_EQ(SoundActions(w.trace), (std::vector<std::string>{"play"}));
}

// A one-shot sound that reached its end stops without a stop event, and plays again as new.
TEST(MediaTest, AFinishedSoundEndsQuietly) {
    TestWorld w;
    auto* sound = w.world->CreateObject("Thing")->AddComponent<SoundSource>();
    sound->Play();
    sound->Finished();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(SoundActions(w.trace), (std::vector<std::string>{"play"}));
    sound->Play();
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(sound->PlayCount(), 2u);
}

}  // namespace
}  // namespace taxi
