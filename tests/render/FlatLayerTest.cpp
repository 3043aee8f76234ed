#include "render/FlatLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "render/PixelMath.h"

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

// A road painted in stretches of one colour is the road painted pixel by pixel, x summed as
// the layer sums it: across it either way, along it on and beside the centre line, starting
// exactly on each edge and standing still there, from a run begun earlier, for roads of
// several widths and tints.
TEST(FlatLayerTest, RoadsPaintedInStretchesArePaintedPixelByPixel) {
    struct Shape {
        Vec2 size;
        uint32_t colour;
    };
    const Shape shapes[] = {{{8, 30}, 0xffffffff}, {{5, 12}, 0xffc0d0e0}, {{2.5f, 40}, 0xff909090}};
    struct Span {
        double x0, z0, dx, dz;
    };
    for (const Shape& shape : shapes) {
        FlatPicture road;
        road.kind = FlatPicture::Kind::Road;
        road.size = shape.size;
        road.colour = shape.colour;
        road.dashRepeats = 7;
        road.dashOffset = 0.3f;
        const RoadShape r = ShapeOfRoad(shape.size.x, shape.size.y);
        const float inner = shape.size.x * 0.5f - r.sidewalk, curbEnd = inner + r.curb;
        std::vector<Span> spans = {
            {-5, 1, 0.03, 0},            // across
            {5, -2, -0.027, 0.001},      // across, backwards
            {0.01, -14, -0.0001, 0.1},   // along the centre line
            {-0.2, -14, 0.00002, 0.08},  // along, beside it
        };
        for (float edge : {inner, curbEnd, r.dashHalfWidth}) {
            for (float side : {edge, -edge}) {
                for (double d : {0.0, 1e-4, -1e-4, 0.02, -0.02})
                    spans.push_back({side, 2, d, 0.01});
                // Summed exactly onto the edge, from either side.
                const double tick = 1.0 / 1024;
                spans.push_back({side - 13 * tick, 2, tick, 0});
                spans.push_back({side + 13 * tick, 2, -tick, 0});
            }
        }
        uint32_t seed = 5;
        auto next = [&seed](double lo, double hi) {
            seed = seed * 1664525u + 1013904223u;
            return lo + (hi - lo) * static_cast<double>(seed >> 8) / static_cast<double>(1 << 24);
        };
        for (int i = 0; i < 100; ++i) {
            spans.push_back({next(-5, 5), next(-15, 15), next(-0.05, 0.05), next(-0.05, 0.05)});
        }
        constexpr uint32_t kUntouched = 0x01020304;
        std::vector<uint32_t> seen;
        for (const Span& span : spans) {
            for (auto [first, from, to] :
                 {std::tuple{0, 0, 299}, std::tuple{10, 150, 151}, std::tuple{40, 77, 260}}) {
                std::vector<uint32_t> line(300, kUntouched);
                PaintRoad(road, line.data(), span.x0, span.z0, span.dx, span.dz, first, from, to);
                float x = static_cast<float>(span.x0 + span.dx * first);
                int differing = 0;
                for (int k = 0; k < 300; ++k) {
                    uint32_t expected = kUntouched;
                    if (k >= from && k <= to) {
                        expected = RoadColour(road, x, span.z0 + span.dz * k);
                        seen.push_back(expected);
                    }
                    if (k >= first) x += static_cast<float>(span.dx);
                    differing += line[static_cast<size_t>(k)] != expected;
                }
                EXPECT_EQ(differing, 0)
                    << "road " << shape.size.x << " wide, span from " << span.x0 << ", " << span.z0
                    << " by " << span.dx << ", " << span.dz << ", run from " << first << ", pixels "
                    << from << " to " << to;
            }
        }
        // The spans do cross every part.
        for (uint32_t part : {kAsphalt, kSidewalk, kCurb, kMarking}) {
            EXPECT_NE(std::count(seen.begin(), seen.end(), Multiply(part, shape.colour)), 0)
                << std::hex << part;
        }
    }
}

