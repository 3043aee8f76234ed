/*
 * Checks how shapes in the world become shapes on the screen: polygons, strips, lines, textured
 * planes cut into cells, and billboards. All tests but the last look through one camera 10 units
 * above the origin, so a point on the ground lands at 50 pixels plus or minus 5 a unit and the
 * expected numbers can be worked out by hand. World points are turned into camera space first,
 * then clipped and projected. The tests share no state, as each builds its own view.
 */
#include "render/ScreenShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace taxi::render {
namespace {

constexpr int kSize = 100;

// 10 up, looking straight down with +z at the top of a 100 x 100 view, 90 degrees of view:
// the view shows 20 x 20 units of ground, 5 pixels a unit, the origin in its middle.
CameraView Down() {
    // The near distance is 0.3, so with the eye at y = 10 whatever is higher than y = 9.7 lies in
    // front of the near plane and gets cut. Several cases below pick their heights around that
    // limit.
    return MakeCameraView({0, 10, 0}, Quat::Euler(90, 0, 0), 90, 0.3f, 100, {0, 0}, {kSize, kSize});
}

// View and screen are the same size, so a view pixel is a screen pixel and no scale or border
// enters the expected positions.
Letterbox Box() {
    return FitView({kSize, kSize}, {kSize, kSize});
}

// Sets the position alone. Colour and texture coordinates keep their defaults, opaque white among
// them, which the colour test relies on for the corners it leaves untouched.
ClipVertex At(const CameraView& view, Vec3 world) {
    ClipVertex v;
    v.p = view.ToCamera(world);
    return v;
}

TEST(ProjectPolygonTest, ProjectsClipsAndLeavesOutWhatCannotShow) {
    const CameraView view = Down();
    // A result of 0 means nothing to draw, whether the shape misses the view, has too few corners
    // or has too many. In the near plane case two corners are at depth 10 and the third, at y =
    // 20, is at depth -10: the cut replaces that one by two new corners, so 3 become 4.
    const struct {
        const char* name;
        std::vector<Vec3> corners;
        int expected;  // corners left
    } cases[] = {
        {"a square on the ground", {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}}, 4},
        {"a triangle", {{0, 0, 0}, {2, 0, 0}, {0, 0, 2}}, 3},
        {"wholly right of the view", {{30, 0, 0}, {32, 0, 0}, {32, 0, 2}, {30, 0, 2}}, 0},
        {"wholly left of it", {{-32, 0, 0}, {-30, 0, 0}, {-30, 0, 2}, {-32, 0, 2}}, 0},
        {"wholly above it", {{0, 0, 30}, {2, 0, 30}, {2, 0, 32}, {0, 0, 32}}, 0},
        {"wholly below it", {{0, 0, -32}, {2, 0, -32}, {2, 0, -30}, {0, 0, -30}}, 0},
        {"reaching in from outside", {{8, 0, 0}, {32, 0, 0}, {32, 0, 2}, {8, 0, 2}}, 4},
        {"above the camera", {{-2, 12, -2}, {2, 12, -2}, {2, 12, 2}, {-2, 12, 2}}, 0},
        {"through the near plane: a corner cut off", {{-2, 0, 0}, {2, 0, 0}, {0, 20, 0}}, 4},
        {"a line is not a polygon", {{0, 0, 0}, {2, 0, 0}}, 0},
        {"too many corners",
         {{0, 0, 0},
          {1, 0, 0},
          {2, 0, 1},
          {2, 0, 2},
          {1, 0, 3},
          {0, 0, 3},
          {-1, 0, 2},
          {-1, 0, 1},
          {-0.5f, 0, 0.5f}},
         0},
    };
    for (const auto& c : cases) {
        std::vector<ClipVertex> in;
        for (const Vec3& p : c.corners) in.push_back(At(view, p));
        // Clipping can return more corners than went in, as the cut triangle shows, so the output
        // needs more room than the input.
        ScreenVertex out[2 * kMaxPolygonCorners];
        int n = ProjectPolygon(view, Box(), in.data(), static_cast<int>(in.size()), out);
        EXPECT_EQ(n, c.expected) << c.name;
    }
}

