// The following routine: small routes driven frame by frame. Frames are 0.02 s with the
// default fixed step of 0.02 s, so every frame holds exactly one approach step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "RouteTestSupport.h"
#include "engine/SceneFile.h"
#include "route/CarPath.h"
#include "route/NodeScript.h"

namespace taxi {
namespace {

using testing::NodeSetup;
using testing::RouteScene;

constexpr float kStep = 0.02f;

// The car's position after each of `frames` frames; `each` runs after every frame.
std::vector<Vec3> Drive(RouteScene& scene, int frames,
                        const std::function<void(int)>& each = nullptr) {
    std::vector<Vec3> out;
    for (int i = 0; i < frames; ++i) {
        scene.Frames(1);
        out.push_back(scene.CarPosition());
        if (each) each(i);
    }
    return out;
}

// The car's position after each frame while its following routine runs, at most `frames`.
std::vector<Vec3> DriveWhileFollowing(RouteScene& scene, int frames) {
    std::vector<Vec3> out;
    for (int i = 0; i < frames; ++i) {
        scene.Frames(1);
        if (scene.world.Scheduler().RunningRoutineCount() == 0) break;
        out.push_back(scene.CarPosition());
    }
    return out;
}

// The index of the node within `radius` of the car, or -1.
int NodeAt(const RouteScene& scene, float radius) {
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        if (Distance(scene.CarPosition(), scene.nodes[i]->Position()) <= radius) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The nodes the car came within `radius` of, in order, each visit once.
std::vector<int> Visits(RouteScene& scene, int frames, float radius) {
    std::vector<int> visits;
    int last = NodeAt(scene, radius);
    if (last >= 0) visits.push_back(last);
    Drive(scene, frames, [&](int) {
        int now = NodeAt(scene, radius);
        if (now >= 0 && now != last) visits.push_back(now);
        last = now;
    });
    return visits;
}

// The longest run of frames in which the car did not move at all, as seconds.
float LongestStand(const std::vector<Vec3>& track) {
    int longest = 0, run = 0;
    for (size_t i = 1; i < track.size(); ++i) {
        run = track[i] == track[i - 1] ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return static_cast<float>(longest) * kStep;
}

TEST(FollowingTest, TwoStraightNodesFromTheSceneFile) {
    testing::RecordingSink sink;
    World world(testing::RouteTypes());
    world.Services().trace = &sink;
    std::string error;
    ASSERT_TRUE(LoadSceneFile(world, TAXI_ROUTE_TEST_DIR "/two_straights.json", error)) << error;
    Object* car = world.Find("Car");
    auto* path = car->GetComponent<CarPath>();
    const Vec3 end = world.Find("Route/Node1")->Position();

    std::vector<Vec3> track;
    int movingFrames = 0;
    for (int i = 0; i < 150; ++i) {
        Vec3 before = car->Position();
        world.Frame(kStep, {});
        Vec3 step = car->Position() - before;
        if (step == kVecZero) continue;
        ++movingFrames;
        // Straight toward the second node at Speed.
        EXPECT_NEAR(step.z, path->Speed * kStep, 1e-4f) << i;
        EXPECT_EQ(step.x, 0.0f);
    }
    // The walk ended within the arrival radius, short of the point itself.
    float left = Distance(car->Position(), end);
    EXPECT_LE(left, path->NodeThreshold);
    EXPECT_GT(left, path->NodeThreshold - path->Speed * kStep);
    EXPECT_NEAR(movingFrames, (10 - path->NodeThreshold) / (path->Speed * kStep), 1.0);
    EXPECT_EQ(world.Scheduler().RunningRoutineCount(), 0u);

    // Presses after the end change the speed but the car stays.
    Vec3 rest = car->Position();
    path->Speed = 20;
    path->StartCar = true;
    for (int i = 0; i < 20; ++i) world.Frame(kStep, {});
    EXPECT_EQ(car->Position(), rest);
    EXPECT_TRUE(sink.Texts("error").empty());
}

// Distance from p to the polyline through `points`.
float DistanceToPolyline(const Vec3& p, const std::vector<Vec3>& points) {
    float best = INFINITY;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        Vec3 a = points[i], ab = points[i + 1] - a;
        float len2 = ab.SqrMagnitude();
        float t = len2 > 0 ? Clamp01(Dot(p - a, ab) / len2) : 0;
        best = std::min(best, Distance(p, a + ab * t));
    }
    return best;
}

TEST(FollowingTest, CurveBetweenTwoStraights) {
    RouteScene scene;
    scene.path->Repeat = false;
    scene.path->StartCar = true;
    scene.path->Speed = 5;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 11}, true}, {{11, 0, 11}}});
    scene.car->SetPosition({1, 0, 1});
    scene.world.DrawGuides();
    int frames = 0;
    float farthest = 0;
    Drive(scene, 400, [&](int) {
        if (scene.world.Scheduler().RunningRoutineCount() == 0) return;
        ++frames;
        farthest = std::max(farthest, DistanceToPolyline(scene.CarPosition(), scene.path->points));
    });
    const std::vector<Vec3>& points = scene.path->points;
    ASSERT_EQ(points.size(), 102u);
    EXPECT_EQ(points[1], scene.Node(1)->CurveStartPoint);
    EXPECT_EQ(points[100], scene.Node(1)->CurveEndPoint);
    // The car keeps to the sampled curve...
    EXPECT_LT(farthest, scene.path->NodeThreshold);
    EXPECT_LE(Distance(scene.CarPosition(), scene.nodes[2]->Position()), scene.path->NodeThreshold);
    // ...and passes the samples closer than the arrival radius within a step: the whole
    // route takes about its length over the distance of one step, far fewer steps than it
    // has samples on the curve plus the straights.
    float length = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) length += Distance(points[i], points[i + 1]);
    EXPECT_NEAR(frames, length / (5 * kStep), 6);
    // Leaving the curve the car faces along the last straight.
    EXPECT_LT(AngleBetween(scene.car->Rotation(), Facing({1, 0, 0})), 1.0f);
}

