// Blended copies written into the software renderer's pixels must give exactly the pixels of
// SDL's own SDL_RenderCopyF: each case is drawn both ways on twin surfaces, from twin
// textures, and the two compared byte for byte.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl/SoftwareBlit.h"
#include "platform/sdl/SoftwareFill.h"
#include "support/SoftwareSurface.h"

namespace taxi::sdl {
namespace {

constexpr int kSize = 256;

uint32_t Scramble(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed;
}

// A surface of the format, its software renderer, and a picture made for it.
struct Canvas : testing::SoftwareSurface {
    explicit Canvas(Uint32 format) : SoftwareSurface(format, kSize, 12345) {}
    ~Canvas() {
        if (texture) SDL_DestroyTexture(texture);
    }

    // The picture `pixels` (0xAARRGGBB, `w` x `h`), blending, with the modulation `mod`.
    bool MakePicture(const std::vector<uint32_t>& pixels, int w, int h,
                     SDL_Color mod = {255, 255, 255, 255},
                     SDL_TextureAccess access = SDL_TEXTUREACCESS_STREAMING,
                     Uint32 format = SDL_PIXELFORMAT_ARGB8888) {
        texture = SDL_CreateTexture(renderer, format, access, w, h);
        if (!texture) return false;
        SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(texture, mod.r, mod.g, mod.b);
        SDL_SetTextureAlphaMod(texture, mod.a);
        return true;
    }
    uint32_t* Row(int y) const {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                           y * surface->pitch);
    }
    SDL_Texture* texture = nullptr;
};

void CopyWithSdl(Canvas& c, const SDL_Rect* source, const SDL_FRect& to) {
    SDL_RenderCopyF(c.renderer, c.texture, source, &to);
    SDL_RenderFlush(c.renderer);
}

using testing::SameBytes;

// A picture of `w` x `h` pixels: every alpha from row to row (0 and 255 included) where
// `everyAlpha`, else from a repeatable sequence with runs of clear and of opaque pixels, as a
// text or a panel has.
std::vector<uint32_t> Picture(int w, int h, bool everyAlpha) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    uint32_t seed = 777;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const auto v = static_cast<uint32_t>(x);
            uint32_t a = static_cast<uint32_t>(y) & 255;
            if (!everyAlpha) {
                const uint32_t r = Scramble(seed) >> 24;
                a = x % 23 < 8 ? 0 : x % 23 < 15 ? 255 : r;
            }
            pixels[static_cast<size_t>(y) * w + x] =
                a << 24 | ((v * 7 + 3) & 255) << 16 | (255 - (v & 255)) << 8 | (v * 29 & 255);
        }
    }
    return pixels;
}

const SDL_Color kMods[] = {
    {255, 255, 255, 255},                        // none: SDL's per-pixel alpha blit
    {255, 255, 255, 128},                        // alpha: a fade
    {255, 255, 255, 1},   {100, 200, 255, 255},  // colour alone
    {0, 77, 254, 3},                             // both
    {255, 0, 255, 254},
};

class SoftwareBlitTest : public ::testing::TestWithParam<Uint32> {};

