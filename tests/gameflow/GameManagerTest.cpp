// The game flow on the test game scene: level choice at start-up, the screens, the phase
// switch and the money; and the money sums on their own.

#include "gameflow/GameManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/Media.h"
#include "engine/Random.h"
#include "gameflow/Money.h"
#include "gameflow/SavedKeys.h"
#include "route/CarPath.h"
#include "route/PlayerController.h"
#include "support/GameScene.h"

namespace taxi {
namespace {

using testing::GameScene;

// The ends of the 32-bit range in which money and level numbers are saved. The tests below use
// them to show that sums and counts stop at the ends instead of wrapping round.
constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();

// ------------------------------------------------------------------ money sums

TEST(MoneyTest, SumsStopAtTheEndsOfTheRange) {
    // The cases fall on both sides of the limits: kMost - 5 plus 3 still fits and must come out
    // exact, while kMost - 1 plus 500 is held at kMost. The pair kMost and kLeast sums to -1, so
    // large operands alone must not trigger the clamp.
    struct Case {
        int32_t a, b, sum;
    } cases[] = {
        {1, 2, 3},
        {-5, 3, -2},
        {kMost - 5, 3, kMost - 2},
        {kMost, 1, kMost},
        {kMost - 1, 500, kMost},
        {kLeast, -1, kLeast},
        {kMost, kLeast, -1},
        {kLeast + 2, -10, kLeast},
    };
    // Each pair is added both ways round, because a range check written for one operand can miss
    // the overflow when the other one carries the large value.
    for (const Case& c : cases) {
        EXPECT_EQ(SaturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(SaturatingAdd(c.b, c.a), c.sum) << c.b << " + " << c.a;
    }
}

// The table brackets the point where doubling stops fitting: 1073741823 doubles to 2147483646, the
// last even number in range, while 1073741824 would give 2147483648, one past kMost, and is held
// there. At the lower end kLeast stays kLeast.
TEST(MoneyTest, DoublingIsHeldAtTheLimitAndHalfOfItAddsBackToItself) {
    struct Case {
        int32_t saved, doubled;
    } cases[] = {
        {0, 0},         {250, 500}, {1073741823, 2147483646}, {1073741824, kMost},
        {kMost, kMost}, {-3, -6},   {kLeast, kLeast},
    };
    for (const Case& c : cases) EXPECT_EQ(DoubleMoney(c.saved), c.doubled) << c.saved;
    // CollectDouble stores the old amount plus half the doubled one: never more or less than
    // what the player was shown.
    for (int64_t v = kLeast; v <= kMost; v += 16777259) {
        // The counter is 64 bits wide so that the last step can go past kMost without overflow,
        // and the loop bounds keep this cast lossless. The odd step makes the samples alternate
        // between even and odd amounts, 256 of them across the range.
        const auto saved = static_cast<int32_t>(v);
        // Halving drops the odd unit of a clamped double, yet the sum still lands on it. For
        // 1073741824 the double is 2147483647 and its half 1073741823, which add up to exactly
        // 2147483647. For larger amounts the sum overshoots and SaturatingAdd holds it at the same
        // limit.
        EXPECT_EQ(SaturatingAdd(saved, DoubleMoney(saved) / 2), DoubleMoney(saved)) << saved;
    }
}

// Level numbers are saved counting from zero and titled counting from one, so 4 reads as LEVEL 5.
// At kMost neither the next number nor the title has room for one more, and both stay at
// 2147483647. A negative amount keeps its sign after the dollar.
TEST(MoneyTest, TextsAndLevelNumbers) {
    EXPECT_EQ(MoneyText(500), "$500");
    EXPECT_EQ(MoneyText(1234567), "$1234567");
    EXPECT_EQ(MoneyText(0), "$0");
    EXPECT_EQ(MoneyText(-20), "$-20");
    EXPECT_EQ(NextLevelNumber(0), 1);
    EXPECT_EQ(NextLevelNumber(kMost), kMost);
    EXPECT_EQ(LevelCompleteTitle(0), "LEVEL 1 COMPLETE");
    EXPECT_EQ(LevelCompleteTitle(4), "LEVEL 5 COMPLETE");
    EXPECT_EQ(LevelCompleteTitle(kMost), "LEVEL 2147483647 COMPLETE");
}

// ------------------------------------------------------------------ descriptor

TEST(GameManagerTest, DescriptorListsEveryFieldInOrderAndEveryOperation) {
    // The names are compared as a whole list, so a field that is added, dropped, renamed or moved
    // fails here. Odd spellings such as GestureTExt belong to the names and must match letter for
    // letter.
    const TypeDescriptor& d = GameManager::Descriptor();
    std::vector<std::string> names;
    for (const FieldInfo& f : d.fields) names.push_back(f.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"IsFirstTime",    "GameOverPanel",      "Score",
                                        "TotalScore",     "GameCompleteScreen", "ScoreText",
                                        "TotalScoreText", "GesturePanel",       "GestureTExt",
                                        "StopCount",      "LevelNumber",        "CurrentLevel",
                                        "NextLevel",      "Phase1Green",        "Phase1Blue",
                                        "Phase2Green",    "Phase2Blue",         "NodeParent",
                                        "Levels",         "CurrentActiveLevel", "Phases",
                                        "PlayerSprite",   "LevelCompleteText",  "CarSelection",
                                        "GamePlay",       "MainMenu",           "CarSprites",
                                        "ActiveCarRamp",  "SElectionScoreTExt", "IsSelecting",
                                        "DetailsPageUrl", "DeveloperPageUrl"}));
    // The type names separate a reference to a component, such as ref<Text>, from one to a plain
    // object, ref. CarSprites is a list of text because it holds sprite names, not objects.
    EXPECT_EQ(d.FindField("ScoreText")->typeName, "ref<Text>");
    EXPECT_EQ(d.FindField("Levels")->typeName, "list<ref>");
    // The route takes its nodes from this object reference.
    EXPECT_EQ(d.FindField("NodeParent")->typeName, "ref");
    EXPECT_EQ(d.FindField("CarSprites")->typeName, "list<text>");
    EXPECT_EQ(d.FindField("IsFirstTime")->defaultValue, false);
    EXPECT_EQ(d.FindField("Levels")->defaultValue, Json::array());
    for (const char* op :
         {"FirstPhase", "UpdateScoreText", "GameComplete", "GameOver", "Restart",
          "DisableGesturePanel", "Next", "NextPhase", "delayPhase", "CollectDouble", "Increase100",
          "Revive", "Play", "Garage", "Back", "RateUs", "MoreGAmes"}) {
        // This has to be an ASSERT, since the next line dereferences the result of the same
        // lookup.
        ASSERT_NE(d.FindOp(op), nullptr) << op;
        EXPECT_FALSE(d.FindOp(op)->takesInt) << op;
    }
    ASSERT_NE(d.FindOp("ActiveCar"), nullptr);
    EXPECT_TRUE(d.FindOp("ActiveCar")->takesInt);
    // The addresses are compared, so the type registry must hand out this very descriptor and not
    // an equal copy.
    EXPECT_EQ(testing::AllGameTypes().Find("GameManager"), &d);
}

// ------------------------------------------------------------------ start-up

struct StartCase {
    // One saved state and what start-up must make of it. A savedMoney of 0 means that no money key
    // is written, current and next are the texts of the two level labels, money is the expected
    // TotalScore field, and errors counts the logged error lines.
    const char* name;
    std::optional<int32_t> savedLevel;  // none: a fresh install
    int32_t savedMoney;
    bool firstTime;
    int level;  // played level, or -1 for a random draw
    const char* current;
    const char* next;
    int32_t money;
    size_t errors;
};
// GoogleTest finds this overload through the type's namespace and prints the case name in failure
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class StartUpTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartUpTest, ChoosesAndShowsTheLevel) {
    // Order matters here: the store is filled before the scene loads, and IsFirstTime is set
    // between the load and the first frame, because start-up runs in that frame and reads both.
    const StartCase& c = GetParam();
    GameScene scene;
    if (c.savedLevel) scene.store->SetInt(keys::kLevelNumber, *c.savedLevel);
    if (c.savedMoney) scene.store->SetInt(keys::kTotalScore, c.savedMoney);
    scene.Load();
    GameManager& game = scene.Game();
    game.IsFirstTime = c.firstTime;
    scene.Frame();

    // A level of -1 stands for a random choice among five. The expected value comes from a second
    // generator with seed 1, so it relies on the world starting from that seed and on the level
    // choice being the first draw taken from it.
    int expected = c.level >= 0 ? c.level : Random(1).Below(5);
    Object* levels = scene.At("Levels");
    for (size_t i = 0; i < levels->ChildCount(); ++i) {
        EXPECT_EQ(levels->Child(i)->ActiveSelf(), static_cast<int>(i) == expected) << i;
    }
    // A level's children are found by position: 0 and 1 are the two phases and 2 is the parent of
    // the route nodes. Adding or reordering children in the scene breaks these checks.
    Object* level = levels->Child(static_cast<size_t>(expected));
    EXPECT_EQ(game.CurrentActiveLevel, level);
    EXPECT_EQ(game.NodeParent, level->Child(2));
    ASSERT_EQ(game.Phases.size(), 2u);
    EXPECT_EQ(game.Phases[0], level->Child(0));
    EXPECT_EQ(game.Phases[1], level->Child(1));
    EXPECT_TRUE(level->Child(0)->ActiveInHierarchy());
    EXPECT_FALSE(level->Child(1)->ActiveSelf());
    EXPECT_EQ(scene.world.TargetFrameRate(), 60);
    EXPECT_EQ(game.TotalScore, c.money);
    EXPECT_EQ(game.StopCount, 0);
    EXPECT_FALSE(game.IsSelecting);
    // The two level texts are the only ones written.
    std::vector<std::string> written;
    // The log is compared rather than the labels themselves, so a write to any other text during
    // start-up also fails, as does a change in the order of the two writes.
    for (const auto& e : scene.log.Named("text")) {
        written.push_back(e.fields["object"].get<std::string>() + "=" +
                          e.fields["value"].get<std::string>());
    }
    EXPECT_EQ(written,
              (std::vector<std::string>{"Canvas/GamePlay/CurrentLevel=" + std::string(c.current),
                                        "Canvas/GamePlay/NextLevel=" + std::string(c.next)}));
    EXPECT_EQ(scene.log.Lines("error").size(), c.errors);
    // After a first-time wipe the keys must be gone, not set to zero.
    if (c.firstTime) {
        EXPECT_FALSE(scene.store->HasKey(keys::kLevelNumber));
        EXPECT_FALSE(scene.store->HasKey(keys::kTotalScore));
    }
    // The route takes the level's nodes half a second on.
    scene.Frames(35);
    // The 35 frames above last about 0.58 s at 60 frames a second, a few frames more than the half
    // second the route waits.
    CarPath* route = scene.At("Car")->GetComponent<CarPath>();
    ASSERT_EQ(route->Nodes.size(), level->Child(2)->ChildCount());
    EXPECT_EQ(route->Nodes[0], level->Child(2)->Child(0));
}