// The ramps show which node the walk is heading for: a smooth-stop node after a curve is
// ramped only if the curve node was counted at its last sample.
TEST(FollowingTest, CurveNodeIsPassedAtItsLastSample) {
    RouteScene scene;
    scene.path->Repeat = false;
    scene.path->StartCar = true;
    scene.path->Speed = 5;
    scene.AddNodes({{{1, 0, 1}},
                    {{1, 0, 11}, true},
                    {{11, 0, 11}, false, true, true, 15, 0.1f},
                    {{21, 0, 11}}});
    scene.car->SetPosition({1, 0, 1});
    scene.world.DrawGuides();
    float lowestBeforeCurveEnd = 15, lowestAfter = 15;
    Drive(scene, 200, [&](int) {
        float speed = scene.Node(2)->Speed;
        // The last sample is passed within the arrival radius of (3, 0, 11).
        if (scene.CarPosition().x < 2.5f) {
            lowestBeforeCurveEnd = std::min(lowestBeforeCurveEnd, speed);
        } else {
            lowestAfter = std::min(lowestAfter, speed);
        }
    });
    EXPECT_EQ(lowestBeforeCurveEnd, 15);
    EXPECT_LT(lowestAfter, 1);
}

struct StopCase {
    float stopTime;
};

class StopNodeTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopNodeTest, PlainStopNodeWaitsItsStopTime) {
    RouteScene scene;
    scene.path->Repeat = false;
    scene.path->StartCar = true;
    scene.path->Speed = 5;
    scene.AddNodes(
        {{{1, 0, 1}}, {{1, 0, 6}, false, true, false, 15, GetParam().stopTime}, {{1, 0, 11}}});
    scene.car->SetPosition({1, 0, 1});
    std::vector<Vec3> track =
        DriveWhileFollowing(scene, 150 + static_cast<int>(GetParam().stopTime / kStep));
    EXPECT_NEAR(LongestStand(track), GetParam().stopTime, 2 * kStep);
    // It stood at the stop node, and went on to the end.
    size_t standStart = 0;
    for (size_t i = 1; i < track.size(); ++i) {
        if (track[i] == track[i - 1]) {
            standStart = i;
            break;
        }
    }
    EXPECT_LE(Distance(track[standStart], scene.nodes[1]->Position()), scene.path->NodeThreshold);
    EXPECT_LE(Distance(scene.CarPosition(), scene.nodes[2]->Position()), scene.path->NodeThreshold);
}