// A strip wholly off the screen (by a pixel or more) has nothing within it that
// ProjectPolygon() would keep; one on the screen, reaching onto it, short of the margin or
// cut by the near plane is not said to be off.
TEST(OffScreenTest, OnlyWhatProjectPolygonLeavesOutWithinIt) {
    const CameraView view = Down();
    // The margin is worked out at 5 pixels a unit: x = 10.1 lands at 100.5, within a pixel of the
    // edge and so not off, while x = 10.4 lands at 102 and is off. In the near plane case y = 9.9
    // is at depth 0.1, which is enough for the answer false although x = 30 is far to the right.
    const struct {
        const char* name;
        std::vector<Vec3> corners;
        bool off;
    } cases[] = {
        {"right of the view", {{30, 0, 0}, {32, 0, 0}, {32, 0, 2}, {30, 0, 2}}, true},
        {"left of it", {{-32, 0, 0}, {-30, 0, 0}, {-30, 0, 2}, {-32, 0, 2}}, true},
        {"above it", {{0, 0, 30}, {2, 0, 30}, {2, 0, 32}, {0, 0, 32}}, true},
        {"below it", {{0, 0, -32}, {2, 0, -32}, {2, 0, -30}, {0, 0, -30}}, true},
        {"on it", {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}}, false},
        {"reaching onto it", {{8, 0, 0}, {32, 0, 0}, {32, 0, 2}, {8, 0, 2}}, false},
        {"half a pixel off its edge",
         {{10.1f, 0, 0}, {12, 0, 0}, {12, 0, 2}, {10.1f, 0, 2}},
         false},
        {"two pixels off its edge", {{10.4f, 0, 0}, {12, 0, 0}, {12, 0, 2}, {10.4f, 0, 2}}, true},
        {"partly behind the near plane",
         {{30, 0, 0}, {32, 0, 0}, {32, 9.9f, 0}, {30, 9.9f, 0}},
         false},
        {"no corners", {}, false},
    };
    uint32_t seed = 7;
    // The fixed seed gives the same quads on every run. The product wraps at 32 bits, as unsigned
    // arithmetic does, and the upper 24 bits divided by 2^24 are an exact float from 0 up to but
    // not including 1.
    auto unit = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.corners.size());
        EXPECT_EQ(OffScreen(view, Box(), c.corners.data(), n), c.off);
        // The promise goes one way: false does not mean that something shows, so there is nothing
        // to check within such a strip.
        if (!c.off) continue;
        // Quads inside the strip, as a row of windows sits in a wall.
        for (int k = 0; k < 200; ++k) {
            // The second value is drawn from what is left above the first, so u0 <= u1 <= 1 and v0
            // <= v1 <= 1: the quad stays inside the strip and its corners keep their order round
            // it.
            const float u0 = unit(), u1 = u0 + (1 - u0) * unit(), v0 = unit(),
                        v1 = v0 + (1 - v0) * unit();
            // Corners 0, 1 and 3 span the strip. Corner 2 is not needed because the strips that
            // are off are rectangles.
            auto point = [&](float u, float v) {
                return c.corners[0] + (c.corners[1] - c.corners[0]) * u +
                       (c.corners[3] - c.corners[0]) * v;
            };
            const ClipVertex quad[4] = {At(view, point(u0, v0)), At(view, point(u1, v0)),
                                        At(view, point(u1, v1)), At(view, point(u0, v1))};
            ScreenVertex out[2 * kMaxPolygonCorners];
            ASSERT_EQ(ProjectPolygon(view, Box(), quad, 4, out), 0) << "quad " << k;
        }
    }
}

TEST(ProjectPolygonTest, CornersLandWhereTheCameraSeesThemWithTheirColours) {
    const CameraView view = Down();
    // All three corners are at depth 10, on the ground. Each colour or texture value changed below
    // belongs to one corner, so a mix-up of corners or channels shows in the checks.
    ClipVertex in[3] = {At(view, {0, 0, 0}), At(view, {4, 0, 0}), At(view, {0, 0, 6})};
    in[1].r = 0.5f;
    in[1].u = 1;
    in[2].a = 0.2f;
    in[2].v = 1;
    ScreenVertex out[2 * kMaxPolygonCorners];
    ASSERT_EQ(ProjectPolygon(view, Box(), in, 3, out), 3);
    EXPECT_NEAR(out[0].position.x, 50, 1e-3f);
    EXPECT_NEAR(out[0].position.y, 50, 1e-3f);
    EXPECT_NEAR(out[1].position.x, 70, 1e-3f);  // 4 units right: 20 pixels
    EXPECT_NEAR(out[2].position.y, 20, 1e-3f);  // 6 units along +z: 30 pixels up
    EXPECT_EQ(out[0].colour, (Rgba8{255, 255, 255, 255}));
    // 0.5 * 255 = 127.5, which is rounded up to 128, not cut down to 127.
    EXPECT_EQ(out[1].colour, (Rgba8{128, 255, 255, 255}));
    EXPECT_EQ(out[2].colour.a, 51);
    EXPECT_FLOAT_EQ(out[1].u, 1);
    EXPECT_FLOAT_EQ(out[2].v, 1);
}

