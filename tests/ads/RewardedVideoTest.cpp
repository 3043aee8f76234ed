// The rewarded-video request, the first network's outcomes and the reward they pay, on the
// test game scene with the house networks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdsScene.h"
#include "engine/Ui.h"
#include "gameflow/Data.h"
#include "gameflow/GameManager.h"

namespace taxi {
namespace {

using testing::AdsScene;
using Lines = std::vector<std::string>;

// The first network has priority. The second is asked whether it is ready just when the first is
// not, which is why secondAsked is 0 in the first row and 1 in the others, even where nothing is
// shown.
TEST(RewardedVideoTest, TheFirstReadyNetworkShowsAndNeitherReadyDoesNothing) {
    struct Case {
        const char* name;
        bool firstReady, secondReady;
        size_t firstShows, secondShows, secondAsked;
    };
    const Case cases[] = {
        {"both ready: only the first is asked to show", true, true, 1, 0, 0},
        {"only the second ready", false, true, 0, 1, 1},
        {"neither ready", false, false, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsScene scene;
        scene.StartWithReceiver();
        scene.ads.First().ForceReady(c.firstReady);
        scene.ads.Second().ForceReady(c.secondReady);
        // Start-up logs a load for the second network; counting from here keeps it out of the zero
        // checks below.
        const size_t from = scene.log.events.size();
        scene.Call("ShowRewardedAd");
        EXPECT_EQ(scene.AdCalls("first", "show", from), c.firstShows);
        EXPECT_EQ(scene.AdCalls("second", "show", from), c.secondShows);
        EXPECT_EQ(scene.AdCalls("second", "ready", from), c.secondAsked);
        // A request reports nothing and asks for no new video.
        EXPECT_EQ(scene.LinesSince(from), Lines{});
        EXPECT_EQ(scene.AdCalls("first", "load", from), 0u);
        EXPECT_EQ(scene.AdCalls("second", "load", from), 0u);
    }
}

// A second operation name for the same request; it must start the first network's video just as
// ShowRewardedAd does.
TEST(RewardedVideoTest, ShowRewardIsTheSameRequest) {
    AdsScene scene;
    scene.StartWithReceiver();
    scene.ads.First().ForceReady(true);
    scene.Call("ShowReward");
    EXPECT_EQ(scene.AdCalls("first", "show"), 1u);
    EXPECT_TRUE(scene.ads.First().Playing());
}

// The balance starts at 250. A finished video pays by where the player is: 250 + 100 = 350 in the
// garage, 250 * 2 = 500 on the main menu. Skipped and failed leave it at 250. The expected lines
// are compared in full, so an added or reordered log line in the reward path breaks this test.
TEST(RewardedVideoTest, EachOutcomeWritesItsLinesAndOnlyFinishedPays) {
    struct Case {
        const char* name;
        bool inGarage;
        ShowResult outcome;
        Lines lines;
        int32_t money;
        std::string garageText;  // "" where the garage text must keep what it showed
    };
    const Case cases[] = {
        {"finished in the garage",
         true,
         ShowResult::Finished,
         {"The ad was successfully shown.", "Reward Received", "sdasda", "sdasda", "350"},
         350,
         "350"},
        {"finished on the main menu",
         false,
         ShowResult::Finished,
         {"The ad was successfully shown.", "Reward Received", "sdasda", "500"},
         500,
         ""},
        {"skipped",
         true,
         ShowResult::Skipped,
         {"The ad was skipped before reaching the end."},
         250,
         ""},
        {"failed", false, ShowResult::Failed, {"The ad failed to be shown."}, 250, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsScene scene;
        scene.store->SetInt("TotalScore", 250);
        scene.StartWithReceiver();
        if (c.inGarage) scene.Click("Canvas/MainMenu/GarageButton");
        // Read after the garage click, so that whatever opening the garage writes there is already
        // part of the text that must not change.
        const std::string garageBefore = scene.TextAt("Canvas/CarSelection/SElectionScoreTExt");
        scene.ads.First().ForceReady(true);
        scene.Call("ShowRewardedAd");
        // Marked after the request and before the video ends, so the lines belong to the outcome
        // alone.
        const size_t from = scene.log.events.size();
        ASSERT_TRUE(scene.ads.First().EndVideo(c.outcome));
        // The outcome waits for the loop's delivery point.
        EXPECT_EQ(scene.LinesSince(from), Lines{});
        scene.Frame();
        EXPECT_EQ(scene.LinesSince(from), c.lines);
        EXPECT_EQ(scene.Money(), c.money);
        EXPECT_EQ(scene.TextAt("Canvas/CarSelection/SElectionScoreTExt"),
                  c.garageText.empty() ? garageBefore : c.garageText);
        // LinesSince mixes log and error lines; this check makes sure that the failed outcome
        // arrives as an error and the others do not.
        EXPECT_EQ(scene.log.Errors("failed").size(), c.outcome == ShowResult::Failed ? 1u : 0u);
        // One video, one outcome.
        scene.Frames(30);
        EXPECT_EQ(scene.LinesSince(from), c.lines);
    }
}

// The game-over panel is outside the garage, so the reward doubles 250 to 500. Collecting it must
// not resume play: the panel stays up and the time scale stays 0.
TEST(RewardedVideoTest, AFinishedVideoOnTheGameOverPanelDoublesAndLeavesItUp) {
    AdsScene scene;
    scene.store->SetInt("TotalScore", 250);
    scene.StartWithReceiver();
    scene.Call("Play");
    scene.Call("GameOver");
    scene.ads.First().ForceReady(true);
    scene.Call("ShowRewardedAd");
    ASSERT_TRUE(scene.ads.First().EndVideo(ShowResult::Finished));
    // Game time stands still here, so the payment shows that delivery of the outcome depends on
    // frames and not on game time.
    scene.Frames(3);
    EXPECT_EQ(scene.Money(), 500);
    EXPECT_TRUE(scene.Game().GameOverPanel->ActiveSelf());
    EXPECT_EQ(scene.world.TimeScale(), 0.0f);
    // This screen shows the total with a dollar sign, unlike the garage's bare number.
    EXPECT_EQ(scene.TextAt("Canvas/GameCompleteScreen/TotalScoreText"), "$500");
}

TEST(RewardedVideoTest, AVideoWithNoScriptedEndFinishesAfterItsLength) {
    AdConfig config = testing::QuietAds();
    // Without a call to EndVideo, this length decides when the video ends, and it ends as
    // finished.
    config.first.videoSeconds = 2;
    AdsScene scene(config);
    scene.store->SetInt("TotalScore", 40);
    scene.StartWithReceiver();
    scene.ads.First().ForceReady(true);
    scene.Call("ShowRewardedAd");
    // 2 s of frames at 1/60 s; the last one's delivery point pays.
    scene.Frames(119);
    // 2 s * 60 is 120 frames. After 119 the balance must still be 40; the two further frames pass
    // the 120th with one to spare, and doubling gives 80.
    EXPECT_EQ(scene.Money(), 40);
    scene.Frames(2);
    EXPECT_EQ(scene.Money(), 80);
    EXPECT_FALSE(scene.ads.First().Playing());
}

// The video starts under one game flow object and ends under the one made by Restart. The result
// must find the current object on delivery, not the one that asked for the video; 30 doubled to 60
// proves it did.
TEST(RewardedVideoTest, TheResultReachesTheNewSingletonAfterAReload) {
    AdsScene scene;
    scene.store->SetInt("TotalScore", 30);
    scene.StartWithReceiver();
    scene.ads.First().ForceReady(true);
    scene.Call("ShowRewardedAd");
    scene.Call("Restart");
    // The reload has to be over before the video ends, otherwise the old object could still take
    // the result.
    scene.Frames(2);
    ASSERT_TRUE(scene.ads.First().EndVideo(ShowResult::Finished));
    scene.Frame();
    EXPECT_EQ(scene.Money(), 60);
}

// The outcome arrives as a plain integer, so values outside the three known outcomes are possible;
// they must write no line and pay nothing.
TEST(RewardedVideoTest, HandleShowResultIgnoresOtherValues) {
    AdsScene scene;
    scene.store->SetInt("TotalScore", 70);
    scene.StartWithReceiver();
    for (int value : {-1, 3, 100}) {
        const size_t from = scene.log.events.size();
        scene.Call("HandleShowResult", value);
        EXPECT_EQ(scene.LinesSince(from), Lines{}) << value;
    }
    EXPECT_EQ(scene.Money(), 70);
}

TEST(RewardedVideoTest, NoNetworksMeansNoVideoAndNoFault) {
    // The plain game scene attaches no networks, unlike AdsScene.
    testing::GameScene scene;
    scene.Start();
    scene.Call("ShowRewardedAd");
    scene.Call("ShowReward");
    scene.Frame();
    for (const std::string& line : scene.log.Lines("log")) {
        // The search is for a bare piece of text, so a log line with a word such as "load" before
        // a space would fail here too.
        EXPECT_EQ(line.find("ad "), std::string::npos) << line;
        EXPECT_NE(line, "Reward Received");
    }
    EXPECT_TRUE(scene.log.Errors("ad").empty());
}

// Calls the reward step directly, without a network or receiver, to show that it writes its first
// line before it looks for the game flow and then gives up without paying.
TEST(RewardedVideoTest, ARewardWithNoGameFlowSingletonIsDroppedAfterItsFirstLine) {
    testing::GameScene scene;  // the game scene is never loaded
    scene.store->SetInt("TotalScore", 250);
    Data::RewardedAdWatched(scene.world);
    EXPECT_EQ(scene.log.Lines("log"), Lines{"Reward Received"});
    EXPECT_EQ(scene.store->GetInt("TotalScore"), 250);
}

}  // namespace
}  // namespace taxi