INSTANTIATE_TEST_SUITE_P(StopTimes, StopNodeTest,
                         ::testing::Values(StopCase{1}, StopCase{0.3f}, StopCase{2.5f}));

TEST(FollowingTest, SmoothStopRampsDownAndTheNextNodeRampsUp) {
    RouteScene scene;
    scene.path->Repeat = false;
    scene.path->StartCar = true;
    scene.path->Speed = 10;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 21}, false, true, true, 15, 0.2f}, {{1, 0, 31}}});
    scene.car->SetPosition({1, 0, 1});
    NodeScript* stop = scene.Node(1);
    NodeScript* next = scene.Node(2);
    float lastStopSpeed = 15, lastNextSpeed = 0;
    int downSteps = 0, upSteps = 0;
    bool stoodAtStop = false;
    float previousZ = scene.CarPosition().z;
    Drive(scene, 250, [&](int) {
        float z = scene.CarPosition().z;
        bool standing = z == previousZ;
        previousZ = z;
        if (scene.world.Scheduler().RunningRoutineCount() == 0) return;
        if (standing) {
            // Arrived at the stop node and waiting there: its speed is back.
            stoodAtStop = true;
            EXPECT_EQ(stop->Speed, 15) << z;
        } else if (!stoodAtStop) {
            // Falling from 15 toward 0 with the distance covered from the previous node.
            EXPECT_NEAR(stop->Speed, 15 * (1 - (z - 1) / 20), 1e-3f) << z;
            EXPECT_LT(stop->Speed, lastStopSpeed);
            lastStopSpeed = stop->Speed;
            ++downSteps;
        } else {
            // Rising from 2 toward the captured 15 with the distance from the stop node.
            EXPECT_NEAR(next->Speed, 2 + 13 * std::max(z - 21, 0.0f) / 10, 1e-3f) << z;
            EXPECT_GE(next->Speed, lastNextSpeed);
            lastNextSpeed = next->Speed;
            EXPECT_EQ(stop->Speed, 15);
            ++upSteps;
        }
    });
    EXPECT_GT(downSteps, 90);
    EXPECT_GT(upSteps, 45);
    EXPECT_EQ(stop->Speed, 15);
    // The approach ended at the arrival radius, so the node keeps the value it reached.
    EXPECT_GT(next->Speed, 2);
    EXPECT_LT(next->Speed, 15);
    EXPECT_NEAR(next->Speed, 2 + 13 * (scene.CarPosition().z - 21) / 10, 1e-3f);
}

TEST(FollowingTest, NearlyStoppedSmoothStopCountsAsReachedAfterOneMove) {
    RouteScene scene;
    scene.path->Repeat = false;
    scene.path->StartCar = true;
    scene.path->Speed = 5;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 11}, false, true, true, 0.05f, 0.4f}, {{1, 0, 21}}});
    scene.car->SetPosition({1, 0, 1});
    std::vector<Vec3> track = DriveWhileFollowing(scene, 30);
    // One move of 0.1 toward the stop node, then its wait, far short of it.
    EXPECT_NEAR(track.front().z, 1.1f, 1e-5f);
    EXPECT_NEAR(LongestStand(track), 0.4f, 2 * kStep);
}

