/*
 * Runs the remote settings, the rating switch, the rating popup and the store links against a
 * RemoteScene, which gives each test a store, a trace and a content folder of its own. A test
 * first seeds the store and writes the list files, then loads the scene and runs frames so that
 * the components start and their fetches finish. What happened is read back from the stored
 * values, the recorded key order and the trace lines. The parameterised suites turn one such run
 * into a table of cases, while the popup and link tests call the component methods directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RemoteScene.h"
#include "gameflow/GameManager.h"
#include "gameflow/SavedKeys.h"
#include "remote/CheckRating.h"
#include "remote/GetSplashLink.h"
#include "remote/IncentiveRate.h"
#include "remote/Rating.h"

namespace taxi {
namespace {

using testing::RemoteScene;

// One key and string pair in property list form. Values go in unescaped, so they must not contain
// markup characters.
std::string Entry(const std::string& key, const std::string& value) {
    return "<key>" + key + "</key>\n<string>" + value + "</string>\n";
}

// The fifteen keys in the order they are stored.
std::vector<std::string> FifteenKeys() {
    // The popup switch leads, then each game address is followed by its image address: one key
    // plus seven pairs gives fifteen. The order matters, since the tests expect storing to stop at
    // the first key that is missing.
    std::vector<std::string> keys = {"CanshowCustomPopup"};
    for (int n = 1; n <= 7; ++n) {
        keys.push_back("Game" + std::to_string(n) + "Url");
        keys.push_back("Image" + std::to_string(n) + "Url");
    }
    return keys;
}

// A settings list with the fifteen entries, each value "new-KEY", leaving out `skip`.
std::string SettingsList(const std::string& skip = "") {
    // The entries stand in storing order, so leaving out one key opens a gap at a known place. A
    // key outside the fifteen would leave out nothing.
    std::string out = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const std::string& key : FifteenKeys()) {
        if (key != skip) out += Entry(key, "new-" + key);
    }
    return out + "</dict>\n</plist>\n";
}

// ------------------------------------------------------------------ GetSplashLink

struct SplashCase {
    const char* name;
    std::string address;  // mainServerUrl; the list is written to settings.plist
    std::string body;     // content of settings.plist (none written when empty)
    size_t storedKeys;    // how many of the fifteen take their new value, in order
};

// Each case is one settings file and address, and the length of the prefix of the fifteen keys
// that should be replaced.
class SplashLinkTest : public ::testing::TestWithParam<SplashCase> {};

TEST_P(SplashLinkTest, StoresTheEntriesInOrderUpToTheFirstMissing) {
    const SplashCase& c = GetParam();
    RemoteScene scene;
    if (!c.body.empty()) scene.content.Write("settings.plist", c.body);
    // Every key starts with a value that differs from its "new-" text, so an untouched entry can
    // be told from a stored one. The recorder is cleared afterwards, or these fifteen writes would
    // count as the component's own.
    for (const std::string& key : FifteenKeys()) scene.store->SetString(key, "old");
    scene.written.keys.clear();
    // The address is a static member, not part of the scene description, so it is set on the class
    // and before the scene loads.
    GetSplashLink::mainServerUrl = c.address;

    scene.Load();
    // A fetch begun in one frame is seen complete in the next, so three frames leave room for the
    // start, the fetch and the storing.
    scene.Frames(3);

    const std::vector<std::string> all = FifteenKeys();
    // The keys expected to be written are a prefix of the full list: with storedKeys 6 it ends at
    // Game3Url.
    const std::vector<std::string> expected(all.begin(), all.begin() + c.storedKeys);
    // The rating list of the scene is missing here, so only the settings are written.
    EXPECT_EQ(scene.written.keys, expected);
    // The store itself is checked too: keys before the gap hold their new value and those from the
    // gap on, even if present in the list, still hold "old".
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string& key = all[i];
        EXPECT_EQ(scene.store->GetString(key), i < c.storedKeys ? "new-" + key : "old") << key;
    }
    // Failures are silent: no error line, whatever went wrong.
    EXPECT_TRUE(scene.log.Lines("error").empty());
}

// With Image3Url missing, the switch, two full pairs and Game3Url come before it: 1 + 4 + 1 = 6
// keys. Without Image7Url all but the last are stored, 14. A list that repeats a key after its end
// is refused as a whole, so not even the entries before the repeat are stored.
INSTANTIATE_TEST_SUITE_P(
    Remote, SplashLinkTest,
    ::testing::Values(
        SplashCase{"AllFifteen", "settings.plist", SettingsList(), 15},
        SplashCase{"MissingPopupSwitchChangesNothing", "settings.plist",
                   SettingsList("CanshowCustomPopup"), 0},
        SplashCase{"MissingMiddleEntryStopsThere", "settings.plist", SettingsList("Image3Url"), 6},
        SplashCase{"MissingLastEntry", "settings.plist", SettingsList("Image7Url"), 14},
        SplashCase{"RefusedListStoresNothing", "settings.plist",
                   SettingsList() + Entry("CanshowCustomPopup", "again"), 0},
        SplashCase{"MissingFileStoresNothing", "absent.plist", "", 0},
        SplashCase{"AddressLeavingTheContentFolder", "../settings.plist", SettingsList(), 0},
        SplashCase{"NoAddressNoFetch", "", SettingsList(), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// No rating list is written here, yet its fetch still begins and ends, which is why both counts
// are two.
TEST(SplashLinkFetchTest, FileFetchIsSeenCompleteOnTheNextFrame) {
    RemoteScene scene;
    scene.content.Write("settings.plist", SettingsList());
    GetSplashLink::mainServerUrl = "settings.plist";
    scene.Load();
    scene.Frames(3);
    const auto fetches = scene.log.Named("fetch");
    const auto fetched = scene.log.Named("fetched");
    ASSERT_EQ(fetches.size(), 2u);  // the settings list and the rating list
    EXPECT_EQ(fetches[0].fields["url"], "settings.plist");
    ASSERT_EQ(fetched.size(), 2u);
    EXPECT_EQ(fetched[0].fields["url"], "settings.plist");
    EXPECT_EQ(fetched[0].fields["bytes"], SettingsList().size());
    // The frame numbers are compared with each other, so the check holds whichever frame the fetch
    // began in.
    EXPECT_EQ(fetched[0].frame, fetches[0].frame + 1);
    auto& link = scene.Component<GetSplashLink>("Splash");
    EXPECT_EQ(link.ratingDictionary.size(), 15u);
    EXPECT_EQ(link.ratingDictionary.at("Game4Url"), "new-Game4Url");
}

// The rating list is still fetched, so the test can't ask for no fetches at all; it asks that none
// has an empty address and that the splash component holds no request.
TEST(SplashLinkFetchTest, NoAddressBeginsNoFetch) {
    RemoteScene scene;
    GetSplashLink::mainServerUrl.clear();
    scene.Load();
    scene.Frames(3);
    for (const auto& e : scene.log.Named("fetch")) EXPECT_NE(e.fields["url"], "");
    EXPECT_EQ(scene.Component<GetSplashLink>("Splash").www, nullptr);
}

// Both files exist and would be stored if read, so the unreachable network alone accounts for the
// empty list of writes. Each fetch still ends, with an error in place of a byte count.
TEST(SplashLinkFetchTest, OfflineFetchFailsWithAnErrorAndStoresNothing) {
    RemoteScene scene;
    scene.content.Write("settings.plist", SettingsList());
    scene.content.Write("rating.plist", Entry("CanRate", "YES") + "</dict>");
    scene.world.Services().platform.networkReachable = false;
    GetSplashLink::mainServerUrl = "settings.plist";
    scene.Load();
    scene.Frames(3);
    const auto fetched = scene.log.Named("fetched");
    ASSERT_EQ(fetched.size(), 2u);
    for (const auto& e : fetched) {
        ASSERT_TRUE(e.fields.contains("error"));
        EXPECT_FALSE(e.fields["error"].get<std::string>().empty());
        EXPECT_FALSE(e.fields.contains("bytes"));
    }
    EXPECT_TRUE(scene.written.keys.empty());
}

// ------------------------------------------------------------------ Rating

struct RatingCase {
    const char* name;
    std::string body;  // rating.plist (none when empty)
    std::string expected;
};

// Each case gives the rating list and the CanRate value that should be in the store afterwards,
// starting from "before".
class RatingTest : public ::testing::TestWithParam<RatingCase> {};

TEST_P(RatingTest, StoresTheCanRateEntryOnly) {
    const RatingCase& c = GetParam();
    RemoteScene scene;
    scene.store->SetString("CanRate", "before");
    if (!c.body.empty()) scene.content.Write("rating.plist", c.body);
    scene.Load();
    scene.Frames(3);
    EXPECT_EQ(scene.store->GetString("CanRate"), c.expected);
    // Other is present in some lists but must never reach the store.
    EXPECT_FALSE(scene.store->HasKey("Other"));
}

// The refused case has a good CanRate entry ahead of a value that isn't a string; the old value
// survives, so nothing is stored from a list that is turned down further on.
INSTANTIATE_TEST_SUITE_P(
    Remote, RatingTest,
    ::testing::Values(
        RatingCase{"Stored", Entry("Other", "1") + Entry("CanRate", "NO") + "</dict>", "NO"},
        RatingCase{"WithoutTheEntryKeepsTheOldValue", Entry("Other", "1") + "</dict>", "before"},
        RatingCase{"RefusedList", Entry("CanRate", "NO") + "<key>Flag</key><true/></dict>",
                   "before"},
        RatingCase{"MissingFile", "", "before"}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ CheckRating

struct SwitchCase {
    const char* name;
    // No value means the key is never written, which differs from a stored text that isn't "YES".
    std::optional<std::string> stored;
    bool shown;
};

class CheckRatingTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(CheckRatingTest, ShowsThePopupOnlyForExactlyYes) {
    const SwitchCase& c = GetParam();
    RemoteScene scene;
    if (c.stored) scene.store->SetString("CanshowCustomPopup", *c.stored);
    scene.Load();
    scene.Frame();
    // The value read is logged whether or not the popup shows; for a missing key the line ends
    // after the colon and blank.
    EXPECT_EQ(scene.log.Lines("log"), std::vector<std::string>{"Value : " + c.stored.value_or("")});
    EXPECT_EQ(scene.world.Find("Menu/Popup")->ActiveSelf(), c.shown);
}

// The comparison is exact: another case or a blank on either side keeps the popup hidden.
INSTANTIATE_TEST_SUITE_P(Remote, CheckRatingTest,
                         ::testing::Values(SwitchCase{"Yes", "YES", true},
                                           SwitchCase{"LowerCase", "yes", false},
                                           SwitchCase{"TrailingBlank", "YES ", false},
                                           SwitchCase{"LeadingBlank", " YES", false},
                                           SwitchCase{"No", "NO", false},
                                           SwitchCase{"Missing", std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ IncentiveRate

TEST(IncentiveRateTest, ClickedOnAFreshInstall) {
    RemoteScene scene;
    scene.store->SetString("CanshowCustomPopup", "YES");
    scene.store->SetInt(keys::kTotalScore, 250);
    scene.Load();
    scene.Frame();
    ASSERT_TRUE(scene.world.Find("Menu/Popup")->ActiveSelf());
    // Only the writes of the click are of interest, so the seeding is dropped from the key list.
    // The flush counter keeps running and is compared by difference.
    scene.written.keys.clear();
    const int flushesBefore = scene.written.flushes;

    scene.Component<IncentiveRate>("Menu/Popup").Clicked();

    EXPECT_EQ(scene.store->GetInt("AlreadyRated"), 1);
    EXPECT_EQ(scene.store->GetInt("coincollected"), 1000);
    // The reward goes to coincollected; the total score keeps its 250.
    EXPECT_EQ(scene.store->GetInt(keys::kTotalScore), 250);
    EXPECT_FALSE(scene.world.Find("Menu/Popup")->ActiveSelf());
    EXPECT_EQ(scene.written.keys, (std::vector<std::string>{"AlreadyRated", "coincollected"}));
    // Each write goes to the device at once.
    EXPECT_EQ(scene.written.flushes - flushesBefore, 2);
    const auto opened = scene.log.Named("open");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].fields["url"], "https://apps.example.com/details?id=x.y");
}

// An earlier rating doesn't stop the reward: 1000 becomes 2000, then 3000, and the page opens both
// times. The first click already hides the popup, but the method can still be called.
TEST(IncentiveRateTest, EveryClickAddsAThousandMore) {
    RemoteScene scene;
    scene.store->SetInt("coincollected", 1000);
    scene.store->SetInt("AlreadyRated", 1);
    scene.Load();
    scene.Frame();
    auto& popup = scene.Component<IncentiveRate>("Menu/Popup");
    popup.Clicked();
    EXPECT_EQ(scene.store->GetInt("coincollected"), 2000);
    popup.Clicked();
    EXPECT_EQ(scene.store->GetInt("coincollected"), 3000);
    EXPECT_EQ(scene.log.Named("open").size(), 2u);
}

// Adding 1000 to a count 10 below the limit would overflow, so the sum is held at INT32_MAX.
TEST(IncentiveRateTest, CoinsHeldAtTheLargestCount) {
    RemoteScene scene;
    scene.store->SetInt("coincollected", INT32_MAX - 10);
    scene.Load();
    scene.Component<IncentiveRate>("Menu/Popup").Clicked();
    EXPECT_EQ(scene.store->GetInt("coincollected"), INT32_MAX);
}

// The opener turns down an address that isn't a web page and leaves one error line, but the coins
// are still given and the popup still closes.
TEST(IncentiveRateTest, RefusedPageStillCountsTheRating) {
    RemoteScene scene;
    scene.Load();
    auto& popup = scene.Component<IncentiveRate>("Menu/Popup");
    popup.ProductPageUrl = "-oProxyCommand=evil";
    // The popup starts inactive and no switch is stored, so it is shown by hand; otherwise the
    // final check would pass without the click hiding anything.
    scene.world.Find("Menu/Popup")->SetActive(true);
    popup.Clicked();
    EXPECT_TRUE(scene.log.Named("open").empty());
    EXPECT_EQ(scene.log.Lines("error").size(), 1u);
    EXPECT_EQ(scene.store->GetInt("coincollected"), 1000);
    EXPECT_FALSE(scene.world.Find("Menu/Popup")->ActiveSelf());
}

// Closing gives no coins and opens no page, unlike a click.
TEST(IncentiveRateTest, CloseHidesWithoutRating) {
    RemoteScene scene;
    scene.store->SetString("CanshowCustomPopup", "YES");
    scene.Load();
    scene.Frame();
    scene.Component<IncentiveRate>("Menu/Popup").Close();
    EXPECT_FALSE(scene.world.Find("Menu/Popup")->ActiveSelf());
    EXPECT_FALSE(scene.store->HasKey("coincollected"));
    EXPECT_TRUE(scene.log.Named("open").empty());
}

// ------------------------------------------------------------------ store links

TEST(StoreLinksTest, RateUsAppendsThePackageIdentifierDirectly) {
    // The details address ends in "id=" and the package identifier of the scene, town.taxi.test,
    // is added with nothing between. The developer address is opened as it stands.
    RemoteScene scene;
    scene.Load();
    auto& game = scene.Component<GameManager>("GameManager");
    game.RateUs();
    game.MoreGAmes();
    const auto opened = scene.log.Named("open");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].fields["url"], "https://apps.example.com/details?id=town.taxi.test");
    EXPECT_EQ(opened[1].fields["url"], "https://apps.example.com/developer?id=Maker");
}

TEST(StoreLinksTest, EmptyAddressIsRefusedWithOneLine) {
    RemoteScene scene;
    scene.Load();
    auto& game = scene.Component<GameManager>("GameManager");
    game.DeveloperPageUrl.clear();
    game.MoreGAmes();
    EXPECT_TRUE(scene.log.Named("open").empty());
    EXPECT_EQ(scene.log.Lines("error").size(), 1u);
}

}  // namespace
}  // namespace taxi
