// The garage on the test game scene, driven through its controls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Media.h"
#include "gameflow/GameManager.h"
#include "gameflow/SavedKeys.h"
#include "support/GameScene.h"

namespace taxi {
namespace {

using testing::GameScene;

constexpr const char* kRamp = "Canvas/CarSelection/ActiveCarRamp";

std::string Preview(const GameScene& scene) {
    return scene.At(kRamp)->GetComponent<Image>()->Sprite;
}
// The preview and the road car keep their pictures in different component types, Image and
// SpriteRenderer, so each needs its own reader.
std::string CarOnTheRoad(const GameScene& scene) {
    return scene.At("Car/Body")->GetComponent<SpriteRenderer>()->Sprite;
}

TEST(GarageTest, OpeningShowsTheSavedMoneyAndLeavesThePreview) {
    for (int32_t saved : {0, 480}) {
        GameScene scene;
        // With 0 the key is left unwritten, so that pass checks that a store without a total shows
        // "0".
        if (saved) scene.store->SetInt(keys::kTotalScore, saved);
        scene.Start();
        const std::string preview = Preview(scene);
        scene.Click("Canvas/MainMenu/GarageButton");
        EXPECT_TRUE(scene.Game().IsSelecting);
        EXPECT_FALSE(scene.At("Canvas/MainMenu")->ActiveSelf());
        EXPECT_TRUE(scene.At("Canvas/CarSelection")->ActiveSelf());
        EXPECT_EQ(scene.TextAt("Canvas/CarSelection/SElectionScoreTExt"), std::to_string(saved));
        EXPECT_EQ(Preview(scene), preview);
        // Beyond the unchanged name, no picture change may have been reported since the scene
        // started.
        EXPECT_TRUE(scene.log.Named("sprite").empty());
    }
}

TEST(GarageTest, TheLastChoiceIsSavedPreviewedAndDrivenAlsoAfterAReload) {
    GameScene scene;
    scene.Start();
    scene.Click("Canvas/MainMenu/GarageButton");
    scene.Click("Canvas/CarSelection/Car2Button");
    EXPECT_EQ(Preview(scene), "car-blue");
    EXPECT_EQ(scene.store->GetInt(keys::kCarNumber), 2);
    scene.Click("Canvas/CarSelection/Car1Button");
    EXPECT_EQ(Preview(scene), "car-red");
    EXPECT_EQ(scene.store->GetInt(keys::kCarNumber), 1);
    // Choosing is free.
    EXPECT_EQ(scene.store->GetInt(keys::kTotalScore), 0);

    scene.Click("Canvas/CarSelection/BackButton");
    EXPECT_FALSE(scene.Game().IsSelecting);
    EXPECT_FALSE(scene.At("Canvas/CarSelection")->ActiveSelf());
    EXPECT_TRUE(scene.At("Canvas/MainMenu")->ActiveSelf());
    // The road shows the choice only once play begins.
    EXPECT_EQ(CarOnTheRoad(scene), "car-yellow");
    scene.Click("Canvas/MainMenu/PlayButton");
    EXPECT_EQ(CarOnTheRoad(scene), "car-red");

    // Starting again brings back the scene's own yellow car but keeps the store, so car 1 is still
    // saved and is applied at the next play.
    scene.Start();
    EXPECT_EQ(CarOnTheRoad(scene), "car-yellow");
    EXPECT_FALSE(scene.Game().IsSelecting);
    scene.Click("Canvas/MainMenu/PlayButton");
    EXPECT_EQ(CarOnTheRoad(scene), "car-red");
    // The preview shows the scene's picture until a car is chosen again.
    scene.Call("Garage");
    EXPECT_EQ(Preview(scene), "car-yellow");
    // The road pictures come with their own events.
    std::vector<std::string> events;
    // The log runs across both starts: two previews from the two choices, then one road picture
    // for each press of play. Starting and opening the garage add none.
    for (const auto& e : scene.log.Named("sprite")) {
        events.push_back(e.fields["object"].get<std::string>() + " " +
                         e.fields["sprite"].get<std::string>());
    }
    EXPECT_EQ(events, (std::vector<std::string>{std::string(kRamp) + " car-blue",
                                                std::string(kRamp) + " car-red", "Car/Body car-red",
                                                "Car/Body car-red"}));
    EXPECT_TRUE(scene.log.Lines("error").empty());
}

// Unlike a second Start, Back leaves the scene in place, so the chosen picture is still in the
// Image when the garage opens again.
TEST(GarageTest, ReopeningAfterAChoiceKeepsThePreview) {
    GameScene scene;
    scene.Start();
    scene.Call("Garage");
    scene.Call("ActiveCar", 2);
    scene.Call("Back");
    scene.Call("Garage");
    EXPECT_EQ(Preview(scene), "car-blue");
    EXPECT_TRUE(scene.Game().IsSelecting);
}

TEST(GarageTest, AnIndexOutsideThePicturesKeepsTheChoiceAndSaysSo) {
    GameScene scene;
    scene.Start();
    scene.Call("Garage");
    scene.Call("ActiveCar", 1);
    // Pictures 0 to 2 exist, so 3 is the first index past the end and -1 the nearest before the
    // start.
    for (int bad : {3, -1, 1000}) {
        // Errors pile up over the loop, so each pass counts from its own starting size. The
        // assertion on that count also keeps back() off an empty list.
        const size_t before = scene.log.Lines("error").size();
        scene.Call("ActiveCar", bad);
        auto errors = scene.log.Lines("error");
        ASSERT_EQ(errors.size(), before + 1) << bad;
        EXPECT_NE(errors.back().find("ActiveCar " + std::to_string(bad)), std::string::npos)
            << errors.back();
        EXPECT_EQ(scene.store->GetInt(keys::kCarNumber), 1);
        EXPECT_EQ(Preview(scene), "car-red");
    }
    // Playing afterwards shows that the refused indexes did not disturb the choice the road car is
    // drawn from.
    scene.Call("Back");
    scene.Call("Play");
    EXPECT_EQ(CarOnTheRoad(scene), "car-red");
}

TEST(GarageTest, TheGarageRewardRaisesTheShownMoney) {
    GameScene scene;
    scene.store->SetInt(keys::kTotalScore, 40);
    scene.Start();
    scene.Click("Canvas/MainMenu/GarageButton");
    scene.Click("Canvas/CarSelection/MoreMoneyButton");
    // 40 saved plus a reward of 100 gives 140, both on screen and in the store.
    EXPECT_EQ(scene.TextAt("Canvas/CarSelection/SElectionScoreTExt"), "140");
    EXPECT_EQ(scene.store->GetInt(keys::kTotalScore), 140);
    // Closing and reopening must neither lose the reward nor add it a second time.
    scene.Click("Canvas/CarSelection/BackButton");
    scene.Click("Canvas/MainMenu/GarageButton");
    EXPECT_EQ(scene.TextAt("Canvas/CarSelection/SElectionScoreTExt"), "140");
}

}  // namespace
}  // namespace taxi