// Pulling away toward a node whose speed is already reached ends its approach after one move,
// without a wait: the car makes that move and the first move toward the next point in the
// same physics step.
TEST(FollowingTest, SlowNodeAfterASmoothStopGoesByInOneStep) {
    struct Case {
        bool singleSpeedForAll;
        float expectedSpeed;
    };
    for (Case c : {Case{false, 1.5f}, Case{true, 9.0f}}) {
        RouteScene scene;
        scene.path->Repeat = false;
        scene.path->StartCar = true;
        scene.path->Speed = 5;
        scene.path->SingleSpeed = 9;
        scene.path->SingleSpeedForAllNodes = c.singleSpeedForAll;
        scene.AddNodes({{{1, 0, 1}},
                        {{1, 0, 11}, false, true, true, 15, 0.1f},
                        {{1, 0, 21}, false, false, false, 1.5f},
                        {{1, 0, 31}}});
        scene.car->SetPosition({1, 0, 1});
        std::vector<Vec3> track = DriveWhileFollowing(scene, 400);
        float longest = 0;
        for (size_t i = 1; i < track.size(); ++i) {
            longest = std::max(longest, track[i].z - track[i - 1].z);
        }
        EXPECT_NEAR(longest, 2 * 5 * kStep, 1e-4f);
        EXPECT_EQ(scene.Node(2)->Speed, c.expectedSpeed);
        EXPECT_LE(Distance(scene.CarPosition(), scene.nodes[3]->Position()),
                  scene.path->NodeThreshold);
    }
}

// With an arrival radius of 0 the car has to land on each point: the step that lands there
// moves first, then turns toward the point after it.
TEST(FollowingTest, MovesBeforeItTurnsAndFacesOnFromThePoint) {
    RouteScene scene;
    scene.path->Repeat = false;
    scene.path->StartCar = true;
    scene.path->Speed = 5;
    scene.path->NodeThreshold = 0;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 2}}, {{2, 0, 2}}});
    scene.car->SetPosition({1, 0, 1});
    bool landed = false;
    Drive(scene, 15, [&](int) {
        if (landed || scene.CarPosition() != scene.nodes[1]->Position()) return;
        landed = true;
        EXPECT_LT(AngleBetween(scene.car->Rotation(), Facing({1, 0, 0})), 0.1f);
    });
    EXPECT_TRUE(landed);
}

TEST(FollowingTest, SmoothStopFirstInTheListRampsFromWhereTheCarStood) {
    RouteScene scene;
    scene.path->Repeat = false;
    scene.path->StartCar = true;
    scene.path->Speed = 5;
    scene.AddNodes({{{1, 0, 1}, false, true, true, 15, 0.1f}, {{1, 0, 11}}});
    scene.car->SetPosition({1, 0, -9});
    int checked = 0;
    Drive(scene, 100, [&](int) {
        float z = scene.CarPosition().z;
        if (z >= 1 - scene.path->NodeThreshold) return;
        EXPECT_NEAR(scene.Node(0)->Speed, 15 * (1 - (z + 9) / 10), 1e-3f) << z;
        ++checked;
    });
    EXPECT_GT(checked, 90);
    EXPECT_EQ(scene.Node(0)->Speed, 15);
}

TEST(FollowingTest, RepeatStartsOverAfterWaitingAtTheLastNode) {
    RouteScene scene;
    scene.path->StartCar = true;
    scene.path->Speed = 10;
    scene.AddNodes(
        {{{1, 0, 1}}, {{1, 0, 11}}, {{11, 0, 11}}, {{11, 0, 1}, false, true, false, 15, 0.5f}});
    scene.car->SetPosition({1, 0, 1});
    std::vector<int> visits = Visits(scene, 480, 0.3f);
    ASSERT_GE(visits.size(), 7u);
    EXPECT_EQ(std::vector<int>(visits.begin(), visits.begin() + 7),
              (std::vector<int>{0, 1, 2, 3, 0, 1, 2}));
    EXPECT_EQ(scene.world.Scheduler().RunningRoutineCount(), 1u);
}

TEST(FollowingTest, RepeatingRouteWhoseLastNodeLiesOnTheFirst) {
    RouteScene scene;
    scene.path->StartCar = true;
    scene.path->Speed = 10;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 11}}, {{11, 0, 11}}, {{1, 0, 1}}});
    scene.car->SetPosition({1, 0, 1});
    // The walk does not start over at the first point because it equals the last one: the
    // whole ring is driven, twice.
    std::vector<int> visits = Visits(scene, 500, 0.3f);
    ASSERT_GE(visits.size(), 6u);
    EXPECT_EQ(std::vector<int>(visits.begin(), visits.begin() + 6),
              (std::vector<int>{0, 1, 2, 0, 1, 2}));
}

