#include "render/FlatLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace taxi::render {
namespace {

constexpr uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kWhite = 0xffffffff;
constexpr uint32_t kBackground = 0xff101010;
constexpr int kSize = 100;

// Red, green over blue, white: the picture as it would show on a screen.
Texels Checker() {
    return MakeTexels({kRed, kGreen, kBlue, kWhite}, 2, 2);
}

// 10 up, looking straight down with +z at the top of a 100 x 100 screen, 90 degrees of view:
// the screen shows 20 x 20 units of ground, 5 pixels a unit.
CameraView Down() {
    return MakeCameraView({0, 10, 0}, Quat::Euler(90, 0, 0), 90, 0.3f, 100, {0, 0}, {kSize, kSize});
}

struct Layer {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kSize * kSize, kBackground);
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * kSize + x]; }
};

Layer Draw(const CameraView& view, const std::vector<FlatPicture>& pictures) {
    Layer l;
    DrawFlatLayer(view, pictures, l.pixels.data(), kSize, kSize, kSize);
    return l;
}

FlatPicture Ground(const Texels* texels, Vec2 size, Vec2 tiling = {1, 1}, Vec2 offset = {}) {
    FlatPicture p;
    p.kind = FlatPicture::Kind::Texture;
    p.texels = texels;
    p.size = size;
    p.tiling = tiling;
    p.offset = offset;
    p.opaque = true;
    return p;
}

TEST(TexelsTest, LevelsHalveDownToOnePixel) {
    Texels t = MakeTexels(std::vector<uint32_t>(16 * 8, 0xff204060), 16, 8);
    ASSERT_EQ(t.levels.size(), 4u);  // 16x8, 8x4, 4x2, 2x1
    EXPECT_EQ(t.levels[0].width, 16);
    EXPECT_EQ(t.levels[0].shift, 4);
    EXPECT_EQ(t.levels[3].width, 2);
    EXPECT_EQ(t.levels[3].height, 1);
    EXPECT_EQ(t.levels[3].pixels[0], 0xff204060u);
    // A checker averages to grey.
    Texels c = MakeTexels({0xff000000, 0xffffffff, 0xffffffff, 0xff000000}, 2, 2);
    ASSERT_EQ(c.levels.size(), 2u);
    EXPECT_EQ(c.levels[1].pixels[0], 0xff808080u);
}

