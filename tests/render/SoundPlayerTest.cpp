/*
 * Checks that the sound sources of a world are heard through the mixer as their state says. A test
 * changes a source, calls Sync() to carry that state into the mixer's voices, then counts the
 * voices or mixes some frames and looks at the samples. Without the Sync() in between, a change to
 * a source has not reached the mixer. Mixing also moves the sounds forward in time, so the order
 * of the calls matters.
 */
#include "render/SoundPlayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AudioTestSupport.h"
#include "engine/Descriptor.h"
#include "engine/Media.h"
#include "engine/Object.h"
#include "engine/World.h"

namespace taxi::render {
namespace {

using testing::kRate;
using testing::Mix;
using testing::Peak;

class SoundPlayerTest : public ::testing::Test {
protected:
    SoundPlayerTest() {
        // The types are registered before the world is made and before any component is added to
        // it.
        RegisterEngineTypes(types_);
        world_ = std::make_unique<World>(types_);
    }
    SoundSource* Source(const char* name, const char* clip, bool loop) {
        Object* o = world_->CreateObject(name);
        auto* s = o->AddComponent<SoundSource>();
        s->Clip = clip;
        s->Loop = loop;
        return s;
    }
    // Measuring uses up the frames it mixes, so a second call hears the next stretch of the sound.
    float Level(int frames = 512) { return Peak(Mix(mixer_, frames)); }

    TypeRegistry types_;
    std::unique_ptr<World> world_;
    // The mixer has to stay above the player, whose initializer takes it: members are built in
    // this order and destroyed in the reverse one.
    Mixer mixer_;
    SoundPlayer player_{mixer_, kRate};
};

TEST_F(SoundPlayerTest, SourcesAreHeardWhilePlayingAndActive) {
    SoundSource* engine = Source("Engine", "engine", true);
    player_.Sync(*world_, false);
    EXPECT_EQ(mixer_.VoiceCount(), 0u);  // not asked to play

    engine->Play();
    player_.Sync(*world_, false);
    EXPECT_EQ(mixer_.VoiceCount(), 1u);
    float full = Level();
    EXPECT_GT(full, 0.1f);

    // Switching the object off takes its voice away but does not stop the source.
    engine->GetObject().SetActive(false);
    player_.Sync(*world_, false);
    EXPECT_EQ(mixer_.VoiceCount(), 0u);
    engine->GetObject().SetActive(true);  // still playing: back it comes
    player_.Sync(*world_, false);
    EXPECT_EQ(mixer_.VoiceCount(), 1u);

    engine->Stop();
    player_.Sync(*world_, false);
    EXPECT_EQ(mixer_.VoiceCount(), 0u);
    engine->Play();
    player_.Sync(*world_, false);
    // The source goes while its voice is running, so the player must drop the voice without help
    // from a Stop().
    world_->Destroy(&engine->GetObject());
    player_.Sync(*world_, false);
    EXPECT_EQ(mixer_.VoiceCount(), 0u);
}

TEST_F(SoundPlayerTest, MasterVolumeSourceVolumeAndMuteAllCount) {
    SoundSource* hum = Source("Hum", "engine", true);
    hum->Play();
    player_.Sync(*world_, false);
    float full = Level(8192);
    // The share is master times volume, so 0.5 and 0.5 leave 0.25; muting gives 0 whatever the
    // volumes are.
    const struct {
        float master, volume;
        bool muted;
        float share;
    } cases[] = {{1, 1, false, 1},
                 {0.5f, 1, false, 0.5f},
                 {1, 0.5f, false, 0.5f},
                 {0.5f, 0.5f, false, 0.25f},
                 {1, 1, true, 0}};
    for (const auto& c : cases) {
        world_->Services().SetMasterVolume(c.master);
        hum->Volume = c.volume;
        player_.Sync(*world_, c.muted);
        Level();  // the glide
        // The engine's pitch follows its volume, so compare peaks over whole cycles.
        EXPECT_NEAR(Level(8192), full * c.share, full * 0.08f)
            << c.master << " " << c.volume << " " << c.muted;
    }
}

TEST_F(SoundPlayerTest, PlayingAgainRestartsAndOneShotsTellTheirEnd) {
    SoundSource* chime = Source("Chime", "pickup", false);
    chime->Play();
    player_.Sync(*world_, false);
    std::vector<float> first = Mix(mixer_, 256);
    Mix(mixer_, 4000);
    chime->Play();
    player_.Sync(*world_, false);
    // The samples must match exactly, so a voice left over from the first Play() would show up
    // here.
    EXPECT_EQ(Mix(mixer_, 256), first);  // from the top again

    SoundSource* click = Source("Click", "click", false);
    click->Play();
    player_.Sync(*world_, false);
    Mix(mixer_, kRate / 5);  // longer than the click
    // This Sync() lets the player find the click's voice ended and tell its source. The longer
    // chime must not be marked as ended with it.
    player_.Sync(*world_, false);
    EXPECT_FALSE(click->IsPlaying());
    EXPECT_TRUE(chime->IsPlaying());
}

TEST_F(SoundPlayerTest, TheWindowsOwnSoundsPlayBesideTheSources) {
    player_.PlayOnce("click", 0.5f);
    EXPECT_EQ(mixer_.VoiceCount(), 1u);
    // Sync() drops the voices of sources that no longer play. This voice belongs to no source, so
    // it must not be taken for one of those.
    player_.Sync(*world_, false);  // not a source's: left alone
    EXPECT_EQ(mixer_.VoiceCount(), 1u);
    EXPECT_GT(Level(), 0.01f);
}

}  // namespace
}  // namespace taxi::render