TEST(FollowingTest, RingWithinTheArrivalRadiusWaitsAStepPerPass) {
    for (bool playing : {true, false}) {
        RouteScene scene(playing);
        scene.path->Repeat = playing;
        scene.path->StartCar = true;
        scene.path->Speed = 5;
        scene.AddNodes({{{1, 0, 1}}, {{1, 0, 1.1f}}, {{1.1f, 0, 1}}});
        scene.car->SetPosition({1, 0, 1});
        // Both finish: no step passes the list for ever.
        if (playing) {
            scene.Frames(20);
            EXPECT_EQ(scene.world.Scheduler().RunningRoutineCount(), 1u);
        } else {
            scene.world.RunPendingStarts();
            scene.path->Type().FindOp("EditorUpdate")->call(*scene.path, 0);
            EXPECT_FALSE(scene.path->ienum.Done());
        }
        EXPECT_EQ(scene.CarPosition(), (Vec3{1, 0, 1}));
    }
}

TEST(FollowingTest, ReverseDirectionsWaitsAtTheNodeActuallyPassed) {
    RouteScene scene;
    scene.path->Repeat = false;
    scene.path->ReverseDirections = true;
    scene.path->StartCar = true;
    scene.path->Speed = 5;
    scene.AddNodes({{{1, 0, 1}, false, true, false, 15, 0.5f}, {{1, 0, 6}}, {{1, 0, 11}}});
    scene.car->SetPosition({1, 0, 11});
    std::vector<int> visits{2};
    std::vector<Vec3> track;
    int last = 2;
    for (int i = 0; i < 200; ++i) {
        scene.Frames(1);
        int now = NodeAt(scene, 0.3f);
        if (now >= 0 && now != last) visits.push_back(now);
        last = now;
        if (scene.world.Scheduler().RunningRoutineCount() == 0) break;
        track.push_back(scene.CarPosition());
    }
    EXPECT_EQ(visits, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(scene.world.Scheduler().RunningRoutineCount(), 0u);
    // The walk ended after the wait at the first node of the list, where the car rests.
    EXPECT_EQ(NodeAt(scene, scene.path->NodeThreshold), 0);
    EXPECT_NEAR(LongestStand(track), 0.5f, 2 * kStep);
}

TEST(FollowingTest, TwoNodesOnOneSpotPassTheEarlierOne) {
    RouteScene scene;
    scene.path->Repeat = false;
    scene.path->StartCar = true;
    scene.path->Speed = 5;
    // The stop node shares its spot with a straight node before it in the list.
    scene.AddNodes(
        {{{1, 0, 1}}, {{1, 0, 6}}, {{1, 0, 6}, false, true, false, 15, 1}, {{1, 0, 11}}});
    scene.car->SetPosition({1, 0, 1});
    std::vector<Vec3> track = DriveWhileFollowing(scene, 200);
    EXPECT_EQ(scene.world.Scheduler().RunningRoutineCount(), 0u);
    EXPECT_LE(Distance(scene.CarPosition(), scene.nodes[3]->Position()), scene.path->NodeThreshold);
    EXPECT_LT(LongestStand(track), 0.2f);
}

// Only a curve's stored end point counts as passing it. Every other node keeps the default
// end point, the origin, which must not claim a route point there: a stop node at the origin
// waits, and a stop node elsewhere does not wait a second time when the route crosses it.
struct OriginCase {
    const char* name;
    std::vector<NodeSetup> nodes;
    int stands;
};
void PrintTo(const OriginCase& c, std::ostream* os) {
    *os << c.name;
}

class RouteThroughTheOriginTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(RouteThroughTheOriginTest, OnlyCurvesArePassedAtTheirStoredEndPoint) {
    const OriginCase& c = GetParam();
    RouteScene scene;
    scene.path->Repeat = false;
    scene.path->StartCar = true;
    scene.path->Speed = 5;
    for (const NodeSetup& n : c.nodes) scene.AddNodes({n});
    scene.car->SetPosition(c.nodes.front().position);
    for (size_t i = 0; i < c.nodes.size(); ++i) ASSERT_EQ(scene.Node(i)->CurveEndPoint, kVecZero);
    std::vector<Vec3> track = DriveWhileFollowing(scene, 300);
    int stands = 0;
    int run = 0;
    for (size_t i = 1; i < track.size(); ++i) {
        run = track[i] == track[i - 1] ? run + 1 : 0;
        if (run == 10) ++stands;
    }
    EXPECT_EQ(stands, c.stands);
    EXPECT_LE(Distance(scene.CarPosition(), scene.nodes.back()->Position()),
              scene.path->NodeThreshold);
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, RouteThroughTheOriginTest,
    ::testing::Values(
        OriginCase{"stop_node_at_the_origin",
                   {{{1, 0, 1}}, {{0, 0, 0}, false, true, false, 15, 0.4f}, {{0, 0, 10}}},
                   1},
        OriginCase{"stop_node_before_a_straight_at_the_origin",
                   {{{1, 0, 1}, false, true, false, 15, 0.4f}, {{0, 0, 0}}, {{0, 0, 10}}},
                   1}));

// node_number stops at the last index even when points pass more nodes than the list holds:
// here the curve's first sample lies on the first node, which is passed again there.
TEST(FollowingTest, NodeCountStopsAtTheLastIndex) {
    RouteScene scene;
    scene.path->Repeat = false;
    scene.path->StartCar = true;
    scene.path->Speed = 5;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 3}, true}, {{3, 0, 3}}, {{9, 0, 3}}});
    scene.Node(1)->EntryDistance = 100;
    scene.car->SetPosition({1, 0, 1});
    scene.world.DrawGuides();
    ASSERT_EQ(scene.Node(1)->CurveStartPoint, scene.nodes[0]->Position());
    // Past the end of the list the car would move at SingleSpeed, 0 here.
    DriveWhileFollowing(scene, 300);
    EXPECT_LE(Distance(scene.CarPosition(), scene.nodes[3]->Position()), scene.path->NodeThreshold);
}