// Every target value under every alpha, with and without modulation: row y of the picture
// has alpha y and is copied over pixels whose channels run through 0..255, whole (four
// pixels at a time) and a column at a time (the plain form, which is all that a build
// without SSE2 runs).
TEST_P(SoftwareBlitTest, EveryValueUnderEveryAlphaBlendsAsSdlDoes) {
    const std::vector<uint32_t> picture = Picture(kSize, kSize, true);
    for (const SDL_Color& mod : kMods) {
        SCOPED_TRACE(::testing::Message() << "modulation " << int{mod.r} << ", " << int{mod.g}
                                          << ", " << int{mod.b} << ", " << int{mod.a});
        Canvas ours(GetParam()), columns(GetParam()), sdl(GetParam());
        ASSERT_TRUE(ours.renderer && columns.renderer && sdl.renderer) << SDL_GetError();
        for (Canvas* c : {&ours, &columns, &sdl}) {
            ASSERT_TRUE(c->MakePicture(picture, kSize, kSize, mod)) << SDL_GetError();
            for (int y = 0; y < kSize; ++y) {
                uint32_t* row = c->Row(y);
                for (int x = 0; x < kSize; ++x) {
                    const auto v = static_cast<uint32_t>(x);
                    row[x] = (255 - v) << 24 | v << 16 | ((v * 13) & 255) << 8 | (255 - v);
                }
            }
        }
        const SDL_FRect to{0, 0, kSize, kSize};
        ASSERT_TRUE(CopyBlended(ours.renderer, ours.surface, ours.texture, nullptr, to));
        for (int x = 0; x < kSize; ++x) {
            const SDL_Rect column{x, 0, 1, kSize};
            const SDL_FRect at{static_cast<float>(x), 0, 1, kSize};
            ASSERT_TRUE(
                CopyBlended(columns.renderer, columns.surface, columns.texture, &column, at));
        }
        CopyWithSdl(sdl, nullptr, to);
        EXPECT_TRUE(SameBytes(ours, sdl));
        EXPECT_TRUE(SameBytes(columns, sdl)) << "a column at a time";
    }
}

// Scaled copies of every alpha over every target value, with and without modulation: up,
// down, and by odd factors that skip and repeat texels, so that a texel taken one off shows.
TEST_P(SoftwareBlitTest, ScaledCopiesBlendEveryValueAsSdlDoes) {
    const std::vector<uint32_t> picture = Picture(kSize, kSize, true);
    const struct {
        SDL_Rect source;
        SDL_FRect to;
    } copies[] = {
        {{0, 0, kSize, kSize}, {0, 0, kSize - 3, kSize - 5}},
        {{0, 0, kSize, kSize}, {2.5f, 1, kSize - 2.5f, kSize - 1}},
        {{10, 0, 100, kSize}, {0, 0, kSize, kSize}},
        {{0, 7, kSize, 91}, {3, 3, 251, 249}},
    };
    for (const SDL_Color& mod : kMods) {
        for (const auto& copy : copies) {
            SCOPED_TRACE(::testing::Message()
                         << "modulation " << int{mod.r} << ", " << int{mod.g} << ", " << int{mod.b}
                         << ", " << int{mod.a} << "; from " << copy.source.w << " x "
                         << copy.source.h << " to " << copy.to.w << " x " << copy.to.h);
            Canvas ours(GetParam()), sdl(GetParam());
            ASSERT_TRUE(ours.renderer && sdl.renderer) << SDL_GetError();
            for (Canvas* c : {&ours, &sdl}) {
                ASSERT_TRUE(c->MakePicture(picture, kSize, kSize, mod)) << SDL_GetError();
                for (int y = 0; y < kSize; ++y) {
                    uint32_t* row = c->Row(y);
                    for (int x = 0; x < kSize; ++x) {
                        const auto v = static_cast<uint32_t>(x);
                        row[x] = (255 - v) << 24 | v << 16 | ((v * 13) & 255) << 8 | (255 - v);
                    }
                }
            }
            ASSERT_TRUE(
                CopyBlended(ours.renderer, ours.surface, ours.texture, &copy.source, copy.to));
            CopyWithSdl(sdl, &copy.source, copy.to);
            EXPECT_TRUE(SameBytes(ours, sdl));
        }
    }
}

