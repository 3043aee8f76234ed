// The rewarded videos end to end: the bundled content through `taxi sim`, its controls and
// input-script actions, with the house networks as they ship.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/SimRunner.h"
#include "engine/Json.h"
#include "support/ScratchFolder.h"

namespace taxi {
namespace {

const std::filesystem::path kContent = TAXI_CONTENT_DIR;

using testing::SimRun;

// The bundled settings list lets the rate-for-coins popup open over the main menu, so the
// scripts that go to the garage close it first.
SimRun Sim(const std::string& script, const std::vector<std::string>& args,
           const std::filesystem::path& content = kContent) {
    return testing::RunTaxiSim(args, script, content);
}

constexpr const char* kGarageMoney = "Canvas/CarSelection/Panel/Money";

// The script sets 250 before the scene loads, clears the popup, opens the garage and clicks for a
// video at 4 s. No line gives the video an outcome, so the run lasts 14 s to let it finish by
// itself, and 250 + 100 makes 350.
TEST(RewardedVideoSimTest, TheGarageVideoControlPaysAHundred) {
    SimRun r =
        Sim("0 pref TotalScore int 250\n"
            "2.5 click Canvas/MainMenu/RatePopup/Panel/CloseButton\n"
            "3 click Canvas/MainMenu/GarageButton\n"
            "4 click Canvas/CarSelection/Panel/VideoButton\n",
            {"--seconds", "14"});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.Ad("first", "show").size(), 1u);
    EXPECT_EQ(r.Ad("first", "result"), std::vector<std::string>{"finished"});
    EXPECT_EQ(r.LastInt("TotalScore"), 350);
    EXPECT_EQ(r.LastText(kGarageMoney), "350");
    const auto logs = r.Logs();
    const std::vector<std::string> expected = {"The ad was successfully shown.", "Reward Received",
                                               "sdasda", "sdasda", "350"};
    // The search wants these five lines next to each other and in this order, whatever was logged
    // before or after them.
    auto at = std::search(logs.begin(), logs.end(), expected.begin(), expected.end());
    EXPECT_NE(at, logs.end());
}

// GameComplete is called directly rather than reached by driving. The stored total is still 250
// after it, and the finished video pays that much again: 250 + 250 = 500. One text shows the total
// with a dollar sign, the other without.
TEST(RewardedVideoSimTest, TheLevelCompleteControlDoublesTheMoney) {
    SimRun r =
        Sim("0 pref TotalScore int 250\n"
            "3 call GameManager GameManager.GameComplete\n"
            "4 click Canvas/GameCompleteScreen/Panel/DoubleButton\n",
            {"--seconds", "14"});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.LastInt("TotalScore"), 500);
    EXPECT_EQ(r.LastText("Canvas/GameCompleteScreen/Panel/Money"), "$500");
    EXPECT_EQ(r.LastText("Canvas/GameCompleteScreen/Panel/Fare"), "500");
}

// Telling the first network at 3 s that it has nothing ready sends the click at 4 s to the second
// one. That network answers with event texts instead of an outcome, so the reward hangs on the
// REWARDAPPROVEDINFO text.
TEST(RewardedVideoSimTest, TheSecondNetworkServesWhenTheFirstHasNothingAndPaysByItsEvent) {
    SimRun r =
        Sim("0 pref TotalScore int 250\n"
            "3 ad first ready no\n"
            "2.5 click Canvas/MainMenu/RatePopup/Panel/CloseButton\n"
            "3 click Canvas/MainMenu/GarageButton\n"
            "4 click Canvas/CarSelection/Panel/VideoButton\n",
            {"--seconds", "14"});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_TRUE(r.Ad("first", "show").empty());
    EXPECT_EQ(r.Ad("second", "show").size(), 1u);
    EXPECT_EQ(
        r.Ad("second", "event"),
        (std::vector<std::string>{"VIDEOBEGAN", "REWARDAPPROVEDINFO|10|coins", "VIDEOSTOPPED"}));
    // Silent while it plays; the reward and the end both give full volume.
    EXPECT_EQ(r.Volumes(), (std::vector<float>{0, 1, 1}));
    // The event names 10 coins, yet the total grows by 100 from 250: the amount paid does not come
    // from the event.
    EXPECT_EQ(r.LastInt("TotalScore"), 350);
    // Once at start-up, and once after the reward.
    EXPECT_EQ(r.Ad("second", "load").size(), 2u);
    // A video from the first network logs a line about the ad being shown; with the second one
    // serving, no such line may turn up.
    for (const std::string& line : r.Logs()) EXPECT_EQ(line.find("The ad "), std::string::npos);
}

