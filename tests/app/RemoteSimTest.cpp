// The remote settings, the rating switch and the popup through `taxi sim` on the bundled
// content, which fetches its lists from files of the content folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/SimRunner.h"
#include "engine/Json.h"
#include "engine/Prefs.h"
#include "remote/GetSplashLink.h"
#include "support/ScratchFolder.h"

namespace taxi {
namespace {

using testing::SimRun;

class RemoteSimTest : public ::testing::Test {
protected:
    // The address of the settings list comes from the splash scene's identifiers component;
    // none is left over from an earlier test.
    void SetUp() override { GetSplashLink::mainServerUrl.clear(); }
    void TearDown() override { GetSplashLink::mainServerUrl.clear(); }

    // One run of the bundled game on the test's store.
    SimRun Run(const std::string& script, std::vector<std::string> args = {}) {
        args.insert(args.end(), {"--prefs", (folder_ / "prefs.db").string(), "--seconds", "4"});
        SimRun run = testing::RunTaxiSim(args, script);
        EXPECT_EQ(run.status, 0) << run.errors;
        return run;
    }

    testing::ScratchFolder folder_;
};

TEST_F(RemoteSimTest, FirstRunStoresTheListAndShowsThePopupWhoseRateControlPaysNextRun) {
    // First launch: the fifteen entries arrive while the splash shows, so the game scene
    // that follows already finds the switch.
    const auto first = Run("");
    const auto keys = first.PrefKeys();
    std::vector<std::string> settings;
    for (const std::string& k : keys) {
        if (k != "CanRate") settings.push_back(k);
    }
    ASSERT_EQ(settings.size(), 15u);
    EXPECT_EQ(settings.front(), "CanshowCustomPopup");
    EXPECT_EQ(settings.back(), "Image7Url");
    EXPECT_NE(std::find(keys.begin(), keys.end(), "CanRate"), keys.end());
    const auto settingsEnd = std::find(keys.begin(), keys.end(), "Image7Url") - keys.begin();
    const auto scene = first.Named("scene");
    ASSERT_EQ(scene.size(), 2u);
    EXPECT_LT(first.Named("pref")[static_cast<size_t>(settingsEnd)]["f"], scene[1]["f"]);
    EXPECT_TRUE(first.Shown("Canvas/MainMenu/RatePopup"));
    const auto fetched = first.Named("fetched");
    ASSERT_EQ(fetched.size(), 2u);
    for (const Json& e : fetched) EXPECT_TRUE(e.contains("bytes")) << e.dump();

    // Second launch on the same store: the popup shows again; its rate control opens the
    // product page and pays the coins, not the money.
    const auto second =
        Run("0 pref TotalScore int 70\n"
            "3 click Canvas/MainMenu/RatePopup/Panel/RateButton\n");
    bool yes = false;
    for (const Json& e : second.Named("log")) yes = yes || e["text"] == "Value : YES";
    EXPECT_TRUE(yes);
    const auto opened = second.Named("open");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["url"].get<std::string>().rfind("https://", 0), 0u);
    EXPECT_FALSE(second.Shown("Canvas/MainMenu/RatePopup"));

    auto store = Prefs::Open(folder_ / "prefs.db");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("AlreadyRated"), 1);
    EXPECT_EQ(store->GetInt("coincollected"), 1000);
    EXPECT_EQ(store->GetInt("TotalScore"), 70);
    EXPECT_EQ(store->GetString("CanshowCustomPopup"), "YES");
    // The escaped ampersand of the bundled list is kept as written.
    EXPECT_NE(store->GetString("Game6Url").find("&amp;"), std::string::npos);
}

// Started at the game scene, the splash's identifiers never hand over the list's address.
TEST_F(RemoteSimTest, WithoutASettingsAddressThereIsNoPopup) {
    GetSplashLink::mainServerUrl.clear();
    const auto events = Run("", {"--scene", "1"});
    bool logged = false;
    for (const Json& e : events.Named("log")) logged = logged || e["text"] == "Value : ";
    EXPECT_TRUE(logged);
    EXPECT_FALSE(events.Shown("Canvas/MainMenu/RatePopup"));
    // The rating switch is fetched all the same.
    EXPECT_EQ(events.PrefKeys(), std::vector<std::string>{"CanRate"});
}

TEST_F(RemoteSimTest, OfflineEveryFetchFailsAndNothingIsStored) {
    const auto events = Run("", {"--offline"});
    const auto fetched = events.Named("fetched");
    ASSERT_EQ(fetched.size(), 2u);
    for (const Json& e : fetched) {
        ASSERT_TRUE(e.contains("error")) << e.dump();
        EXPECT_NE(e["error"], "");
    }
    EXPECT_TRUE(events.PrefKeys().empty());
}

TEST_F(RemoteSimTest, StoreLinksOfTheMainMenu) {
    const auto events =
        Run("2.5 call GameManager GameManager.RateUs\n"
            "3 click Canvas/MainMenu/MoreGamesButton\n");
    const auto opened = events.Named("open");
    ASSERT_EQ(opened.size(), 2u);
    // The details page with the package identifier right after its id= key.
    EXPECT_NE(opened[0]["url"].get<std::string>().find("id=" TAXI_APP_ID), std::string::npos);
    EXPECT_NE(opened[1]["url"], opened[0]["url"]);
}

}  // namespace
}  // namespace taxi