TEST(TexelsTest, SizesThatAreNotPowersOfTwoAreResampled) {
    std::vector<uint32_t> pixels(6 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xff000000u | static_cast<uint32_t>(i);
    Texels t = MakeTexels(pixels, 6, 3);
    EXPECT_EQ(t.levels[0].width, 4);
    EXPECT_EQ(t.levels[0].height, 2);
    EXPECT_EQ(t.levels[0].pixels[0], pixels[0]);
    EXPECT_TRUE(MakeTexels({}, 4, 4).levels.empty());
}

TEST(FlatLayerTest, APictureLiesAsItIsPaintedWithItsTopAwayFromTheCamera) {
    Texels checker = Checker();
    Layer l = Draw(Down(), {Ground(&checker, {20, 20})});
    const struct {
        int x, y;
        uint32_t colour;
    } cases[] = {{25, 25, kRed}, {75, 25, kGreen}, {25, 75, kBlue}, {75, 75, kWhite}};
    for (const auto& c : cases) EXPECT_EQ(l.At(c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST(FlatLayerTest, TextureOffsetAndTilingMoveAndRepeatTheTexture) {
    Texels checker = Checker();
    const struct {
        const char* name;
        Vec2 tiling, offset;
        uint32_t topLeft, topRight;
    } cases[] = {
        {"as painted", {1, 1}, {0, 0}, kRed, kGreen},
        {"half a texture across", {1, 1}, {0.5f, 0}, kGreen, kRed},
        {"a whole texture across is no change", {1, 1}, {1, 0}, kRed, kGreen},
        {"half a texture along", {1, 1}, {0, 0.5f}, kBlue, kWhite},
        {"twice across and along", {2, 2}, {0, 0}, kRed, kRed},
        {"negative offsets repeat too", {1, 1}, {-0.5f, -1}, kGreen, kRed},
    };
    for (const auto& c : cases) {
        Layer l = Draw(Down(), {Ground(&checker, {20, 20}, c.tiling, c.offset)});
        EXPECT_EQ(l.At(12, 12), c.topLeft) << c.name;
        EXPECT_EQ(l.At(62, 12), c.topRight) << c.name;
    }
}

TEST(FlatLayerTest, OnlyThePictureIsPaintedAndOrderDecidesWhatIsOnTop) {
    Texels checker = Checker();
    Texels white = MakeTexels({kWhite}, 1, 1);
    FlatPicture small = Ground(&white, {4, 4});  // 20 x 20 pixels in the middle
    small.center = {6, 0, 0};                    // to the right: pixels 70..90
    Layer l = Draw(Down(), {small});
    EXPECT_EQ(l.At(80, 50), kWhite);
    EXPECT_EQ(l.At(50, 50), kBackground);
    EXPECT_EQ(l.At(80, 30), kBackground);

    Layer both = Draw(Down(), {Ground(&checker, {20, 20}), small});
    EXPECT_EQ(both.At(80, 50), kWhite);
    EXPECT_EQ(both.At(80, 30), kGreen);
}

TEST(FlatLayerTest, TexelsSitWhereTheirGroundPointProjectsFromAnyCamera) {
    // A 4 x 4 texture of distinct colours over 40 x 40 units, under cameras that look down at
    // an angle, turn, and roll: whatever the camera, the pixel where a ground point lands
    // shows the texel of that point.
    std::vector<uint32_t> colours(16);
    for (size_t i = 0; i < colours.size(); ++i) {
        colours[i] = 0xff000000u | static_cast<uint32_t>(i * 0x0f0a05 + 0x102030);
    }
    Texels texels = MakeTexels(colours, 4, 4);
    FlatPicture ground = Ground(&texels, {40, 40});
    const Quat turns[] = {Quat::Euler(60, 0, 0), Quat::Euler(55, 30, 0), Quat::Euler(70, -20, 15)};
    for (const Quat& turn : turns) {
        CameraView view = MakeCameraView({0, 25, -14}, turn, 60, 0.3f, 500, {0, 0}, {kSize, kSize});
        Layer l = Draw(view, {ground});
        int checked = 0;
        for (float x = -15; x <= 15; x += 10) {
            for (float z = -15; z <= 15; z += 10) {
                Vec3 c = view.ToCamera({x, 0, z});
                if (c.z < view.nearPlane) continue;
                Vec2 s = view.Project(c);
                int px = static_cast<int>(s.x), py = static_cast<int>(s.y);
                if (px < 0 || py < 0 || px >= kSize || py >= kSize) continue;
                int column = static_cast<int>((x + 20) / 10);
                int row = 3 - static_cast<int>((z + 20) / 10);
                EXPECT_EQ(l.At(px, py), colours[static_cast<size_t>(row * 4 + column)])
                    << "point " << x << "," << z;
                ++checked;
            }
        }
        EXPECT_GE(checked, 6);
    }
}

TEST(FlatLayerTest, NothingShowsAboveTheHorizon) {
    Texels white = MakeTexels({kWhite}, 1, 1);
    // Looking level: the top half of the screen is sky.
    CameraView view =
        MakeCameraView({0, 2, 0}, Quat::Identity(), 60, 0.3f, 1000, {0, 0}, {kSize, kSize});
    Layer l = Draw(view, {Ground(&white, {500, 500})});
    EXPECT_EQ(l.At(50, 20), kBackground);
    EXPECT_EQ(l.At(50, 90), kWhite);
}

TEST(FlatLayerTest, RoadsHaveSidewalksAndADashedCentreLine) {
    FlatPicture road;
    road.kind = FlatPicture::Kind::Road;
    road.size = {8, 20};   // x from -4 to 4, z from -10 to 10
    road.dashRepeats = 1;  // one dash, z from -5 to 5
    Layer l = Draw(Down(), {road});
    const struct {
        const char* name;
        int x, y;
        uint32_t colour;
    } cases[] = {
        {"lane", 60, 50, kAsphalt},
        {"other lane", 40, 20, kAsphalt},
        {"sidewalk", 68, 50, kSidewalk},
        {"other sidewalk", 31, 50, kSidewalk},
        {"beyond the road", 80, 50, kBackground},
    };
    for (const auto& c : cases) EXPECT_EQ(l.At(c.x, c.y), c.colour) << c.name;

    // Up close (25 pixels a unit) the centre line shows: a dash in the middle, which half a
    // repeat of offset turns into a gap.
    CameraView close =
        MakeCameraView({0, 2, 0}, Quat::Euler(90, 0, 0), 90, 0.3f, 100, {0, 0}, {kSize, kSize});
    EXPECT_EQ(Draw(close, {road}).At(50, 50), kMarking);
    EXPECT_EQ(Draw(close, {road}).At(54, 50), kAsphalt);
    road.dashOffset = 0.5f;
    EXPECT_EQ(Draw(close, {road}).At(50, 50), kAsphalt);
}

TEST(FlatLayerTest, CrossingsHaveSidewalkCornersAndZebraStripes) {
    FlatPicture crossing;
    crossing.kind = FlatPicture::Kind::Crossing;
    crossing.size = {16, 16};  // 80 x 80 pixels, from 10 to 90
    Layer l = Draw(Down(), {crossing});
    EXPECT_EQ(l.At(12, 12), kSidewalk);
    EXPECT_EQ(l.At(50, 50), kAsphalt);
    // Along the top edge, stripes and gaps alternate.
    RoadShape shape = ShapeOfRoad(16, 16);
    int y = static_cast<int>(10 + (shape.inset + shape.band * 0.5f) * 5);
    int stripes = 0, gaps = 0;
    for (int x = 20; x < 80; ++x) (l.At(x, y) == kMarking ? stripes : gaps) += 1;
    EXPECT_GT(stripes, 10);
    EXPECT_GT(gaps, 10);
}

TEST(FlatLayerTest, PolygonsFillTheirInsideAndBlendByTheirOpacity) {
    FlatPicture triangle;
    triangle.kind = FlatPicture::Kind::Polygon;
    triangle.corners = {Vec2{-10, -10}, Vec2{10, -10}, Vec2{-10, 10}};
    triangle.cornerCount = 3;
    triangle.colour = kRed;
    Layer l = Draw(Down(), {triangle});
    EXPECT_EQ(l.At(10, 90), kRed);         // deep inside, bottom left
    EXPECT_EQ(l.At(90, 10), kBackground);  // beyond the long side
    // The other winding fills the same.
    std::swap(triangle.corners[1], triangle.corners[2]);
    EXPECT_EQ(Draw(Down(), {triangle}).At(10, 90), kRed);

    triangle.colour = 0x80ffffff;  // half-transparent white over the dark background
    uint32_t half = Draw(Down(), {triangle}).At(10, 90);
    uint32_t red = (half >> 16) & 0xff;
    EXPECT_GT(red, 0x70u);
    EXPECT_LT(red, 0x98u);
}

TEST(FlatLayerTest, ShadowsDarkenSoftlyAndOnlyNearby) {
    Texels white = MakeTexels({kWhite}, 1, 1);
    FlatPicture shadow;
    shadow.kind = FlatPicture::Kind::Shadow;
    shadow.size = {6, 6};
    shadow.radius = 1;
    shadow.softness = 1;
    shadow.colour = 0x80000000;  // half dark at its middle
    Layer l = Draw(Down(), {Ground(&white, {20, 20}), shadow});
    uint32_t middle = l.At(50, 50) & 0xff, edge = l.At(65, 50) & 0xff, away = l.At(90, 50) & 0xff;
    EXPECT_LT(middle, 0x90u);
    EXPECT_GT(middle, 0x60u);
    EXPECT_GT(edge, middle);  // the edge at x = 3 is half way into its softness
    EXPECT_LT(edge, 0xffu);
    EXPECT_EQ(away, 0xffu);
}

TEST(FlatLayerTest, RowsPaintedInPartsMatchOnePass) {
    Texels checker = Checker();
    FlatPicture road;
    road.kind = FlatPicture::Kind::Road;
    road.size = {8, 30};
    std::vector<FlatPicture> pictures = {Ground(&checker, {20, 20}, {3, 3}, {0.2f, 0.7f}), road};
    CameraView view =
        MakeCameraView({1, 20, -12}, Quat::Euler(60, 10, 0), 55, 0.3f, 500, {0, 0}, {kSize, kSize});
    Layer whole = Draw(view, pictures);
    Layer parts;
    FlatLayer layer;
    layer.Prepare(view, pictures, kSize, kSize);
    for (int begin : {64, 0, 32, 16, 48, 80}) {
        layer.DrawRows(parts.pixels.data(), kSize, begin, begin + 16);
    }
    layer.DrawRows(parts.pixels.data(), kSize, 96, 200);  // past the end is cut off
    EXPECT_EQ(whole.pixels, parts.pixels);
}

// Pictures scattered over many rows, overlapping: each row of the layer shows what a layer of
// that one row alone shows, so that no picture is lost from a row it reaches and none is
// painted out of order, whichever rows the layer lists it under. The same layer is prepared
// again with fewer pictures, as frames follow one another.
TEST(FlatLayerTest, EveryRowPaintsAsALayerOfThatRowAlone) {
    Texels checker = Checker();
    std::vector<FlatPicture> pictures = {Ground(&checker, {60, 60}, {9, 9})};
    for (int i = 0; i < 40; ++i) {
        FlatPicture p;
        p.center = {static_cast<float>((i * 7) % 17) - 8, 0, static_cast<float>((i * 5) % 23) - 11};
        p.size = {0.5f + static_cast<float>(i % 4), 0.4f + static_cast<float>(i % 3)};
        p.axisX = Vec3{1, 0, 0.3f * static_cast<float>(i % 2)}.Normalized();
        p.axisZ = Vec3{-p.axisX.z, 0, p.axisX.x};
        if (i % 3 == 0) {
            p.kind = FlatPicture::Kind::Shadow;
            p.colour = 0x80000000;
            p.radius = 0.2f;
        } else if (i % 3 == 1) {
            p.kind = FlatPicture::Kind::Polygon;
            p.colour = (i % 2 ? 0xff000000u : 0x90000000u) | (0x10203u * static_cast<uint32_t>(i));
            p.corners = {Vec2{-1, -1}, Vec2{1, -0.5f}, Vec2{0.5f, 1}};
            p.cornerCount = 3;
        } else {
            p.kind = FlatPicture::Kind::Road;
            p.size.y += 4;
        }
        pictures.push_back(p);
    }
    CameraView view =
        MakeCameraView({1, 12, -14}, Quat::Euler(50, 8, 0), 60, 0.3f, 500, {0, 0}, {kSize, kSize});
    FlatLayer layer;
    for (size_t count : {pictures.size(), pictures.size() / 2}) {
        const std::vector<FlatPicture> some(pictures.begin(),
                                            pictures.begin() + static_cast<long>(count));
        Layer together;
        layer.Prepare(view, some, kSize, kSize);
        layer.DrawRows(together.pixels.data(), kSize, 0, kSize);
        Layer alone;
        for (int row = 0; row < kSize; ++row) {
            CameraView rowView = view;
            rowView.origin.y += static_cast<float>(row);
            rowView.size.y = 1;
            DrawFlatLayer(rowView, some, alone.pixels.data() + static_cast<size_t>(row) * kSize,
                          kSize, kSize, 1);
        }
        EXPECT_EQ(together.pixels, alone.pixels) << count << " pictures";
    }
}

// A layer leaves out the pixels of a picture that a later one paints over opaquely (the
// ground under roads, most of all). Painted together, hundreds of overlapping pictures of
// every kind must show what painting them one by one in order shows, to the bit: with a tilted
// camera as in the game, a turned one, and a rolling one; with more pictures in a row than the
// layer takes at once, and more separate opaque stretches than it follows.
TEST(FlatLayerTest, PicturesPaintedOverAreLeftOutWithoutChangingAPixel) {
    Texels checker = Checker();
    std::vector<uint32_t> soft(8 * 8);
    for (size_t i = 0; i < soft.size(); ++i) {
        soft[i] = (static_cast<uint32_t>(i * 37 % 256) << 24) | static_cast<uint32_t>(i * 0x030507);
    }
    Texels zone = MakeTexels(soft, 8, 8);
    std::vector<FlatPicture> pictures = {Ground(&checker, {80, 80}, {21, 21}, {0.3f, 0.1f})};
    uint32_t seed = 12345;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
    };
    for (int i = 0; i < 260; ++i) {
        FlatPicture p;
        p.center = {next(-14, 14), 0, next(-14, 14)};
        p.size = {next(0.3f, 6), next(0.3f, 9)};
        float turn = next(-0.6f, 0.6f);
        p.axisX = Vec3{std::cos(turn), 0, std::sin(turn)};
        p.axisZ = Vec3{-p.axisX.z, 0, p.axisX.x};
        p.colour = 0xff000000u | static_cast<uint32_t>(next(0, 16777215));
        switch (i % 6) {
            case 0:
                p.kind = FlatPicture::Kind::Road;
                p.dashRepeats = 3;
                break;
            case 1:
                p.kind = FlatPicture::Kind::Crossing;
                break;
            case 2:
                p.kind = FlatPicture::Kind::Polygon;
                if (i % 4 == 0) p.colour &= 0x80ffffffu;
                p.corners = {Vec2{-1, -1}, Vec2{1.5f, -0.5f}, Vec2{0.5f, 1.2f}, Vec2{-1, 0.8f}};
                p.cornerCount = 4;
                break;
            case 3:
                p.kind = FlatPicture::Kind::Shadow;
                p.colour = 0x70000000;
                p.radius = 0.3f;
                break;
            case 4:
                p = Ground(i % 4 == 0 ? &checker : &zone, p.size, {2, 3}, {0.1f, 0.4f});
                p.center = {next(-14, 14), 0, next(-14, 14)};
                p.opaque = i % 4 == 0;
                break;
            default:
                // Thin opaque strips apart from one another across the rows.
                p.kind = FlatPicture::Kind::Polygon;
                p.size = {0.2f, 30};
                p.center = {-14 + 0.45f * static_cast<float>(i / 6), 0, 0};
                p.axisX = {1, 0, 0};
                p.axisZ = {0, 0, 1};
                p.corners = {Vec2{-0.1f, -15}, Vec2{0.1f, -15}, Vec2{0.1f, 15}, Vec2{-0.1f, 15}};
                p.cornerCount = 4;
                break;
        }
        pictures.push_back(p);
    }
    const Vec3 turns[] = {{60, 0, 0}, {55, 25, 0}, {65, -10, 12}};
    for (const Vec3& turn : turns) {
        CameraView view = MakeCameraView({1.5f, 22, -12}, Quat::Euler(turn), 55, 0.3f, 300, {0, 0},
                                         {kSize, kSize});
        Layer together = Draw(view, pictures);
        Layer oneByOne;
        for (const FlatPicture& p : pictures) {
            DrawFlatLayer(view, {p}, oneByOne.pixels.data(), kSize, kSize, kSize);
        }
        int differing = 0;
        for (size_t i = 0; i < together.pixels.size(); ++i) {
            differing += together.pixels[i] != oneByOne.pixels[i];
        }
        EXPECT_EQ(differing, 0) << "camera turned " << turn.x << ", " << turn.y << ", " << turn.z;
        // The scene covers the view: the comparison is of painted pixels.
        EXPECT_EQ(std::count(together.pixels.begin(), together.pixels.end(), kBackground), 0);
    }
}

}  // namespace
}  // namespace taxi::render