// Saved numbers 0 to 4 play that level, and from 5 on the level is drawn. In the first-time case
// level 3 is already chosen when the save is wiped, so level 3 plays under the labels 0 and 1 with
// no money. The number -2 plays level 0 and logs one error, but the labels still show it as saved.
INSTANTIATE_TEST_SUITE_P(
    Saves, StartUpTest,
    ::testing::Values(
        StartCase{"fresh_install", std::nullopt, 0, false, 0, "0", "1", 0, 0},
        StartCase{"saved_4", 4, 120, false, 4, "4", "5", 120, 0},
        StartCase{"saved_7_draws_at_random", 7, 0, false, -1, "7", "8", 0, 0},
        StartCase{"first_time_wipes_after_the_choice", 3, 900, true, 3, "0", "1", 0, 0},
        StartCase{"largest_level_number", kMost, 0, false, -1, "2147483647", "2147483647", 0, 0},
        StartCase{"damaged_negative_number", -2, 0, false, 0, "-2", "-1", 0, 1}));

// Each seed gets its own scene and a saved number from 6 to 17. The seed is set before Start,
// since the draw happens during start-up, and a second generator with the same seed predicts it.
TEST(StartUpRandomTest, FromLevelFiveOnEveryLoadDrawsFromTheWholeList) {
    std::set<int> played;
    for (int32_t seed = 1; seed <= 12; ++seed) {
        GameScene scene;
        scene.store->SetInt(keys::kLevelNumber, 5 + seed);
        scene.world.Services().random.SetSeed(seed);
        scene.Start();
        Random draw(seed);
        const int expected = draw.Below(5);
        EXPECT_EQ(scene.Game().CurrentActiveLevel,
                  scene.At("Levels")->Child(static_cast<size_t>(expected)))
            << "seed " << seed;
        played.insert(expected);
    }
    // At least three different levels in twelve runs shows that the choice follows the seed; a
    // draw stuck on one level could not pass.
    EXPECT_GE(played.size(), 3u);
}

