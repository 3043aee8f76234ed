/*
 * Checks that a mute control keeps a stored flag and an on-screen picture in step. Each test
 * decides whether the world gets the preference store, then builds the control, since its picture
 * is settled while it starts. Toggling moves the stored value 0 to 1 and back, and the sprite
 * follows.
 */
#include "engine/MuteToggle.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/Descriptor.h"
#include "engine/Media.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "support/ScratchFolder.h"

namespace taxi {
namespace {

// The mute control writes the store; the window reads the same key.
class MuteToggleTest : public ::testing::Test {
protected:
    MuteToggleTest() {
        RegisterEngineTypes(types_);
        prefs_ = Prefs::Open(folder_ / "prefs.db");
        world_ = std::make_unique<World>(types_);
    }
    ~MuteToggleTest() override {
        // The world's services may hold a bare pointer to the store, so the world goes first.
        world_.reset();
        prefs_.reset();
    }
    MuteToggle* Control() {
        Object* o = world_->CreateObject("Mute");
        image_ = o->AddComponent<Image>();
        image_->Sprite = "sound-on";
        auto* t = o->AddComponent<MuteToggle>();
        // Runs the control's start now, so callers see the picture already matching the store
        // without running a frame.
        world_->RunPendingStarts();
        return t;
    }

    testing::ScratchFolder folder_;
    TypeRegistry types_;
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
    // Third toggle: the stored value was back at 0, so this one mutes.
    op->call(*toggle, 0);
    EXPECT_TRUE(toggle->IsMuted());
}

TEST_F(MuteToggleTest, ItShowsWhatTheStoreRemembers) {
    prefs_->SetInt(kMutedKey, 1);
    world_->Services().prefs = prefs_.get();
    Control();
    EXPECT_EQ(image_->Sprite, "sound-off");
}

TEST_F(MuteToggleTest, WithoutAStoreItSaysSoAndChangesNothing) {
    // The fixture's store is open, but this world was never given it.
    MuteToggle* toggle = Control();
    toggle->Toggle();
    EXPECT_FALSE(toggle->IsMuted());
    EXPECT_EQ(image_->Sprite, "sound-on");
}

}  // namespace
}  // namespace taxi