// Scaled copies of parts of a picture anywhere around the surface, of any size, under changing
// clip rectangles and viewports, each drawn over the last and the surfaces compared after
// each; those SDL keeps to itself (past the surface's edges) are drawn by SDL on both.
TEST_P(SoftwareBlitTest, RandomScaledCopiesMatchSdl) {
    const int w = 70, h = 50;
    const std::vector<uint32_t> picture = Picture(w, h, false);
    Canvas ours(GetParam()), sdl(GetParam());
    ASSERT_TRUE(ours.renderer && sdl.renderer) << SDL_GetError();
    ASSERT_TRUE(ours.MakePicture(picture, w, h, kMods[3]) &&
                sdl.MakePicture(picture, w, h, kMods[3]));
    uint32_t seed = 31337;
    auto below = [&](int n) { return static_cast<int>(Scramble(seed) >> 8) % n; };
    auto fraction = [&] { return static_cast<float>(below(1000)) / 1000.0f; };
    int drawn = 0;
    for (int n = 0; n < 1500; ++n) {
        if (n % 40 == 0) {
            const SDL_Rect viewport{below(50), below(50), 60 + below(200), 60 + below(200)};
            const SDL_Rect clip{below(80) - 10, below(80) - 10, below(220), below(220)};
            const int kind = below(4);
            const SDL_Color mod = kMods[below(6)];
            for (Canvas* c : {&ours, &sdl}) {
                SDL_RenderSetViewport(c->renderer, kind & 1 ? &viewport : nullptr);
                SDL_RenderSetClipRect(c->renderer, kind & 2 ? &clip : nullptr);
                SDL_SetTextureColorMod(c->texture, mod.r, mod.g, mod.b);
                SDL_SetTextureAlphaMod(c->texture, mod.a);
            }
        }
        const SDL_Rect source{below(w), below(h), 1 + below(w), 1 + below(h)};
        const SDL_FRect to{static_cast<float>(below(kSize + 40) - 40) + fraction(),
                           static_cast<float>(below(kSize + 40) - 40) + fraction(),
                           1 + static_cast<float>(below(160)) + fraction(),
                           1 + static_cast<float>(below(160)) + fraction()};
        if (CopyBlended(ours.renderer, ours.surface, ours.texture, &source, to)) {
            ++drawn;
        } else {
            CopyWithSdl(ours, &source, to);
        }
        SDL_RenderFlush(ours.renderer);
        CopyWithSdl(sdl, &source, to);
        ASSERT_TRUE(SameBytes(ours, sdl))
            << "copy " << n << ": from " << source.x << ", " << source.y << ", " << source.w
            << " x " << source.h << " to " << to.x << ", " << to.y << ", " << to.w << " x " << to.h;
    }
    EXPECT_GT(drawn, 500);
}