// ------------------------------------------------------------------ broken layouts

struct LayoutCase {
    // One way to damage the scene. breakIt runs on the loaded scene before its first frame, so
    // start-up is the first code to meet the damage.
    const char* name;
    int32_t savedLevel;
    std::function<void(GameScene&)> breakIt;
    std::vector<std::string> errors;  // a part of each expected error line, in order
};
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Found at start-up, named once, and no operation trips over it later.
TEST_P(BrokenLayoutTest, StartUpNamesWhatIsMissingAndPlayGoesOn) {
    const LayoutCase& c = GetParam();
    GameScene scene;
    scene.store->SetInt(keys::kLevelNumber, c.savedLevel);
    scene.Load();
    c.breakIt(scene);
    scene.Frame();
    // The lines are copied before the operations run, so only start-up's own complaints are
    // compared. The count must match exactly: a second report of the same fault fails the case.
    std::vector<std::string> errors = scene.log.Lines("error");
    ASSERT_EQ(errors.size(), c.errors.size()) << ::testing::PrintToString(errors);
    for (size_t i = 0; i < errors.size(); ++i) {
        EXPECT_NE(errors[i].find(c.errors[i]), std::string::npos) << errors[i];
    }
    // The list comes from the descriptor, so a new operation is covered without touching this
    // test. Restart and Next are left out because they reload the scene, which would replace the
    // damaged layout before the remaining operations had met it. The argument 0 matters only to
    // operations that take an integer.
    for (const OpInfo& op : GameManager::Descriptor().ops) {
        if (op.name == "Restart" || op.name == "Next") continue;
        op.call(scene.Game(), 0);
    }
    // 400 frames outlast the 300 of the phase overlap at normal time scale, so delayed work begun
    // by the operations can come due on the broken layout before Restart brings a fresh scene.
    scene.Frames(400);
    scene.Call("Restart");
    scene.Frames(2);
    EXPECT_FALSE(scene.world.FatalError());
}

