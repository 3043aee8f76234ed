// Route building, the switch to the level's nodes, validation, the route guide and the
// authoring commands.

#include <gtest/gtest.h>

#include <algorithm>

#include "RouteTestSupport.h"
#include "engine/Guides.h"
#include "gameflow/GameManager.h"
#include "route/CarPath.h"
#include "route/NodeScript.h"

namespace taxi {
namespace {

using testing::NodeSetup;
using testing::RouteScene;

// Keeps the list's order, so the result can be compared directly with the points of a route that
// has no curves.
std::vector<Vec3> Positions(const std::vector<Object*>& nodes) {
    std::vector<Vec3> out;
    for (Object* n : nodes) out.push_back(n->Position());
    return out;
}

TEST(RouteBuildTest, TwoStraightNodesGiveTheirTwoPositions) {
    RouteScene scene;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 11}}});
    scene.Frames(1);
    EXPECT_EQ(scene.path->points, Positions(scene.nodes));
    // The one running routine is the one that follows the route. Other tests use the same count to
    // see whether following started, stopped or was replaced.
    EXPECT_EQ(scene.world.Scheduler().RunningRoutineCount(), 1u);
}

// The corner node at (1, 0, 11) is replaced by a curve that begins 2 units before it, at (1, 0,
// 9), and ends 2 units after it, at (3, 0, 11).
TEST(RouteBuildTest, CurveNodeAddsHundredSamplesFromItsStartToItsEnd) {
    for (bool reverse : {false, true}) {
        RouteScene scene;
        scene.path->Repeat = false;
        scene.path->ReverseDirections = reverse;
        scene.AddNodes({{{1, 0, 1}}, {{1, 0, 11}, true}, {{11, 0, 11}}});
        scene.world.DrawGuides();
        NodeScript* curve = scene.Node(1);
        ASSERT_EQ(curve->CurveStartPoint, (Vec3{1, 0, 9}));
        ASSERT_EQ(curve->CurveEndPoint, (Vec3{3, 0, 11}));
        scene.Frames(1);
        const std::vector<Vec3>& points = scene.path->points;
        // One point for the first node, 100 curve samples and one point for the last node make
        // 102, so the samples take the indices 1 to 100.
        ASSERT_EQ(points.size(), 102u);
        std::vector<Vec3> forward = points;
        // Turning a reversed route round again lets the same index checks serve both directions.
        if (reverse) std::reverse(forward.begin(), forward.end());
        EXPECT_EQ(forward[0], scene.nodes[0]->Position());
        EXPECT_EQ(forward[1], curve->CurveStartPoint);
        EXPECT_EQ(forward[100], curve->CurveEndPoint);
        EXPECT_EQ(forward[101], scene.nodes[2]->Position());
        // The node's own position is not a point of the route.
        EXPECT_EQ(std::count(points.begin(), points.end(), scene.nodes[1]->Position()), 0);
    }
}

TEST(RouteBuildTest, ReverseRunsFromTheLastNodeToTheFirst) {
    RouteScene scene;
    scene.path->ReverseDirections = true;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 5}}, {{5, 0, 5}}});
    scene.Frames(1);
    std::vector<Vec3> expected = Positions(scene.nodes);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(scene.path->points, expected);
}

// With no node or a single one the build still fills the points, but it logs a line and starts no
// routine.
TEST(RouteBuildTest, TooFewNodesStartNoFollowing) {
    for (int nodeCount : {0, 1}) {
        RouteScene scene;
        if (nodeCount == 1) scene.AddNodes({{{1, 0, 1}, false, false, false, 60}});
        scene.path->NodeThreshold = 0.7f;
        scene.path->RotationSpeed = 77;
        scene.Frames(1);
        EXPECT_EQ(scene.sink.Texts("log"), (std::vector<std::string>{"Too few nodes to follow"}));
        EXPECT_EQ(scene.world.Scheduler().RunningRoutineCount(), 0u);
        EXPECT_EQ(scene.path->points.size(), static_cast<size_t>(nodeCount));
        // Without nodes there is no speed to choose from, so the stored 0.7 and 77 must survive.
        // The single node of speed 60 could change them, so they are not checked for it.
        if (nodeCount == 0) {
            EXPECT_EQ(scene.path->NodeThreshold, 0.7f);
            EXPECT_EQ(scene.path->RotationSpeed, 77);
        }
    }
}