// Where the copy lands and what of the picture: fractional corners, parts of the picture,
// copies partly or wholly outside, under a clip rectangle and a viewport moved off the
// corner, widths that leave a tail of a row; copies SDL scales, clipped as it clips them; and
// scaled copies reaching past the surface, left to SDL.
TEST_P(SoftwareBlitTest, TheCopyCoversThePixelsSdlWouldDraw) {
    struct Case {
        const char* what;
        int w, h;  // of the picture
        SDL_FRect to;
        bool part = false;
        SDL_Rect source{};
        bool ours = true;  // drawn by CopyBlended, not left to SDL
        bool clip = false;
        SDL_Rect clipRect{};
        bool viewport = false;
        SDL_Rect viewportRect{};
    };
    const Case cases[] = {
        {"at the corner", 100, 60, {0, 0, 100, 60}},
        {"fractional corner", 37, 21, {10.7f, 3.2f, 37.9f, 21.5f}},
        {"an odd width (the tail of a row)", 7, 5, {1, 1, 7, 5}},
        {"a width of one", 1, 9, {200, 9, 1, 9}},
        {"partly off every side", kSize + 60, kSize + 30, {-20.5f, -9, kSize + 60, kSize + 30}},
        {"off the left and the top", 50, 50, {-13.9f, -40.2f, 50, 50}},
        {"off the right and the bottom", 50, 50, {230.5f, 250.1f, 50, 50}},
        {"wholly outside", 40, 40, {kSize + 5.0f, 10, 40, 40}},
        {"wholly outside to the left", 40, 40, {-40.5f, 10, 40, 40}},
        {"a part of the picture", 90, 70, {12, 30, 33, 20}, true, {40, 25, 33, 20}},
        {"a part reaching past the picture", 90, 70, {5, 5, 50, 45}, true, {40, 25, 80, 80}},
        {"a part outside the picture", 90, 70, {5, 5, 10, 10}, true, {95, 0, 10, 10}},
        {"scaled up", 40, 30, {10, 10, 80, 60}},
        {"scaled down", 40, 30, {10, 10, 20, 15}},
        {"scaled by a fraction, from a fractional corner", 37, 29, {10.7f, 3.2f, 57.9f, 33.5f}},
        {"scaled one way only", 40, 30, {10, 10, 40, 71}},
        {"a large picture onto a few pixels", 250, 230, {100, 100, 7, 5}},
        {"one texel onto many pixels", 1, 1, {100, 100, 70, 50}},
        {"a part scaled", 90, 70, {5, 5, 60, 40}, true, {10, 10, 30, 20}},
        {"scaled past the left edge: left to SDL", 40, 30, {-10, 10, 80, 60}, false, {}, false},
        {"scaled past the bottom: left to SDL", 40, 30, {10, 200.5f, 80, 60}, false, {}, false},
        {"scaled, under a clip rectangle that cuts it",
         37,
         29,
         {20.5f, 30.25f, 150.9f, 101.5f},
         false,
         {},
         true,
         true,
         {41, 45, 93, 61}},
        {"scaled down, clipped",
         200,
         170,
         {10, 10, 130, 111},
         false,
         {},
         true,
         true,
         {33, 7, 59, 87}},
        {"scaled in a moved viewport, clipped",
         40,
         30,
         {-15, -7, 100, 90},
         false,
         {},
         true,
         true,
         {5, 3, 60, 57},
         true,
         {40, 50, 150, 150}},
        {"scaled wholly outside the clip rectangle: left to SDL",
         40,
         30,
         {10, 10, 50, 40},
         false,
         {},
         false,
         true,
         {100, 100, 50, 50}},
        {"under a clip rectangle",
         kSize,
         kSize,
         {0, 0, kSize, kSize},
         false,
         {},
         true,
         true,
         {17, 40, 150, 91}},
        {"clip and viewport",
         120,
         70,
         {-5, 12.5f, 120, 70},
         false,
         {},
         true,
         true,
         {3, 4, 100, 50},
         true,
         {21, 33, 180, 150}},
        {"a viewport alone",
         200,
         180,
         {5, 5, 200, 180},
         false,
         {},
         true,
         false,
         {},
         true,
         {100, 120, 90, 60}},
        {"outside the viewport",
         30,
         30,
         {95, 5, 30, 30},
         false,
         {},
         true,
         false,
         {},
         true,
         {100, 120, 90, 60}},
        {"a clip rectangle outside the viewport",
         100,
         100,
         {0, 0, 100, 100},
         false,
         {},
         true,
         true,
         {150, 150, 20, 20},
         true,
         {10, 10, 60, 60}},
    };
    for (const Case& c : cases) {
        for (const SDL_Color& mod : {kMods[0], kMods[4]}) {
            SCOPED_TRACE(::testing::Message() << c.what << (mod.a == 255 ? "" : ", modulated"));
            const std::vector<uint32_t> picture = Picture(c.w, c.h, false);
            Canvas ours(GetParam()), sdl(GetParam());
            ASSERT_TRUE(ours.renderer && sdl.renderer) << SDL_GetError();
            for (Canvas* canvas : {&ours, &sdl}) {
                ASSERT_TRUE(canvas->MakePicture(picture, c.w, c.h, mod)) << SDL_GetError();
                if (c.viewport) SDL_RenderSetViewport(canvas->renderer, &c.viewportRect);
                if (c.clip) SDL_RenderSetClipRect(canvas->renderer, &c.clipRect);
            }
            const SDL_Rect* source = c.part ? &c.source : nullptr;
            const std::vector<uint8_t> before = ours.Bytes();
            EXPECT_EQ(CopyBlended(ours.renderer, ours.surface, ours.texture, source, c.to), c.ours);
            if (!c.ours) {
                EXPECT_EQ(ours.Bytes(), before) << "drew what it left to SDL";
                CopyWithSdl(ours, source, c.to);
            }
            SDL_RenderFlush(ours.renderer);
            CopyWithSdl(sdl, source, c.to);
            EXPECT_TRUE(SameBytes(ours, sdl));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SoftwareBlitTest,
                         ::testing::Values(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888),
                         [](const auto& info) {
                             return info.param == SDL_PIXELFORMAT_ARGB8888 ? "ARGB8888" : "RGB888";
                         });

// Where the result could differ from SDL's, or the picture cannot be read, the copy is left
// to SDL: nothing is drawn.
TEST(SoftwareBlit, LeavesToSdlWhatItCannotMatch) {
    const std::vector<uint32_t> picture = Picture(64, 64, false);
    const SDL_FRect to{3, 3, 64, 64};
    struct Case {
        const char* what;
        Uint32 target = SDL_PIXELFORMAT_ARGB8888;
        SDL_TextureAccess access = SDL_TEXTUREACCESS_STREAMING;
        Uint32 format = SDL_PIXELFORMAT_ARGB8888;
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        bool scaledRenderer = false;
        bool linear = false;  // the texture scales smoothly, and is copied scaled
    };
    const Case cases[] = {
        {"a 16-bit target", SDL_PIXELFORMAT_RGB565},
        {"a static texture", SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC},
        {"a texture of another channel order", SDL_PIXELFORMAT_ARGB8888,
         SDL_TEXTUREACCESS_STREAMING, SDL_PIXELFORMAT_ABGR8888},
        {"a texture that does not blend", SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
         SDL_PIXELFORMAT_ARGB8888, SDL_BLENDMODE_NONE},
        {"an added texture", SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
         SDL_PIXELFORMAT_ARGB8888, SDL_BLENDMODE_ADD},
        {"a scaled renderer", SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
         SDL_PIXELFORMAT_ARGB8888, SDL_BLENDMODE_BLEND, true},
        {"a smooth texture scaled", SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
         SDL_PIXELFORMAT_ARGB8888, SDL_BLENDMODE_BLEND, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(c.target);
        ASSERT_NE(canvas.renderer, nullptr) << SDL_GetError();
        ASSERT_TRUE(canvas.MakePicture(picture, 64, 64, {255, 255, 255, 255}, c.access, c.format))
            << SDL_GetError();
        SDL_SetTextureBlendMode(canvas.texture, c.blend);
        if (c.scaledRenderer) SDL_RenderSetScale(canvas.renderer, 2, 2);
        if (c.linear) SDL_SetTextureScaleMode(canvas.texture, SDL_ScaleModeLinear);
        const std::vector<uint8_t> before = canvas.Bytes();
        const SDL_FRect scaled{3, 3, 90, 70};
        EXPECT_FALSE(CopyBlended(canvas.renderer, canvas.surface, canvas.texture, nullptr,
                                 c.linear ? scaled : to));
        EXPECT_EQ(canvas.Bytes(), before);
    }
    Canvas canvas(SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(canvas.MakePicture(picture, 64, 64));
    EXPECT_FALSE(CopyBlended(canvas.renderer, nullptr, canvas.texture, nullptr, to));
    EXPECT_FALSE(CopyBlended(canvas.renderer, canvas.surface, nullptr, nullptr, to));
}

// In a window, where SDL queues what it draws until it must: what is queued before a copy
// (a fill, then a scaled copy of the same picture) is drawn before it, as with SDL's own
// copies; CopyPicture() leaves a scaled copy past the window's edge to SDL in its place among
// the others. While
// the window is hidden SDL draws nothing, and nothing is blended either.
TEST(SoftwareBlit, DrawsInTheOrderOfTheCallsInAWindow) {
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    if (!driver || std::string(driver) != "offscreen") {
        GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen, as ctest sets";
    }
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    struct Window {
        Window() {
            window = SDL_CreateWindow("blit", 0, 0, kSize, kSize, 0);
            renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
            target = SoftwareTarget(renderer);
            if (!target) return;
            uint32_t seed = 99;
            for (int y = 0; y < target->h; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) +
                                                        y * target->pitch);
                for (int x = 0; x < target->w; ++x) row[x] = Scramble(seed);
            }
        }
        ~Window() {
            if (texture) SDL_DestroyTexture(texture);
            if (renderer) SDL_DestroyRenderer(renderer);
            if (window) SDL_DestroyWindow(window);
        }
        std::vector<uint8_t> Bytes() const {
            const auto* p = static_cast<const uint8_t*>(target->pixels);
            return {p, p + static_cast<size_t>(target->pitch) * target->h};
        }
        SDL_Window* window = nullptr;
        SDL_Renderer* renderer = nullptr;
        SDL_Surface* target = nullptr;
        SDL_Texture* texture = nullptr;
    };
    {
        Window ours, sdl;
        ASSERT_TRUE(ours.target && sdl.target) << SDL_GetError();
        ASSERT_TRUE(WritesPlainly(ours.renderer, ours.target));
        const std::vector<uint32_t> picture = Picture(120, 100, false);
        const SDL_Rect under{20, 20, 100, 100};
        const SDL_FRect over{0, 0, 120, 100}, scaled{30, 30, 60, 50}, past{-30, 90, 60, 50},
            last{40.5f, 60, 120, 100};
        for (Window* w : {&ours, &sdl}) {
            w->texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_ARGB8888,
                                           PictureAccess(w->renderer), 120, 100);
            ASSERT_NE(w->texture, nullptr) << SDL_GetError();
            SDL_UpdateTexture(w->texture, nullptr, picture.data(), 120 * 4);
            SDL_SetTextureBlendMode(w->texture, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(w->renderer, 250, 200, 10, 255);
            SDL_RenderFillRect(w->renderer, &under);
        }
        CopyPicture(ours.renderer, ours.target, ours.texture, nullptr, over);
        CopyPicture(ours.renderer, ours.target, ours.texture, nullptr, scaled);
        CopyPicture(ours.renderer, ours.target, ours.texture, nullptr, past);
        CopyPicture(ours.renderer, ours.target, ours.texture, nullptr, last);
        SDL_RenderFlush(ours.renderer);
        for (const SDL_FRect& to : {over, scaled, past, last}) {
            SDL_RenderCopyF(sdl.renderer, sdl.texture, nullptr, &to);
        }
        SDL_RenderFlush(sdl.renderer);
        EXPECT_TRUE(ours.Bytes() == sdl.Bytes()) << "the windows' pixels differ";

        SDL_HideWindow(ours.window);
        const std::vector<uint8_t> before = ours.Bytes();
        EXPECT_FALSE(CopyBlended(ours.renderer, ours.target, ours.texture, nullptr, over));
        EXPECT_TRUE(ours.Bytes() == before) << "drew into a hidden window";
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The software renderer's pictures are made so that they can be read; the test's twins above
// are made the same way.
TEST(SoftwareBlit, PicturesOfTheSoftwareRendererCanBeRead) {
    Canvas canvas(SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(canvas.renderer, nullptr) << SDL_GetError();
    EXPECT_EQ(PictureAccess(canvas.renderer), SDL_TEXTUREACCESS_STREAMING);
    EXPECT_EQ(PictureAccess(nullptr), SDL_TEXTUREACCESS_STATIC);
}

}  // namespace
}  // namespace taxi::sdl