// Reaches a level's child by its position, the same way the game tells phases and node parent
// apart, so the cases need not know the child's name.
Object* ChildOf(GameScene& scene, const char* path, size_t index) {
    return scene.At(path)->Child(index);
}

// Four levels still leave level 0 to play, so that case logs one error, while an empty list logs a
// second for the level that cannot be played. With 9 saved the choice would be a draw from an
// empty list, which must end in the same two errors.
INSTANTIATE_TEST_SUITE_P(
    Scenes, BrokenLayoutTest,
    ::testing::Values(
        LayoutCase{"four_levels",
                   0,
                   [](GameScene& s) { s.Game().Levels.pop_back(); },
                   {"Levels holds 4 levels"}},
        LayoutCase{"no_levels",
                   0,
                   [](GameScene& s) { s.Game().Levels.clear(); },
                   {"Levels holds 0 levels", "no level 0 to play"}},
        LayoutCase{"random_draw_from_no_levels",
                   9,
                   [](GameScene& s) { s.Game().Levels.clear(); },
                   {"Levels holds 0 levels", "no level 0 to play"}},
        LayoutCase{"level_without_its_node_parent",
                   2,
                   [](GameScene& s) { s.world.Destroy(ChildOf(s, "Levels/Level2", 2)); },
                   {"level Levels/Level2 has 2 children"}},
        LayoutCase{"level_with_one_child",
                   1,
                   [](GameScene& s) {
                       // The higher index goes first. If child 1 were removed first and the list
                       // closed up at once, index 2 would no longer name the node parent.
                       s.world.Destroy(ChildOf(s, "Levels/Level1", 2));
                       s.world.Destroy(ChildOf(s, "Levels/Level1", 1));
                   },
                   {"level Levels/Level1 has 1 child;"}},
        LayoutCase{"empty_level_entry",
                   1,
                   [](GameScene& s) { s.Game().Levels[1] = nullptr; },
                   {"Levels entry 1 names no object", "no level 1 to play"}},
        LayoutCase{"missing_screens",
                   0,
                   [](GameScene& s) {
                       // Missing references are gathered into a single error line, in the order of
                       // the descriptor's fields, and an empty CarSprites list counts as missing
                       // too.
                       GameManager& g = s.Game();
                       g.GameOverPanel = nullptr;
                       g.ScoreText = nullptr;
                       g.Phase2Green = nullptr;
                       g.MainMenu = nullptr;
                       g.CarSprites.clear();
                   },
                   {"the scene lacks GameOverPanel, ScoreText, Phase2Green, MainMenu, "
                    "CarSprites"}},
        LayoutCase{"every_screen_missing",
                   0,
                   [](GameScene& s) {
                       // Only the start of the long list is compared, but the case still demands
                       // that the whole of it arrives as one line.
                       GameManager& g = s.Game();
                       g.GameOverPanel = g.GameCompleteScreen = g.GesturePanel = nullptr;
                       g.ScoreText = g.TotalScoreText = g.GestureTExt = nullptr;
                       g.CurrentLevel = g.NextLevel = g.LevelCompleteText = nullptr;
                       g.SElectionScoreTExt = nullptr;
                       g.Phase1Green = g.Phase1Blue = g.Phase2Green = g.Phase2Blue = nullptr;
                       g.PlayerSprite = g.CarSelection = g.GamePlay = g.MainMenu = nullptr;
                       g.ActiveCarRamp = nullptr;
                   },
                   {"the scene lacks GameOverPanel, GameCompleteScreen"}},
        LayoutCase{"pictures_without_their_renderers",
                   0,
                   [](GameScene& s) {
                       // These references do name objects, but Canvas has no SpriteRenderer and
                       // Ground has no Image. Start-up must treat them as missing and name the
                       // component it needs.
                       GameManager& g = s.Game();
                       g.PlayerSprite = s.At("Canvas");
                       g.ActiveCarRamp = s.At("Ground");
                   },
                   {"lacks PlayerSprite (an object with a SpriteRenderer), ActiveCarRamp (an "
                    "object with an Image)"}}));

