// Route nodes: start-up, validation, tear-down, the node guide and the node's commands.

#include <gtest/gtest.h>

#include <algorithm>

#include "RouteTestSupport.h"
#include "engine/Guides.h"
#include "route/CarPath.h"
#include "route/NodeScript.h"

namespace taxi {
namespace {

using testing::NodeSetup;
using testing::RouteScene;

// Unwraps the route's references into raw pointers, so one comparison with the scene's node list
// checks both membership and order.
std::vector<Object*> NodeObjects(const CarPath& path) {
    std::vector<Object*> out;
    for (const Ref<Object>& node : path.Nodes) out.push_back(node.Get());
    return out;
}

TEST(NodeStartTest, RefreshesItsRecordAndLeavesListedNodesAlone) {
    RouteScene scene(false);
    // The first node is given speed 22. The second names no speed and its record is expected to
    // hold 15, so 15 in the later expectations is the default speed.
    scene.AddNodes({{{1, 0, 1}, false, false, false, 22}, {{1, 0, 5}}});
    // A link that does not point back stays as it is for a node already in the route.
    scene.Node(1)->BefNode = nullptr;
    scene.world.RunPendingStarts();
    EXPECT_EQ(scene.Node(0)->ThisNodeClass, (NodeListClass{scene.nodes[0], 22}));
    EXPECT_EQ(scene.Node(1)->ThisNodeClass, (NodeListClass{scene.nodes[1], 15}));
    // Start-up refreshes the record of a node that is already listed but does not repair its
    // links. The previous link cleared above has to stay empty.
    EXPECT_FALSE(scene.Node(1)->BefNode);
    EXPECT_EQ(NodeObjects(*scene.path), scene.nodes);
}

// Links and list order are separate things. The dropped node's position and links put it between
// the other two, yet the expected list has it last, so code that needs driving order must not read
// it from Nodes alone.
TEST(NodeStartTest, NodeDroppedInByHandIsLinkedAndTheListReadInChildOrder) {
    RouteScene scene(false);
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 9}}});
    // The new node sits between the two in child order but is not in Nodes yet.
    Object* dropped = scene.world.CreateObject("Dropped", scene.parent);
    dropped->SetPosition({1, 0, 5});
    auto* script = dropped->AddComponent<NodeScript>();
    // Only the new node's own side of the links is set here. Its start-up has to write the other
    // side into both neighbours, which the first two expectations check.
    script->BefNode = scene.nodes[0];
    script->AftNode = scene.nodes[1];
    // The car must be set before the starts run. A node that finds no route through its car logs
    // an error and links nothing.
    script->Car = scene.car;
    scene.world.RunPendingStarts();
    EXPECT_EQ(scene.Node(0)->AftNode, dropped);
    EXPECT_EQ(scene.Node(1)->BefNode, dropped);
    EXPECT_EQ(NodeObjects(*scene.path),
              (std::vector<Object*>{scene.nodes[0], scene.nodes[1], dropped}));
}

TEST(NodeValidateTest, CurveWinsOverStop) {
    struct Case {
        bool curve, stop, stopAfter;
    };
    // All four combinations of the two flags are covered. Only the first changes anything: with
    // both set, the stop flag is cleared and the curve flag stays.
    for (Case c : {Case{true, true, false}, Case{false, true, true}, Case{true, false, false},
                   Case{false, false, false}}) {
        RouteScene scene(false);
        scene.AddNodes({{{1, 0, 1}}});
        NodeScript* node = scene.Node(0);
        node->CurvePoint = c.curve;
        node->StopPoint = c.stop;
        node->Speed = 33;
        // The fields were written directly, so this notification is what brings validation in. No
        // pending starts are run here, so the record's new speed of 33 must come from validation
        // and not from start-up.
        scene.world.NotifySettingChanged(*node);
        EXPECT_EQ(node->CurvePoint, c.curve);
        EXPECT_EQ(node->StopPoint, c.stopAfter) << c.curve << c.stop;
        EXPECT_EQ(node->ThisNodeClass, (NodeListClass{scene.nodes[0], 33}));
    }
}

TEST(NodeTearDownTest, JoinsNeighboursAndLeavesTheRoute) {
    RouteScene scene(false);
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 5}}, {{1, 0, 9}}});
    scene.world.RunPendingStarts();
    // Taken before the node is destroyed, because the hand-made records below need it.
    Object* middle = scene.nodes[1];
    // Only the first record equal to the node's own goes; one with another speed stays.
    scene.path->NodesProperties = {{middle, 15}, {middle, 99}, {middle, 15}};
    scene.world.Destroy(middle);
    EXPECT_EQ(scene.Node(0)->AftNode, scene.nodes[2]);
    EXPECT_EQ(scene.Node(2)->BefNode, scene.nodes[0]);
    EXPECT_EQ(NodeObjects(*scene.path), (std::vector<Object*>{scene.nodes[0], scene.nodes[2]}));
    // The destroyed node's references read empty now; compare the speeds that are left.
    ASSERT_EQ(scene.path->NodesProperties.size(), 2u);
    // The order of the remaining speeds tells which record went. Removing the first match from 15,
    // 99, 15 leaves 99, 15, while removing the last match would leave 15, 99.
    EXPECT_EQ(scene.path->NodesProperties[0].Speed, 99);
    EXPECT_EQ(scene.path->NodesProperties[1].Speed, 15);
}

