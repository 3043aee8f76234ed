// The copy of a streaming texture into an OpenGL window by a framebuffer blit, on SDL's
// offscreen driver with whatever OpenGL the machine has (skipped where it has none): each
// pixel lands where SDL_RenderCopy would put it, channels and rows as painted.

#include "platform/sdl/GlFrameCopy.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace taxi::sdl {
namespace {

// A pixel that tells its place and its channels apart: red from x, green from y, blue from
// both, alpha full.
uint32_t Pattern(int x, int y) {
    return 0xff000000u | static_cast<uint32_t>((x * 7) & 0xff) << 16 |
           static_cast<uint32_t>((y * 5) & 0xff) << 8 | static_cast<uint32_t>((x + 3 * y) & 0xff);
}

class GlFrameCopyTest : public ::testing::Test {
protected:
    void Open(int w, int h) {
        const char* driver = SDL_getenv("SDL_VIDEODRIVER");
        if (!driver || std::string(driver) != "offscreen") {
            GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen, as ctest sets";
        }
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        opened_ = true;
        window_ = SDL_CreateWindow("copy", 0, 0, w, h, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
            SDL_RendererInfo info;
            if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string(info.name) == "opengl") {
                renderer_ = SDL_CreateRenderer(window_, i, SDL_RENDERER_ACCELERATED);
            }
        }
        if (!renderer_) GTEST_SKIP() << "no OpenGL here: " << SDL_GetError();
    }
    void Close() {
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        if (opened_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        renderer_ = nullptr;
        window_ = nullptr;
        opened_ = false;
    }
    void TearDown() override { Close(); }
    // The texture w x h filled with the pattern.
    SDL_Texture* Painted(GlFrameCopy& copy, int w, int h) {
        SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                                 SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!texture || !copy.Adopt(texture, w, h)) return texture;
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return texture;
        for (int y = 0; y < h; ++y) {
            uint32_t* row = static_cast<uint32_t*>(pixels) + static_cast<size_t>(y) * (pitch / 4);
            for (int x = 0; x < w; ++x) row[x] = Pattern(x, y);
        }
        SDL_UnlockTexture(texture);
        return texture;
    }
    static bool Inside(const SDL_Rect& r, int x, int y) {
        return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
    }
    // Whether the window (w x h) shows `expected(x, y)` (0xffRRGGBB) at every pixel; if
    // not, how many differ and the first of them.
    template <typename F>
    ::testing::AssertionResult Shows(int w, int h, F&& expected) {
        const std::vector<uint32_t> pixels = Read(w, h);
        int wrong = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if ((pixels[static_cast<size_t>(y) * w + x] | 0xff000000u) != expected(x, y) &&
                    wrong++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
        if (wrong == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << wrong << " pixels differ, the first at " << firstX << "," << firstY;
    }
    std::vector<uint32_t> Read(int w, int h) {
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        EXPECT_EQ(SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                       w * 4),
                  0)
            << SDL_GetError();
        return pixels;
    }

    bool opened_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

// Where the texture goes in the window: the whole of it, or inside bars on either axis. The
// clip rectangle is set as the renderer sets it for the view, which the blit must not heed
// nor leave changed.
TEST_F(GlFrameCopyTest, EachPixelLandsWhereTheRendererWouldCopyIt) {
    struct Case {
        int windowW, windowH;
        SDL_Rect dst;
    };
    const Case cases[] = {
        {64, 48, {0, 0, 64, 48}},
        {64, 80, {0, 16, 64, 48}},
        {64, 80, {0, 7, 64, 48}},  // nearer the top than the bottom
        {90, 48, {13, 0, 64, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.windowW) + "x" + std::to_string(c.windowH));
        Open(c.windowW, c.windowH);
        if (IsSkipped()) return;
        GlFrameCopy copy(renderer_);
        ASSERT_TRUE(copy.Ready()) << "OpenGL without framebuffer blits";
        SDL_Texture* texture = Painted(copy, c.dst.w, c.dst.h);
        ASSERT_NE(texture, nullptr);

        SDL_SetRenderDrawColor(renderer_, 18, 18, 24, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderSetClipRect(renderer_, &c.dst);
        // Something clipped drawn first, so that OpenGL's scissor is on as the copy comes;
        // the copy then covers it.
        SDL_SetRenderDrawColor(renderer_, 0, 255, 0, 255);
        SDL_RenderFillRect(renderer_, nullptr);
        ASSERT_TRUE(copy.CopyTo(c.dst));
        // Drawn after it and clipped as before: a rectangle over the whole window shows only
        // over the copy's first row.
        SDL_SetRenderDrawColor(renderer_, 255, 0, 255, 255);
        const SDL_Rect band{0, 0, c.windowW, c.dst.y + 1};
        SDL_RenderFillRect(renderer_, &band);
        SDL_RenderSetClipRect(renderer_, nullptr);

        EXPECT_TRUE(Shows(c.windowW, c.windowH, [&](int x, int y) {
            if (!Inside(c.dst, x, y)) return 0xff121218u;
            return y == c.dst.y ? 0xffff00ffu : Pattern(x - c.dst.x, y - c.dst.y);
        }));
        copy.Release();
        SDL_DestroyTexture(texture);
        Close();
    }
}

// Rows copied out a band at a time, in any order and in bands of any height down to one row,
// land where the whole copy puts them, and only they: the texture is painted anew before each
// band, so a band that took more rows, or other ones, shows another band's paint. Rows not the
// texture's are refused with nothing drawn.
TEST_F(GlFrameCopyTest, BandsCopiedOneAtATimeShowAsTheWholeCopy) {
    constexpr int kWindowW = 70, kWindowH = 60;
    const SDL_Rect dst{3, 5, 64, 48};
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> bands;  // [top, bottom) of each copy, in turn
    };
    const Case cases[] = {
        {"top to bottom", {{0, 16}, {16, 32}, {32, 48}}},
        {"bottom first, uneven", {{45, 48}, {1, 45}, {0, 1}}},
        {"single rows at the edges", {{47, 48}, {0, 1}, {1, 47}}},
    };
    Open(kWindowW, kWindowH);
    if (IsSkipped()) return;
    GlFrameCopy copy(renderer_);
    ASSERT_TRUE(copy.Ready());
    SDL_Texture* texture = Painted(copy, dst.w, dst.h);
    ASSERT_NE(texture, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_SetRenderDrawColor(renderer_, 18, 18, 24, 255);
        SDL_RenderClear(renderer_);
        std::vector<uint32_t> salt(dst.h, 0);
        uint32_t paint = 0;
        for (const auto& [top, bottom] : c.bands) {
            paint += 0x00403010u;
            void* pixels = nullptr;
            int pitch = 0;
            ASSERT_EQ(SDL_LockTexture(texture, nullptr, &pixels, &pitch), 0) << SDL_GetError();
            for (int y = 0; y < dst.h; ++y) {
                uint32_t* row =
                    static_cast<uint32_t*>(pixels) + static_cast<size_t>(y) * (pitch / 4);
                for (int x = 0; x < dst.w; ++x) row[x] = Pattern(x, y) ^ paint;
            }
            SDL_UnlockTexture(texture);
            for (int y = top; y < bottom; ++y) salt[y] = paint;
            EXPECT_TRUE(copy.CopyRows(dst, top, bottom));
        }
        for (const auto& [top, bottom] : {std::pair{-1, 4}, {40, 49}, {9, 9}, {12, 8}}) {
            EXPECT_FALSE(copy.CopyRows(dst, top, bottom)) << top << ".." << bottom;
        }
        EXPECT_TRUE(Shows(kWindowW, kWindowH, [&](int x, int y) {
            return Inside(dst, x, y) ? Pattern(x - dst.x, y - dst.y) ^ salt[y - dst.y]
                                     : 0xff121218u;
        }));
    }
    copy.Release();
    SDL_DestroyTexture(texture);
}

// Where SDL draws elsewhere than straight into the window, the copy declines and leaves the
// drawing to SDL_RenderCopy, and a box the size of the window does not cover it.
TEST_F(GlFrameCopyTest, DeclinesWhereSdlWouldNotDrawStraightIntoTheWindow) {
    Open(64, 48);
    if (IsSkipped()) return;
    GlFrameCopy copy(renderer_);
    ASSERT_TRUE(copy.Ready());
    SDL_Texture* texture = Painted(copy, 32, 24);
    ASSERT_NE(texture, nullptr);
    SDL_Texture* target =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 64, 48);
    ASSERT_NE(target, nullptr);

    EXPECT_TRUE(copy.CopyTo({0, 0, 32, 24}));
    EXPECT_TRUE(copy.Covers({0, 0, 64, 48}));
    EXPECT_FALSE(copy.Covers({0, 0, 64, 40}));
    EXPECT_FALSE(copy.Covers({4, 0, 64, 48}));
    EXPECT_FALSE(copy.CopyTo({0, 0, 16, 24}));   // not the texture's size
    EXPECT_FALSE(copy.CopyTo({40, 0, 32, 24}));  // past the window's edge
    ASSERT_EQ(SDL_SetRenderTarget(renderer_, target), 0);
    EXPECT_FALSE(copy.CopyTo({0, 0, 32, 24}));
    EXPECT_FALSE(copy.Covers({0, 0, 64, 48}));
    ASSERT_EQ(SDL_SetRenderTarget(renderer_, nullptr), 0);
    SDL_RenderSetScale(renderer_, 2, 2);
    EXPECT_FALSE(copy.CopyTo({0, 0, 32, 24}));
    EXPECT_FALSE(copy.Covers({0, 0, 32, 24}));
    SDL_RenderSetScale(renderer_, 1, 1);
    const SDL_Rect corner{8, 8, 40, 30};
    SDL_RenderSetViewport(renderer_, &corner);
    EXPECT_FALSE(copy.CopyTo({0, 0, 32, 24}));
    SDL_RenderSetViewport(renderer_, nullptr);
    EXPECT_TRUE(copy.CopyTo({0, 0, 32, 24}));
    copy.Release();
    EXPECT_FALSE(copy.CopyTo({0, 0, 32, 24}));  // nothing adopted
    SDL_DestroyTexture(target);
    SDL_DestroyTexture(texture);
}

// Copies drawn by CopyUnscaled() and by SDL_RenderCopyF with the texture's linear filter show
// the same pixels: unscaled ones at whole pixels (sampled at the nearest texel), and those it
// leaves to the filter (at a fraction of a pixel, scaled, under a render scale). Two textures
// take turns, translucent over a pattern, so that a scale mode not put back, or SDL's notion
// of the bound texture gone wrong, shows in a later copy.
TEST_F(GlFrameCopyTest, UnscaledCopiesShowWhatTheLinearFilterShows) {
    constexpr int kW = 96, kH = 64;
    Open(kW, kH);
    if (IsSkipped()) return;
    GlFrameCopy copy(renderer_);
    SDL_Texture* back = Painted(copy, kW, kH);
    ASSERT_NE(back, nullptr);
    // Two small pictures whose alpha steps with x, so that each blends differently.
    auto picture = [&](int w, int h, uint32_t salt) {
        SDL_Texture* t =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                pixels[static_cast<size_t>(y) * w + x] =
                    ((Pattern(x + 11, y + 3) ^ salt) & 0x00ffffffu) |
                    static_cast<uint32_t>((x * 37 + y * 11) & 0xff) << 24;
            }
        }
        if (t) {
            SDL_UpdateTexture(t, nullptr, pixels.data(), w * 4);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        }
        return t;
    };
    SDL_Texture* a = picture(20, 12, 0x00a05010u);
    SDL_Texture* b = picture(17, 9, 0x00308090u);
    ASSERT_TRUE(a && b);

    struct Copy {
        SDL_Texture* texture;
        bool part;  // a part of it, from (2, 1)
        SDL_FRect to;
        float scale;    // the renderer's
        bool unscaled;  // what LandsUnscaled() says
    };
    const Copy copies[] = {
        {a, false, {3, 2, 20, 12}, 1, true},
        {b, false, {30, 5, 17, 9}, 1, true},
        {a, true, {50, 20, 10, 6}, 1, true},
        {b, false, {10.5f, 30, 17, 9}, 1, false},    // half a pixel across
        {a, false, {60, 40.25f, 20, 12}, 1, false},  // a quarter down
        {b, false, {40, 40, 34, 18}, 1, false},      // twice its size
        {a, false, {70, 2, 20, 12}, 1, true},
        {b, false, {5, 20, 17, 9}, 2, false},   // under a render scale
        {a, false, {6, 45, 19, 12}, 1, false},  // a column short
        {b, true, {80, 50, 10, 6}, 1, true},
    };
    auto draw = [&](bool viaCopyUnscaled) {
        SDL_SetRenderDrawColor(renderer_, 18, 18, 24, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, back, nullptr, nullptr);
        for (const Copy& c : copies) {
            const SDL_Rect part{2, 1, 10, 6};
            const SDL_Rect* source = c.part ? &part : nullptr;
            SDL_RenderSetScale(renderer_, c.scale, c.scale);
            EXPECT_EQ(LandsUnscaled(renderer_, c.texture, source, c.to), c.unscaled)
                << c.to.x << "," << c.to.y;
            if (viaCopyUnscaled) {
                EXPECT_EQ(CopyUnscaled(renderer_, c.texture, source, c.to), 0) << SDL_GetError();
            } else {
                SDL_RenderCopyF(renderer_, c.texture, source, &c.to);
            }
            SDL_RenderSetScale(renderer_, 1, 1);
        }
        return Read(kW, kH);
    };
    const std::vector<uint32_t> filtered = draw(false);
    const std::vector<uint32_t> unscaled = draw(true);
    int wrong = 0, firstWrong = -1;
    for (size_t i = 0; i < filtered.size(); ++i) {
        if (filtered[i] != unscaled[i] && wrong++ == 0) firstWrong = static_cast<int>(i);
    }
    EXPECT_EQ(wrong, 0) << "first at " << firstWrong % kW << "," << firstWrong / kW;
    for (SDL_Texture* t : {a, b}) {
        SDL_ScaleMode mode = SDL_ScaleModeNearest;
        EXPECT_EQ(SDL_GetTextureScaleMode(t, &mode), 0);
        EXPECT_EQ(mode, SDL_ScaleModeLinear);
    }
    copy.Release();
    SDL_DestroyTexture(a);
    SDL_DestroyTexture(b);
    SDL_DestroyTexture(back);
}

