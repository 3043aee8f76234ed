/*
 * Checks that a CameraFollow component keeps its object at the x and z distance from its target
 * that the scene starts with, leaving height and rotation alone. Each test places a car and a
 * camera in a fresh World, runs one frame so that the component can take its offset, then moves
 * things and compares positions after another frame. That first frame matters, because a car moved
 * before it would change the offset itself. The other tests cover a height set from outside, a
 * missing target and a reloaded scene.
 */
#include "route/CameraFollow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "engine/Descriptor.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SceneFile.h"
#include "engine/World.h"
#include "route/RouteTypes.h"
#include "support/ScratchFolder.h"

namespace taxi {
namespace {

// Built once, on the first call, and kept until the program ends, so it outlives each World made
// from it.
const TypeRegistry& Types() {
    static const TypeRegistry types = [] {
        TypeRegistry r;
        RegisterRouteTypes(r);
        return r;
    }();
    return types;
}

class ErrorCounter : public EventSink {
public:
    void Emit(std::string_view event, Json) override {
        if (event == "error") ++errors;
    }
    int errors = 0;
};

struct FollowCase {
    const char* name;
    Vec3 move;  // added to the target's position
    Vec3 turn;  // Euler angles set on the target
};
// GoogleTest finds this by its name and signature and then shows the case's name in its output
// instead of raw bytes.
void PrintTo(const FollowCase& c, std::ostream* os) {
    *os << c.name;
}

class CameraFollowTest : public ::testing::TestWithParam<FollowCase> {};

TEST_P(CameraFollowTest, KeepsTheStartingOffsetOnTheGroundPlaneOnly) {
    const FollowCase& c = GetParam();
    World world(Types());
    Object* car = world.CreateObject("Car");
    car->SetPosition({2, 0, 5});
    Object* camera = world.CreateObject("Camera");
    camera->SetPosition({1, 20, -7});
    camera->SetEulerAngles({60, 10, 0});
    const Quat view = camera->Rotation();
    camera->AddComponent<CameraFollow>()->target = car;
    world.Frame(0.02, {});
    // The frame that takes the offset must not move the camera. Here the offset is 1 - 2 = -1 in x
    // and -7 - 5 = -12 in z.
    ASSERT_EQ(camera->Position(), (Vec3{1, 20, -7}));

    car->SetPosition(car->Position() + c.move);
    car->SetEulerAngles(c.turn);
    world.Frame(0.02, {});
    const Vec3 at = car->Position();
    // For "along_the_route" the car ends at (2, 0, 35), so the camera belongs at (1, 20, 23). For
    // "only_up" the car rises to 5 and the camera still stays at 20.
    EXPECT_EQ(camera->Position(), (Vec3{at.x - 1, 20, at.z - 12}));
    EXPECT_EQ(camera->Rotation(), view);
}

INSTANTIATE_TEST_SUITE_P(Moves, CameraFollowTest,
                         ::testing::Values(FollowCase{"along_the_route", {0, 0, 30}, {0, 0, 0}},
                                           FollowCase{"sideways_and_back", {-4, 0, -3}, {0, 0, 0}},
                                           FollowCase{"only_up", {0, 5, 0}, {0, 0, 0}},
                                           FollowCase{"turning", {3, 0, 3}, {0, 135, 0}},
                                           FollowCase{
                                               "spinning_and_tilted", {0, 0, 1}, {20, 0, 700}}));

TEST(CameraFollowStandaloneTest, AHeightSetElsewhereStaysWhileXAndZFollow) {
    World world(Types());
    Object* car = world.CreateObject("Car");
    Object* camera = world.CreateObject("Camera");
    camera->SetPosition({0, 10, -5});
    camera->AddComponent<CameraFollow>()->target = car;
    world.Frame(0.02, {});
    camera->SetPosition({9, 14, 9});
    world.Frame(0.02, {});
    // The pushed x and z go back to the car's plus (0, -5), while the new height of 14 survives.
    EXPECT_EQ(camera->Position(), (Vec3{0, 14, -5}));
}

TEST(CameraFollowStandaloneTest, WithoutATargetTheCameraStaysAndOneLineSaysSo) {
    World world(Types());
    ErrorCounter counter;
    world.Services().trace = &counter;
    Object* camera = world.CreateObject("Camera");
    camera->SetPosition({1, 2, 3});
    camera->AddComponent<CameraFollow>();
    for (int i = 0; i < 10; ++i) world.Frame(0.02, {});
    EXPECT_EQ(camera->Position(), (Vec3{1, 2, 3}));
    // Ten frames without a target give one error, not one per frame.
    EXPECT_EQ(counter.errors, 1);
}

// A reload builds the scene again from its file, and the offsets come from its placements.
TEST(CameraFollowStandaloneTest, OffsetsAreTakenAgainAfterAReload) {
    testing::ScratchFolder folder;
    folder.Write("scenes.json", R"(["street.json"])");
    folder.Write("street.json", R"({ "objects": [
        { "name": "Car", "position": [4, 0, 4] },
        { "name": "Camera", "position": [4, 15, -6],
          "components": [ { "type": "CameraFollow", "target": { "ref": "Car" } } ] } ] })");
    auto scenes = std::make_shared<SceneList>();
    std::string error;
    ASSERT_TRUE(SceneList::Load(folder / "scenes.json", *scenes, error)) << error;

    World world(Types());
    world.SetSceneList(scenes);
    ASSERT_TRUE(world.LoadSceneNow(0));
    world.Frame(0.02, {});
    // Move the camera off its offset and the car away, then reload.
    world.Find("Camera")->SetPosition({0, 15, 0});
    world.Find("Car")->SetPosition({40, 0, 40});
    world.Frame(0.02, {});
    ASSERT_TRUE(world.LoadSceneNow(0));
    // Lets the newly loaded component take its offset, -6 - 4 = -10 in z, before the car moves
    // again.
    world.Frame(0.02, {});
    world.Find("Car")->SetPosition({10, 0, 20});
    world.Frame(0.02, {});
    EXPECT_EQ(world.Find("Camera")->Position(), (Vec3{10, 15, 10}));
}

}  // namespace
}  // namespace taxi