// The first build at start and the rebuild from the game flow's node parent 0.5 s later.
struct BuildCase {
    // Given to both nodes, so it is also their average.
    float nodeSpeed;
    // Set on the path before the first build. They show through in the results where the speed
    // leads to no choice of its own.
    float storedThreshold, storedTurnRate;
    float firstThreshold, firstTurnRate;
    // Expected once the delayed rebuild has run. The radius can differ from the first build's at
    // the same speed: 60 gives 1.35 first and 1.55 afterwards.
    float rebuildThreshold, rebuildTurnRate;
};

class RouteRebuildTest : public ::testing::TestWithParam<BuildCase> {};

// Checks the values after the first build, again shortly before the delay ends and once more after
// it, so a rebuild that comes too early fails as well.
TEST_P(RouteRebuildTest, ArrivalRadiusOfBothBuilds) {
    const BuildCase& c = GetParam();
    RouteScene scene;
    scene.AddNodes({{{1, 0, 1}, false, false, false, c.nodeSpeed},
                    {{1, 0, 500}, false, false, false, c.nodeSpeed}});
    scene.path->NodeThreshold = c.storedThreshold;
    scene.path->RotationSpeed = c.storedTurnRate;
    Object* flow = scene.world.CreateObject("GameFlow");
    flow->AddComponent<GameManager>()->NodeParent = scene.parent;
    scene.Frames(1);
    EXPECT_EQ(scene.path->NodeThreshold, c.firstThreshold);
    EXPECT_EQ(scene.path->RotationSpeed, c.firstTurnRate);
    scene.Frames(23);  // 0.48 s
    EXPECT_EQ(scene.path->NodeThreshold, c.firstThreshold);
    // Five more frames of 0.02 s make 29 in all, or 0.58 s, which is past the 0.5 s delay.
    scene.Frames(5);
    EXPECT_EQ(scene.path->NodeThreshold, c.rebuildThreshold);
    EXPECT_EQ(scene.path->RotationSpeed, c.rebuildTurnRate);
}

// Speed 15 appears with two different stored pairs, and both come back unchanged from both builds.
// Speeds 5 and 300 start from the same stored pair, 0.6 and 70, and both replace it, with a
// smaller radius and a larger one.
INSTANTIATE_TEST_SUITE_P(Speeds, RouteRebuildTest,
                         ::testing::Values(BuildCase{60, 0.25f, 50, 1.35f, 120, 1.55f, 120},
                                           BuildCase{150, 0.25f, 50, 1.55f, 150, 1.95f, 150},
                                           BuildCase{15, 0.25f, 50, 0.25f, 50, 0.25f, 50},
                                           BuildCase{15, 0.6f, 70, 0.6f, 70, 0.6f, 70},
                                           BuildCase{5, 0.6f, 70, 0.35f, 30, 0.35f, 30},
                                           BuildCase{300, 0.6f, 70, 2.5f, 350, 2.5f, 350}));

// A speed of 15 makes no choice, so the path keeps whatever it holds at that moment. After a build
// at speed 60 that is 1.35 and 120, not the values stored before that build.
TEST(RouteRebuildTest, EarlierBuildsChoiceStaysForAMiddleBandAverage) {
    RouteScene scene;
    scene.AddNodes({{{1, 0, 1}, false, false, false, 60}, {{1, 0, 9}, false, false, false, 60}});
    scene.Frames(1);
    ASSERT_EQ(scene.path->NodeThreshold, 1.35f);
    scene.Node(0)->Speed = 15;
    scene.Node(1)->Speed = 15;
    scene.path->RecalculatePath();
    EXPECT_EQ(scene.path->NodeThreshold, 1.35f);
    EXPECT_EQ(scene.path->RotationSpeed, 120);
}