// ------------------------------------------------------------------ money operations

struct DoubleCase {
    const char* name;
    int32_t saved;
    int32_t doubled;
};
void PrintTo(const DoubleCase& c, std::ostream* os) {
    *os << c.name;
}

class CollectDoubleTest : public ::testing::TestWithParam<DoubleCase> {};

// The new amount has to agree in five places: the log, both texts, the store and the TotalScore
// field. Only TotalScoreText carries the dollar sign.
TEST_P(CollectDoubleTest, DoublesTheSavedMoneyAndShowsIt) {
    const DoubleCase& c = GetParam();
    GameScene scene;
    scene.store->SetInt(keys::kTotalScore, c.saved);
    scene.Start();
    scene.Call("CollectDouble");
    const std::string shown = std::to_string(c.doubled);
    EXPECT_EQ(scene.log.Lines("log").back(), shown);
    EXPECT_EQ(scene.TextAt("Canvas/GameCompleteScreen/ScoreText"), shown);
    EXPECT_EQ(scene.TextAt("Canvas/GameCompleteScreen/TotalScoreText"), "$" + shown);
    EXPECT_EQ(scene.store->GetInt(keys::kTotalScore), c.doubled);
    EXPECT_EQ(scene.Game().TotalScore, c.doubled);
}

// For 1500000000 the true double, 3000000000, does not fit, so kMost is both shown and saved.
INSTANTIATE_TEST_SUITE_P(
    Amounts, CollectDoubleTest,
    ::testing::Values(DoubleCase{"nothing", 0, 0}, DoubleCase{"two_hundred_fifty", 250, 500},
                      DoubleCase{"just_below_the_limit", 1073741823, 2147483646},
                      DoubleCase{"past_the_limit", 1500000000, kMost},
                      DoubleCase{"at_the_limit", kMost, kMost}));

struct RaiseCase {
    int32_t saved;
    int32_t raised;
};
void PrintTo(const RaiseCase& c, std::ostream* os) {
    *os << c.saved;
}

class Increase100Test : public ::testing::TestWithParam<RaiseCase> {};

