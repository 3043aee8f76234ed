#include "render/FlatShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace taxi::render {
namespace {

constexpr uint32_t kBackground = 0xff101010;
constexpr int kSize = 100;

// 10 up, looking straight down at a 100 x 100 screen, 90 degrees of view: 20 x 20 units of
// ground, 5 pixels a unit.
CameraView Down() {
    return MakeCameraView({0, 10, 0}, Quat::Euler(90, 0, 0), 90, 0.3f, 100, {0, 0}, {kSize, kSize});
}

// The picture's own point under the centre of a pixel, as the row painter finds it.
bool OwnPoint(const CameraView& view, const FlatPicture& p, int x, int y, Vec2& own) {
    Vec3 ray = view.Ray({x + 0.5f, y + 0.5f});
    if (ray.y > -1e-6f) return false;
    Vec3 hit = view.position + ray * ((p.center.y - view.position.y) / ray.y) - p.center;
    own = {Dot(hit, p.axisX), Dot(hit, p.axisZ)};
    return true;
}

bool Inside(const std::vector<Vec2>& polygon, Vec2 at) {
    float sign = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        Vec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        float cross = (b.x - a.x) * (at.y - a.y) - (b.y - a.y) * (at.x - a.x);
        if (std::fabs(cross) < 1e-9f) continue;
        if (sign == 0) sign = cross;
        if ((cross > 0) != (sign > 0)) return false;
    }
    return true;
}

// The polygons of the pictures filled at pixel centres, later over earlier, all opaque.
std::vector<uint32_t> FillPolygons(const CameraView& view,
                                   const std::vector<FlatPicture>& pictures) {
    std::vector<uint32_t> out(kSize * kSize, kBackground);
    for (const FlatPicture& p : pictures) {
        struct Shape {
            std::vector<Vec2> corners;
            uint32_t argb;
        };
        std::vector<Shape> shapes;
        FlatPictureShapes(p, [&](const Vec2* corners, int count, uint32_t argb) {
            EXPECT_GE(count, 3);
            EXPECT_LE(count, 8);
            shapes.push_back({{corners, corners + count}, argb});
        });
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                Vec2 own;
                if (!OwnPoint(view, p, x, y, own)) continue;
                for (const Shape& s : shapes) {
                    if (Inside(s.corners, own)) out[static_cast<size_t>(y) * kSize + x] = s.argb;
                }
            }
        }
    }
    return out;
}

FlatPicture Road(Vec2 size, float dashes, float dashOffset, float turn = 0) {
    FlatPicture p;
    p.kind = FlatPicture::Kind::Road;
    p.size = size;
    p.dashRepeats = dashes;
    p.dashOffset = dashOffset;
    p.axisX = {std::cos(turn), 0, -std::sin(turn)};
    p.axisZ = {std::sin(turn), 0, std::cos(turn)};
    return p;
}

// The polygons give the browser the picture the row painter gives the desktop: roads with
// their sidewalks, curbs and dashes, crossings with their zebra bands and corners, and plain
// polygons, straight and turned, tinted or not. Only a few pixels whose centre lies (within
// rounding) on an edge may differ.
TEST(FlatShapesTest, PolygonsPaintWhatTheRowsPaint) {
    FlatPicture crossing;
    crossing.kind = FlatPicture::Kind::Crossing;
    crossing.size = {9, 7};
    crossing.center = {1, 0, -2};
    FlatPicture triangle;
    triangle.kind = FlatPicture::Kind::Polygon;
    triangle.colour = 0xff3080c0;
    triangle.cornerCount = 3;
    triangle.corners = {Vec2{-4, -3}, Vec2{5, -1}, Vec2{0, 6}};
    FlatPicture tinted = Road({5, 16}, 3, 0.6f, 0.5f);
    tinted.colour = 0xffc0a080;
    struct Case {
        std::string what;
        std::vector<FlatPicture> pictures;
    };
    for (const Case& c : std::vector<Case>{
             {"a straight road", {Road({6, 18}, 4, 0.1f)}},
             {"a turned, tinted road with its dashes shifted", {tinted}},
             {"a road past the screen", {Road({4, 60}, 12, 0.0f)}},
             {"a crossing", {crossing}},
             {"a square crossing", {[] {
                  FlatPicture p;
                  p.kind = FlatPicture::Kind::Crossing;
                  p.size = {12, 12};
                  return p;
              }()}},
             {"a polygon over a road", {Road({6, 18}, 4, 0.1f), triangle}},
         }) {
        // Shifted off the grid of round numbers, so that no pixel centre lies on an edge.
        const CameraView view = MakeCameraView({0.0731f, 10, 0.0417f}, Quat::Euler(90, 0, 0), 90,
                                               0.3f, 100, {0, 0}, {kSize, kSize});
        std::vector<uint32_t> rows(kSize * kSize, kBackground);
        DrawFlatLayer(view, c.pictures, rows.data(), kSize, kSize, kSize);
        std::vector<uint32_t> polygons = FillPolygons(view, c.pictures);
        int differ = 0, painted = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            differ += rows[i] != polygons[i];
            painted += rows[i] != kBackground;
        }
        EXPECT_GT(painted, 500) << c.what;
        EXPECT_LE(differ, 12) << c.what << ": " << differ << " pixels differ";
    }
}