// The path starts on its own nodes and changes to those under the game flow's NodeParent when the
// delay ends. The level has three nodes against the scene's two, so a list that was only partly
// replaced would show.
TEST(RouteRebuildTest, DelayTakesTheLevelsNodeParent) {
    RouteScene scene;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 9}}});
    // Another level's nodes, under a parent of their own.
    Object* level = scene.world.CreateObject("Level");
    std::vector<Object*> levelNodes;
    for (Vec3 p : {Vec3{3, 0, 3}, Vec3{3, 0, 7}, Vec3{7, 0, 7}}) {
        Object* n = scene.world.CreateObject("N" + std::to_string(levelNodes.size()), level);
        n->SetPosition(p);
        n->AddComponent<NodeScript>()->Car = scene.car;
        levelNodes.push_back(n);
    }
    Object* flow = scene.world.CreateObject("GameFlow");
    flow->AddComponent<GameManager>()->NodeParent = level;
    scene.Frames(1);
    EXPECT_EQ(scene.path->points, Positions(scene.nodes));
    // The switch is still pending after one frame, which is why the points above are still those
    // of the scene's own nodes.
    EXPECT_TRUE(scene.path->IsInvoking("delay"));
    scene.Frames(30);
    EXPECT_EQ(scene.path->NodeParent, level);
    std::vector<Object*> listed;
    // Unwraps the references so that the whole list, order included, can be compared with the
    // plain pointers.
    for (const Ref<Object>& n : scene.path->Nodes) listed.push_back(n.Get());
    EXPECT_EQ(listed, levelNodes);
    EXPECT_EQ(scene.path->points, Positions(levelNodes));
    // The speed list is filled anew from the level's nodes, in their order. No speed was set on
    // them here, and each is listed with 15.
    EXPECT_EQ(scene.path->NodesProperties,
              (std::vector<NodeListClass>{
                  {levelNodes[0], 15}, {levelNodes[1], 15}, {levelNodes[2], 15}}));
    // The rebuild must replace the first routine; a second one beside it would have the car
    // followed twice.
    EXPECT_EQ(scene.world.Scheduler().RunningRoutineCount(), 1u);
}

// The delay runs out with no GameManager in the scene. Nodes, points and the single routine stay
// as they were, and one line is logged.
TEST(RouteRebuildTest, DelayWithoutGameFlowKeepsTheRoute) {
    RouteScene scene;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 9}}});
    scene.Frames(30);
    EXPECT_EQ(scene.path->Nodes.size(), 2u);
    EXPECT_EQ(scene.path->points, Positions(scene.nodes));
    EXPECT_EQ(scene.sink.Texts("log").size(), 1u);
    EXPECT_EQ(scene.world.Scheduler().RunningRoutineCount(), 1u);
}

// Unlike a missing game flow, one whose NodeParent is empty does take effect: the node list is
// emptied and the routine from the first build is stopped.
TEST(RouteRebuildTest, GameFlowWithoutNodeParentLeavesTooFewNodes) {
    RouteScene scene;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 9}}});
    scene.world.CreateObject("GameFlow")->AddComponent<GameManager>();
    scene.Frames(30);
    EXPECT_TRUE(scene.path->Nodes.empty());
    EXPECT_EQ(scene.sink.Texts("log"), (std::vector<std::string>{"Too few nodes to follow"}));
    EXPECT_EQ(scene.world.Scheduler().RunningRoutineCount(), 0u);
}

TEST(RouteRebuildTest, RecalculateReplacesTheFollowingRoutine) {
    RouteScene scene;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 9}}});
    scene.Frames(1);
    for (int i = 0; i < 3; ++i) {
        scene.path->RecalculatePath();
        scene.Frames(1);
        // Routines that were left running would bring the count to 4 by the last pass.
        EXPECT_EQ(scene.world.Scheduler().RunningRoutineCount(), 1u);
    }
}

// Instance is static and so shared between worlds. The component added last takes it over, and it
// must be null again once its world is gone, or it would point at a destroyed object.
TEST(GameManagerTest, InstanceLivesWithItsScene) {
    {
        RouteScene scene;
        EXPECT_EQ(GameManager::Instance, nullptr);
        auto* first = scene.world.CreateObject("A")->AddComponent<GameManager>();
        EXPECT_EQ(GameManager::Instance, first);
        Object* second = scene.world.CreateObject("B");
        auto* other = second->AddComponent<GameManager>();
        EXPECT_EQ(GameManager::Instance, other);
        // Destroying one that is no longer the instance leaves the instance alone.
        scene.world.Destroy(&first->GetObject());
        EXPECT_EQ(GameManager::Instance, other);
    }
    EXPECT_EQ(GameManager::Instance, nullptr);
}

// --- validation

TEST(RouteValidateTest, CopiesTheSpeedListIntoTheNodes) {
    for (bool single : {false, true}) {
        RouteScene scene(false);
        scene.AddNodes({{{1, 0, 1}}, {{1, 0, 9}}});
        scene.path->NodesProperties = {{scene.nodes[0], 30}, {scene.nodes[1], 40}};
        scene.path->SingleSpeedForAllNodes = single;
        scene.path->SingleSpeed = 9;
        // The notice that a setting changed is what copies the speeds; no frame runs here.
        scene.world.NotifySettingChanged(*scene.path);
        // With the single speed on, both nodes get 9. The list keeps its 30 and 40 either way, so
        // the separate speeds are not lost.
        EXPECT_EQ(scene.Node(0)->Speed, single ? 9 : 30);
        EXPECT_EQ(scene.Node(1)->Speed, single ? 9 : 40);
        EXPECT_EQ(scene.path->NodesProperties[0].Speed, 30);
        EXPECT_EQ(scene.path->NodesProperties[1].Speed, 40);
    }
}