TEST(FollowingTest, StartCarFalseHoldsTheCar) {
    RouteScene scene;
    scene.path->Repeat = false;
    scene.path->RotationSpeed = 10;  // 0.2 of the way round per step
    scene.AddNodes({{{1, 0, 1}, false, true, false, 15, 0.3f}, {{11, 0, 1}}});
    scene.car->SetPosition({1, 0, 1});
    const Quat start = scene.car->Rotation();
    const Quat towardSecond = Facing({1, 0, 0});
    float lastAngle = AngleBetween(start, towardSecond);
    int turningFrames = 0;
    Drive(scene, 60, [&](int frame) {
        EXPECT_EQ(scene.CarPosition(), (Vec3{1, 0, 1}));
        float angle = AngleBetween(scene.car->Rotation(), towardSecond);
        // The first point is passed at once and its stop wait kept: no turn during it.
        if (frame < 13) {
            EXPECT_EQ(scene.car->Rotation(), start) << frame;
        } else if (frame > 16 && lastAngle > 0.5f) {
            EXPECT_LT(angle, lastAngle) << frame;
            ++turningFrames;
        }
        lastAngle = angle;
    });
    EXPECT_GT(turningFrames, 5);
    EXPECT_LT(lastAngle, 1.0f);
}

TEST(FollowingTest, StartCarFalseAwayFromTheFirstPoint) {
    RouteScene scene;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 11}}});
    scene.car->SetPosition({1, 0, -4});
    scene.Frames(50);
    EXPECT_EQ(scene.CarPosition(), (Vec3{1, 0, -4}));
}