TEST(NodeTearDownTest, RemovingTheFirstNodeLeavesTheNextWithoutPrevious) {
    RouteScene scene(false);
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 5}}});
    scene.world.RunPendingStarts();
    // The first node has no previous neighbour to join, so the next node's link has to become
    // empty and not keep pointing at the removed one.
    scene.Node(0)->RemoveNode();
    EXPECT_TRUE(scene.nodes[0]->IsDestroyed());
    EXPECT_FALSE(scene.Node(1)->BefNode);
    EXPECT_EQ(NodeObjects(*scene.path), (std::vector<Object*>{scene.nodes[1]}));
}

TEST(NodeCommandTest, RemoveNodeFromTheMiddle) {
    RouteScene scene(false);
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 5}}, {{1, 0, 9}}});
    scene.world.RunPendingStarts();
    scene.path->RecalculatePath();
    // Makes sure that there are three records before the removal. Otherwise the check on the two
    // remaining records could not show that one was taken out.
    ASSERT_EQ(scene.path->NodesProperties.size(), 3u);
    scene.Node(1)->RemoveNode();
    EXPECT_TRUE(scene.nodes[1]->IsDestroyed());
    EXPECT_EQ(scene.Node(0)->AftNode, scene.nodes[2]);
    EXPECT_EQ(scene.Node(2)->BefNode, scene.nodes[0]);
    EXPECT_EQ(NodeObjects(*scene.path), (std::vector<Object*>{scene.nodes[0], scene.nodes[2]}));
    EXPECT_EQ(scene.path->NodesProperties,
              (std::vector<NodeListClass>{{scene.nodes[0], 15}, {scene.nodes[2], 15}}));
}

TEST(NodeCommandTest, AddNodeAppendsAfterTheRoutesLastNode) {
    RouteScene scene(false);
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 5}}, {{1, 0, 9}}});
    scene.world.RunPendingStarts();
    // The command is called on the first node on purpose. The new node must still go behind the
    // last one, and the first node's own next link must not change.
    scene.Node(0)->AddNode();
    // Stops the test if nothing was appended, since the last entry would then be an old node and
    // the checks below would compare the wrong one.
    ASSERT_EQ(scene.path->Nodes.size(), 4u);
    Object* added = scene.path->Nodes.back().Get();
    EXPECT_EQ(NodeOf(added)->BefNode, scene.nodes[2]);
    EXPECT_EQ(scene.Node(2)->AftNode, added);
    EXPECT_EQ(scene.Node(0)->AftNode, scene.nodes[1]);
    // The new node starts exactly on top of the former last node, here at (1, 0, 9), and has to be
    // moved from there.
    EXPECT_EQ(added->Position(), scene.nodes[2]->Position());
}

// Without a route the commands and start-up say so once, naming the node, and change nothing.
TEST(NodeWithoutRouteTest, LogsOneErrorAndDoesNothingElse) {
    enum class CarKind { Empty, WithoutCarPath };
    enum class Action { Start, AddNode, RemoveNode };
    for (CarKind kind : {CarKind::Empty, CarKind::WithoutCarPath}) {
        for (Action action : {Action::Start, Action::AddNode, Action::RemoveNode}) {
            // Packs both loop values into one number for failure messages: 12, for example, is the
            // car without a CarPath combined with RemoveNode.
            SCOPED_TRACE(static_cast<int>(kind) * 10 + static_cast<int>(action));
            RouteScene scene(false);
            scene.AddNodes({{{1, 0, 1}}, {{1, 0, 5}}});
            // The two good nodes are started before the lone one exists. In the start case the
            // later call therefore has only the lone node's start left, and in the command cases
            // that start is never run, so its error cannot add to the count.
            scene.world.RunPendingStarts();
            Object* lone = scene.world.CreateObject("Lone", scene.parent);
            auto* script = lone->AddComponent<NodeScript>();
            // Gives the lone node a neighbour, so that wrongly linking it would show up as a next
            // link on the second node.
            script->BefNode = scene.nodes[1];
            if (kind == CarKind::WithoutCarPath) script->Car = scene.world.CreateObject("Bare");
            // Drops what the set-up logged. The later count of one then covers events of every
            // level, not just errors.
            scene.sink.events.clear();
            switch (action) {
                case Action::Start:
                    scene.world.RunPendingStarts();
                    break;
                case Action::AddNode:
                    script->AddNode();
                    break;
                case Action::RemoveNode:
                    script->RemoveNode();
                    break;
            }
            std::vector<std::string> errors = scene.sink.Texts("error");
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find("Route/Lone"), std::string::npos) << errors[0];
            EXPECT_EQ(scene.sink.events.size(), 1u);
            EXPECT_FALSE(lone->IsDestroyed());
            EXPECT_EQ(NodeObjects(*scene.path),
                      (std::vector<Object*>{scene.nodes[0], scene.nodes[1]}));
            EXPECT_FALSE(scene.Node(1)->AftNode);
            // Two route nodes and the lone one. A fourth child would mean that AddNode had created
            // an object before finding out that there is no route.
            EXPECT_EQ(scene.parent->ChildCount(), 3u);
        }
    }
}