// --- the route guide

TEST(RouteGuideTest, RepeatingRouteDrawsTheClosingLine) {
    RouteScene scene(false);
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 9}}, {{9, 0, 9}}});
    // Inactive nodes draw no guides of their own, which leaves just the path's line from the last
    // node back to the first.
    for (Object* n : scene.nodes) n->SetActive(false);
    const Guides& guides = scene.world.DrawGuides();
    ASSERT_EQ(guides.Lines().size(), 1u);
    EXPECT_EQ(guides.Lines()[0].from, scene.nodes[2]->Position());
    EXPECT_EQ(guides.Lines()[0].to, scene.nodes[0]->Position());
    EXPECT_TRUE(guides.Cubes().empty());
}

TEST(RouteGuideTest, OpenRouteClearsItsEnds) {
    RouteScene scene(false);
    scene.path->Repeat = false;
    // All three nodes are marked as curves, and the two ends are then linked to each other as on a
    // closed route. Drawing must undo both at the ends, as an end has a neighbour on one side
    // only, and leave the middle node's curve alone.
    scene.AddNodes({{{1, 0, 1}, true}, {{1, 0, 9}, true}, {{9, 0, 9}, true}});
    scene.Node(0)->BefNode = scene.nodes[2];
    scene.Node(2)->AftNode = scene.nodes[0];
    // Drawing the guides also writes to the nodes: it clears the outer links and sets the inner
    // ones.
    scene.world.DrawGuides();
    EXPECT_FALSE(scene.Node(0)->BefNode);
    EXPECT_FALSE(scene.Node(0)->CurvePoint);
    EXPECT_FALSE(scene.Node(2)->AftNode);
    EXPECT_FALSE(scene.Node(2)->CurvePoint);
    EXPECT_TRUE(scene.Node(1)->CurvePoint);
    EXPECT_EQ(scene.Node(0)->AftNode, scene.nodes[1]);
    EXPECT_EQ(scene.Node(2)->BefNode, scene.nodes[1]);
}

// The closing line needs a first and a last node, so an empty route is tried with Repeat on as
// well. Nothing may be drawn or reported.
TEST(RouteGuideTest, NoNodesDrawNothing) {
    for (bool repeat : {false, true}) {
        RouteScene scene(false);
        scene.path->Repeat = repeat;
        const Guides& guides = scene.world.DrawGuides();
        EXPECT_TRUE(guides.Lines().empty());
        EXPECT_TRUE(guides.Cubes().empty());
        EXPECT_TRUE(scene.sink.events.empty());
    }
}

// --- authoring commands

TEST(RouteCommandTest, AddNodeBuildsTheRouteFromTheCar) {
    RouteScene scene(false);
    // Without a parent, the first AddNode has to make one, at the origin and at the top level of
    // the scene.
    scene.path->NodeParent = nullptr;
    scene.car->SetPosition({4, 0, 6});
    scene.path->AddNode();
    EXPECT_EQ(scene.sink.Texts("log"),
              (std::vector<std::string>{"No Node Parent set, creating one automatically"}));
    Object* parent = scene.path->NodeParent.Get();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->Name(), "NodeParent");
    EXPECT_EQ(parent->Parent(), nullptr);
    EXPECT_EQ(parent->Position(), kVecZero);
    ASSERT_EQ(scene.path->Nodes.size(), 1u);
    Object* first = scene.path->Nodes[0].Get();
    EXPECT_EQ(first->Name(), "Node");
    EXPECT_EQ(first->Parent(), parent);
    EXPECT_EQ(first->Position(), (Vec3{4, 0, 6}));
    EXPECT_EQ(NodeOf(first)->Car, scene.car);
    // A lone node is not linked to itself.
    EXPECT_FALSE(NodeOf(first)->BefNode);

    // Moving the first node away from the car shows where later nodes appear: at the position of
    // the node before them, here (4, 0, 10), and not at the car's (4, 0, 6).
    first->SetPosition({4, 0, 10});
    scene.path->AddNode();
    scene.path->AddNode();
    ASSERT_EQ(scene.path->Nodes.size(), 3u);
    Object* second = scene.path->Nodes[1].Get();
    Object* third = scene.path->Nodes[2].Get();
    EXPECT_EQ(second->Position(), (Vec3{4, 0, 10}));
    EXPECT_EQ(third->Position(), (Vec3{4, 0, 10}));
    EXPECT_EQ(NodeOf(second)->BefNode, first);
    EXPECT_EQ(NodeOf(third)->BefNode, second);
    EXPECT_EQ(NodeOf(first)->AftNode, second);
    EXPECT_EQ(NodeOf(second)->AftNode, third);
    // The route repeats, so the first node's predecessor is the last node.
    EXPECT_EQ(NodeOf(first)->BefNode, third);
    // Names stay distinct so that scene files can refer to each node.
    EXPECT_NE(first->Name(), second->Name());
    EXPECT_NE(second->Name(), third->Name());
    EXPECT_EQ(parent->ChildCount(), 3u);
    EXPECT_TRUE(scene.path->NodesProperties.empty());
    // Only one node parent was made.
    EXPECT_EQ(scene.sink.Texts("log").size(), 1u);
}