TEST(FollowingTest, PressAfterAHaltResumesTowardTheSamePoint) {
    RouteScene scene;
    scene.path->Repeat = false;
    scene.path->StartCar = true;
    scene.path->Speed = 5;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 21}}});
    scene.car->SetPosition({1, 0, 1});
    scene.Frames(20);
    const Vec3 halted = scene.CarPosition();
    EXPECT_NEAR(halted.z, 1 + 20 * 5 * kStep, 1e-3f);
    scene.path->StartCar = false;
    scene.Frames(20);
    EXPECT_EQ(scene.CarPosition(), halted);
    scene.path->Speed = 10;
    scene.path->StartCar = true;
    std::vector<Vec3> track = Drive(scene, 10);
    Vec3 previous = halted;
    for (const Vec3& p : track) {
        EXPECT_NEAR(p.z - previous.z, 10 * kStep, 1e-4f);
        previous = p;
    }
    scene.Frames(150);
    EXPECT_LE(Distance(scene.CarPosition(), scene.nodes[1]->Position()), scene.path->NodeThreshold);
    EXPECT_EQ(scene.world.Scheduler().RunningRoutineCount(), 0u);
}

struct TurnCase {
    float rotationSpeed;
    float step;
    bool fullTurn;
};

class TurnRateTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnRateTest, FacesTheTargetFullyWhenStepTimesRateReachesOne) {
    const TurnCase& c = GetParam();
    RouteScene scene;
    scene.world.SetFixedDeltaTime(c.step);
    scene.path->Repeat = false;
    scene.path->StartCar = true;
    scene.path->Speed = 5;
    scene.path->RotationSpeed = c.rotationSpeed;
    // The car faces +z; the route runs along +x, then turns to +z.
    scene.AddNodes({{{1, 0, 1}}, {{11, 0, 1}}, {{11, 0, 11}}});
    scene.car->SetPosition({1, 0, 1});
    for (int i = 0; i < 20; ++i) {
        scene.world.Frame(c.step, {});
        float angle =
            AngleBetween(scene.car->Rotation(), Facing(Vec3{11, 0, 1} - scene.CarPosition()));
        if (c.fullTurn) {
            EXPECT_LT(angle, 0.1f) << i;
        } else if (i == 0) {
            EXPECT_GT(angle, 1.0f);
        }
    }
    EXPECT_EQ(scene.path->RotationSpeed, c.rotationSpeed);
}

INSTANTIATE_TEST_SUITE_P(Rates, TurnRateTest,
                         ::testing::Values(TurnCase{100, 0.01f, true}, TurnCase{100, 0.02f, true},
                                           TurnCase{50, 0.02f, true}, TurnCase{10, 0.01f, false},
                                           TurnCase{25, 0.02f, false}));

TEST(FollowingTest, DestroyedNodesLeaveTheCarAtSingleSpeed) {
    RouteScene scene;
    scene.path->Repeat = false;
    scene.path->StartCar = true;
    scene.path->Speed = 5;
    scene.path->SingleSpeed = 2.5f;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 6}}, {{1, 0, 11}}, {{1, 0, 16}}});
    scene.car->SetPosition({1, 0, 1});
    // Drive past the second node, then take the last two away and release the throttle.
    for (int i = 0; i < 200 && scene.CarPosition().z < 6.5f; ++i) scene.Frames(1);
    ASSERT_GE(scene.CarPosition().z, 6.5f);
    scene.world.Destroy(scene.nodes[2]);
    scene.world.Destroy(scene.nodes[3]);
    ASSERT_EQ(scene.path->Nodes.size(), 2u);
    scene.path->StartCar = false;
    std::vector<Vec3> track = Drive(scene, 10);
    Vec3 previous = track.front();
    for (size_t i = 1; i < track.size(); ++i) {
        EXPECT_NEAR(track[i].z - previous.z, 2.5f * kStep, 1e-4f);
        previous = track[i];
    }
    // The points of the destroyed nodes are still driven to the end.
    scene.Frames(500);
    EXPECT_LE(Distance(scene.CarPosition(), Vec3{1, 0, 16}), scene.path->NodeThreshold);
    EXPECT_EQ(scene.world.Scheduler().RunningRoutineCount(), 0u);
}

// --- the editor preview

void CallEditorUpdate(CarPath& path) {
    path.Type().FindOp("EditorUpdate")->call(path, 0);
}