TEST(RewardedVideoSimTest, ScriptedOutcomesAndEventsReachTheGame) {
    struct Case {
        const char* name;
        std::string script;
        int money;
        std::vector<std::string> events;  // texts the second network delivered
    };
    // Each script follows a level completed at 3 s with 250 in hand. The first two click for a
    // video and end it without a reward, so the money stays. The last two click nothing: a reward
    // event alone doubles 250 to 500, but one sent while offline is delivered and pays nothing.
    const Case cases[] = {
        {"skipped",
         "4 click Canvas/GameCompleteScreen/Panel/DoubleButton\n5 ad first result skipped\n",
         250,
         {}},
        {"failed",
         "4 click Canvas/GameCompleteScreen/Panel/DoubleButton\n5 ad first result failed\n",
         250,
         {}},
        {"a reward event with blanks and bars kept",
         "4 ad second event REWARDAPPROVEDINFO|5|a b  \n",
         500,
         {"REWARDAPPROVEDINFO|5|a b  "}},
        {"offline",
         "4 network off\n4 ad second event REWARDAPPROVEDINFO|5|x\n5 network on\n",
         250,
         {"REWARDAPPROVEDINFO|5|x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRun r = Sim(
            "0 pref TotalScore int 250\n3 call GameManager GameManager.GameComplete\n" + c.script,
            {"--seconds", "7"});
        ASSERT_EQ(r.status, 0) << r.errors;
        // LastInt is empty when the trace holds no integer write of the key; the starting 250 then
        // stands.
        EXPECT_EQ(r.LastInt("TotalScore").value_or(250), c.money);
        EXPECT_EQ(r.Ad("second", "event"), c.events);
    }
}

// Online, VIDEOBEGAN turns the volume to 0, so a trace without volume changes shows that the game
// ignored the event, though the network did deliver it.
TEST(RewardedVideoSimTest, OfflineFromTheStartTheEventsAreIgnored) {
    SimRun r = Sim("4 ad second event VIDEOBEGAN\n", {"--seconds", "5", "--offline"});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.Ad("second", "event"), std::vector<std::string>{"VIDEOBEGAN"});
    EXPECT_TRUE(r.Volumes().empty());
}

TEST(RewardedVideoSimTest, ABadAdsFileGivesOneLineAndTheGamePlaysOnWithoutVideos) {
    testing::ScratchFolder folder;
    const auto content = folder / "content";
    std::filesystem::copy(kContent, content, std::filesystem::copy_options::recursive);
    // Replaces the file in the scratch copy, so the shipped content stays as it was. The JSON
    // parses, but `fill` holds a text that the game refuses.
    folder.Write("content/ads.json", "{\"first\": {\"fill\": \"often\"}}");
    SimRun r =
        Sim("0 pref TotalScore int 250\n"
            "2.5 click Canvas/MainMenu/RatePopup/Panel/CloseButton\n"
            "3 click Canvas/MainMenu/GarageButton\n"
            "6 click Canvas/CarSelection/Panel/VideoButton\n",
            {"--seconds", "16"}, content);
    ASSERT_EQ(r.status, 0) << r.errors;
    size_t adsLines = 0;
    for (const std::string& line : r.Logs()) {
        if (line.find("ads.json") != std::string::npos) {
            ++adsLines;
            EXPECT_NE(line.find("/first/fill"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(adsLines, 1u);
    EXPECT_TRUE(r.Ad("first", "show").empty());
    EXPECT_TRUE(r.Ad("second", "show").empty());
    EXPECT_EQ(r.LastInt("TotalScore"), 250);
}

TEST(RewardedVideoSimTest, NoVideoControlRevivesAndTheReviveControlIsFree) {
    // A finished video on the game-over panel pays; the car stays crashed until Revive.
    SimRun r =
        Sim("0 pref TotalScore int 100\n"
            "3 call GameManager GameManager.GameOver\n"
            "3 call GameManager GameManager.ShowRewardedAd\n"
            "4 ad first result finished\n"
            "5 dump Canvas/GameOverPanel\n",
            {"--seconds", "6"});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.LastInt("TotalScore"), 200);
    std::vector<float> scales;
    // A dump of a missing object would have ended the run with status 2, so with status 0 the dump
    // event is there to be checked.
    for (const Json& e : r.events) {
        if (e["ev"] == "timescale") scales.push_back(e["value"]);
        if (e["ev"] == "dump") {
            EXPECT_EQ(e["active"], true);
        }
    }
    // The single 0 is the stop at game over. Had the paid video set the game going again, another
    // value would follow it.
    EXPECT_EQ(scales, std::vector<float>{0});
}

}  // namespace
}  // namespace taxi
