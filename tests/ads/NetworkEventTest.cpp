// Lovin: the second network's start-up and its event handler, with the reward steps and the
// amount's number rule.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdsScene.h"
#include "ads/AdsIds.h"
#include "ads/RewardEvent.h"
#include "remote/GetSplashLink.h"

namespace taxi {
namespace {

using testing::AdsScene;

// The receiver registers itself last, once the key is set, the network initialised and the first
// load requested. The exact list comparison catches a changed order as well as a missing or
// repeated call.
TEST(NetworkEventTest, StartUpKeysInitialisesLoadsAndRegistersInThatOrder) {
    AdsScene scene;
    // The key is a static that start-up hands to the network, so it has to be set before
    // StartWithReceiver runs the frame that starts the component.
    Lovin::sdkKey = "key-42";
    scene.StartWithReceiver();
    std::vector<std::string> calls;
    std::string key;
    for (const auto& e : scene.log.Named("ad")) {
        // Both networks write to the same log, and StartWithReceiver initialises the first one as
        // well, so its entries are dropped before the order is compared.
        if (e.fields["network"] != "second") continue;
        calls.push_back(e.fields["what"]);
        if (e.fields["what"] == "key") key = e.fields["key"];
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"key", "init", "load", "receiver"}));
    EXPECT_EQ(scene.ads.Second().Receiver(), "AdsReceiver");
    EXPECT_TRUE(scene.world.Find("AdsReceiver")->SurvivesSceneLoads());
    EXPECT_EQ(key, "key-42");
}

// Covers work done on loading, before the component starts: no frame runs here, hence loaded but
// not started. The fields are filled in between BeginBuilding and EndBuilding because the load
// step reads them and copies them to the statics and the first network.
TEST(NetworkEventTest, AdsIdsStartsTheFirstNetworkAndHandsOnItsIdentifiersWhenLoaded) {
    AdsScene scene;
    Object* ids = scene.world.CreateObject("Ads");
    scene.world.BeginBuilding();
    auto* adsIds = ids->AddComponent<AdsIds>();
    adsIds->secondNetworkSdkKey = "second-key";
    adsIds->mainPlistUrl = "settings.plist";
    adsIds->firstNetworkId = "first-id";
    scene.world.EndBuilding();
    ASSERT_TRUE(adsIds->IsLoaded());
    EXPECT_FALSE(adsIds->IsStarted());
    EXPECT_EQ(Lovin::sdkKey, "second-key");
    EXPECT_EQ(GetSplashLink::mainServerUrl, "settings.plist");
    const auto init = scene.log.Named("ad");
    ASSERT_FALSE(init.empty());
    EXPECT_EQ(init[0].fields["what"], "init");
    EXPECT_EQ(init[0].fields["id"], "first-id");
    EXPECT_EQ(init[0].fields["testMode"], false);
}

// The reward word may sit inside a longer first part, while the other events must match the whole
// text, so a trailing space disables VIDEOBEGAN. A reward is handled in stages: the word alone
// writes the mark, a valid number after it also restores the volume, and a third part brings the
// money and a new load. So "REWARDAPPROVEDINFO|10" gives volume 1 and the mark but leaves 250. The
// size of the number does not matter: 10 and 2.5 both end at 500.
TEST(NetworkEventTest, TheTableOfEventTexts) {
    struct Case {
        const char* text;
        bool online;
        float volumeBefore;
        float volumeAfter;
        bool marked;  // key "a" written
        int32_t money;
        long loads;
    };
    // The money starts at 250; a reward doubles it outside the garage.
    const Case cases[] = {
        {"REWARDAPPROVEDINFO|10|coins", true, 0, 1, true, 500, 1},
        {"REWARDAPPROVEDINFO|10", true, 0, 1, true, 250, 0},
        {"REWARDAPPROVEDINFO|ten|coins", true, 0, 0, true, 250, 0},
        {"REWARDAPPROVEDINFO", true, 0, 0, true, 250, 0},
        {"REWARDAPPROVEDINFO||coins", true, 0, 0, true, 250, 0},
        {"xxREWARDAPPROVEDINFOyy|2.5|coins|more", true, 0, 1, true, 500, 1},
        {"rewardapprovedinfo|10|coins", true, 0, 0, false, 250, 0},
        {"REWARDAPPROVEDINFO|10|coins", false, 0, 0, false, 250, 0},
        {"VIDEOBEGAN", true, 1, 0, false, 250, 0},
        {"DISPLAYEDINTER", true, 1, 0, false, 250, 0},
        {"VIDEOSTOPPED", true, 0, 1, false, 250, 0},
        {"HIDDENINTER", true, 0, 1, false, 250, 0},
        {"videobegan", true, 1, 1, false, 250, 0},
        {"VIDEOBEGAN ", true, 1, 1, false, 250, 0},
        {"VIDEOBEGAN", false, 1, 1, false, 250, 0},
        {"VIDEOSTOPPED", false, 0, 0, false, 250, 0},
        {"LOADEDINTER", true, 0, 0, false, 250, 0},
        {"LOADFAILED", true, 0, 0, false, 250, 1},
        {"LOADFAILED", false, 0, 0, false, 250, 0},
        {"LOADFAILEDX", true, 0, 0, false, 250, 0},
        {"", true, 0, 0, false, 250, 0},
    };
    for (const Case& c : cases) {
        // Some texts appear twice, online and offline, so the trace needs both to identify the
        // failing row.
        SCOPED_TRACE(std::string("\"") + c.text + "\"" + (c.online ? "" : " offline"));
        AdsScene scene;
        scene.store->SetInt("TotalScore", 250);
        scene.StartWithReceiver();
        scene.world.Services().SetMasterVolume(c.volumeBefore);
        // The connection is set after start-up, so the offline rows test the handler alone.
        scene.world.Services().platform.networkReachable = c.online;
        // Start-up has already requested a load, so the row's count is the difference from here.
        const long loadsBefore = scene.ads.Second().LoadsRequested();
        scene.lovin->NetworkEvent(c.text);
        EXPECT_EQ(scene.world.Services().MasterVolume(), c.volumeAfter);
        EXPECT_EQ(scene.store->GetString("a"), c.marked ? "rewarded ad is called" : "");
        EXPECT_EQ(scene.Money(), c.money);
        EXPECT_EQ(scene.ads.Second().LoadsRequested() - loadsBefore, c.loads);
    }
}