// A shadow painted four pixels at a time is the shadow painted pixel by pixel: along spans
// across its middle, its soft edges and its rounded corners, slanted, backwards, standing
// still, from anywhere and of every length around the four, for shadows round and square, soft
// and sharp, faint and full; and the spans do darken, fully and partly, and leave pixels alone.
TEST(FlatLayerTest, ShadowsPaintedFourPixelsAtATimeArePaintedPixelByPixel) {
    struct Shape {
        Vec2 size;
        float radius, softness;
        uint32_t colour;
    };
    const Shape shapes[] = {{{2, 4}, 0.3f, 0.3f, 0x70000000},
                            {{1.2f, 1.2f}, 2.0f, 0.5f, 0xff000000},
                            {{3, 1}, 0, 1e-5f, 0x01000000},
                            {{4, 6}, 0.8f, 0.05f, 0x80102030}};
    struct Span {
        double x0, z0, dx, dz;
    };
    std::vector<Span> spans = {
        {-3, 0, 0.02, 0},                                // across the middle
        {3, 1.9, -0.021, 0.001},                         // backwards, near an end
        {-2.5, -3.5, 0.019, 0.023}, {0.9, -3, 0, 0.03},  // along a side
        {0.5, 0.5, 0, 0},                                // standing still inside
        {1e-7, -1e-7, -1e-9, 1e-9},
    };
    uint32_t seed = 11;
    auto next = [&seed](double lo, double hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<double>(seed >> 8) / static_cast<double>(1 << 24);
    };
    for (int i = 0; i < 60; ++i) {
        spans.push_back({next(-4, 4), next(-4, 4), next(-0.05, 0.05), next(-0.05, 0.05)});
    }
    std::vector<uint32_t> under(300);
    for (size_t k = 0; k < under.size(); ++k) {
        under[k] = 0xff000000u | static_cast<uint32_t>(k * 0x0a1b2c + 0x303030);
    }
    int darkened = 0, partly = 0, left = 0;
    for (const Shape& shape : shapes) {
        FlatPicture shadow;
        shadow.kind = FlatPicture::Kind::Shadow;
        shadow.size = shape.size;
        shadow.radius = shape.radius;
        shadow.softness = shape.softness;
        shadow.colour = shape.colour;
        for (const Span& span : spans) {
            for (auto [from, to] : {std::pair{0, 299}, std::pair{5, 5}, std::pair{7, 9},
                                    std::pair{3, 7}, std::pair{100, 112}, std::pair{1, 0}}) {
                std::vector<uint32_t> line = under;
                PaintShadow(shadow, line.data(), span.x0, span.z0, span.dx, span.dz, from, to);
                int differing = 0;
                for (int k = 0; k < 300; ++k) {
                    uint32_t expected = under[static_cast<size_t>(k)];
                    if (k >= from && k <= to) {
                        const uint32_t a =
                            ShadowOpacity(shadow, static_cast<float>(span.x0 + span.dx * k),
                                          static_cast<float>(span.z0 + span.dz * k));
                        if (a > 0) expected = Darken(expected, a);
                        darkened += a > 0;
                        partly += a > 0 && a < 256 && a != (shape.colour >> 24);
                        left += a == 0;
                    }
                    differing += line[static_cast<size_t>(k)] != expected;
                }
                EXPECT_EQ(differing, 0)
                    << "shadow " << shape.size.x << " x " << shape.size.y << ", span from "
                    << span.x0 << ", " << span.z0 << " by " << span.dx << ", " << span.dz
                    << ", pixels " << from << " to " << to;
            }
        }
    }
    EXPECT_GT(darkened, 1000);
    EXPECT_GT(partly, 1000);
    EXPECT_GT(left, 1000);
}

// A crossing painted in stretches of one colour is the crossing painted pixel by pixel: along
// spans across it and along it, slanted, backwards, slower and faster than a stripe a pixel,
// starting and ending anywhere, and for crossings of several shapes and tints.
TEST(FlatLayerTest, CrossingsPaintedInStretchesArePaintedPixelByPixel) {
    struct Shape {
        Vec2 size;
        uint32_t colour;
    };
    const Shape shapes[] = {{{8, 8}, 0xffffffff}, {{10, 6}, 0xffc0d0e0}, {{3, 12}, 0xff808080}};
    struct Span {
        double x0, z0, dx, dz;
    };
    std::vector<Span> spans = {
        {-6, 0, 0.03, 0},          // across the middle
        {-6, 3.2, 0.03, 0},        // along the zebra band at the far side
        {-6, -3.5, 0.011, 0},      // over the near sidewalk corners
        {6, 3.1, -0.05, 0.0003},   // backwards, almost level
        {3.3, -6, 0, 0.025},       // along z through both bands
        {-5, -5, 0.02, 0.02},      // corner to corner
        {-4.7, 3.3, 0.0004, 0},    // many pixels a stripe
        {-6, 3.25, 0.45, -0.001},  // a stripe a pixel and more
    };
    uint32_t seed = 99;
    auto next = [&seed](double lo, double hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<double>(seed >> 8) / static_cast<double>(1 << 24);
    };
    for (int i = 0; i < 150; ++i) {
        spans.push_back({next(-7, 7), next(-7, 7), next(-0.08, 0.08), next(-0.08, 0.08)});
    }
    constexpr uint32_t kUntouched = 0x01020304;
    for (const Shape& shape : shapes) {
        FlatPicture crossing;
        crossing.kind = FlatPicture::Kind::Crossing;
        crossing.size = shape.size;
        crossing.colour = shape.colour;
        for (const Span& span : spans) {
            for (auto [from, to] : {std::pair{0, 399}, std::pair{37, 38}, std::pair{113, 290}}) {
                std::vector<uint32_t> line(400, kUntouched);
                PaintCrossing(crossing, line.data(), span.x0, span.z0, span.dx, span.dz, from, to);
                int differing = 0, stray = 0;
                for (int k = 0; k < 400; ++k) {
                    const uint32_t expected = k < from || k > to
                                                  ? kUntouched
                                                  : CrossingColour(crossing, span.x0 + span.dx * k,
                                                                   span.z0 + span.dz * k);
                    differing += line[static_cast<size_t>(k)] != expected && k >= from && k <= to;
                    stray += line[static_cast<size_t>(k)] != expected && (k < from || k > to);
                }
                EXPECT_EQ(differing, 0)
                    << "crossing " << shape.size.x << " x " << shape.size.y << ", span from "
                    << span.x0 << ", " << span.z0 << " by " << span.dx << ", " << span.dz
                    << ", pixels " << from << " to " << to;
                EXPECT_EQ(stray, 0);
            }
        }
        // The spans do cross every part: asphalt, sidewalk and markings all show.
        std::vector<uint32_t> seen;
        for (const Span& span : spans) {
            for (int k = 0; k < 400; ++k) {
                seen.push_back(
                    CrossingColour(crossing, span.x0 + span.dx * k, span.z0 + span.dz * k));
            }
        }
        for (uint32_t part : {kAsphalt, kSidewalk, kMarking}) {
            EXPECT_NE(std::count(seen.begin(), seen.end(), Multiply(part, shape.colour)), 0)
                << std::hex << part;
        }
    }
}

