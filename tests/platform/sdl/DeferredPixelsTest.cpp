// What is gathered and then drawn by several threads side by side, each into its own bands of
// rows, must give the pixels of drawing each thing at once: twin surfaces get the same
// drawing calls, one at once and one gathered, and are compared byte for byte.

#include "platform/sdl/DeferredPixels.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/sdl/GeometryBatch.h"
#include "platform/sdl/SoftwareBlit.h"
#include "platform/sdl/SoftwareFill.h"
#include "support/SoftwareSurface.h"

namespace taxi::sdl {
namespace {

constexpr int kSize = 160;

uint32_t Next(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

float Coordinate(uint32_t& seed, int from, int to) {
    return static_cast<float>(from) + static_cast<float>(Next(seed) % (100 * (to - from))) / 100;
}

// Every row of [y0, y1) is owned by exactly one part, the one its band falls to, and each
// part's runs come in order without overlapping.
TEST(DeferredPixels, EveryRowIsOwnedByTheOnePartItsBandFallsTo) {
    const struct {
        int parts, bandRows, bandFrom, y0, y1;
    } cases[] = {
        {1, 16, 0, 0, 160},  {2, 16, 0, 0, 160},   {3, 16, 0, 5, 77},
        {2, 16, 40, 0, 160}, {3, 16, -7, -30, 50}, {4, 16, 9, 9, 9},
        {2, 8, 3, 100, 101}, {3, 16, 200, 0, 64},  {2, 16, 0, -100, -40},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.parts << " parts from row " << k.bandFrom
                                          << ", rows " << k.y0 << " to " << k.y1);
        std::map<int, int> owner;
        for (int part = 0; part < k.parts; ++part) {
            SoftwareCanvas c;
            c.parts = k.parts;
            c.part = part;
            c.bandRows = k.bandRows;
            c.bandFrom = k.bandFrom;
            int last = INT32_MIN;
            ForOwnedRows(c, k.y0, k.y1, [&](int from, int to) {
                ASSERT_LT(from, to);
                ASSERT_GE(from, last);
                last = to;
                for (int y = from; y < to; ++y) {
                    ASSERT_FALSE(owner.contains(y)) << "row " << y;
                    owner[y] = part;
                    const int offset = y - k.bandFrom;
                    const int band = offset >= 0 ? offset / k.bandRows
                                                 : -((-offset + k.bandRows - 1) / k.bandRows);
                    EXPECT_EQ(((band % k.parts) + k.parts) % k.parts, part) << "row " << y;
                }
            });
        }
        EXPECT_EQ(static_cast<int>(owner.size()), std::max(0, k.y1 - k.y0));
        SoftwareCanvas none;
        none.parts = 0;
        ForOwnedRows(none, k.y0, k.y1, [](int, int) { ADD_FAILURE() << "no part owns rows"; });
    }
}

// A surface of the format with its software renderer, pictures made for it (one of nearest
// and one of linear scaling), and a batch for its polygons.
struct Canvas : testing::SoftwareSurface {
    explicit Canvas(Uint32 format) : SoftwareSurface(format, kSize, 4242), batch(renderer) {
        // As the game's renderer draws: fills blend.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        uint32_t seed = 99;
        for (SDL_ScaleMode mode : {SDL_ScaleModeNearest, SDL_ScaleModeLinear}) {
            SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                               PictureAccess(renderer), 24, 20);
            std::vector<uint32_t> pixels(24 * 20);
            for (uint32_t& p : pixels) {
                const uint32_t kind = Next(seed) % 4;
                const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : Next(seed) % 256;
                p = alpha << 24 | (Next(seed) & 0xffffff);
            }
            SDL_UpdateTexture(t, nullptr, pixels.data(), 24 * 4);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, mode);
            textures.push_back(t);
        }
    }
    ~Canvas() {
        for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    }
    std::vector<SDL_Texture*> textures;
    GeometryBatch batch;
};

// The flat layer's stand-in: rows [begin, end) painted opaquely, each pixel its own colour.
void PaintRows(const SDL_Surface* s, int begin, int end) {
    for (int y = begin; y < end; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < kSize; ++x) row[x] = 0xff000000u | static_cast<uint32_t>(y * 977 + x);
    }
}

