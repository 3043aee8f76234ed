/*
 * Checks the bundled scenes against the layout the game code relies on, then plays them through
 * the simulator. The layout tests load a scene into a World of their own and inspect its objects
 * without running a frame. The others run the simulator through RunTaxiSim and judge it by exit
 * status, recorded events and error text, which also carries the autoplayer's report.
 * SecondDropFares joins the two sides: it reads the fares from the scene, so the money expected
 * from a run follows the content when fares are changed.
 */
#include "app/Autoplay.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/Sim.h"
#include "app/SimRunner.h"
#include "engine/Descriptor.h"
#include "engine/Json.h"
#include "engine/Media.h"
#include "engine/Physics.h"
#include "engine/SceneFile.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "gameflow/GameManager.h"
#include "gameflow/SceneSwitch.h"
#include "passengers/DropPoint.h"
#include "passengers/PickUpPoint.h"
#include "route/CarPath.h"
#include "route/NodeScript.h"
#include "route/PlayerController.h"
#include "traffic/Traffic.h"
#include "traffic/TrafficPooler.h"

namespace taxi {
namespace {

const std::filesystem::path kContent = TAXI_CONTENT_DIR;

// ------------------------------------------------------------------ the bundled content

// The bundled game scene, loaded into a world as the game would load it.
class BundledScene {
public:
    // A constructor cannot return a failure, so the outcome is kept in loaded_ and error_ for the
    // test to assert on before it uses the world.
    BundledScene() : world_(testing::AllGameTypes()) {
        auto scenes = std::make_shared<SceneList>();
        std::string error;
        loaded_ = SceneList::Load(kContent / "scenes.json", *scenes, error);
        if (loaded_) {
            // The list must be in place before the load, because the scene is requested by its
            // index in it: 0 is the splash, 1 the game.
            world_.SetSceneList(scenes);
            loaded_ = world_.LoadSceneNow(1);
        }
        // A fatal error of the world takes precedence; otherwise the text comes from reading the
        // scene list, the step that fills error.
        error_ = loaded_ ? "" : (world_.FatalError() ? *world_.FatalError() : error);
    }
    bool Loaded() const { return loaded_; }
    const std::string& Error() const { return error_; }
    World& GetWorld() { return world_; }
    // Looked up anew on each call; callers check for null before using it.
    GameManager* Game() { return world_.FindComponent<GameManager>(); }

private:
    World world_;
    bool loaded_ = false;
    std::string error_;
};

// Collects depth first, a parent before its children and children in scene order. It does not look
// at the active state, so it also finds what lies under hidden levels and phases. GetComponent
// gives one component per object, so a second one of the same type on an object would not be
// listed.
template <class T>
std::vector<T*> ComponentsUnder(const Object& root) {
    std::vector<T*> out;
    if (T* c = root.GetComponent<T>()) out.push_back(c);
    for (size_t i = 0; i < root.ChildCount(); ++i) {
        std::vector<T*> more = ComponentsUnder<T>(*root.Child(i));
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

// The fares the second drop of each level pays, from the scene itself.
std::vector<int> SecondDropFares() {
    BundledScene scene;
    std::vector<int> fares;
    GameManager* game = scene.Game();
    // An empty list makes the caller's check for five fares fail, which reports the problem there.
    if (!game) return fares;
    for (const Ref<Object>& level : game->Levels) {
        // Phase 2 is a level's second child. A missing level or phase leads to an empty drop list
        // instead of a null access.
        const Object* phase2 = level ? level->Child(1) : nullptr;
        std::vector<DropPoint*> drops =
            phase2 ? ComponentsUnder<DropPoint>(*phase2) : std::vector<DropPoint*>{};
        // An entry is added even for a level without exactly one drop, so that the index still
        // equals the level number; the -1 then upsets the expected money.
        fares.push_back(drops.size() == 1 ? drops.front()->Reward : -1);
    }
    return fares;
}

// The game finds parts of a level by child position, so this test fixes those positions. It uses
// ASSERT where later lines index or dereference the result, since going on would crash, and EXPECT
// where the remaining checks still make sense.
TEST(BundledContentTest, GameSceneFollowsTheLevelLayout) {
    BundledScene scene;
    ASSERT_TRUE(scene.Loaded()) << scene.Error();
    World& world = scene.GetWorld();
    GameManager* game = scene.Game();
    ASSERT_NE(game, nullptr);
    Object* car = world.Find("Car");
    ASSERT_NE(car, nullptr);
    const PlayerController* player = car->GetComponent<PlayerController>();
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->CanControl) << "taps on the main menu must not drive";
    EXPECT_FALSE(game->IsFirstTime);
    ASSERT_NE(car->GetComponent<CarPath>(), nullptr);
    ASSERT_NE(car->Child(0), nullptr);
    EXPECT_NE(car->Child(0)->GetComponent<SpriteRenderer>(), nullptr) << "the car body's picture";

    ASSERT_EQ(game->Levels.size(), 5u);
    for (size_t n = 0; n < game->Levels.size(); ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        Object* level = game->Levels[n].Get();
        ASSERT_NE(level, nullptr);
        EXPECT_FALSE(level->ActiveSelf()) << "levels wait hidden until chosen";
        // Children 0 and 1 are the two phases and child 2 holds the route nodes. More children may
        // follow, so this is a lower bound.
        ASSERT_GE(level->ChildCount(), 3u);
        EXPECT_TRUE(level->Child(0)->ActiveSelf());
        EXPECT_FALSE(level->Child(1)->ActiveSelf()) << "phase 2 waits hidden";
        for (size_t phase = 0; phase < 2; ++phase) {
            const Object& p = *level->Child(phase);
            std::vector<PickUpPoint*> picks = ComponentsUnder<PickUpPoint>(p);
            std::vector<DropPoint*> drops = ComponentsUnder<DropPoint>(p);
            // Exactly one pick-up and one drop per phase: the lines below look at the first entry,
            // and SecondDropFares counts on a single drop.
            ASSERT_EQ(picks.size(), 1u);
            ASSERT_EQ(drops.size(), 1u);
            EXPECT_EQ(picks[0]->GetObject().Tag(), "pick");
            EXPECT_EQ(drops[0]->GetObject().Tag(), "drop");
            for (const Object* zone : {&picks[0]->GetObject(), &drops[0]->GetObject()}) {
                const ContactBody* body = zone->GetComponent<ContactBody>();
                ASSERT_NE(body, nullptr) << zone->Path();
                // Zones are sensors without a rigid body: the taxi must be able to drive into them
                // and be noticed, not be stopped by them.
                EXPECT_TRUE(body->Sensor) << zone->Path();
                EXPECT_EQ(zone->GetComponent<RigidBody>(), nullptr) << zone->Path();
                EXPECT_NE(zone->GetComponent<SpriteRenderer>(), nullptr) << zone->Path();
            }
            ASSERT_NE(picks[0]->Passenger.Get(), nullptr);
            ASSERT_NE(drops[0]->Passenger.Get(), nullptr);
            // The two passengers are opposites at the start: one is already waiting at the
            // pick-up, the other stays hidden until the ride is over.
            EXPECT_TRUE(picks[0]->Passenger->ActiveSelf());
            EXPECT_FALSE(drops[0]->Passenger->ActiveSelf()) << "a passenger appears at the drop";
            EXPECT_FALSE(picks[0]->Location.empty());
            EXPECT_FALSE(drops[0]->Compliment.empty());
        }

        // The route: every node knows the car and its neighbours, curves are baked.
        const Object& nodes = *level->Child(2);
        // Two nodes are the least that make a stretch of road.
        ASSERT_GE(nodes.ChildCount(), 2u);
        for (size_t i = 0; i < nodes.ChildCount(); ++i) {
            const Object* node = nodes.Child(i);
            const NodeScript* script = NodeOf(node);
            ASSERT_NE(script, nullptr) << node->Path();
            EXPECT_EQ(script->Car.Get(), car) << node->Path();
            // The links must agree with the child order, with null at both ends: the first node
            // has nothing before it and the last nothing after it.
            EXPECT_EQ(script->BefNode.Get(), i > 0 ? nodes.Child(i - 1) : nullptr) << node->Path();
            EXPECT_EQ(script->AftNode.Get(),
                      i + 1 < nodes.ChildCount() ? nodes.Child(i + 1) : nullptr)
                << node->Path();
            if (i == 0) {
                // The taxi begins on node 0, so that node must not be one where it brakes to a
                // stop.
                EXPECT_FALSE(script->StopPoint && script->SmoothStopping) << node->Path();
                EXPECT_TRUE(PointsEqual(node->Position(), car->Position()))
                    << "the route starts where the car stands";
            }
            if (script->CurvePoint) {
                // A curve is cut between the stretch before the node and the one after it, so
                // neither end of the route can be a curve; the check also protects the i - 1 and i
                // + 1 lookups below.
                ASSERT_TRUE(i > 0 && i + 1 < nodes.ChildCount()) << node->Path();
                // The baked points are worked out again from the node positions. With the node at
                // x = 10, the previous one at x = 0 and an EntryDistance of 3, the curve must
                // start at x = 7. Moving a node without baking again fails here.
                Vec3 start = MoveTowards(node->Position(), nodes.Child(i - 1)->Position(),
                                         script->EntryDistance);
                Vec3 end = MoveTowards(node->Position(), nodes.Child(i + 1)->Position(),
                                       script->ExitDistance);
                // The stored points have been through a file and float arithmetic, so they are
                // compared with a small tolerance and not for equality.
                EXPECT_LT(Distance(script->CurveStartPoint, start), 1e-4f) << node->Path();
                EXPECT_LT(Distance(script->CurveEndPoint, end), 1e-4f) << node->Path();
            }
        }

        // One to three lanes of traffic, whose cars crash the taxi.
        std::vector<TrafficPooler*> pools = ComponentsUnder<TrafficPooler>(*level);
        EXPECT_GE(pools.size(), 1u);
        EXPECT_LE(pools.size(), 3u);
        for (const TrafficPooler* pool : pools) {
            // Without a start point the pool logs an error and shows cars where they stand.
            EXPECT_NE(pool->StartPoint.Get(), nullptr);
            // A lane without cars logs an error and ends at its first draw.
            ASSERT_FALSE(pool->Cars.empty());
            for (const Ref<Object>& traffic : pool->Cars) {
                ASSERT_NE(traffic.Get(), nullptr);
                // A pool hides a car only after having shown it itself, so a car authored visible
                // would stand in the scene beside the drawn one until its own turn came.
                EXPECT_FALSE(traffic->ActiveSelf()) << traffic->Path();
                EXPECT_EQ(traffic->Tag(), "traffic");
                ASSERT_NE(traffic->GetComponent<Traffic>(), nullptr);
                const RigidBody* body = traffic->GetComponent<RigidBody>();
                ASSERT_NE(body, nullptr);
                // A dynamic body with a solid contact shape lets the taxi collide with the car; a
                // sensor would let it pass through.
                EXPECT_EQ(body->Kind, BodyType::Dynamic);
                ASSERT_NE(traffic->GetComponent<ContactBody>(), nullptr);
                EXPECT_FALSE(traffic->GetComponent<ContactBody>()->Sensor);
                // Child 0 is the part that Traffic spins after a crash, so the picture has to be
                // there and not on the car itself.
                ASSERT_NE(traffic->Child(0), nullptr);
                EXPECT_NE(traffic->Child(0)->GetComponent<SpriteRenderer>(), nullptr);
            }
        }
    }

    // The screens, as authored: the main menu up, everything else hidden.
    struct Screen {
        const char* name;
        Object* object;
        bool active;
    };
    const Screen screens[] = {
        {"MainMenu", game->MainMenu.Get(), true},
        {"GamePlay", game->GamePlay.Get(), false},
        {"GameOverPanel", game->GameOverPanel.Get(), false},
        {"GameCompleteScreen", game->GameCompleteScreen.Get(), false},
        {"CarSelection", game->CarSelection.Get(), false},
        {"GesturePanel", game->GesturePanel.Get(), false},
        {"Phase1Blue", game->Phase1Blue.Get(), false},
        {"Phase1Green", game->Phase1Green.Get(), false},
        {"Phase2Blue", game->Phase2Blue.Get(), false},
        {"Phase2Green", game->Phase2Green.Get(), false},
    };
    // The null check is an ASSERT because the next line dereferences the object; the name tells
    // which reference was left unset.
    for (const Screen& s : screens) {
        ASSERT_NE(s.object, nullptr) << s.name;
        EXPECT_EQ(s.object->ActiveSelf(), s.active) << s.name;
    }
    // Loops over addresses of the Ref members, so that seven texts are checked in one place; a
    // text left unconnected in the scene shows up as null.
    for (const Ref<Text>* text :
         {&game->ScoreText, &game->TotalScoreText, &game->GestureTExt, &game->CurrentLevel,
          &game->NextLevel, &game->LevelCompleteText, &game->SElectionScoreTExt}) {
        EXPECT_NE(text->Get(), nullptr);
    }
    EXPECT_NE(game->PlayerSprite.Get(), nullptr);
    ASSERT_NE(game->ActiveCarRamp.Get(), nullptr);
    EXPECT_NE(game->ActiveCarRamp->GetComponent<Image>(), nullptr);
    // The garage has one button per entry here, which the test of the controls relies on.
    ASSERT_FALSE(game->CarSprites.empty());
}

// Buttons are tied to the game by plain text, an operation name and a component type, which the
// compiler cannot check. A renamed operation or a button moved to another screen shows up here.
TEST(BundledContentTest, EveryScreenOffersItsControls) {
    BundledScene scene;
    ASSERT_TRUE(scene.Loaded()) << scene.Error();
    GameManager* game = scene.Game();
    ASSERT_NE(game, nullptr);
    struct Control {
        const char* operation;
        Object* screen;
    };
    const Control controls[] = {
        {"Play", game->MainMenu.Get()},
        {"Garage", game->MainMenu.Get()},
        {"Back", game->CarSelection.Get()},
        {"Next", game->GameCompleteScreen.Get()},
        {"Revive", game->GameOverPanel.Get()},
        {"Restart", game->GameOverPanel.Get()},
        {"DisableGesturePanel", game->GesturePanel.Get()},
    };
    std::vector<Button*> buttons;
    // Goes through the components of the whole world, because most of the screens searched are
    // hidden at this point.
    for (Component* c : scene.GetWorld().ComponentsInOrder()) {
        if (auto* b = dynamic_cast<Button*>(c)) buttons.push_back(b);
    }
    // Climbs from the object through its parents, so a button nested at any depth counts as being
    // on the screen, as does the screen object itself.
    auto within = [](const Object* o, const Object* screen) {
        for (; o; o = o->Parent()) {
            if (o == screen) return true;
        }
        return false;
    };
    for (const Control& control : controls) {
        SCOPED_TRACE(control.operation);
        ASSERT_NE(control.screen, nullptr);
        // Name and screen must both match; the same operation on another screen does not count.
        auto it = std::find_if(buttons.begin(), buttons.end(), [&](const Button* b) {
            return b->Operation == control.operation && within(&b->GetObject(), control.screen);
        });
        ASSERT_NE(it, buttons.end());
        EXPECT_EQ((*it)->Target.Get(), &game->GetObject());
        EXPECT_EQ((*it)->ComponentType, "GameManager");
        EXPECT_GE((*it)->GetObject().GetComponent<UiRect>()->Size.y, 96) << "big enough to tap";
    }
    // One garage control per car picture, each passing its own index.
    std::vector<int> chosen;
    for (const Button* b : buttons) {
        if (b->Operation == "ActiveCar") chosen.push_back(b->Argument);
    }
    // Sorted because the order of the buttons in the scene does not matter. The comparison with 0
    // to n - 1 then catches gaps, duplicates and indexes out of range: with three pictures, {0, 1,
    // 1} fails against {0, 1, 2}.
    std::sort(chosen.begin(), chosen.end());
    std::vector<int> expected(game->CarSprites.size());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i);
    EXPECT_EQ(chosen, expected);
}

using testing::RunTaxiSim;
using testing::SimRun;

TEST(BundledContentTest, ScenesLoadAndPlayWithoutAnErrorLine) {
    // The splash switches to the game scene; ten seconds cover both.
    SimRun run = RunTaxiSim({"--seconds", "10"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.Errors(), std::vector<std::string>{});
    std::vector<int> scenes;
    for (const Json& e : run.events) {
        if (e["ev"] == "scene") scenes.push_back(e["index"].get<int>());
    }
    // The exact list also shows that the game scene is not loaded a second time.
    EXPECT_EQ(scenes, (std::vector<int>{0, 1}));
}

// Loads the file directly, without a scene list, to check that it holds the component that moves
// on to the game; without it the player would stay on the splash.
TEST(BundledContentTest, SplashSwitchesToTheGameScene) {
    World world(testing::AllGameTypes());
    std::string error;
    ASSERT_TRUE(LoadSceneFile(world, kContent / "splash.json", error)) << error;
    EXPECT_NE(world.FindComponent<SceneSwitch>(), nullptr);
}

// The parameter is the seed handed to the simulator.
class CarefulAutoplayTest : public ::testing::TestWithParam<int> {};

// Plays a whole run and checks its report line by line, then compares the totals with the values
// the run saved. Traffic is drawn at random, so several seeds are needed to show that careful
// driving does not depend on one lucky sequence.
TEST_P(CarefulAutoplayTest, PlaysTheFiveLevelsInOrderWithoutACrash) {
    const std::vector<int> fares = SecondDropFares();
    ASSERT_EQ(fares.size(), 5u);
    // No length is given, so the run must end by itself once the five levels are done.
    SimRun run = RunTaxiSim({"--autoplay", "--seed", std::to_string(GetParam())});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.Errors(), std::vector<std::string>{});

    // One line a level, in order, with the money saved so far.
    std::istringstream report(run.errors);
    int money = 0;
    int level = 0;
    for (std::string text; std::getline(report, text);) {
        // "level N done: T s, money M", and nothing else on the line.
        int shownLevel = -1, shownMoney = -1, used = 0;
        double seconds = 0;
        // The %n stores how many characters were read and does not count as a conversion, so a
        // full match returns 3 although four addresses are passed.
        ASSERT_EQ(std::sscanf(text.c_str(), "level %d done: %lf s, money %d%n", &shownLevel,
                              &seconds, &shownMoney, &used),
                  3)
            << text;
        // Rejects trailing text, which sscanf alone would ignore. "level 0 done: 42.5 s, money
        // 100" has 31 characters, so used must be 31.
        ASSERT_EQ(static_cast<size_t>(used), text.size()) << text;
        // Stops before a sixth line would index past the end of fares.
        ASSERT_LT(level, 5) << text;
        // The report shows the running total, not the single fare: fares of 100 and 150 must
        // appear as 100 and then 250.
        money += fares[static_cast<size_t>(level)];
        EXPECT_EQ(shownLevel, level);
        EXPECT_GT(seconds, 5.0);
        EXPECT_EQ(shownMoney, money);
        ++level;
    }
    EXPECT_EQ(level, 5) << run.errors;
    // Levels count from 0, so after level 4 the saved number is 5, the next one to play.
    EXPECT_EQ(run.LastInt("LevelNumber"), 5);
    EXPECT_EQ(run.LastInt("TotalScore"), money);
    EXPECT_EQ(run.TrafficCrashes(), 0);
}

// Range leaves out its upper end, so the seeds are 1 to 10.
INSTANTIATE_TEST_SUITE_P(Seeds, CarefulAutoplayTest, ::testing::Range(1, 11));

class HoldingAutoplayTest : public ::testing::TestWithParam<int> {};

// The counterpart of the careful test: it proves that traffic is a real danger, without which a
// run free of crashes would say nothing. The fixed 300 seconds end a run that might not get
// through its levels.
TEST_P(HoldingAutoplayTest, NeverLettingGoCrashesIntoTraffic) {
    SimRun run =
        RunTaxiSim({"--autoplay-hold", "--seed", std::to_string(GetParam()), "--seconds", "300"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_GE(run.TrafficCrashes(), 1) << run.errors;
    // The crash must also be reported in the text, not just recorded as an event.
    EXPECT_NE(run.errors.find("crashed at"), std::string::npos) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(Seeds, HoldingAutoplayTest, ::testing::Values(1, 2, 3));

// The two length options both set lengthGiven, and their place before or after the autoplay option
// makes no difference.
TEST(AutoplayOptionsTest, AutoplayStylesAndRunLength) {
    struct Case {
        std::vector<std::string> args;
        AutoplayStyle style;
        bool lengthGiven;
    };
    const Case cases[] = {
        {{}, AutoplayStyle::Off, false},
        {{"--autoplay"}, AutoplayStyle::Careful, false},
        {{"--autoplay-hold"}, AutoplayStyle::HoldAlways, false},
        {{"--autoplay", "--seconds", "20"}, AutoplayStyle::Careful, true},
        {{"--frames", "20", "--autoplay"}, AutoplayStyle::Careful, true},
    };
    for (const Case& c : cases) {
        SimOptions options;
        std::string error;
        ASSERT_TRUE(ParseSimOptions(c.args, options, error)) << error;
        EXPECT_EQ(options.autoplay, c.style);
        EXPECT_EQ(options.lengthGiven, c.lengthGiven);
    }
    // With a set length the run lasts that long, levels played or not.
    SimRun run = RunTaxiSim({"--autoplay", "--seconds", "5"});
    ASSERT_EQ(run.status, 0);
    // 5 s at 60 frames a second are 300 frames.
    EXPECT_EQ(run.events.back()["frames"], 300);
}

// Given a length, the player goes on past the five ordered levels into the random ones
// rather than leaving the rest of the run on the main menu.
TEST(AutoplayOptionsTest, WithALengthItPlaysOnThroughTheRandomLevels) {
    SimRun run = RunTaxiSim({"--autoplay", "--seconds", "400"});
    ASSERT_EQ(run.status, 0) << run.errors;
    int done = 0;
    std::istringstream report(run.errors);
    for (std::string text; std::getline(report, text);) {
        // A loose search is enough here: the exact form of the line is checked by the careful
        // test, and other report lines are simply passed over.
        if (text.find(" done: ") != std::string::npos) ++done;
    }
    // Five ordered levels plus at least three random ones. The saved level number must keep
    // growing past 5 as well.
    EXPECT_GE(done, 8) << run.errors;
    EXPECT_GE(run.LastInt("LevelNumber"), 8);
    // 400 s * 60 is 24000 frames, so the run used its full length and did not stop after the
    // ordered levels.
    EXPECT_EQ(run.events.back()["frames"], 24000);
}

}  // namespace
}  // namespace taxi