// Unlike CollectDouble, this operation changes only the store and the car selection's text. The
// TotalScore field and the level-complete screen keep the old amount until a load reads the store
// again, which the second Start brings about.
TEST_P(Increase100Test, RaisesTheSavedMoneyAndTheFieldFollowsAtTheNextLoad) {
    const RaiseCase& c = GetParam();
    GameScene scene;
    scene.store->SetInt(keys::kTotalScore, c.saved);
    scene.Start();
    const std::string moneyText = scene.TextAt("Canvas/GameCompleteScreen/TotalScoreText");
    scene.Call("Increase100");
    const std::string shown = std::to_string(c.raised);
    EXPECT_EQ(scene.log.Lines("log").back(), shown);
    EXPECT_EQ(scene.TextAt("Canvas/CarSelection/SElectionScoreTExt"), shown);
    EXPECT_EQ(scene.store->GetInt(keys::kTotalScore), c.raised);
    EXPECT_EQ(scene.Game().TotalScore, c.saved);
    EXPECT_EQ(scene.TextAt("Canvas/GameCompleteScreen/TotalScoreText"), moneyText);
    scene.Start();
    EXPECT_EQ(scene.Game().TotalScore, c.raised);
}

// 30 below the limit, adding 100 is held at kMost, so the player gains only 30.
INSTANTIATE_TEST_SUITE_P(Amounts, Increase100Test,
                         ::testing::Values(RaiseCase{250, 350}, RaiseCase{0, 100},
                                           RaiseCase{kMost - 30, kMost}));

// The texts are taken from the fields, not from the store, and the total appears without the
// dollar sign that CollectDouble puts in front.
TEST(GameManagerTest, UpdateScoreTextShowsBareNumbers) {
    GameScene scene;
    scene.Start();
    scene.Game().Score = 7;
    scene.Game().TotalScore = 300;
    scene.Call("UpdateScoreText");
    EXPECT_EQ(scene.TextAt("Canvas/GameCompleteScreen/ScoreText"), "7");
    EXPECT_EQ(scene.TextAt("Canvas/GameCompleteScreen/TotalScoreText"), "300");
}

// ------------------------------------------------------------------ phases and screens

TEST(GameManagerTest, NextPhaseKeepsBothPhasesForFiveSecondsOfGameTime) {
    // Five seconds are 300 frames at 60 a second. The loop checks frames 1 to 299 with both phases
    // showing, and the single frame after it must hide the first. ASSERT ends the test at the
    // first wrong frame instead of repeating the failure for the rest.
    GameScene scene;
    scene.Start();
    Object* phase1 = scene.At("Levels/Level0/Phase1");
    Object* phase2 = scene.At("Levels/Level0/Phase2");
    scene.Call("NextPhase");
    EXPECT_TRUE(phase2->ActiveSelf());
    for (int frame = 1; frame < 300; ++frame) {
        scene.Frame();
        ASSERT_TRUE(phase1->ActiveSelf()) << frame;
        ASSERT_TRUE(phase2->ActiveSelf()) << frame;
    }
    scene.Frame();
    EXPECT_FALSE(phase1->ActiveSelf());
    EXPECT_TRUE(phase2->ActiveSelf());
}

// The 600 frames under GameOver are twice the switch's delay, so a timer running on real time
// would have fired. After Revive the delay still has to run, and 301 frames cover its 300 with one
// to spare.
TEST(GameManagerTest, StoppedTimeHoldsThePhaseSwitch) {
    GameScene scene;
    scene.Start();
    scene.Call("NextPhase");
    scene.Call("GameOver");
    scene.Frames(600);
    EXPECT_TRUE(scene.At("Levels/Level0/Phase1")->ActiveSelf());
    scene.Call("Revive");
    scene.Frames(301);
    EXPECT_FALSE(scene.At("Levels/Level0/Phase1")->ActiveSelf());
}

struct TitleCase {
    // With no value the level key is left out of the store, and the title must then be that of the
    // first level.
    std::optional<int32_t> saved;
    const char* title;
};
void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.title;
}

class GameCompleteTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(GameCompleteTest, TitlesTheScreenFromTheStoreCountingFromOne) {
    GameScene scene;
    if (GetParam().saved) scene.store->SetInt(keys::kLevelNumber, *GetParam().saved);
    scene.Start();
    scene.Game().LevelNumber = 40;  // the field is not what the title reads
    // Taken before the call to show that GameComplete, unlike GameOver, leaves time running as it
    // was.
    const float timeScale = scene.world.TimeScale();
    scene.Call("GameComplete");
    EXPECT_EQ(scene.TextAt("Canvas/GameCompleteScreen/LevelCompleteText"), GetParam().title);
    EXPECT_TRUE(scene.At("Canvas/GameCompleteScreen")->ActiveSelf());
    EXPECT_EQ(scene.world.TimeScale(), timeScale);
}

INSTANTIATE_TEST_SUITE_P(Levels, GameCompleteTest,
                         ::testing::Values(TitleCase{std::nullopt, "LEVEL 1 COMPLETE"},
                                           TitleCase{4, "LEVEL 5 COMPLETE"},
                                           TitleCase{kMost, "LEVEL 2147483647 COMPLETE"}));

TEST(GameManagerTest, GameOverStopsTimeAndReviveGivesTheCarBack) {
    GameScene scene;
    scene.Start();
    PlayerController* player = PlayerController::In(scene.world);
    ASSERT_NE(player, nullptr);
    // Control is taken away first so that the check after Revive proves that Revive gave it back.
    player->CanControl = false;
    scene.Call("GameOver");
    EXPECT_TRUE(scene.At("Canvas/GameOverPanel")->ActiveSelf());
    EXPECT_EQ(scene.world.TimeScale(), 0.0f);
    scene.Call("Revive");
    EXPECT_FALSE(scene.At("Canvas/GameOverPanel")->ActiveSelf());
    EXPECT_EQ(scene.world.TimeScale(), 1.0f);
    EXPECT_TRUE(player->CanControl);
    EXPECT_TRUE(player->Car()->StartCar);
}

struct ScaleCase {
    // The time scale is set to before, the operation runs, and after must hold both at once and
    // two frames later. reloads tells whether a scene load is expected.
    const char* operation;
    float before;
    float after;
    bool reloads;
};
void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.operation;
}

class TimeScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(TimeScaleTest, RestartAndReviveRunTimeAgainAndNextLeavesIt) {
    const ScaleCase& c = GetParam();
    GameScene scene;
    scene.Start();
    // A StopCount of 1 serves as a marker: a newly loaded GameManager starts from 0, so the value
    // at the end tells whether the object was replaced.
    scene.Game().StopCount = 1;
    scene.world.SetTimeScale(c.before);
    scene.Call(c.operation);
    EXPECT_EQ(scene.world.TimeScale(), c.after);
    // Counted after the call but before the frames, so the test also requires that the load waits
    // for a later frame instead of happening inside the operation.
    const size_t loads = scene.log.Named("scene").size();
    scene.Frames(2);
    EXPECT_EQ(scene.world.TimeScale(), c.after);
    EXPECT_EQ(scene.log.Named("scene").size(), loads + (c.reloads ? 1 : 0));
    EXPECT_EQ(scene.world.CurrentScene(), 1);
    // A reload brings a fresh game flow.
    EXPECT_EQ(scene.Game().StopCount, c.reloads ? 0 : 1);
}

// Next starts from 0.25 because a reset to 1 or a stop at 0 would both show, and the value has to
// survive the reload as well.
INSTANTIATE_TEST_SUITE_P(Operations, TimeScaleTest,
                         ::testing::Values(ScaleCase{"Restart", 0, 1, true},
                                           ScaleCase{"Revive", 0, 1, false},
                                           ScaleCase{"Next", 0.25f, 0.25f, true},
                                           ScaleCase{"GameOver", 1, 0, false}));

TEST(GameManagerTest, NextSavesTheFollowingLevelAndPlaysIt) {
    for (int32_t saved : {0, 3, kMost}) {
        GameScene scene;
        scene.store->SetInt(keys::kLevelNumber, saved);
        scene.Start();
        scene.Call("Next");
        scene.Frames(2);
        // The largest number stays where it is; the conditional also keeps the test's own sum from
        // overflowing.
        const int32_t next = saved == kMost ? kMost : saved + 1;
        EXPECT_EQ(scene.store->GetInt(keys::kLevelNumber), next) << saved;
        EXPECT_EQ(scene.TextAt("Canvas/GamePlay/CurrentLevel"), std::to_string(next));
        // Only numbers below five name a fixed level. Beyond that the level is drawn at random, so
        // just the saved number and the label are checked.
        if (next < 5) {
            EXPECT_EQ(scene.Game().CurrentActiveLevel,
                      scene.At("Levels")->Child(static_cast<size_t>(next)));
        }
    }
}