// Rows painted over a background are the background filled in and the rows painted over it,
// though what the pictures paint opaquely is not filled: with the horizon in view, a camera
// turned and one rolling, pictures of every kind leaving ground uncovered, more pictures in a
// row than the layer takes at once, none at all, and rows painted in parts.
TEST(FlatLayerTest, RowsOverABackgroundAreTheBackgroundPaintedOver) {
    Texels checker = Checker();
    std::vector<FlatPicture> some = {Ground(&checker, {12, 12}, {4, 4})};
    for (int i = 0; i < 160; ++i) {
        FlatPicture p;
        p.kind = FlatPicture::Kind::Polygon;
        p.center = {-16 + 0.2f * static_cast<float>(i), 0, static_cast<float>(i % 7) - 3};
        p.corners = {Vec2{-0.05f, -4}, Vec2{0.05f, -4}, Vec2{0.05f, 4}, Vec2{-0.05f, 4}};
        p.cornerCount = 4;
        p.colour = (i % 3 ? 0xff000000u : 0x80000000u) | (0x030507u * static_cast<uint32_t>(i));
        some.push_back(p);
    }
    FlatPicture road;
    road.kind = FlatPicture::Kind::Road;
    road.center = {4, 0, 2};
    road.size = {5, 30};
    FlatPicture crossing = road;
    crossing.kind = FlatPicture::Kind::Crossing;
    crossing.center = {-3, 0, 6};
    crossing.size = {6, 6};
    FlatPicture shadow;
    shadow.kind = FlatPicture::Kind::Shadow;
    shadow.center = {4, 0, 0};
    shadow.size = {3, 2};
    shadow.colour = 0x90000000;
    some.insert(some.end(), {road, crossing, shadow});
    std::vector<FlatPicture> none;

    const Vec3 turns[] = {{60, 0, 0}, {12, 0, 0}, {40, 30, 0}, {25, -10, 15}};
    for (const std::vector<FlatPicture>* pictures : {&some, &none}) {
        for (const Vec3& turn : turns) {
            CameraView view = MakeCameraView({1, 9, -14}, Quat::Euler(turn), 60, 0.3f, 60, {0, 0},
                                             {kSize, kSize});
            FlatLayer layer;
            layer.Prepare(view, *pictures, kSize, kSize);
            Layer filled;  // kBackground, then painted over
            layer.DrawRows(filled.pixels.data(), kSize, 0, kSize);
            Layer over;
            std::fill(over.pixels.begin(), over.pixels.end(), 0xdeadbeefu);
            for (int begin = 0; begin < kSize; begin += 30) {
                layer.DrawRows(over.pixels.data(), kSize, begin, begin + 30, kBackground);
            }
            int differing = 0;
            for (size_t i = 0; i < over.pixels.size(); ++i) {
                differing += over.pixels[i] != filled.pixels[i];
            }
            EXPECT_EQ(differing, 0) << pictures->size() << " pictures, camera turned " << turn.x
                                    << ", " << turn.y << ", " << turn.z;
            // Background and pictures both show.
            const auto background =
                std::count(filled.pixels.begin(), filled.pixels.end(), kBackground);
            EXPECT_GT(background, 0);
            if (!pictures->empty()) {
                EXPECT_LT(background, kSize * kSize);
            }
        }
    }
}

}  // namespace
}  // namespace taxi::render
