// Blended fills written into the software renderer's pixels must give exactly the pixels of
// SDL's own SDL_RenderFillRectF: each case is drawn both ways on twin surfaces and the two
// compared byte for byte.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/sdl/SoftwareFill.h"
#include "support/SoftwareSurface.h"

namespace taxi::sdl {
namespace {

constexpr int kSize = 256;

// A surface of the format and its software renderer, drawing blended.
struct Canvas : testing::SoftwareSurface {
    explicit Canvas(Uint32 format) : SoftwareSurface(format, kSize, 12345) {
        if (renderer) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    }
};

void FillWithSdl(Canvas& c, const SDL_FRect& rect, SDL_Color colour) {
    SDL_SetRenderDrawColor(c.renderer, colour.r, colour.g, colour.b, colour.a);
    SDL_RenderFillRectF(c.renderer, &rect);
    SDL_RenderFlush(c.renderer);
}

using testing::SameBytes;

class SoftwareFillTest : public ::testing::TestWithParam<Uint32> {};

// Every destination value under every alpha: row y is filled with alpha y (and a colour
// that changes with it) over pixels whose channels run through 0..255.
TEST_P(SoftwareFillTest, EveryValueUnderEveryAlphaBlendsAsSdlDoes) {
    Canvas ours(GetParam()), sdl(GetParam());
    ASSERT_TRUE(ours.renderer && sdl.renderer) << SDL_GetError();
    for (Canvas* c : {&ours, &sdl}) {
        for (int y = 0; y < kSize; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(c->surface->pixels) +
                                                    y * c->surface->pitch);
            for (int x = 0; x < kSize; ++x) {
                const auto v = static_cast<uint32_t>(x);
                row[x] = (255 - v) << 24 | v << 16 | ((v * 7) & 255) << 8 | (255 - v);
            }
        }
    }
    for (int y = 0; y < kSize; ++y) {
        const SDL_FRect rect{0, static_cast<float>(y), kSize, 1};
        const SDL_Color colour{static_cast<Uint8>(y * 3), static_cast<Uint8>(255 - y),
                               static_cast<Uint8>(y * 11), static_cast<Uint8>(y)};
        ASSERT_TRUE(FillBlendedRect(ours.renderer, ours.surface, rect, colour));
        FillWithSdl(sdl, rect, colour);
    }
    EXPECT_TRUE(SameBytes(ours, sdl));
}

// Where the fill lands: fractional corners and sizes, rectangles partly or wholly outside,
// too thin to cover a pixel, under a clip rectangle and a viewport moved off the corner.
TEST_P(SoftwareFillTest, TheRectangleCoversThePixelsSdlWouldFill) {
    struct Case {
        const char* what;
        SDL_FRect rect;
        SDL_Color colour;
        bool clip = false;
        SDL_Rect clipRect{};
        bool viewport = false;
        SDL_Rect viewportRect{};
    };
    const Case cases[] = {
        {"the whole surface", {0, 0, kSize, kSize}, {13, 18, 31, 77}},
        {"fractional corner and size", {10.7f, 3.2f, 33.9f, 101.5f}, {200, 40, 90, 128}},
        {"an odd width (the tail of a row)", {1, 1, 7, 5}, {255, 255, 255, 200}},
        {"partly off every side", {-20.5f, -9, kSize + 60, kSize + 30}, {0, 0, 0, 1}},
        {"wholly outside", {kSize + 5.0f, 10, 40, 40}, {90, 90, 90, 90}},
        {"thinner than a pixel", {50.2f, 60.6f, 0.3f, 0.2f}, {250, 10, 10, 254}},
        {"opaque", {30, 30, 61, 17}, {1, 2, 3, 255}},
        {"fully transparent", {30, 30, 61, 17}, {200, 100, 50, 0}},
        {"under a clip rectangle",
         {0, 0, kSize, kSize},
         {20, 30, 40, 140},
         true,
         {17, 40, 150, 91}},
        {"clip and viewport",
         {-5, 12.5f, 300, 70},
         {120, 60, 30, 99},
         true,
         {3, 4, 100, 50},
         true,
         {21, 33, 180, 150}},
        {"a viewport alone",
         {5, 5, 500, 500},
         {5, 200, 5, 66},
         false,
         {},
         true,
         {100, 120, 90, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas ours(GetParam()), sdl(GetParam());
        ASSERT_TRUE(ours.renderer && sdl.renderer) << SDL_GetError();
        for (Canvas* canvas : {&ours, &sdl}) {
            if (c.viewport) SDL_RenderSetViewport(canvas->renderer, &c.viewportRect);
            if (c.clip) SDL_RenderSetClipRect(canvas->renderer, &c.clipRect);
        }
        ASSERT_TRUE(FillBlendedRect(ours.renderer, ours.surface, c.rect, c.colour));
        FillWithSdl(sdl, c.rect, c.colour);
        EXPECT_TRUE(SameBytes(ours, sdl));
    }
}

// What is queued before the fill is drawn before it, as with SDL's own fill.
TEST_P(SoftwareFillTest, DrawsAfterWhatTheRendererHasQueued) {
    Canvas ours(GetParam()), sdl(GetParam());
    ASSERT_TRUE(ours.renderer && sdl.renderer) << SDL_GetError();
    const SDL_Rect under{20, 20, 100, 100};
    for (Canvas* c : {&ours, &sdl}) {
        SDL_SetRenderDrawColor(c->renderer, 250, 200, 10, 255);
        SDL_RenderFillRect(c->renderer, &under);
    }
    const SDL_FRect over{0, 0, 80, 80};
    ASSERT_TRUE(FillBlendedRect(ours.renderer, ours.surface, over, {0, 0, 80, 150}));
    FillWithSdl(sdl, over, {0, 0, 80, 150});
    EXPECT_TRUE(SameBytes(ours, sdl));
}

INSTANTIATE_TEST_SUITE_P(Formats, SoftwareFillTest,
                         ::testing::Values(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888),
                         [](const auto& info) {
                             return info.param == SDL_PIXELFORMAT_ARGB8888 ? "ARGB8888" : "RGB888";
                         });

// Where the result could differ from SDL's, the fill is left to SDL: nothing is drawn.
TEST(SoftwareFill, LeavesToSdlWhatItCannotMatch) {
    const SDL_FRect rect{0, 0, 64, 64};
    const SDL_Color colour{10, 20, 30, 100};
    {
        Canvas other(SDL_PIXELFORMAT_RGB565);
        ASSERT_NE(other.renderer, nullptr) << SDL_GetError();
        const std::vector<uint8_t> before = other.Bytes();
        EXPECT_FALSE(FillBlendedRect(other.renderer, other.surface, rect, colour));
        EXPECT_EQ(other.Bytes(), before);
    }
    {
        Canvas scaled(SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(scaled.renderer, nullptr) << SDL_GetError();
        SDL_RenderSetScale(scaled.renderer, 2, 2);
        const std::vector<uint8_t> before = scaled.Bytes();
        EXPECT_FALSE(FillBlendedRect(scaled.renderer, scaled.surface, rect, colour));
        EXPECT_EQ(scaled.Bytes(), before);
    }
    {
        Canvas unblended(SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(unblended.renderer, nullptr) << SDL_GetError();
        SDL_SetRenderDrawBlendMode(unblended.renderer, SDL_BLENDMODE_NONE);
        const std::vector<uint8_t> before = unblended.Bytes();
        EXPECT_FALSE(FillBlendedRect(unblended.renderer, unblended.surface, rect, colour));
        EXPECT_EQ(unblended.Bytes(), before);
    }
    // A renderer of its own surface, not of a window: no target to write into.
    Canvas memory(SDL_PIXELFORMAT_ARGB8888);
    EXPECT_EQ(SoftwareTarget(memory.renderer), nullptr);
    EXPECT_FALSE(FillBlendedRect(memory.renderer, nullptr, rect, colour));
}

}  // namespace
}  // namespace taxi::sdl