// Level 2 is below five, so the reload picks it from the saved number without a draw, and Restart
// must leave that number alone.
TEST(GameManagerTest, RestartOnAnOrderedLevelBringsTheSameLevel) {
    GameScene scene;
    scene.store->SetInt(keys::kLevelNumber, 2);
    scene.Start();
    scene.Call("Restart");
    scene.Frames(2);
    EXPECT_EQ(scene.Game().CurrentActiveLevel, scene.At("Levels/Level2"));
    EXPECT_EQ(scene.store->GetInt(keys::kLevelNumber), 2);
}

TEST(GameManagerTest, DisableGesturePanelHidesTheMessage) {
    GameScene scene;
    scene.Start();
    Object* panel = scene.At("Canvas/GesturePanel");
    // The panel is shown first, so that the hidden state at the end can only come from the click.
    // Going through the button tests its link to the operation too.
    panel->SetActive(true);
    scene.Click("Canvas/GesturePanel/CloseButton");
    EXPECT_FALSE(panel->ActiveSelf());
}

struct PlayCase {
    const char* name;
    std::optional<int32_t> saved;
    // The sprite expected on the car's body, and the number of error lines that the saved car
    // number should cause.
    const char* sprite;
    size_t errors;
};
void PrintTo(const PlayCase& c, std::ostream* os) {
    *os << c.name;
}

class PlayTest : public ::testing::TestWithParam<PlayCase> {};

TEST_P(PlayTest, PlayShowsTheGameGivesControlAndPaintsTheChosenCar) {
    const PlayCase& c = GetParam();
    GameScene scene;
    if (c.saved) scene.store->SetInt(keys::kCarNumber, *c.saved);
    scene.Start();
    PlayerController* player = PlayerController::In(scene.world);
    ASSERT_FALSE(player->CanControl);  // the menu's taps must not drive
    scene.Click("Canvas/MainMenu/PlayButton");
    EXPECT_FALSE(scene.At("Canvas/MainMenu")->ActiveSelf());
    EXPECT_TRUE(scene.At("Canvas/GamePlay")->ActiveSelf());
    EXPECT_TRUE(player->CanControl);
    EXPECT_EQ(scene.At("Car/Body")->GetComponent<SpriteRenderer>()->Sprite, c.sprite);
    // Exactly one sprite event is allowed, so the car may not be painted with a fallback first and
    // then repainted.
    auto sprites = scene.log.Named("sprite");
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].fields["object"], "Car/Body");
    EXPECT_EQ(sprites[0].fields["sprite"], c.sprite);
    auto errors = scene.log.Lines("error");
    ASSERT_EQ(errors.size(), c.errors);
    if (c.errors) {
        EXPECT_NE(errors[0].find("CarNumber"), std::string::npos) << errors[0];
    }
}

// A missing number gives car-yellow without complaint. The numbers 3 and -1 lie outside the sprite
// list and also give car-yellow, but with one error that names CarNumber.
INSTANTIATE_TEST_SUITE_P(Cars, PlayTest,
                         ::testing::Values(PlayCase{"fresh_install", std::nullopt, "car-yellow", 0},
                                           PlayCase{"saved_2", 2, "car-blue", 0},
                                           PlayCase{"saved_past_the_end", 3, "car-yellow", 1},
                                           PlayCase{"saved_negative", -1, "car-yellow", 1}));

TEST(GameManagerTest, InstanceBelongsToItsWorldAndGoesWithTheScene) {
    {
        // The inner block ends the scene's life before the last check, which needs Instance to be
        // cleared when the world goes rather than left pointing at a destroyed object.
        GameScene scene;
        scene.Start();
        GameManager* game = GameManager::In(scene.world);
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(GameManager::Instance, game);
        // A second world that has loaded no scene must find no game flow, even while Instance
        // points at the first world's: In looks in the world it is given.
        World other(testing::AllGameTypes());
        EXPECT_EQ(GameManager::In(other), nullptr);
    }
    EXPECT_EQ(GameManager::Instance, nullptr);
}

}  // namespace
}  // namespace taxi