// Removes the last of four nodes. The third then becomes an end of the route, and a curve on
// either end is switched off.
TEST(RouteCommandTest, RemoveNodeKeepsTheOthersAndOpensCurveEnds) {
    struct Case {
        bool curves[3];  // of the three nodes that stay
        bool curvesAfter[3];
    };
    const Case cases[] = {
        {{false, false, false}, {false, false, false}},
        {{true, false, false}, {false, false, false}},
        {{false, false, true}, {false, false, false}},
        // A curve between the ends is left alone.
        {{false, true, false}, {false, true, false}},
        {{true, true, false}, {false, true, false}},
    };
    for (const Case& c : cases) {
        RouteScene scene(false);
        scene.AddNodes({{{1, 0, 1}, c.curves[0]},
                        {{1, 0, 5}, c.curves[1]},
                        {{5, 0, 5}, c.curves[2]},
                        {{5, 0, 9}}});
        scene.world.RunPendingStarts();
        scene.path->RemoveNode();
        EXPECT_TRUE(scene.nodes[3]->IsDestroyed());
        ASSERT_EQ(scene.path->Nodes.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(scene.path->Nodes[i], scene.nodes[i]);
            EXPECT_EQ(scene.Node(i)->CurvePoint, c.curvesAfter[i]) << i;
        }
        // The new last node must not go on pointing at the destroyed one.
        EXPECT_FALSE(scene.Node(2)->AftNode);
    }
}

TEST(RouteCommandTest, RemoveNodeOnAnEmptyRoute) {
    RouteScene scene(false);
    scene.path->RemoveNode();
    EXPECT_EQ(scene.sink.Texts("log"), (std::vector<std::string>{"No nodes to remove"}));
}

TEST(RouteCommandTest, RemoveNodeDropsAnEntryItsTearDownLeaves) {
    RouteScene scene(false);
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 5}}});
    // Without its Car the node's tear-down leaves its entry in the path's list, so RemoveNode has
    // to drop the entry itself. It must still drop just one: the first node stays.
    scene.Node(1)->Car = nullptr;
    scene.path->RemoveNode();
    EXPECT_TRUE(scene.nodes[1]->IsDestroyed());
    ASSERT_EQ(scene.path->Nodes.size(), 1u);
    EXPECT_EQ(scene.path->Nodes[0], scene.nodes[0]);
}

// SampleRotation remembers the car's rotation of 90 degrees. MTSP later puts the car on the first
// node and turns it back to that, whatever its rotation is by then, here 10 degrees.
TEST(RouteCommandTest, SampleRotationThenMoveToTheStart) {
    RouteScene scene(false);
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 5}}});
    scene.car->SetRotation(Quat::Euler(0, 90, 0));
    scene.path->SampleRotation();
    scene.car->SetPosition({8, 0, 8});
    scene.car->SetRotation(Quat::Euler(0, 10, 0));
    scene.path->MTSP();
    EXPECT_EQ(scene.CarPosition(), (Vec3{1, 0, 1}));
    EXPECT_LT(AngleBetween(scene.car->Rotation(), Quat::Euler(0, 90, 0)), 1e-3f);
}

// With no first node to go to, the rotation must stay untouched too, not just the position.
TEST(RouteCommandTest, MoveToTheStartOfAnEmptyRouteDoesNothing) {
    RouteScene scene(false);
    scene.car->SetPosition({8, 0, 8});
    scene.car->SetRotation(Quat::Euler(0, 10, 0));
    Quat before = scene.car->Rotation();
    scene.path->MTSP();
    EXPECT_EQ(scene.CarPosition(), (Vec3{8, 0, 8}));
    EXPECT_EQ(scene.car->Rotation(), before);
}

}  // namespace
}  // namespace taxi
