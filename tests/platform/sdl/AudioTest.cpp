/*
 * Tests sound from the mixer up: a Mixer fed with hand-made clips, the clips SynthesiseClip
 * generates, a SoundPlayer that turns a World's sound sources into mixer voices, and the mute
 * control that writes to the preference store. The tests pull buffers out of the mixer themselves,
 * so sound moves on only by the samples they ask for. In the player tests a change to a source or
 * to the World is heard after the next Sync, and a changed gain needs one buffer to settle, so
 * some buffers are mixed and thrown away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "engine/Descriptor.h"
#include "engine/Media.h"
#include "engine/MuteToggle.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "platform/sdl/Audio.h"
#include "platform/sdl/Synth.h"

namespace taxi::sdl {
namespace {

constexpr int kRate = 44100;

// A flat clip turns the expected output into plain arithmetic: its value times the gains, wherever
// in the clip the voice stands.
std::shared_ptr<const Clip> Constant(float value, size_t length) {
    auto c = std::make_shared<Clip>();
    c->samples.assign(length, value);
    c->known = true;
    return c;
}

// Takes absolute values, so a deep negative swing counts as loud; an empty buffer gives 0.
float Peak(const std::vector<float>& buffer) {
    float peak = 0;
    for (float v : buffer) peak = std::max(peak, std::fabs(v));
    return peak;
}

// Moves the mixer's voices on by this many samples, so two calls in a row hear consecutive
// stretches.
std::vector<float> Mix(Mixer& mixer, int frames) {
    std::vector<float> out(static_cast<size_t>(frames));
    mixer.Mix(out.data(), frames);
    return out;
}

TEST(MixerTest, MasterVolumeAndMuteScaleEverySound) {
    const struct {
        float master;
        bool muted;
        float level;
    } cases[] = {{1, false, 0.5f}, {0.5f, false, 0.25f}, {0.2f, false, 0.1f},
                 {0, false, 0},    {1, true, 0},         {0.5f, true, 0}};
    for (const auto& c : cases) {
        // The gains are set on a new mixer before anything is mixed, so there is no earlier level
        // to glide from and even the first sample must be at the final one: 0.5 * 0.2 = 0.1.
        Mixer mixer;
        mixer.SetMasterVolume(c.master);
        mixer.SetMuted(c.muted);
        mixer.Start(1, Constant(0.5f, 100000), true, 1);
        std::vector<float> out = Mix(mixer, 512);
        for (float v : out) ASSERT_NEAR(v, c.level, 1e-5f) << c.master << " " << c.muted;
    }
}

TEST(MixerTest, ChangesOfVolumeGlideAcrossABuffer) {
    Mixer mixer;
    mixer.Start(1, Constant(0.5f, 100000), true, 1);
    // Settles the gain at 1, so that the change to 0 has a level to glide from.
    Mix(mixer, 256);
    mixer.SetMasterVolume(0);  // as the game goes quiet, or is muted
    std::vector<float> out = Mix(mixer, 256);
    EXPECT_GT(out.front(), 0.49f);
    EXPECT_NEAR(out.back(), 0, 1e-6f);
    // Rising when read backwards means never rising when read forwards: the fade has no bumps.
    EXPECT_TRUE(std::is_sorted(out.rbegin(), out.rend()));
    EXPECT_EQ(Peak(Mix(mixer, 256)), 0);
    mixer.SetMasterVolume(1);
    mixer.SetGain(1, 0.5f);
    // Holds the glide to the new gains; the buffer after it is level at 0.5 * 1 * 0.5 = 0.25.
    Mix(mixer, 256);
    EXPECT_NEAR(Mix(mixer, 256).back(), 0.25f, 1e-5f);
}

TEST(MixerTest, OneShotsEndWhileLoopsGoOn) {
    Mixer mixer;
    mixer.Start(1, Constant(0.3f, 100), false, 1);
    mixer.Start(2, Constant(0.2f, 100), true, 1);
    std::vector<float> out = Mix(mixer, 300);
    // Both clips are 100 samples long. At 50 both sound, 0.3 + 0.2; at 250 the loop is in its
    // third pass.
    EXPECT_NEAR(out[50], 0.5f, 1e-5f);
    EXPECT_NEAR(out[250], 0.2f, 1e-5f);  // the one-shot is over, the loop carries on
    EXPECT_FALSE(mixer.IsPlaying(1));
    EXPECT_TRUE(mixer.IsPlaying(2));
    EXPECT_EQ(mixer.VoiceCount(), 1u);
    mixer.Stop(2);
    EXPECT_FALSE(mixer.IsPlaying(2));
    // Stop leaves no tail: the very next buffer is silent.
    EXPECT_EQ(Peak(Mix(mixer, 64)), 0);
}

TEST(MixerTest, StartingAgainPlaysFromTheBeginning) {
    auto ramp = std::make_shared<Clip>();
    // Each sample is its index over 2000, so an output value tells where in the clip the voice
    // stands.
    for (int i = 0; i < 1000; ++i) ramp->samples.push_back(i / 2000.0f);
    Mixer mixer;
    mixer.Start(7, ramp, false, 1);
    Mix(mixer, 600);
    // The same id replaces the voice, which stands at sample 600. A second voice beside it would
    // add about 0.3 to out[0].
    mixer.Start(7, ramp, false, 1);
    std::vector<float> out = Mix(mixer, 4);
    EXPECT_NEAR(out[0], 0, 1e-6f);
    EXPECT_NEAR(out[3], 3 / 2000.0f, 1e-6f);
    // Twice the rate: the clip is through in half the samples.
    mixer.Start(8, ramp, false, 1, 2);
    mixer.Stop(7);
    // At rate 2 the 1000 samples last 500: still playing after 499, over after 501.
    Mix(mixer, 499);
    EXPECT_TRUE(mixer.IsPlaying(8));
    Mix(mixer, 2);
    EXPECT_FALSE(mixer.IsPlaying(8));
}

// Three voices of 0.6 add up to 1.8. Hard clipping would flatten that to 1, while the mixer must
// bring it to between 0.9 and 1.
TEST(MixerTest, LoudSumsAreBentDownNotClipped) {
    Mixer mixer;
    for (int i = 0; i < 3; ++i)
        mixer.Start(static_cast<Mixer::VoiceId>(i), Constant(0.6f, 1000), true, 1);
    float v = Mix(mixer, 16)[8];
    EXPECT_LT(v, 1.0f);
    EXPECT_GT(v, 0.9f);
    Mixer quiet;
    quiet.Start(1, Constant(0.6f, 1000), true, 1);
    EXPECT_NEAR(Mix(quiet, 16)[8], 0.6f, 1e-6f);  // below the knee nothing changes
}

TEST(SynthTest, EveryClipIsSoftAndEndsCleanly) {
    for (const std::string& name : ClipNames()) {
        Clip c = SynthesiseClip(name, kRate);
        EXPECT_TRUE(c.known) << name;
        // More than 882 samples, or 20 ms. It is an ASSERT because back() below needs a clip that
        // isn't empty.
        ASSERT_GT(c.samples.size(), static_cast<size_t>(kRate / 50)) << name;
        float peak = Peak(c.samples);
        EXPECT_GT(peak, 0.2f) << name;
        EXPECT_LE(peak, 0.61f) << name;  // headroom for several at once
        // A one-shot ending away from zero would click as its voice stops; a loop runs on into its
        // own start instead.
        if (!c.loops) {
            EXPECT_NEAR(c.samples.back(), 0, 1e-3f) << name;
        }
    }
    Clip other = SynthesiseClip("no-such-sound", kRate);
    EXPECT_FALSE(other.known);
    EXPECT_GT(Peak(other.samples), 0.1f);
}

TEST(SynthTest, TheEngineHumLoopsWithoutASeam) {
    Clip engine = SynthesiseClip("engine", kRate);
    ASSERT_TRUE(engine.loops);
    // The step over the loop point is no bigger than the steps inside the clip.
    float biggest = 0;
    for (size_t i = 1; i < engine.samples.size(); ++i) {
        biggest = std::max(biggest, std::fabs(engine.samples[i] - engine.samples[i - 1]));
    }
    // A loop plays the first sample straight after the last, so that step is measured like one
    // between neighbours.
    EXPECT_LE(std::fabs(engine.samples.front() - engine.samples.back()), biggest * 1.01f);
}

// Runs a player on a World and a mixer that the test reads itself. The order of the fields
// matters: world_ is built from types_ and player_ from mixer_, and as members are destroyed in
// reverse, each outlives what was built on it.
class SoundPlayerTest : public ::testing::Test {
protected:
    SoundPlayerTest() {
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
    // A call whose result is ignored just lets a glide finish.
    float Level(int frames = 512) { return Peak(Mix(mixer_, frames)); }

    TypeRegistry types_;
    std::unique_ptr<World> world_;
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
    // Destroyed while playing, with no Stop before it: Sync has to drop the voice all the same.
    world_->Destroy(&engine->GetObject());
    player_.Sync(*world_, false);
    EXPECT_EQ(mixer_.VoiceCount(), 0u);
}

TEST_F(SoundPlayerTest, MasterVolumeSourceVolumeAndMuteAllCount) {
    SoundSource* hum = Source("Hum", "engine", true);
    hum->Play();
    player_.Sync(*world_, false);
    float full = Level(8192);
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
        // Nothing is set on the mixer directly. Sync carries over the World's master volume, the
        // source's own volume and the mute flag, which multiply: 0.5 * 0.5 leaves a quarter.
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
    // The source counts as playing at both Syncs, so the player must notice the new Play itself,
    // not a change of IsPlaying.
    chime->Play();
    player_.Sync(*world_, false);
    EXPECT_EQ(Mix(mixer_, 256), first);  // from the top again

    SoundSource* click = Source("Click", "click", false);
    click->Play();
    player_.Sync(*world_, false);
    Mix(mixer_, kRate / 5);  // longer than the click
    // The clip ran out inside the mixer; this Sync is what tells the source.
    player_.Sync(*world_, false);
    EXPECT_FALSE(click->IsPlaying());
    EXPECT_TRUE(chime->IsPlaying());
}

TEST_F(SoundPlayerTest, TheWindowsOwnSoundsPlayBesideTheSources) {
    // Starts a voice at once, with no source behind it. Sync drops voices whose sources have
    // stopped or gone, so it must tell those from this one.
    player_.PlayOnce("click", 0.5f);
    EXPECT_EQ(mixer_.VoiceCount(), 1u);
    player_.Sync(*world_, false);  // not a source's: left alone
    EXPECT_EQ(mixer_.VoiceCount(), 1u);
    EXPECT_GT(Level(), 0.01f);
}

// The mute control writes the store; the window reads the same key.
class MuteToggleTest : public ::testing::Test {
protected:
    MuteToggleTest() {
        RegisterEngineTypes(types_);
        std::random_device seed;
        folder_ = std::filesystem::temp_directory_path() /
                  ("taxi-mute-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(folder_);
        // Opened but not yet handed to the World: a test does that through Services().prefs, or
        // leaves it out to try the control with no store.
        prefs_ = Prefs::Open(folder_ / "prefs.db");
        world_ = std::make_unique<World>(types_);
    }
    // The World goes before the store its services may point to, and the store is closed before
    // its folder is removed. The error code keeps a failed removal from throwing out of a
    // destructor.
    ~MuteToggleTest() override {
        world_.reset();
        prefs_.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    // Runs the pending starts so that the control has set its picture before the test looks. The
    // store must be in place before this call.
    MuteToggle* Control() {
        Object* o = world_->CreateObject("Mute");
        image_ = o->AddComponent<Image>();
        image_->Sprite = "sound-on";
        auto* t = o->AddComponent<MuteToggle>();
        world_->RunPendingStarts();
        return t;
    }

    TypeRegistry types_;
    std::filesystem::path folder_;
    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<World> world_;
    Image* image_ = nullptr;
};

TEST_F(MuteToggleTest, TogglingFlipsTheStoredKeyAndThePicture) {
    world_->Services().prefs = prefs_.get();
    MuteToggle* toggle = Control();
    EXPECT_FALSE(toggle->IsMuted());
    toggle->Toggle();
    EXPECT_EQ(prefs_->GetInt(kMutedKey), 1);
    EXPECT_EQ(image_->Sprite, "sound-off");
    toggle->Toggle();
    EXPECT_EQ(prefs_->GetInt(kMutedKey), 0);
    EXPECT_EQ(image_->Sprite, "sound-on");
    // Through its descriptor, as a control calls it.
    const OpInfo* op = MuteToggle::Descriptor().FindOp("Toggle");
    ASSERT_NE(op, nullptr);
    // The third flip, so the stored key goes from 0 to 1 again.
    op->call(*toggle, 0);
    EXPECT_TRUE(toggle->IsMuted());
}

TEST_F(MuteToggleTest, ItShowsWhatTheStoreRemembers) {
    prefs_->SetInt(kMutedKey, 1);
    world_->Services().prefs = prefs_.get();
    Control();
    EXPECT_EQ(image_->Sprite, "sound-off");
}

// The flip has to be dropped whole, or the picture would show a mute that nothing keeps.
TEST_F(MuteToggleTest, WithoutAStoreItSaysSoAndChangesNothing) {
    MuteToggle* toggle = Control();
    toggle->Toggle();
    EXPECT_FALSE(toggle->IsMuted());
    EXPECT_EQ(image_->Sprite, "sound-on");
}

}  // namespace
}  // namespace taxi::sdl