TEST(WorldQuadTest, CornersGoToCameraSpaceWithTheColourAsFractions) {
    const CameraView view = Down();
    ClipVertex q[4];
    WorldQuad(view, {0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}, {255, 0, 51, 102}, q);
    EXPECT_NEAR(q[0].p.z, 10, 1e-4f);  // the ground is 10 below the camera
    // This corner is 2 units up, so it is 10 - 2 = 8 below the camera.
    EXPECT_NEAR(q[2].p.z, 8, 1e-4f);
    for (const ClipVertex& v : q) {
        EXPECT_FLOAT_EQ(v.r, 1);
        EXPECT_FLOAT_EQ(v.g, 0);
        // 51 / 255 = 0.2, and the alpha of 102 / 255 = 0.4.
        EXPECT_FLOAT_EQ(v.b, 0.2f);
        EXPECT_FLOAT_EQ(v.a, 0.4f);
        EXPECT_FLOAT_EQ(v.u, 0);
    }
}

TEST(ScreenLineTest, IsAsWideAsAskedAcrossItsLength) {
    const CameraView view = Down();
    // Corners 0 and 3 lie either side of the line's start and corner 1 is at its far end, so the
    // distance from 0 to 3 is the width.
    Vec2 c[4];
    // Along x from the middle: 20 pixels long, 6 wide, centred on its row.
    ASSERT_TRUE(ScreenLine(view, {0, 0, 0}, {4, 0, 0}, 6, c));
    EXPECT_NEAR(c[0].x, 50, 1e-3f);
    EXPECT_NEAR(c[1].x, 70, 1e-3f);
    EXPECT_NEAR(std::fabs(c[0].y - c[3].y), 6, 1e-3f);
    EXPECT_NEAR((c[0].y + c[3].y) * 0.5f, 50, 1e-3f);
    // Nothing for an end behind the near plane, or a line seen end on.
    EXPECT_FALSE(ScreenLine(view, {0, 0, 0}, {0, 11, 0}, 2, c));
    // Both ends project to the middle of the view, which leaves no direction to lay the width
    // across.
    EXPECT_FALSE(ScreenLine(view, {0, 0, 0}, {0, 1, 0}, 2, c));
}

TEST(PlaneCellsTest, EachCopyOfTheTextureIsCutIntoShortCells) {
    const CameraView view = Down();
    // The sizes are halves, so halfZ = 1.5 is a plane 3 units long. An offset of 0.5 puts the
    // texture's seam in the middle of the plane, and a cell may not cross a seam. The last case
    // asks for 100 * 100 copies and gets no cells at all.
    const struct {
        const char* name;
        float halfX, halfZ;
        Vec2 tiling, offset;
        int cells;
    } cases[] = {
        {"one copy, short", 0.5f, 0.5f, {1, 1}, {}, 1},
        {"one copy, 3 units long: two cells along", 0.5f, 1.5f, {1, 1}, {}, 2},
        {"three copies across", 0.5f, 0.5f, {3, 1}, {}, 3},
        {"an offset splits a copy in two", 0.5f, 0.5f, {1, 1}, {0.5f, 0}, 2},
        {"long: at most 8 cells a copy", 0.5f, 50, {1, 1}, {}, 8},
        {"empty", 0, 1, {1, 1}, {}, 0},
        {"too many copies", 1, 1, {100, 100}, {}, 0},
    };
    for (const auto& c : cases) {
        int cells = 0;
        bool inside = true;
        ForEachPlaneCell(view, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, c.halfX, c.halfZ, c.tiling,
                         c.offset, {255, 255, 255, 255}, [&](const ClipVertex* q) {
                             ++cells;
                             for (int k = 0; k < 4; ++k) {
                                 // Texture coordinates stay within one copy even when the tiling
                                 // is 3. The plane is centred under the camera, so camera x is
                                 // world x and can be held against halfX.
                                 inside = inside && q[k].u >= 0 && q[k].u <= 1 && q[k].v >= 0 &&
                                          q[k].v <= 1 && std::fabs(q[k].p.x) <= c.halfX + 1e-4f;
                             }
                         });
        EXPECT_EQ(cells, c.cells) << c.name;
        EXPECT_TRUE(inside) << c.name;
    }
}