// One random drawing call, the same on both canvases: polygons (opaque, textured,
// translucent, rectangles, far out), copies (at their size, modulated, scaled, from a
// picture SDL must stretch itself), translucent fills, and clip rectangles.
void DrawOne(Canvas& c, DeferredPixels* deferred, uint32_t& seed) {
    const uint32_t kind = Next(seed) % 9;
    SDL_Color colour{static_cast<uint8_t>(Next(seed)), static_cast<uint8_t>(Next(seed)),
                     static_cast<uint8_t>(Next(seed)), 255};
    if (kind <= 3) {
        SDL_Vertex v[6];
        int n = 3 + static_cast<int>(Next(seed) % 3);
        for (int i = 0; i < n; ++i) {
            v[i].position = {Coordinate(seed, -40, kSize + 40), Coordinate(seed, -40, kSize + 40)};
            v[i].color = colour;
            v[i].tex_coord = {Coordinate(seed, 0, 1), Coordinate(seed, 0, 1)};
        }
        SDL_Texture* texture = nullptr;
        if (kind == 1) {
            texture = c.textures[0];
        } else if (kind == 2) {
            v[0].color.a = v[1].color.a = v[2].color.a = v[3].color.a = v[4].color.a =
                v[5].color.a = 120;  // translucent: drawn by SDL
        } else if (kind == 3) {
            const float x0 = Coordinate(seed, -10, 100), y0 = Coordinate(seed, -10, 100);
            const float x1 = x0 + Coordinate(seed, 1, 70), y1 = y0 + Coordinate(seed, 1, 70);
            const bool far = Next(seed) % 3 == 0;
            v[0].position = {x0, y0};
            v[1].position = {far ? 6000.0f : x1, y0};
            v[2].position = {far ? 6000.0f : x1, y1};
            v[3].position = {x0, y1};
            n = 4;
        }
        c.batch.Add(texture, v, n);
        return;
    }
    c.batch.Flush();
    if (kind <= 6) {
        SDL_Texture* texture = c.textures[kind == 6 ? 1 : 0];
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, Next(seed) % 2 ? 255 : static_cast<uint8_t>(Next(seed)));
        const bool scaled = kind >= 5;
        SDL_FRect to{static_cast<float>(static_cast<int>(Coordinate(seed, -20, kSize))),
                     static_cast<float>(static_cast<int>(Coordinate(seed, -20, kSize))), 24, 20};
        if (scaled) {
            to.w = static_cast<float>(1 + Next(seed) % 60);
            to.h = static_cast<float>(1 + Next(seed) % 60);
            to.x = std::max(0.0f, std::min(to.x, kSize - to.w));
            to.y = std::max(0.0f, std::min(to.y, kSize - to.h));
        }
        if (deferred) {
            deferred->CopyPicture(texture, nullptr, to);
        } else {
            CopyPicture(c.renderer, c.surface, texture, nullptr, to);
        }
    } else if (kind == 7) {
        const SDL_FRect rect{Coordinate(seed, -20, kSize), Coordinate(seed, -20, kSize),
                             Coordinate(seed, 0, 90), Coordinate(seed, 0, 90)};
        colour.a = static_cast<uint8_t>(Next(seed));
        if (deferred) {
            deferred->FillRect(rect, colour);
        } else if (!FillBlendedRect(c.renderer, c.surface, rect, colour)) {
            ADD_FAILURE() << "a fill the renderer can blend";
        }
    } else {
        const SDL_Rect clip{static_cast<int>(Next(seed) % 60), static_cast<int>(Next(seed) % 60),
                            60 + static_cast<int>(Next(seed) % 100),
                            60 + static_cast<int>(Next(seed) % 100)};
        SDL_RenderSetClipRect(c.renderer, Next(seed) % 3 == 0 ? nullptr : &clip);
    }
}

// Random runs of drawing over rows painted meanwhile, on three threads, against drawing at
// once, after every run.
TEST(DeferredPixels, GatheredAndDrawnInPartsGivesThePixelsOfDrawingAtOnce) {
    for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
        SCOPED_TRACE(format == SDL_PIXELFORMAT_ARGB8888 ? "ARGB8888" : "RGB888");
        Canvas now(format), later(format);
        ASSERT_TRUE(now.renderer && later.renderer) << SDL_GetError();
        render::RowWorkers workers(3);
        DeferredPixels deferred(workers);
        later.batch.SetTarget(later.surface);
        later.batch.SetDeferred(&deferred);
        now.batch.SetTarget(now.surface);
        uint32_t seed = 2024;
        for (int run = 0; run < 60; ++run) {
            SCOPED_TRACE(::testing::Message() << "run " << run);
            const int bandFrom = static_cast<int>(Next(seed) % 40);
            const bool rows = run % 3 != 2;
            for (Canvas* c : {&now, &later}) {
                SDL_RenderSetClipRect(c->renderer, nullptr);
                c->batch.SetTarget(c->surface);
            }
            if (rows) PaintRows(now.surface, bandFrom, kSize);
            const std::function<void(int)> paint = [&](int part) {
                workers.Bands(part, kSize - bandFrom, [&](int begin, int end) {
                    PaintRows(later.surface, bandFrom + begin, bandFrom + end);
                });
            };
            deferred.Begin(later.renderer, later.surface, bandFrom, rows ? &paint : nullptr);
            const int calls = 5 + static_cast<int>(Next(seed) % 40);
            uint32_t a = seed, b = seed;
            for (int i = 0; i < calls; ++i) {
                DrawOne(now, nullptr, a);
                DrawOne(later, &deferred, b);
            }
            now.batch.Flush();
            later.batch.Flush();
            deferred.End();
            SDL_RenderFlush(now.renderer);
            SDL_RenderFlush(later.renderer);
            seed = a;
            ASSERT_TRUE(testing::SameBytes(later, now));
        }
    }
}

}  // namespace
}  // namespace taxi::sdl
