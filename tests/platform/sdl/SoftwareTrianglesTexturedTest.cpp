// Textured polygons drawn into the software renderer's pixels must give exactly the pixels of
// SDL's own SDL_RenderGeometry with a blending texture: each case is drawn both ways on twin
// surfaces of noise, from twin textures, and the two compared byte for byte.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/sdl/GeometryBatch.h"
#include "platform/sdl/SoftwareTriangles.h"
#include "support/SoftwareSurface.h"

namespace taxi::sdl {
namespace {

constexpr int kSize = 160;

// A picture of `w` x `h` texels with runs of clear and of opaque texels and every alpha
// between, each texel of its own colour, so that a texel taken one off shows.
std::vector<uint32_t> Picture(int w, int h) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    uint32_t seed = 4242;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t run = static_cast<uint32_t>(x + 3 * y) % 19;
            const uint32_t a = run < 6 ? 0 : run < 12 ? 255 : seed >> 24;
            const uint32_t rgb = (static_cast<uint32_t>(x) * 37 + 11) % 256 << 16 |
                                 (static_cast<uint32_t>(y) * 53 + 7) % 256 << 8 | (seed >> 8 & 255);
            pixels[static_cast<size_t>(y) * w + x] = a << 24 | rgb;
        }
    }
    return pixels;
}

// A surface of the format, its software renderer and a picture made for it as the game makes
// its pictures (streaming, blending).
struct Canvas : testing::SoftwareSurface {
    explicit Canvas(Uint32 format, int w = 48, int h = 40) : SoftwareSurface(format, kSize, 99) {
        if (!renderer) return;
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    w, h);
        if (!texture) return;
        const std::vector<uint32_t> pixels = Picture(w, h);
        SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    ~Canvas() {
        if (texture) SDL_DestroyTexture(texture);
    }
    void Place(const SDL_Rect* viewport, const SDL_Rect* clip) const {
        SDL_RenderSetViewport(renderer, viewport);
        SDL_RenderSetClipRect(renderer, clip);
    }
    bool Ready() const { return renderer && texture; }
    SDL_Texture* texture = nullptr;
};

void DrawWithSdl(const Canvas& c, const std::vector<SDL_Vertex>& corners) {
    std::vector<int> indices;
    for (int i = 1; i + 1 < static_cast<int>(corners.size()); ++i) {
        indices.insert(indices.end(), {0, i, i + 1});
    }
    SDL_RenderGeometry(c.renderer, c.texture, corners.data(), static_cast<int>(corners.size()),
                       indices.data(), static_cast<int>(indices.size()));
    SDL_RenderFlush(c.renderer);
}

::testing::AssertionResult DrawnWithUs(const Canvas& c, const std::vector<SDL_Vertex>& corners) {
    SoftwareCanvas canvas;
    SoftwareTexture texture;
    if (!ReadCanvas(c.renderer, c.surface, canvas) || !ReadTexture(c.texture, texture)) {
        return ::testing::AssertionFailure() << "the canvas or the texture cannot be read";
    }
    if (!BlitPolygon(canvas, texture, corners.data(), static_cast<int>(corners.size()))) {
        return ::testing::AssertionFailure() << "the polygon was left to SDL";
    }
    return ::testing::AssertionSuccess();
}

using testing::SameBytes;

struct Corner {
    SDL_FPoint at;
    SDL_FPoint uv;
};

std::vector<SDL_Vertex> Polygon(std::initializer_list<Corner> corners,
                                SDL_Color colour = {255, 255, 255, 255}) {
    std::vector<SDL_Vertex> out;
    for (const Corner& c : corners) out.push_back({c.at, colour, c.uv});
    return out;
}

std::string Describe(const std::vector<SDL_Vertex>& corners) {
    std::string out;
    for (const SDL_Vertex& v : corners) {
        out += "(" + std::to_string(v.position.x) + ", " + std::to_string(v.position.y) + " / " +
               std::to_string(v.tex_coord.x) + ", " + std::to_string(v.tex_coord.y) + ") ";
    }
    return out;
}

class SoftwareTrianglesTexturedTest : public ::testing::TestWithParam<Uint32> {};

