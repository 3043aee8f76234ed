#include "render/View.h"

#include <gtest/gtest.h>

#include <cmath>

namespace taxi::render {
namespace {

struct LetterboxCase {
    const char* name;
    Vec2 view, output;
    float x, y, width, height;
};

TEST(LetterboxTest, FitsTheViewWithItsShapeKept) {
    const LetterboxCase cases[] = {
        {"same size", {720, 1280}, {720, 1280}, 0, 0, 720, 1280},
        {"half size", {720, 1280}, {360, 640}, 0, 0, 360, 640},
        {"wider window: bars left and right", {720, 1280}, {1000, 1280}, 140, 0, 720, 1280},
        {"taller window: bars above and below", {720, 1280}, {720, 1600}, 0, 160, 720, 1280},
        {"landscape window", {720, 1280}, {1280, 720}, 437, 0, 405, 720},
        {"landscape view", {1280, 720}, {1280, 1000}, 0, 140, 1280, 720},
    };
    for (const auto& c : cases) {
        Letterbox box = FitView(c.view, c.output);
        EXPECT_FLOAT_EQ(box.x, c.x) << c.name;
        EXPECT_FLOAT_EQ(box.y, c.y) << c.name;
        EXPECT_NEAR(box.width, c.width, 0.01f) << c.name;
        EXPECT_NEAR(box.height, c.height, 0.01f) << c.name;
        EXPECT_NEAR(box.width / box.height, c.view.x / c.view.y, 1e-4f) << c.name;
    }
}

TEST(LetterboxTest, MapsWindowPointsIntoTheView) {
    // A 720 x 1280 view in a 1000 x 1280 window: 140 pixel bars on each side.
    Letterbox box = FitView({720, 1280}, {1000, 1280});
    const struct {
        Vec2 window, view;
    } cases[] = {
        {{140, 0}, {0, 0}},          // the view's top left corner
        {{860, 1280}, {720, 1280}},  // its bottom right corner
        {{500, 640}, {360, 640}},    // the middle
        {{40, 100}, {-100, 100}},    // in the left bar: outside the view
    };
    for (const auto& c : cases) {
        Vec2 v = ToView(box, c.window);
        EXPECT_NEAR(v.x, c.view.x, 1e-3f);
        EXPECT_NEAR(v.y, c.view.y, 1e-3f);
        Vec2 back = FromView(box, v);
        EXPECT_NEAR(back.x, c.window.x, 1e-3f);
        EXPECT_NEAR(back.y, c.window.y, 1e-3f);
    }
    // A smaller window scales the positions up into view units.
    Letterbox half = FitView({720, 1280}, {360, 640});
    Vec2 v = ToView(half, {180, 160});
    EXPECT_NEAR(v.x, 360, 1e-3f);
    EXPECT_NEAR(v.y, 320, 1e-3f);
}

TEST(LetterboxTest, AnEmptyOutputMapsEverythingToTheOrigin) {
    Letterbox box = FitView({720, 1280}, {0, 0});
    EXPECT_EQ(box.scale, 0);
    Vec2 v = ToView(box, {10, 10});
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
}

// A camera 10 up, looking straight down (+z is the top of the screen), 90 degrees of view
// over a 100 x 100 screen.
CameraView DownwardCamera() {
    return MakeCameraView({0, 10, 0}, Quat::Euler(90, 0, 0), 90, 0.3f, 100, {0, 0}, {100, 100});
}

TEST(CameraViewTest, ProjectsTheGroundUnderALookingDownCamera) {
    CameraView view = DownwardCamera();
    EXPECT_NEAR(view.focal, 50, 1e-3f);
    const struct {
        Vec3 world;
        float sx, sy, depth;
    } cases[] = {
        {{0, 0, 0}, 50, 50, 10},    // straight below: the middle
        {{10, 0, 0}, 100, 50, 10},  // right: the right edge (45 degrees off)
        {{0, 0, 10}, 50, 0, 10},    // forward on the ground: the top edge
        {{-5, 0, -5}, 25, 75, 10},  // back and left
        {{0, 5, 0}, 50, 50, 5},     // nearer the camera: same place, half the depth
        {{2, 5, 0}, 70, 50, 5},     // and so spread twice as far
    };
    for (const auto& c : cases) {
        Vec3 cam = view.ToCamera(c.world);
        EXPECT_NEAR(cam.z, c.depth, 1e-4f);
        Vec2 s = view.Project(cam);
        EXPECT_NEAR(s.x, c.sx, 1e-3f) << c.world.x << "," << c.world.z;
        EXPECT_NEAR(s.y, c.sy, 1e-3f) << c.world.x << "," << c.world.z;
    }
    EXPECT_NEAR(view.PixelsPerUnit(10), 5, 1e-4f);
}

TEST(CameraViewTest, RaysGoBackThroughTheProjectedPoint) {
    CameraView view =
        MakeCameraView({3, 20, -12}, Quat::Euler(60, 15, 0), 50, 0.3f, 500, {40, 0}, {720, 1280});
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{5, 0, 8}, Vec3{-7, 2, 30}}) {
        Vec2 s = view.Project(view.ToCamera(p));
        Vec3 hit;
        ASSERT_TRUE(RayHitsGround(view.position, view.Ray(s), p.y, 1000, hit));
        EXPECT_NEAR(hit.x, p.x, 1e-2f);
        EXPECT_NEAR(hit.z, p.z, 1e-2f);
    }
}