// A static texture given BGRA storage shows what one SDL made shows, given its pixels whole or
// a band of rows at a time (as pictures are handed to their textures); sizes that are no power
// of two and a single pixel among them. The software renderer's textures are left alone.
TEST_F(GlFrameCopyTest, ATextureGivenBgraStorageShowsTheSamePixels) {
    constexpr int kW = 90, kH = 70;
    Open(kW, kH);
    if (IsSkipped()) return;
    struct Case {
        int w, h;
        int band;  // rows handed in at a time; 0: all at once
    };
    const Case cases[] = {{17, 9, 0}, {1, 1, 0}, {80, 60, 7}, {33, 40, 32}, {64, 32, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::vector<uint32_t> pixels(static_cast<size_t>(c.w) * c.h);
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                const uint32_t alpha = y == 0 ? 0xffu : static_cast<uint32_t>(x * 29 + y) & 0xffu;
                pixels[static_cast<size_t>(y) * c.w + x] =
                    (Pattern(x, y) & 0x00ffffffu) | alpha << 24;
            }
        }
        std::vector<uint32_t> shown[2];
        for (int bgra = 0; bgra < 2; ++bgra) {
            SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_STATIC, c.w, c.h);
            ASSERT_NE(t, nullptr);
            if (bgra) {
                EXPECT_TRUE(GiveBgraStorage(renderer_, t, c.w, c.h));
            }
            const int band = c.band > 0 ? c.band : c.h;
            for (int y = 0; y < c.h; y += band) {
                const SDL_Rect rows{0, y, c.w, std::min(band, c.h - y)};
                SDL_UpdateTexture(t, &rows, pixels.data() + static_cast<size_t>(y) * c.w, c.w * 4);
            }
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer_, 40, 90, 160, 255);
            SDL_RenderClear(renderer_);
            const SDL_Rect at{3, 2, c.w, c.h};
            SDL_RenderCopy(renderer_, t, nullptr, &at);
            shown[bgra] = Read(kW, kH);
            SDL_DestroyTexture(t);
        }
        int wrong = 0;
        for (size_t i = 0; i < shown[0].size(); ++i) wrong += shown[0][i] != shown[1][i];
        EXPECT_EQ(wrong, 0);
        // The first row is opaque: it shows as it was handed in.
        int changed = 0;
        for (int x = 0; x < c.w; ++x) {
            changed += (shown[1][static_cast<size_t>(2) * kW + 3 + x] | 0xff000000u) != pixels[x];
        }
        EXPECT_EQ(changed, 0);
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(software, nullptr);
    SDL_Texture* t =
        SDL_CreateTexture(software, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 8, 8);
    EXPECT_FALSE(GiveBgraStorage(software, t, 8, 8));
    SDL_DestroyTexture(t);
    SDL_DestroyRenderer(software);
    SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace taxi::sdl