// Each case drawn on fresh surfaces: where SDL's walk over the texture shows.
TEST_P(SoftwareTrianglesTexturedTest, PolygonsTakeTheTexelsSdlWouldTake) {
    struct Case {
        const char* what;
        std::vector<SDL_Vertex> corners;
        bool clip = false;
        SDL_Rect clipRect{};
        bool viewport = false;
        SDL_Rect viewportRect{};
    };
    const SDL_Color tint{200, 90, 30, 255}, faded{255, 255, 255, 130}, both{60, 200, 120, 77};
    // A picture turned a little, as a car's is: two triangles sharing an edge.
    auto turned = [](SDL_Color colour, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
        return Polygon({{{40.3f, 12.6f}, {u0, v0}},
                        {{131.8f, 41.2f}, {u1, v0}},
                        {{108.1f, 122.9f}, {u1, v1}},
                        {{17.4f, 95.5f}, {u0, v1}}},
                       colour);
    };
    const Case cases[] = {
        {"a picture turned a little", turned({255, 255, 255, 255})},
        {"the picture tinted", turned(tint)},
        {"the picture faded", turned(faded)},
        {"tinted and faded", turned(both)},
        {"faded away", turned({255, 255, 255, 0})},
        {"a part of the picture", turned({255, 255, 255, 255}, 0.25f, 0.1f, 0.7f, 0.85f)},
        {"mirrored both ways", turned({255, 255, 255, 255}, 1, 1, 0, 0)},
        {"wound the other way", Polygon({{{17.4f, 95.5f}, {0, 1}},
                                         {{108.1f, 122.9f}, {1, 1}},
                                         {{131.8f, 41.2f}, {1, 0}},
                                         {{40.3f, 12.6f}, {0, 0}}})},
        {"one triangle on whole pixels",
         Polygon({{{10, 10}, {0, 0}}, {{150, 30}, {1, 0.2f}}, {{60, 150}, {0.4f, 1}}})},
        {"corners on half pixels",
         Polygon({{{10.5f, 10.5f}, {0, 0}}, {{150.5f, 30.5f}, {1, 0}}, {{60.5f, 150.5f}, {0, 1}}})},
        {"a few texels over many pixels",
         Polygon({{{5, 20}, {0.4f, 0.4f}}, {{150, 5}, {0.5f, 0.4f}}, {{120, 155}, {0.5f, 0.5f}}})},
        {"many texels over few pixels",
         Polygon({{{70, 70}, {0, 0}}, {{81, 72}, {1, 0}}, {{73, 83}, {1, 1}}})},
        {"one texture column across the triangle",
         Polygon({{{10, 10}, {0.5f, 0}}, {{150, 30}, {0.5f, 0.5f}}, {{60, 150}, {0.5f, 1}}})},
        {"a hexagon fan", Polygon({{{60, 10}, {0.5f, 0}},
                                   {{110, 35}, {1, 0.25f}},
                                   {{112, 95}, {1, 0.75f}},
                                   {{60, 120}, {0.5f, 1}},
                                   {{10, 97}, {0, 0.75f}},
                                   {{9, 35}, {0, 0.25f}}})},
        {"a sliver", Polygon({{{5, 5}, {0, 0}}, {{150, 9}, {1, 0}}, {{150, 10}, {1, 1}}})},
        {"partly off every side",
         Polygon(
             {{{-40, 80}, {0, 0}}, {{80, -50}, {1, 0}}, {{210, 70}, {1, 1}}, {{90, 230}, {0, 1}}})},
        {"three corners in a line",
         Polygon({{{10, 10}, {0, 0}}, {{50, 50}, {1, 0}}, {{90, 90}, {1, 1}}})},
        {"under a clip rectangle", turned(tint), true, {25, 17, 90, 101}},
        {"in a viewport moved off the corner", turned(both), false, {}, true, {31, 22, 100, 90}},
        {"clip and viewport", turned(faded), true, {5, 9, 60, 50}, true, {31, 22, 100, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas ours(GetParam()), sdl(GetParam());
        ASSERT_TRUE(ours.Ready() && sdl.Ready()) << SDL_GetError();
        for (const Canvas* canvas : {&ours, &sdl}) {
            canvas->Place(c.viewport ? &c.viewportRect : nullptr, c.clip ? &c.clipRect : nullptr);
        }
        ASSERT_TRUE(DrawnWithUs(ours, c.corners));
        DrawWithSdl(sdl, c.corners);
        EXPECT_TRUE(SameBytes(ours, sdl));
    }
}

// A few thousand polygons of three to six corners anywhere around the surface, small and
// large, with any texture coordinates and colours (half of them white), under changing clip
// rectangles and viewports, each drawn over the last and the surfaces compared after each.
TEST_P(SoftwareTrianglesTexturedTest, RandomPolygonsMatchSdlPixelForPixel) {
    std::mt19937 random(20261225);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    // Pictures of a few sizes, the small ones magnified and the large ones shrunk.
    for (const SDL_Point size : {SDL_Point{48, 40}, SDL_Point{5, 3}, SDL_Point{300, 260}}) {
        Canvas ours(GetParam(), size.x, size.y), sdl(GetParam(), size.x, size.y);
        ASSERT_TRUE(ours.Ready() && sdl.Ready()) << SDL_GetError();
        int leftOut = 0;
        for (int n = 0; n < 1500; ++n) {
            if (n % 50 == 0) {
                SDL_Rect viewport{static_cast<int>(random() % 40), static_cast<int>(random() % 40),
                                  40 + static_cast<int>(random() % 120),
                                  40 + static_cast<int>(random() % 120)};
                SDL_Rect clip{static_cast<int>(random() % 60) - 10,
                              static_cast<int>(random() % 60) - 10,
                              static_cast<int>(random() % 150), static_cast<int>(random() % 150)};
                const int kind = static_cast<int>(random() % 4);
                for (const Canvas* c : {&ours, &sdl}) {
                    c->Place(kind & 1 ? &viewport : nullptr, kind & 2 ? &clip : nullptr);
                }
            }
            const int count = 3 + static_cast<int>(random() % 4);
            const float reach = random() % 3 == 0 ? 150 : 30;
            const float cx = uniform(-30, kSize + 30), cy = uniform(-30, kSize + 30);
            SDL_Color colour{255, 255, 255, 255};
            if (random() % 2) {
                colour = {static_cast<Uint8>(random()), static_cast<Uint8>(random()),
                          static_cast<Uint8>(random()), static_cast<Uint8>(random())};
            }
            std::vector<SDL_Vertex> corners;
            for (int i = 0; i < count; ++i) {
                // Texture corners on the picture's edges now and then, as whole pictures have.
                auto coordinate = [&] {
                    const int pick = static_cast<int>(random() % 4);
                    return pick == 0 ? 0.0f : pick == 1 ? 1.0f : uniform(0, 1);
                };
                const float u = coordinate(), v = coordinate();
                corners.push_back(
                    {{uniform(cx - reach, cx + reach), uniform(cy - reach, cy + reach)},
                     colour,
                     {u, v}});
            }
            // A triangle whose texture corners all lie on the picture's right or bottom edge
            // makes SDL read past it: such polygons are left to SDL, and left out here.
            SoftwareCanvas canvas;
            SoftwareTexture texture;
            ASSERT_TRUE(ReadCanvas(ours.renderer, ours.surface, canvas));
            ASSERT_TRUE(ReadTexture(ours.texture, texture));
            if (!BlitPolygon(canvas, texture, corners.data(), static_cast<int>(corners.size()))) {
                ++leftOut;
                continue;
            }
            DrawWithSdl(sdl, corners);
            ASSERT_TRUE(SameBytes(ours, sdl)) << "polygon " << n << ": " << Describe(corners);
        }
        EXPECT_LT(leftOut, 150);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SoftwareTrianglesTexturedTest,
                         ::testing::Values(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888),
                         [](const auto& info) {
                             return info.param == SDL_PIXELFORMAT_ARGB8888 ? "ARGB8888" : "RGB888";
                         });

// What SDL's walk could not be matched on is left to it: nothing is drawn.
TEST(SoftwareTrianglesTextured, LeavesToSdlWhatItCannotMatch) {
    Canvas c(SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(c.Ready()) << SDL_GetError();
    SoftwareCanvas canvas;
    SoftwareTexture texture;
    ASSERT_TRUE(ReadCanvas(c.renderer, c.surface, canvas));
    ASSERT_TRUE(ReadTexture(c.texture, texture));
    EXPECT_EQ(texture.width, 48);
    EXPECT_EQ(texture.height, 40);
    auto triangle = [](SDL_FPoint uv) {
        return Polygon({{{10, 10}, {0, 0}}, {{90, 30}, uv}, {{40, 100}, {0, 1}}});
    };
    std::vector<SDL_Vertex> shaded = triangle({1, 0});
    shaded[1].color.g = 0;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<SDL_Vertex> corners;
    } cases[] = {
        {"corners of different colours", shaded},
        {"a texture coordinate past 1", triangle({1.01f, 0})},
        {"a texture coordinate below 0", triangle({-0.01f, 0})},
        {"a texture coordinate that is not a number", triangle({nan, 0})},
        {"every corner on the picture's right edge",
         Polygon({{{10, 10}, {1, 0}}, {{90, 30}, {1, 0.5f}}, {{40, 100}, {1, 1}}})},
        {"an axis-aligned rectangle, which SDL copies",
         Polygon({{{10, 10}, {0, 0}}, {{90, 10}, {1, 0}}, {{90, 70}, {1, 1}}, {{10, 70}, {0, 1}}})},
        {"a corner far out",
         Polygon({{{10, 10}, {0, 0}}, {{90, 30}, {1, 0}}, {{40, 5000}, {0, 1}}})},
        {"too few corners", Polygon({{{10, 10}, {0, 0}}, {{90, 30}, {1, 0}}})},
    };
    const std::vector<uint8_t> before = c.Bytes();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_FALSE(
            BlitPolygon(canvas, texture, k.corners.data(), static_cast<int>(k.corners.size())));
    }
    EXPECT_EQ(c.Bytes(), before);

    // Textures whose pixels are not kept as the game's pictures are, or that do not blend.
    const struct {
        const char* what;
        Uint32 format;
        int access;
        SDL_BlendMode blend;
    } textures[] = {
        {"static", SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, SDL_BLENDMODE_BLEND},
        {"another format", SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
         SDL_BLENDMODE_BLEND},
        {"not blending", SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, SDL_BLENDMODE_NONE},
        {"adding", SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, SDL_BLENDMODE_ADD},
    };
    for (const auto& t : textures) {
        SCOPED_TRACE(t.what);
        SDL_Texture* other = SDL_CreateTexture(c.renderer, t.format, t.access, 8, 8);
        ASSERT_NE(other, nullptr) << SDL_GetError();
        SDL_SetTextureBlendMode(other, t.blend);
        SoftwareTexture read;
        EXPECT_FALSE(ReadTexture(other, read));
        SDL_DestroyTexture(other);
    }
    EXPECT_FALSE(ReadTexture(nullptr, texture));
}

// The batch draws textured polygons itself and hands the rest to SDL, in the order they came:
// pictures, opaque and translucent polygons without a texture, a picture SDL copies as a
// rectangle, one of shaded corners and a fill by SDL outside the batch between them give the
// pixels of SDL alone.
TEST_P(SoftwareTrianglesTexturedTest, TheBatchKeepsTheOrderOfDrawing) {
    Canvas ours(GetParam()), sdl(GetParam());
    ASSERT_TRUE(ours.Ready() && sdl.Ready()) << SDL_GetError();
    const SDL_Color white{255, 255, 255, 255};
    std::vector<SDL_Vertex> shaded =
        Polygon({{{0, 100}, {0, 0}}, {{150, 90}, {1, 0}}, {{70, 150}, {1, 1}}, {{5, 140}, {0, 1}}});
    shaded[2].color = {0, 0, 255, 200};
    const struct {
        bool textured;
        std::vector<SDL_Vertex> corners;
    } polygons[] = {
        {true,
         Polygon(
             {{{10, 10}, {0, 0}}, {{120, 25}, {1, 0}}, {{100, 130}, {1, 1}}, {{5, 110}, {0, 1}}})},
        {false,
         Polygon({{{30, 30}, {0, 0}}, {{140, 50}, {0, 0}}, {{90, 140}, {0, 0}}}, {0, 0, 250, 255})},
        {true,
         Polygon({{{40, 0}, {0.2f, 0.1f}}, {{160, 60}, {0.9f, 0.3f}}, {{40, 120}, {0.3f, 0.95f}}},
                 {250, 120, 10, 160})},
        {true, shaded},
        {false,
         Polygon({{{0, 0}, {0, 0}}, {{100, 0}, {0, 0}}, {{100, 100}, {0, 0}}}, {0, 250, 0, 128})},
        // Copied by SDL as a picture, tinted: SDL leaves the tint on the texture.
        {true,
         Polygon({{{20, 60}, {0, 0}}, {{90, 60}, {1, 0}}, {{90, 150}, {1, 1}}, {{20, 150}, {0, 1}}},
                 {90, 250, 90, 255})},
        {true, Polygon({{{70, 5}, {1, 0}}, {{150, 25}, {0, 0}}, {{90, 60}, {0.5f, 1}}}, white)},
    };
    const SDL_Rect between{20, 20, 70, 30};
    const SDL_Rect clip{5, 5, 140, 140};
    std::vector<long> triangles;
    for (Canvas* c : {&ours, &sdl}) {
        SDL_RenderSetClipRect(c->renderer, &clip);
        GeometryBatch batch(c->renderer);
        if (c == &ours) batch.SetTarget(c->surface);
        for (size_t i = 0; i < std::size(polygons); ++i) {
            const auto& p = polygons[i];
            batch.Add(p.textured ? c->texture : nullptr, p.corners.data(),
                      static_cast<int>(p.corners.size()));
            if (i == 2) {
                batch.Flush();
                SDL_SetRenderDrawColor(c->renderer, 255, 255, 255, 90);
                SDL_SetRenderDrawBlendMode(c->renderer, SDL_BLENDMODE_BLEND);
                SDL_RenderFillRect(c->renderer, &between);
            }
        }
        batch.Flush();
        SDL_RenderFlush(c->renderer);
        triangles.push_back(batch.TriangleCount());
    }
    EXPECT_TRUE(SameBytes(ours, sdl));
    EXPECT_EQ(triangles[0], triangles[1]);
}

}  // namespace
}  // namespace taxi::sdl