TEST(CameraViewTest, RaysAboveTheHorizonOrTooFarMissTheGround) {
    CameraView view =
        MakeCameraView({0, 10, 0}, Quat::Euler(10, 0, 0), 60, 0.3f, 500, {0, 0}, {100, 100});
    Vec3 hit;
    EXPECT_FALSE(RayHitsGround(view.position, view.Ray({50, 0}), 0, 1000, hit));  // up
    EXPECT_TRUE(RayHitsGround(view.position, view.Ray({50, 100}), 0, 1000, hit));
    EXPECT_FALSE(RayHitsGround(view.position, view.Ray({50, 100}), 0, 5, hit));  // too far
}

TEST(ClipToNearTest, KeepsWhatLiesInFrontOfTheNearPlane) {
    const float nearPlane = 1;
    auto quad = [](float z0, float z1) {
        return std::array<ClipVertex, 4>{ClipVertex{{-1, 0, z0}, 0, 0},
                                         ClipVertex{{1, 0, z0}, 1, 0}, ClipVertex{{1, 0, z1}, 1, 1},
                                         ClipVertex{{-1, 0, z1}, 0, 1}};
    };
    const struct {
        const char* name;
        float z0, z1;
        int corners;
    } cases[] = {
        {"wholly in front", 2, 5, 4},
        {"wholly behind", -5, 0.5f, 0},
        {"across the plane", 0, 3, 4},
    };
    for (const auto& c : cases) {
        auto q = quad(c.z0, c.z1);
        ClipVertex out[8];
        int n = ClipToNear(q.data(), 4, nearPlane, out);
        EXPECT_EQ(n, c.corners) << c.name;
        for (int i = 0; i < n; ++i) EXPECT_GE(out[i].p.z, nearPlane - 1e-5f) << c.name;
    }
    // Cut corners carry their texture coordinates along the edge: z from 0 to 3 crosses 1 a
    // third of the way, where v is a third.
    auto q = quad(0, 3);
    ClipVertex out[8];
    int n = ClipToNear(q.data(), 4, nearPlane, out);
    ASSERT_EQ(n, 4);
    for (int i = 0; i < n; ++i) {
        if (std::fabs(out[i].p.z - nearPlane) < 1e-5f) {
            EXPECT_NEAR(out[i].v, 1.0f / 3, 1e-5f);
        }
    }
    // A triangle with one corner behind becomes a quadrilateral.
    ClipVertex tri[3] = {{{0, 0, -1}}, {{1, 0, 2}}, {{-1, 0, 2}}};
    EXPECT_EQ(ClipToNear(tri, 3, nearPlane, out), 4);
}

}  // namespace
}  // namespace taxi::render
