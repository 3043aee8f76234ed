// Opaque polygons filled into the software renderer's pixels must give exactly the pixels of
// SDL's own SDL_RenderGeometry with blending off: each case is drawn both ways on twin
// surfaces of noise and the two compared byte for byte.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/sdl/GeometryBatch.h"
#include "platform/sdl/SoftwareTriangles.h"
#include "support/SoftwareSurface.h"

namespace taxi::sdl {
namespace {

// The cases below are laid out against this size and would change meaning with it: a triangle
// whose leftmost corner is at x 170 counts as wholly off the surface, and the clip {0, 20, 160,
// 140} ends exactly at the bottom edge, 20 + 140 = 160.
constexpr int kSize = 160;

// A surface of the format and its software renderer.
struct Canvas : testing::SoftwareSurface {
    // Twins are built with the same arguments, so both start from the same pixels. The byte
    // comparison needs that, since it also covers the pixels no polygon touches.
    explicit Canvas(Uint32 format) : SoftwareSurface(format, kSize, 777) {}
    // A null viewport puts back the whole target and a null clip rectangle turns clipping off, so
    // a call replaces what an earlier one set. SDL takes the clip rectangle relative to the
    // viewport, not to the surface.
    void Place(const SDL_Rect* viewport, const SDL_Rect* clip) const {
        SDL_RenderSetViewport(renderer, viewport);
        SDL_RenderSetClipRect(renderer, clip);
    }
};

// The polygon as a fan from its first corner, drawn by SDL with blending off.
void DrawWithSdl(const Canvas& c, const std::vector<SDL_Vertex>& corners) {
    // N corners give N - 2 triangles: four corners give 0,1,2 and 0,2,3. The size is made signed
    // before the comparison, and fewer than three corners leave the list empty.
    std::vector<int> indices;
    for (int i = 1; i + 1 < static_cast<int>(corners.size()); ++i) {
        indices.insert(indices.end(), {0, i, i + 1});
    }
    // Geometry without a texture is drawn with the renderer's draw blend mode, so this is what
    // makes SDL overwrite pixels instead of mixing them. The setting stays on the renderer
    // afterwards.
    SDL_SetRenderDrawBlendMode(c.renderer, SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(c.renderer, nullptr, corners.data(), static_cast<int>(corners.size()),
                       indices.data(), static_cast<int>(indices.size()));
    // SDL may only queue the geometry. Without the flush the surface's bytes could be compared
    // before the polygon has reached them.
    SDL_RenderFlush(c.renderer);
}

::testing::AssertionResult DrawnWithUs(const Canvas& c, const std::vector<SDL_Vertex>& corners) {
    // The canvas is read anew for each polygon, because FillPolygon is given nothing else that
    // could tell it of a viewport or clip rectangle set through Place since the last one. The two
    // failure messages tell a renderer that was refused from a polygon that was.
    SoftwareCanvas canvas;
    if (!ReadCanvas(c.renderer, c.surface, canvas)) {
        return ::testing::AssertionFailure() << "the canvas cannot be written";
    }
    // Starts false for each polygon because DrawWithSdl gives each polygon an SDL_RenderGeometry
    // call of its own, and the blending that a rectangle switches on lasts only for the rest of
    // one call. Carrying the flag over from one polygon to the next would no longer mirror that.
    bool blending = false;
    if (!FillPolygon(canvas, corners.data(), static_cast<int>(corners.size()), blending)) {
        return ::testing::AssertionFailure() << "the polygon was left to SDL";
    }
    return ::testing::AssertionSuccess();
}

using testing::SameBytes;

// Gives all corners one colour, opaque unless the caller says otherwise; tests that need shading
// change a corner afterwards. The texture coordinates stay zero, as these polygons are drawn
// without a texture.
std::vector<SDL_Vertex> Polygon(std::initializer_list<SDL_FPoint> points,
                                SDL_Color colour = {200, 120, 40, 255}) {
    std::vector<SDL_Vertex> corners;
    for (const SDL_FPoint& p : points) corners.push_back({p, colour, {0, 0}});
    return corners;
}

std::string Describe(const std::vector<SDL_Vertex>& corners) {
    std::string out;
    for (const SDL_Vertex& v : corners) {
        out += "(" + std::to_string(v.position.x) + ", " + std::to_string(v.position.y) + ") ";
    }
    return out;
}

// The parameter is the pixel format of both twins, so each TEST_P below runs once for each format
// listed in the instantiation.
class SoftwareTrianglesTest : public ::testing::TestWithParam<Uint32> {};

// Each case drawn on fresh surfaces: where the rules of SDL's filler show.
TEST_P(SoftwareTrianglesTest, PolygonsCoverThePixelsSdlWouldFill) {
    // The cases fill this by position, so the order of the fields matters: one with a viewport but
    // no clip rectangle has to write false and {} in the clip's place. A rectangle is used only
    // when the flag before it is set.
    struct Case {
        const char* what;
        std::vector<SDL_Vertex> corners;
        bool blank = false;  // SDL draws nothing of it
        bool clip = false;
        SDL_Rect clipRect{};
        bool viewport = false;
        SDL_Rect viewportRect{};
    };
    const SDL_Color teal{20, 160, 150, 255};
    // Triangle corners are cut to whole pixels towards zero: 40.99 becomes 40 and -1.9 becomes -1,
    // where rounding down would give -2. Corners from 30.1 to 30.9 therefore all meet at (30, 30)
    // and nothing shows. Rectangles go by another rule: the one from x 50.2 to 50.6 is not marked
    // blank, though both its sides would be cut to 50. Far-out polygons are accepted here only
    // because they miss the area that can be drawn, as the one in rows 10 to 15 does with a clip
    // starting at row 20.
    const Case cases[] = {
        {"a triangle on whole pixels", Polygon({{10, 10}, {90, 30}, {40, 100}})},
        {"the same wound the other way", Polygon({{10, 10}, {40, 100}, {90, 30}})},
        {"corners on half pixels, cut to whole ones",
         Polygon({{10.5f, 10.5f}, {90.5f, 30.5f}, {40.99f, 100.99f}})},
        {"a flat top and a flat bottom (top-left ties)",
         Polygon({{20, 20}, {100, 20}, {60, 60}, {20, 100}, {100, 100}})},
        {"a flat left and right edge", Polygon({{20, 20}, {20, 90}, {70, 55}, {120, 20}})},
        {"a tilted square: two triangles sharing an edge",
         Polygon({{80, 10}, {140, 70}, {80, 130}, {20, 70}})},
        {"a hexagon fan", Polygon({{60, 10}, {110, 35}, {110, 95}, {60, 120}, {10, 95}, {10, 35}})},
        {"an octagon with fractional corners", Polygon({{50.3f, 5.7f},
                                                        {90.1f, 5.2f},
                                                        {120.9f, 40.4f},
                                                        {121.2f, 80.6f},
                                                        {90.5f, 115.5f},
                                                        {50.8f, 116.1f},
                                                        {20.2f, 80.3f},
                                                        {19.9f, 40.7f}})},
        {"a sliver", Polygon({{5, 5}, {150, 9}, {150, 10}})},
        {"a thin upright", Polygon({{40, 3}, {41, 3}, {44, 150}})},
        {"one pixel's triangle, its centre on the long edge",
         Polygon({{30, 30}, {31, 30}, {30, 31}}), true},
        {"one pixel's triangle the other way", Polygon({{31, 31}, {30, 31}, {31, 30}})},
        {"corners within one pixel", Polygon({{30.1f, 30.2f}, {30.7f, 30.3f}, {30.4f, 30.9f}}),
         true},
        {"three corners in a line", Polygon({{10, 10}, {50, 50}, {90, 90}}), true},
        {"two corners the same", Polygon({{10, 10}, {10, 10}, {90, 40}}), true},
        {"partly off every side", Polygon({{-40, 80}, {80, -50}, {210, 70}, {90, 230}})},
        {"negative corners that cut towards zero",
         Polygon({{-0.5f, -0.5f}, {60, -1.5f}, {-1.9f, 70.2f}})},
        {"wholly off the surface", Polygon({{170, 10}, {250, 20}, {200, 90}}), true},
        // Far out, but wholly off the surface: SDL draws nothing of these whatever its sums.
        {"far out below the surface", Polygon({{60, 2290.9f}, {100, 4127.6f}, {101, 4127.2f}}),
         true},
        {"far out left of it", Polygon({{-9000.5f, 10}, {-1, 30}, {-20, 150}}), true},
        {"so far out below that its edge sums would overflow",
         Polygon({{60, 1500}, {30000, 31000}, {40, 32000}}), true},
        {"far out beside the clip rectangle",
         Polygon({{10, 10}, {5000, 10}, {5000, 15}}),
         true,
         true,
         {0, 20, 160, 140}},
        {"an axis-aligned rectangle, filled as one",
         Polygon({{20.25f, 30.75f}, {100.5f, 30.75f}, {100.5f, 90.1f}, {20.25f, 90.1f}}, teal)},
        {"the rectangle wound the other way",
         Polygon({{20.25f, 30.75f}, {20.25f, 90.1f}, {100.5f, 90.1f}, {100.5f, 30.75f}}, teal)},
        {"the rectangle from its bottom-right corner",
         Polygon({{100.5f, 90.1f}, {20.25f, 90.1f}, {20.25f, 30.75f}, {100.5f, 30.75f}}, teal)},
        {"the rectangle from its top-right corner",
         Polygon({{100.5f, 30.75f}, {100.5f, 90.1f}, {20.25f, 90.1f}, {20.25f, 30.75f}}, teal)},
        {"a rectangle thinner than a pixel",
         Polygon({{50.2f, 10}, {50.6f, 10}, {50.6f, 80}, {50.2f, 80}}, teal)},
        {"a rectangle of no width", Polygon({{50, 10}, {50, 10}, {50, 80}, {50, 80}}, teal), true},
        {"a rectangle partly off the surface",
         Polygon({{-30.5f, 100}, {190, 100}, {190, 170}, {-30.5f, 170}}, teal)},
        {"a rectangle then a triangle in one fan",
         Polygon({{10, 10}, {60, 10}, {60, 60}, {10, 60}, {0, 40}}, teal)},
        {"a triangle then a rectangle in one fan",
         Polygon({{10, 10}, {40, 0}, {60, 10}, {60, 60}, {10, 60}}, teal)},
        {"under a clip rectangle",
         Polygon({{-10, -10}, {170, 20}, {60, 170}}),
         false,
         true,
         {25, 17, 90, 101}},
        {"a rectangle under a clip rectangle",
         Polygon({{0, 0}, {150, 0}, {150, 150}, {0, 150}}, teal),
         false,
         true,
         {25, 17, 90, 101}},
        {"in a viewport moved off the corner",
         Polygon({{-10, 5}, {120, 30}, {20, 140}}),
         false,
         false,
         {},
         true,
         {31, 22, 100, 90}},
        {"clip and viewport",
         Polygon({{-10, 5}, {120, 30}, {110, 110}, {20, 140}}),
         false,
         true,
         {5, 9, 60, 50},
         true,
         {31, 22, 100, 90}},
        {"a clip rectangle outside the viewport",
         Polygon({{0, 0}, {150, 10}, {10, 150}}),
         true,
         true,
         {120, 120, 30, 30},
         true,
         {10, 10, 50, 50}},
        {"a colour of its own alpha byte",
         Polygon({{10, 10}, {90, 30}, {40, 100}}, {1, 2, 3, 255})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New surfaces for each case keep its viewport, clip rectangle and pixels from reaching
        // the next one.
        Canvas ours(GetParam()), sdl(GetParam());
        ASSERT_TRUE(ours.renderer && sdl.renderer) << SDL_GetError();
        for (const Canvas* canvas : {&ours, &sdl}) {
            canvas->Place(c.viewport ? &c.viewportRect : nullptr, c.clip ? &c.clipRect : nullptr);
        }
        // Only SDL's surface is remembered: once the twins are found equal, whatever holds for its
        // change holds for ours too.
        const std::vector<uint8_t> before = sdl.Bytes();
        // A refusal ends the whole test here, while a difference in pixels is only recorded and
        // the remaining cases still run.
        ASSERT_TRUE(DrawnWithUs(ours, c.corners));
        DrawWithSdl(sdl, c.corners);
        EXPECT_TRUE(SameBytes(ours, sdl));
        // Whether SDL drew anything at all, so that no case passes by both drawing nothing
        // where something was meant to show.
        EXPECT_EQ(sdl.Bytes() == before, c.blank);
    }
}

// A few thousand polygons of three to eight corners anywhere around the surface, small and
// large, convex or not, with whole, half and fractional corners, under changing clip
// rectangles and viewports, each drawn over the last and the surfaces compared after each.
TEST_P(SoftwareTrianglesTest, RandomPolygonsMatchSdlPixelForPixel) {
    Canvas ours(GetParam()), sdl(GetParam());
    ASSERT_TRUE(ours.renderer && sdl.renderer) << SDL_GetError();
    // The fixed seed makes a failure repeatable with the same standard library. All choices draw
    // from this one generator, so adding, removing or reordering a draw changes every polygon
    // after it.
    std::mt19937 random(20261225);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    // One value in four is rounded down to a whole number, one in four is put on a half, and the
    // other half stay as drawn: 12.7 may become 12, 12.5 or stay 12.7. Ties on pixel corners and
    // centres would hardly ever come up from plain random fractions.
    auto coordinate = [&](float lo, float hi) {
        float v = uniform(lo, hi);
        switch (random() % 4) {
            case 0:
                return std::floor(v);
            case 1:
                return std::floor(v) + 0.5f;
            default:
                return v;
        }
    };
    for (int n = 0; n < 4000; ++n) {
        // Also true for n = 0, so the first polygon already has a placement. The viewport starts
        // at 0 to 39 and is 40 to 159 wide and high, so it can hang over the surface's edge; the
        // clip rectangle can start at a negative offset and can be empty.
        if (n % 50 == 0) {
            SDL_Rect viewport{static_cast<int>(random() % 40), static_cast<int>(random() % 40),
                              40 + static_cast<int>(random() % 120),
                              40 + static_cast<int>(random() % 120)};
            SDL_Rect clip{static_cast<int>(random() % 60) - 10,
                          static_cast<int>(random() % 60) - 10, static_cast<int>(random() % 150),
                          static_cast<int>(random() % 150)};
            // Bit 0 asks for the viewport and bit 1 for the clip rectangle, so 0 to 3 cover
            // neither, either and both. An unset bit passes null, which clears what the previous
            // fifty polygons used.
            const int kind = static_cast<int>(random() % 4);
            for (const Canvas* c : {&ours, &sdl}) {
                c->Place(kind & 1 ? &viewport : nullptr, kind & 2 ? &clip : nullptr);
            }
        }
        const int count = 3 + static_cast<int>(random() % 6);
        // With the centre between -30 and 190 and a reach of at most 200, corners stay within
        // about -230 to 390. That is well short of the distances at which FillPolygon refuses, so
        // every polygon here must be accepted.
        const float size = random() % 3 == 0 ? 200 : 30;
        const float cx = uniform(-30, kSize + 30), cy = uniform(-30, kSize + 30);
        // Alpha is fixed at 255 because a translucent polygon would be refused.
        const SDL_Color colour{static_cast<Uint8>(random()), static_cast<Uint8>(random()),
                               static_cast<Uint8>(random()), 255};
        std::vector<SDL_Vertex> corners;
        if (random() % 5 == 0) {
            // An axis-aligned rectangle, from any corner and either way round.
            const float x0 = coordinate(cx - size, cx), x1 = coordinate(cx, cx + size);
            const float y0 = coordinate(cy - size, cy), y1 = coordinate(cy, cy + size);
            SDL_FPoint box[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            const int start = static_cast<int>(random() % 4);
            // Modulo 4, a step of 3 goes back by one: from start 1 the corners come as 1, 0, 3, 2,
            // which is the same box wound the other way.
            const int step = random() % 2 ? 1 : 3;
            for (int i = 0; i < 4; ++i) {
                corners.push_back({box[(start + i * step) % 4], colour, {0, 0}});
            }
        } else {
            for (int i = 0; i < count; ++i) {
                const SDL_FPoint p{coordinate(cx - size, cx + size),
                                   coordinate(cy - size, cy + size)};
                corners.push_back({p, colour, {0, 0}});
            }
        }
        ASSERT_TRUE(DrawnWithUs(ours, corners)) << Describe(corners);
        DrawWithSdl(sdl, corners);
        // Stops at the first difference. The surfaces are never reset, so a wrong pixel would stay
        // and be blamed on later polygons as well.
        ASSERT_TRUE(SameBytes(ours, sdl)) << "polygon " << n << ": " << Describe(corners);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SoftwareTrianglesTest,
                         ::testing::Values(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888),
                         [](const auto& info) {
                             // Each format needs a name of its own, as GoogleTest requires unique
                             // ones; a third format would be called RGB888 here and clash.
                             return info.param == SDL_PIXELFORMAT_ARGB8888 ? "ARGB8888" : "RGB888";
                         });

// What SDL's filler could not be matched on is left to it: nothing is drawn.
TEST(SoftwareTriangles, LeavesToSdlWhatItCannotMatch) {
    Canvas c(SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(c.renderer, nullptr) << SDL_GetError();
    SoftwareCanvas canvas;
    ASSERT_TRUE(ReadCanvas(c.renderer, c.surface, canvas));
    // All three corners stay opaque and only one green value differs, so the refusal can come from
    // nothing but the mixed colours.
    std::vector<SDL_Vertex> shaded = Polygon({{10, 10}, {90, 30}, {40, 100}});
    shaded[1].color.g = 0;
    std::vector<SDL_Vertex> translucent = Polygon({{10, 10}, {90, 30}, {40, 100}}, {9, 9, 9, 254});
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The second far-out case never touches the surface: its corners all have x + y of -3600 or
    // less. Its bounding box, from -5000 to 400 each way, does cover the surface, and that is
    // enough for a refusal. The case at 3e6 has a box that misses the surface, yet is refused too,
    // unlike the polygons near 32000 that the first test expects to be accepted.
    const struct {
        const char* what;
        std::vector<SDL_Vertex> corners;
    } cases[] = {
        {"corners of different colours", shaded},
        {"a translucent colour", translucent},
        {"a corner far out", Polygon({{10, 10}, {90, 30}, {40, 5000}})},
        {"a corner far out, the box over the surface",
         Polygon({{-5000, -5000}, {-4000, 400}, {400, -4000}})},
        {"wholly outside, but further out than SDL's sums are sure",
         Polygon({{10, 3e6f}, {90, 3e6f}, {40, 3.1e6f}})},
        {"a corner far out the other way", Polygon({{-4097.5f, 10}, {90, 30}, {40, 100}})},
        {"a corner at infinity", Polygon({{10, 10}, {inf, 30}, {40, 100}})},
        {"a corner that is not a number", Polygon({{10, 10}, {90, nan}, {40, 100}})},
        {"too few corners", Polygon({{10, 10}, {90, 30}})},
    };
    // Taken once for all the cases, which share one surface, so a stray write by any of them shows
    // in the comparison after the loop.
    const std::vector<uint8_t> before = c.Bytes();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        bool blending = false;
        EXPECT_FALSE(
            FillPolygon(canvas, k.corners.data(), static_cast<int>(k.corners.size()), blending));
    }
    EXPECT_EQ(c.Bytes(), before);

    Canvas other(SDL_PIXELFORMAT_RGB565);
    ASSERT_NE(other.renderer, nullptr) << SDL_GetError();
    EXPECT_FALSE(ReadCanvas(other.renderer, other.surface, canvas));
    Canvas scaled(SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(scaled.renderer, nullptr) << SDL_GetError();
    // The format is one that was accepted above, so the scale alone must cause this refusal.
    SDL_RenderSetScale(scaled.renderer, 2, 2);
    EXPECT_FALSE(ReadCanvas(scaled.renderer, scaled.surface, canvas));
}

// The batch fills opaque polygons itself and hands the rest to SDL, in the order they came:
// a run mixing translucent ones, opaque ones, one of shaded corners, ones reaching far out, a
// rectangle (after which SDL blends the rest of its call) and a fill drawn by SDL outside the
// batch between them gives the pixels of SDL alone.
TEST_P(SoftwareTrianglesTest, TheBatchKeepsTheOrderOfDrawing) {
    Canvas ours(GetParam()), sdl(GetParam());
    ASSERT_TRUE(ours.renderer && sdl.renderer) << SDL_GetError();
    std::vector<SDL_Vertex> shaded = Polygon({{0, 100}, {150, 90}, {70, 150}});
    shaded[2].color = {0, 0, 255, 255};
    // The order matters: opaque polygons that the batch fills itself stand between ones it must
    // hand over, and they overlap, so a polygon drawn too early or too late leaves different
    // pixels. The loop below also relies on the position of the third one.
    const std::vector<std::vector<SDL_Vertex>> polygons = {
        Polygon({{10, 10}, {120, 20}, {60, 120}}, {250, 0, 0, 255}),
        Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {0, 250, 0, 128}),
        Polygon({{30, 30}, {140, 50}, {90, 140}, {20, 110}}, {0, 0, 250, 255}),
        shaded,
        Polygon({{5, 60}, {9000, 70}, {5, 80}}, {90, 90, 20, 255}),
        Polygon({{50, 40}, {150, 40}, {150, 150}, {50, 150}}, {250, 250, 0, 255}),
        Polygon({{60, 60}, {100, 70}, {70, 100}}, {10, 200, 200, 255}),
        Polygon({{40, 0}, {160, 60}, {40, 120}}, {40, 40, 40, 100}),
        Polygon({{60, 60}, {100, 70}, {70, 100}}, {10, 200, 200, 255}),
        // Far out and a rectangle at once: SDL's own call switches blending on.
        Polygon({{-5000, 10}, {20, 10}, {20, 30}, {-5000, 30}, {-6000, 20}}, {1, 99, 5, 255}),
        Polygon({{70, 5}, {150, 25}, {90, 60}}, {210, 30, 140, 255}),
    };
    const SDL_Rect between{20, 20, 70, 30};
    const SDL_Rect clip{5, 5, 140, 140};
    std::vector<long> triangles;
    for (Canvas* c : {&ours, &sdl}) {
        SDL_RenderSetClipRect(c->renderer, &clip);
        GeometryBatch batch(c->renderer);
        // Only our batch is given the surface to write into. The other sends everything through
        // SDL and so supplies the expected pixels.
        if (c == &ours) batch.SetTarget(c->surface);
        for (size_t i = 0; i < polygons.size(); ++i) {
            batch.Add(nullptr, polygons[i].data(), static_cast<int>(polygons[i].size()));
            // The direct fill comes after the third polygon. Without the flush before it, polygons
            // still held in the batch would land on top of it. Its alpha of 90 mixes with what
            // lies beneath, so a wrong order shows in the pixels, and it leaves the renderer's
            // blend mode changed before the batch takes up the other eight polygons.
            if (i == 2) {
                // Drawn another way: the batch is flushed first.
                batch.Flush();
                SDL_SetRenderDrawColor(c->renderer, 255, 255, 255, 90);
                SDL_SetRenderDrawBlendMode(c->renderer, SDL_BLENDMODE_BLEND);
                SDL_RenderFillRect(c->renderer, &between);
            }
        }
        // Two steps are needed: the batch first gives up what it holds, then SDL carries out what
        // it has queued. Only then do the surfaces hold the final pixels.
        batch.Flush();
        SDL_RenderFlush(c->renderer);
        triangles.push_back(batch.TriangleCount());
    }
    EXPECT_TRUE(SameBytes(ours, sdl));
    // Triangles that the batch fills itself must be counted just like those it hands to SDL.
    EXPECT_EQ(triangles[0], triangles[1]);
}

// Within one call, what follows a rectangle is drawn as SDL draws it once it has switched
// blending on: rectangles, fans and triangles in turn, some reaching so far out that SDL
// draws them, on both formats (RGB888's top byte shows the difference).
TEST_P(SoftwareTrianglesTest, AfterARectangleTheRestOfTheCallIsDrawnAsSdlBlendsIt) {
    const SDL_Color red{230, 20, 20, 255}, blue{20, 20, 230, 255}, grey{90, 90, 90, 255};
    // The cases differ in what comes before the last triangle: a real rectangle switches blending
    // on for it, one with both sides at x 50 does not. The far-out shapes make the batch pass part
    // of the run to SDL, and the state must still carry across that change of hands.
    const struct {
        const char* what;
        std::vector<std::vector<SDL_Vertex>> polygons;
    } cases[] = {
        {"a rectangle, then a triangle",
         {Polygon({{10, 10}, {60, 10}, {60, 60}, {10, 60}}, red),
          Polygon({{30, 30}, {140, 50}, {90, 140}}, blue)}},
        {"a rectangle and a triangle in one fan, then a triangle",
         {Polygon({{10, 10}, {60, 10}, {60, 60}, {10, 60}, {0, 40}}, red),
          Polygon({{30, 30}, {140, 50}, {90, 140}}, blue)}},
        {"a triangle, then a rectangle, then a triangle",
         {Polygon({{30, 30}, {140, 50}, {90, 140}}, blue),
          Polygon({{10, 10}, {60, 10}, {60, 60}, {10, 60}}, red),
          Polygon({{100, 100}, {150, 110}, {110, 150}}, grey)}},
        {"a rectangle of no width switches nothing",
         {Polygon({{50, 10}, {50, 10}, {50, 80}, {50, 80}}, red),
          Polygon({{30, 30}, {140, 50}, {90, 140}}, blue)}},
        {"a rectangle far out, then a triangle",
         {Polygon({{-5000, 10}, {20, 10}, {20, 30}, {-5000, 30}}, red),
          Polygon({{30, 30}, {140, 50}, {90, 140}}, blue)}},
        {"a rectangle, then a triangle far out, then one near",
         {Polygon({{10, 10}, {60, 10}, {60, 60}, {10, 60}}, red),
          Polygon({{30, 30}, {6000, 50}, {90, 140}}, blue),
          Polygon({{100, 100}, {150, 110}, {110, 150}}, grey)}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Canvas ours(GetParam()), sdl(GetParam());
        ASSERT_TRUE(ours.renderer && sdl.renderer) << SDL_GetError();
        for (Canvas* c : {&ours, &sdl}) {
            GeometryBatch batch(c->renderer);
            if (c == &ours) batch.SetTarget(c->surface);
            // No flush comes between the polygons, since it would end the call and with it the
            // blending that a rectangle has switched on.
            for (const std::vector<SDL_Vertex>& p : k.polygons) {
                batch.Add(nullptr, p.data(), static_cast<int>(p.size()));
            }
            batch.Flush();
            SDL_RenderFlush(c->renderer);
        }
        EXPECT_TRUE(SameBytes(ours, sdl));
    }
}

}  // namespace
}  // namespace taxi::sdl