// A shadow's layers stay within its soft edge and darken its middle nearly as much as the
// row painter does.
TEST(FlatShapesTest, ShadowLayersStayInTheSoftEdge) {
    FlatPicture shadow;
    shadow.kind = FlatPicture::Kind::Shadow;
    shadow.size = {2, 4};
    shadow.radius = 0.4f;
    shadow.softness = 0.6f;
    shadow.colour = 0x90000000;
    int layers = 0;
    int total = 0;
    FlatPictureShapes(shadow, [&](const Vec2* corners, int count, uint32_t argb) {
        ++layers;
        total += static_cast<int>(argb >> 24);
        EXPECT_EQ(argb & 0xffffff, 0u);
        std::vector<Vec2> polygon(corners, corners + count);
        EXPECT_TRUE(Inside(polygon, {0, 0}));
        for (const Vec2& v : polygon) {
            EXPECT_LE(std::fabs(v.x), 1 + 0.3f + 1e-4f);
            EXPECT_LE(std::fabs(v.y), 2 + 0.3f + 1e-4f);
        }
    });
    EXPECT_EQ(layers, 3);
    EXPECT_NEAR(total, 0x90, 3);
}

// The visible part of a large repeated ground covers every pixel's ground point, with the
// same texture coordinates there as the whole picture has, and is far smaller than it.
TEST(FlatShapesTest, VisiblePartKeepsTheTextureWhereItShows) {
    FlatPicture ground;
    ground.kind = FlatPicture::Kind::Texture;
    ground.size = {260, 260};
    ground.tiling = {32.5f, 32.5f};
    ground.offset = {0.25f, 0.5f};
    ground.center = {1.5f, -0.3f, 4};
    for (const CameraView& view : {Down(), MakeCameraView({3, 12, -20}, Quat::Euler(55, 20, 0), 60,
                                                          0.3f, 80, {0, 0}, {kSize, kSize})}) {
        FlatPicture part;
        ASSERT_TRUE(VisiblePart(view, ground, part));
        EXPECT_LT(part.size.x * part.size.y, ground.size.x * ground.size.y * 0.1f);
        for (int y = 0; y < kSize; y += 3) {
            for (int x = 0; x < kSize; x += 3) {
                Vec2 whole, own;
                if (!OwnPoint(view, ground, x, y, whole) || !OwnPoint(view, part, x, y, own))
                    continue;
                Vec3 hit = FlatToWorld(ground, whole);
                if ((hit - view.position).Magnitude() > view.farPlane) continue;
                EXPECT_LE(std::fabs(own.x), part.size.x * 0.5f + 1e-3f) << x << "," << y;
                EXPECT_LE(std::fabs(own.y), part.size.y * 0.5f + 1e-3f) << x << "," << y;
                float s = (whole.x / ground.size.x + 0.5f) * ground.tiling.x + ground.offset.x;
                float t = (whole.y / ground.size.y + 0.5f) * ground.tiling.y + ground.offset.y;
                float s2 = (own.x / part.size.x + 0.5f) * part.tiling.x + part.offset.x;
                float t2 = (own.y / part.size.y + 0.5f) * part.tiling.y + part.offset.y;
                EXPECT_NEAR(s, s2, 1e-3f);
                EXPECT_NEAR(t, t2, 1e-3f);
            }
        }
    }
    // Out of sight: nothing.
    FlatPicture away = ground;
    away.size = {10, 10};
    away.center = {500, -0.3f, 500};
    FlatPicture part;
    EXPECT_FALSE(VisiblePart(Down(), away, part));
}

}  // namespace
}  // namespace taxi::render
