// The editor's view and picking, without a window.

#include <gtest/gtest.h>

#include <string>

#include "editor/EditorView.h"
#include "engine/Descriptor.h"
#include "engine/Object.h"
#include "engine/Scenery.h"
#include "engine/World.h"
#include "route/NodeScript.h"
#include "support/GameTypes.h"

namespace taxi::editor {
namespace {

const render::PixelRect kBox{100, 20, 800, 600};

TEST(EditorViewTest, TheMiddleOfTheViewIsItsCentreAndNorthIsUp) {
    EditorView view;
    view.center = {10, 20};
    view.viewHeight = 30;
    Vec3 middle = view.Ground(kBox, {kBox.x + kBox.w / 2, kBox.y + kBox.h / 2});
    EXPECT_NEAR(middle.x, 10, 1e-3f);
    EXPECT_NEAR(middle.z, 20, 1e-3f);
    // The top edge of the view is viewHeight / 2 to the north, the right edge to the east.
    Vec3 top = view.Ground(kBox, {kBox.x + kBox.w / 2, kBox.y});
    EXPECT_NEAR(top.z, 35, 1e-2f);
    Vec3 right = view.Ground(kBox, {kBox.x + kBox.w, kBox.y + kBox.h / 2});
    EXPECT_NEAR(right.x, 10 + 15 * kBox.w / kBox.h, 1e-2f);
    EXPECT_NEAR(view.PixelsPerUnit(kBox), 20, 1e-4f);
}

TEST(EditorViewTest, ZoomKeepsTheGroundUnderThePointer) {
    struct Case {
        Vec2 pointer;
        float factor;
    };
    for (const Case& c : {Case{{150, 60}, 1.25f}, Case{{850, 590}, 0.5f}, Case{{500, 320}, 3}}) {
        EditorView view;
        view.center = {-4, 7};
        Vec3 before = view.Ground(kBox, c.pointer);
        view.Zoom(kBox, c.pointer, c.factor);
        Vec3 after = view.Ground(kBox, c.pointer);
        EXPECT_NEAR(after.x, before.x, 1e-2f) << c.factor;
        EXPECT_NEAR(after.z, before.z, 1e-2f) << c.factor;
        EXPECT_NEAR(view.viewHeight, 60 / c.factor, 1e-3f);
    }
    // Zoom stops at its limits.
    EditorView view;
    for (int i = 0; i < 100; ++i) view.Zoom(kBox, {500, 320}, 2);
    EXPECT_EQ(view.viewHeight, EditorView::kMinHeight);
}

TEST(EditorViewTest, FramingShowsTheWholeRectangle) {
    EditorView view;
    view.Frame(kBox, {0, 0}, {40, 100});
    for (Vec3 corner : {Vec3{0, 0, 0}, Vec3{40, 0, 100}}) {
        const render::CameraView camera = view.Camera(kBox);
        Vec2 s = camera.Project(camera.ToCamera(corner));
        EXPECT_GT(s.x, kBox.x);
        EXPECT_LT(s.x, kBox.x + kBox.w);
        EXPECT_GT(s.y, kBox.y);
        EXPECT_LT(s.y, kBox.y + kBox.h);
    }
}

TEST(EditorViewTest, SnapRoundsOnTheGroundOnly) {
    EXPECT_EQ(Snap({1.26f, 3.3f, -0.74f}, 0.5f), (Vec3{1.5f, 3.3f, -0.5f}));
    EXPECT_EQ(Snap({-1.24f, 0, 7.76f}, 0.5f), (Vec3{-1, 0, 8}));
}

// A node is picked from farther away than other objects, and wins over an object nearer
// the pointer; a building is picked anywhere on its footprint.
TEST(EditorViewTest, NodesArePickedFirstWithinTheirRadius) {
    World world(testing::AllGameTypes());
    world.SetPlaying(false);
    Object* node = world.CreateObject("Node");
    node->AddComponent<NodeScript>();
    node->SetPosition({0, 0, 0});
    Object* lamp = world.CreateObject("Lamp");
    lamp->AddComponent<Block>()->Size = {0.5f, 0.5f};
    lamp->SetPosition({0.6f, 0, 0});
    Object* house = world.CreateObject("House");
    house->AddComponent<Block>()->Size = {8, 4};
    house->SetPosition({20, 0, 0});
    Object* empty = world.CreateObject("Empty");
    empty->SetPosition({40, 0, 0});
    struct Case {
        Vec3 at;
        const Object* expected;
    };
    const Case cases[] = {
        {{0.5f, 0, 0}, node},  // nearer the lamp, but within the node's radius
        {{1.4f, 0, 0}, lamp},  // past the node's radius
        {{23.5f, 0, 1.5f}, house}, {{25, 0, 0}, nullptr},  // beyond the footprint
        {{40, 0, 0}, nullptr},  // an object without components is not in the town
        {{0, 0, 5}, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PickObject(world, c.at, 1.0f, 0.8f), c.expected) << c.at.x << ", " << c.at.z;
    }
    // Hidden objects are not picked.
    node->SetActive(false);
    EXPECT_EQ(PickObject(world, {0.2f, 0, 0}, 1.0f, 0.8f), lamp);
}

}  // namespace
}  // namespace taxi::editor