TEST(PlaneCellsTest, TheTexturesFarEndIsAtThePlanesFarEnd) {
    const CameraView view = Down();
    std::vector<ClipVertex> corners;
    ForEachPlaneCell(view, {2, 0, 3}, {1, 0, 0}, {0, 0, 1}, 1, 1, {1, 1}, {}, {10, 20, 30, 255},
                     [&](const ClipVertex* q) { corners.insert(corners.end(), q, q + 4); });
    // 2 units each way: two cells across and two along.
    ASSERT_EQ(corners.size(), 16u);
    for (const ClipVertex& v : corners) {
        // Camera space looking down: x is world x, y is world z.
        float worldX = v.p.x, worldZ = v.p.y;
        // The plane spans x from 1 to 3 and z from 2 to 4. So u runs from 0 to 1 with x, while v
        // runs against z: 0 at z = 4 and 1 at z = 2.
        EXPECT_NEAR(v.u, (worldX - 1) / 2, 1e-4f);
        EXPECT_NEAR(v.v, 1 - (worldZ - 2) / 2, 1e-4f);
        EXPECT_NEAR(v.r, 10 / 255.0f, 1e-6f);
    }
}

TEST(BillboardTest, APictureFacingTheCameraKeepsItsShape) {
    const CameraView view = Down();
    PixelRect rect;
    Vec2 centre;
    // 4 units across at 10 below the camera: 20 pixels; a picture twice as tall as wide.
    ASSERT_TRUE(PlaceBillboard(view, Box(), {2, 0, 0}, 4, 32, 64, rect, centre));
    EXPECT_NEAR(centre.x, 60, 1e-3f);
    EXPECT_NEAR(rect.w, 20, 1e-3f);
    EXPECT_NEAR(rect.h, 40, 1e-3f);
    EXPECT_NEAR(rect.x, 50, 1e-3f);
    EXPECT_NEAR(rect.y, 30, 1e-3f);
    // The last one is 0.05 * 5 = 0.25 pixels wide; the one off the view would have its centre at x
    // = 50 + 40 * 5 = 250.
    const struct {
        const char* name;
        Vec3 at;
        float size;
    } hidden[] = {
        {"behind the camera", {0, 20, 0}, 4},
        {"off the view", {40, 0, 0}, 4},
        {"under half a pixel", {0, 0, 0}, 0.05f},
    };
    for (const auto& h : hidden) {
        EXPECT_FALSE(PlaceBillboard(view, Box(), h.at, h.size, 32, 64, rect, centre)) << h.name;
    }
}

TEST(BillboardTest, PaintedSizesGoInSteps) {
    // The widths fit the nearest multiple of 2 up to 63 and of 4 at 66.1: 9.2 gives 10, 66.1 gives
    // 68. The height follows from the 32 x 64 picture.
    const struct {
        float width;
        bool sized;
        int w, h;
    } cases[] = {
        {7.9f, false, 0, 0}, {8, true, 8, 16},       {9.2f, true, 10, 20},   {34, true, 34, 68},
        {63, true, 64, 128}, {64.9f, true, 64, 128}, {66.1f, true, 68, 136},
    };
    for (const auto& c : cases) {
        // The rectangle's own corner does not place the result; the centre passed beside it does.
        PixelRect rect{10, 20, c.width, c.width * 2};
        int w = 0, h = 0;
        PixelRect at;
        ASSERT_EQ(SizeBillboard(rect, {40.3f, 50}, 32, 64, w, h, at), c.sized) << c.width;
        if (!c.sized) continue;
        EXPECT_EQ(w, c.w) << c.width;
        EXPECT_EQ(h, c.h) << c.width;
        // Whole pixels about the same centre.
        EXPECT_EQ(at.x, std::round(at.x));
        EXPECT_EQ(at.y, std::round(at.y));
        // Putting the left edge on a whole pixel can shift the centre by up to half a pixel.
        EXPECT_NEAR(at.x + at.w * 0.5f, 40.3f, 0.5f);
        EXPECT_FLOAT_EQ(at.w, static_cast<float>(w));
    }
}

}  // namespace
}  // namespace taxi::render