// --- the node guide

struct CubeSummary {
    Color color;
    float size;
    int count;
};

// Sizes are compared exactly, so callers must pass the very float literal the guide draws with,
// such as 0.1f.
int CountCubes(const Guides& guides, const Color& color, float size) {
    return static_cast<int>(
        std::count_if(guides.Cubes().begin(), guides.Cubes().end(),
                      [&](const Guides::Cube& c) { return c.color == color && c.size == size; }));
}

struct GuideCase {
    const char* name;
    bool curve, stop;
    std::vector<CubeSummary> cubes;  // every cube the middle node draws
    int lines;                       // every line it draws
};

class NodeGuideTest : public ::testing::TestWithParam<GuideCase> {};

TEST_P(NodeGuideTest, ColoursAndSizes) {
    const GuideCase& c = GetParam();
    RouteScene scene(false);
    scene.path->Repeat = true;  // keeps the route guide from touching the nodes
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 5}, c.curve, c.stop}, {{5, 0, 5}}});
    // Draw the middle node alone: the other nodes' guides are switched off with their objects.
    scene.nodes[0]->SetActive(false);
    scene.nodes[2]->SetActive(false);
    scene.car->SetActive(false);
    const Guides& guides = scene.world.DrawGuides();
    int total = 0;
    for (const CubeSummary& cube : c.cubes) {
        EXPECT_EQ(CountCubes(guides, cube.color, cube.size), cube.count) << cube.size;
        total += cube.count;
    }
    // The cubes expected by colour and size must add up to all cubes drawn, so an unexpected extra
    // cube fails too. For a curve that is 50 + 1 + 2 = 53.
    EXPECT_EQ(static_cast<int>(guides.Cubes().size()), total);
    EXPECT_EQ(static_cast<int>(guides.Lines().size()), c.lines);
    // The first line always runs to the previous node.
    ASSERT_FALSE(guides.Lines().empty());
    EXPECT_EQ(guides.Lines()[0].from, scene.nodes[1]->Position());
    EXPECT_EQ(guides.Lines()[0].to, scene.nodes[0]->Position());
}