// In the garage the reward is a flat 100, so 250 becomes 350 where doubling would give 500. The
// amount in the text, 1, is not what is paid. The garage's own score text must follow at once,
// without another frame.
TEST(NetworkEventTest, ARewardEventInTheGaragePaysAHundred) {
    AdsScene scene;
    scene.store->SetInt("TotalScore", 250);
    scene.StartWithReceiver();
    scene.Click("Canvas/MainMenu/GarageButton");
    scene.lovin->NetworkEvent("REWARDAPPROVEDINFO|1|coins");
    EXPECT_EQ(scene.Money(), 350);
    EXPECT_EQ(scene.TextAt("Canvas/CarSelection/SElectionScoreTExt"), "350");
}

TEST(NetworkEventTest, StartAndEndOfAVideoSilenceAndRestoreTheSound) {
    AdsScene scene;
    scene.StartWithReceiver();
    scene.lovin->NetworkEvent("VIDEOBEGAN");
    EXPECT_EQ(scene.world.Services().MasterVolume(), 0.0f);
    scene.lovin->NetworkEvent("VIDEOSTOPPED");
    EXPECT_EQ(scene.world.Services().MasterVolume(), 1.0f);
    // The whole log is read, so exactly two entries also means that start-up did not touch the
    // volume.
    std::vector<float> volumes;
    for (const auto& e : scene.log.Named("volume")) volumes.push_back(e.fields["value"]);
    EXPECT_EQ(volumes, (std::vector<float>{0, 1}));
}

TEST(NetworkEventTest, ARewardWithNoGameFlowSingletonIsDroppedAfterRewardReceived) {
    AdsScene scene;
    scene.store->SetInt("TotalScore", 250);
    // The splash scene only: the receiver, no game flow.
    Object* receiver = scene.world.CreateObject("AdsReceiver");
    // Built by hand because StartWithReceiver would load the game scene and with it the game flow.
    auto* lovin = receiver->AddComponent<Lovin>();
    scene.Frame();
    // Both marks are taken after the frame that starts the component, to keep its start-up lines
    // and load out of the counts.
    const size_t from = scene.log.events.size();
    const long loadsBefore = scene.ads.Second().LoadsRequested();
    lovin->NetworkEvent("REWARDAPPROVEDINFO|10|coins");
    // The missing singleton costs only the payment: the line, the mark and the request for a new
    // video still come.
    EXPECT_EQ(scene.LinesSince(from), std::vector<std::string>{"Reward Received"});
    EXPECT_EQ(scene.Money(), 250);
    EXPECT_EQ(scene.store->GetString("a"), "rewarded ad is called");
    EXPECT_EQ(scene.ads.Second().LoadsRequested() - loadsBefore, 1);
}

// The rule is about spelling, not value: an optional sign, digits with at most one point and at
// least one digit, then an optional exponent with digits of its own. The entire string must fit,
// so surrounding spaces fail. 400 nines pass although no double can hold them, while "inf", hex
// and non-ASCII digits are refused.
TEST(DecimalNumberTest, WhatCountsAsTheAmount) {
    struct Case {
        // A std::string rather than a char pointer, so that the last case can carry a NUL as its
        // second character; a pointer would end the text there and turn it into a valid "1".
        std::string text;
        bool number;
    };
    const Case cases[] = {
        {"0", true},
        {"10", true},
        {"+10", true},
        {"-10", true},
        {"2.5", true},
        {"5.", true},
        {".5", true},
        {"-.5", true},
        {"1e3", true},
        {"1E+3", true},
        {"2.5e-3", true},
        {std::string(400, '9'), true},
        {"", false},
        {" ", false},
        {" 10", false},
        {"10 ", false},
        {"1 0", false},
        {"+", false},
        {"-", false},
        {".", false},
        {"+-1", false},
        {"1.2.3", false},
        {"1e", false},
        {"1e+", false},
        {"e3", false},
        {"1,000", false},
        {"0x10", false},
        {"inf", false},
        {"nan", false},
        {"ten", false},
        {"\xd9\xa3", false},       // ARABIC-INDIC DIGIT THREE
        {"1\xef\xbc\x92", false},  // 1 and FULLWIDTH DIGIT TWO
        {std::string("1\0", 2), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDecimalNumber(c.text), c.number) << "\"" << c.text << "\"";
    }
}

}  // namespace
}  // namespace taxi