TEST(EditorPreviewTest, AdvancesTwoThousandFiveHundredAndOneSteps) {
    RouteScene scene(false);
    scene.path->Repeat = false;
    scene.path->StartCar = true;
    scene.path->Speed = 1;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 101}}});
    scene.car->SetPosition({1, 0, 1});
    scene.world.RunPendingStarts();
    ASSERT_FALSE(scene.path->ienum.Empty());
    // One frame too short for a physics step gives the preview its step length; 1/64 s keeps
    // every position exact.
    constexpr float kPreviewStep = 1.0f / 64;
    scene.world.Frame(kPreviewStep, {});
    ASSERT_EQ(scene.CarPosition(), (Vec3{1, 0, 1}));
    // The first point is passed at once; each of the 2501 steps after that moves one step.
    CallEditorUpdate(*scene.path);
    EXPECT_EQ(scene.CarPosition().z, 1 + 2501 * kPreviewStep);
    CallEditorUpdate(*scene.path);
    EXPECT_EQ(scene.CarPosition().z, 1 + 2 * 2501 * kPreviewStep);
}

TEST(EditorPreviewTest, InPlayOnlyCreatesTheRoutine) {
    RouteScene scene;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 101}}});
    scene.Frames(1);
    EXPECT_TRUE(scene.path->ienum.Empty());
    scene.path->StartCar = true;
    scene.path->Speed = 1;
    Vec3 before = scene.CarPosition();
    CallEditorUpdate(*scene.path);
    EXPECT_FALSE(scene.path->ienum.Empty());
    EXPECT_EQ(scene.CarPosition(), before);
}

TEST(EditorPreviewTest, IgnoresStopWaitsAndRebuildsAtTheEnd) {
    RouteScene scene(false);
    scene.path->Repeat = false;
    scene.path->StartCar = true;
    scene.path->Speed = 1;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 11}, false, true, false, 15, 1000}});
    scene.car->SetPosition({1, 0, 1});
    scene.world.RunPendingStarts();
    scene.world.Frame(0.01, {});
    ASSERT_TRUE(scene.path->NodesProperties.empty());
    CallEditorUpdate(*scene.path);
    // 975 steps of 0.01 bring the car within the radius of the stop node; the rebuild sends
    // it back, 950 steps to within the radius of the first node, and the rest head for the
    // stop node again. The wait and the rebuild's own first step cost a step or two.
    float expected = 1.25f + static_cast<float>(2501 - 975 - 950) * 0.01f;
    EXPECT_NEAR(scene.CarPosition().z, expected, 0.05f);
    EXPECT_FALSE(scene.path->ienum.Done());
    EXPECT_EQ(scene.path->NodesProperties.size(), 2u);
}

// A short route that does not repeat is rebuilt at the end of every lap of the preview, and
// each rebuild stops the routine it began before. A thousand previews with no frame between
// them must not leave those stopped routines (and their frames) piled up until a frame ends.
TEST(EditorPreviewTest, StoppedRoutinesGoAtOnceBetweenFrames) {
    RouteScene scene(false);
    scene.path->Repeat = false;
    scene.path->StartCar = true;
    scene.path->Speed = 50;
    scene.AddNodes({{{1, 0, 1}}, {{1, 0, 2}}});
    scene.car->SetPosition({1, 0, 1});
    scene.world.RunPendingStarts();
    scene.world.Frame(0.01, {});
    const Scheduler& scheduler = scene.world.Scheduler();
    size_t mostHeld = 0;
    float nearest = 10, farthest = 0;
    for (int i = 0; i < 1000; ++i) {
        CallEditorUpdate(*scene.path);
        mostHeld = std::max(mostHeld, scheduler.HeldRoutineCount());
        nearest = std::min(nearest, scene.CarPosition().z);
        farthest = std::max(farthest, scene.CarPosition().z);
    }
    // The car went back and forth along the route, lap after lap, and never left it.
    EXPECT_LT(nearest, 1.5f);
    EXPECT_GT(farthest, 1.5f);
    EXPECT_LE(farthest, 2.5f);
    EXPECT_EQ(scheduler.RunningRoutineCount(), 1u);
    EXPECT_LE(mostHeld, 1u);
}

}  // namespace
}  // namespace taxi