// A node with both flags draws no cube at all, only the line to its previous node. A plain curve
// adds two lines to that one, which makes three.
INSTANTIATE_TEST_SUITE_P(
    NodeKinds, NodeGuideTest,
    ::testing::Values(
        GuideCase{"Straight", false, false, {{kRed, 0.5f, 1}}, 1},
        GuideCase{"Stop", false, true, {{kYellow, 0.5f, 1}}, 1},
        GuideCase{
            "Curve", true, false, {{kWhite, 0.1f, 50}, {kBlue, 0.5f, 1}, {kBlue, 0.15f, 2}}, 3},
        GuideCase{"CurveAndStop", true, true, {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Each curve point lies on the way from the node to its neighbour, at the given distance but no
// farther than the neighbour itself. From (1, 0, 5) an entry distance of 2 gives (1, 0, 3), while
// 10 and 100 both end at the previous node, (1, 0, 1).
TEST(NodeGuideTest, CurvePointsDerivedTowardTheNeighbours) {
    struct Case {
        float entry, exit;
        Vec3 start, end;
    };
    // Previous node 4 units before the curve node, next node 4 units after it.
    const Case cases[] = {
        {2, 2, {1, 0, 3}, {3, 0, 5}},
        {0, 0, {1, 0, 5}, {1, 0, 5}},
        {10, 4, {1, 0, 1}, {5, 0, 5}},
        {100, 1, {1, 0, 1}, {2, 0, 5}},
    };
    for (const Case& c : cases) {
        RouteScene scene(false);
        scene.path->Repeat = true;
        scene.AddNodes({{{1, 0, 1}}, {{1, 0, 5}, true}, {{5, 0, 5}}});
        scene.Node(1)->EntryDistance = c.entry;
        scene.Node(1)->ExitDistance = c.exit;
        // The points are derived while the guides are drawn, so they are only valid to read after
        // this call.
        scene.world.DrawGuides();
        EXPECT_EQ(scene.Node(1)->CurveStartPoint, c.start) << c.entry;
        EXPECT_EQ(scene.Node(1)->CurveEndPoint, c.end) << c.exit;
        EXPECT_TRUE(scene.sink.Texts("error").empty());
    }
}

// Markers are drawn from the stored points before those are derived anew, so they lag one drawing
// behind. The nodes do not move between the two drawings, which is why the second drawing's
// markers match the points read afterwards.
TEST(NodeGuideTest, CurveMarkersUseThePreviouslyDerivedPoints) {
    RouteScene scene(false);
    scene.path->Repeat = true;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 5}, true}, {{5, 0, 5}}});
    const Guides& first = scene.world.DrawGuides();
    // Before the first drawing both stored points are zero: the first marker is there.
    EXPECT_EQ(first.Cubes()[1].center, kVecZero);
    const Guides& second = scene.world.DrawGuides();
    auto markerAt = [&](const Vec3& p) {
        return std::any_of(second.Cubes().begin(), second.Cubes().end(),
                           [&](const Guides::Cube& c) { return c.size == 0.1f && c.center == p; });
    };
    EXPECT_TRUE(markerAt(scene.Node(1)->CurveStartPoint));
    EXPECT_TRUE(markerAt(scene.Node(1)->CurveEndPoint));
}

TEST(NodeGuideTest, CurveWithoutNextNodeKeepsItsEndPoint) {
    RouteScene scene(false);
    scene.path->Repeat = true;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 5}, true}});
    // A value that is neither the zero default nor a possible result here, so finding it again
    // proves that the point was not written.
    scene.Node(1)->CurveEndPoint = {7, 7, 7};
    scene.world.DrawGuides();
    EXPECT_EQ(scene.sink.Texts("error"),
              (std::vector<std::string>{"There must be another node after the curve node"}));
    EXPECT_EQ(scene.Node(1)->CurveEndPoint, (Vec3{7, 7, 7}));
    // The missing next node must not stop the other half: the start point still moves 2 units from
    // (1, 0, 5) toward the previous node.
    EXPECT_EQ(scene.Node(1)->CurveStartPoint, (Vec3{1, 0, 3}));
}

TEST(NodeGuideTest, CurveWithoutPreviousNodeKeepsItsStartPoint) {
    RouteScene scene(false);
    scene.path->Repeat = true;
    scene.AddNodes({{{1, 0, 5}, true}, {{5, 0, 5}}});
    scene.Node(0)->CurveStartPoint = {7, 7, 7};
    const Guides& guides = scene.world.DrawGuides();
    std::vector<std::string> errors = scene.sink.Texts("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Route/Node0"), std::string::npos) << errors[0];
    EXPECT_EQ(scene.Node(0)->CurveStartPoint, (Vec3{7, 7, 7}));
    // The end point is still derived, with its marker and line.
    EXPECT_EQ(scene.Node(0)->CurveEndPoint, (Vec3{3, 0, 5}));
    // One of the two cubes that a complete curve draws in this size and colour. The one for the
    // missing side is left out.
    EXPECT_EQ(CountCubes(guides, kBlue, 0.15f), 1);
}

// Drawing the guides is what closes the ring: the first and last node are linked to each other
// when both are straight, and left open when both are stops.
TEST(NodeGuideTest, RepeatingRouteClosesItsRingThroughStraightNodes) {
    struct Case {
        bool stopEnds;
        bool linked;
    };
    for (Case c : {Case{false, true}, Case{true, false}}) {
        RouteScene scene(false);
        scene.path->Repeat = true;
        scene.AddNodes(
            {{{1, 0, 1}, false, c.stopEnds}, {{1, 0, 5}}, {{5, 0, 5}, false, c.stopEnds}});
        scene.world.DrawGuides();
        EXPECT_EQ(scene.Node(0)->BefNode == scene.nodes[2], c.linked);
        EXPECT_EQ(scene.Node(2)->AftNode == scene.nodes[0], c.linked);
        // In the unlinked case the link must be truly empty. The comparison above would also
        // accept a link to some wrong node.
        EXPECT_EQ(scene.Node(0)->BefNode.Get() == nullptr, !c.linked);
        // Links already set are kept.
        EXPECT_EQ(scene.Node(1)->BefNode, scene.nodes[0]);
        EXPECT_EQ(scene.Node(1)->AftNode, scene.nodes[2]);
    }
}

}  // namespace
}  // namespace taxi
