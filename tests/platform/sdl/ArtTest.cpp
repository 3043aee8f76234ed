#include "platform/sdl/Art.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "art/Pictures.h"
#include "platform/sdl/SdlConvert.h"
#include "platform/sdl/SoftwareFill.h"
#include "support/OpenGlWindow.h"
#include "support/SoftwareSurface.h"

namespace taxi::sdl {
namespace {

// An SDL renderer drawing into memory: no window, no video driver.
class ArtTest : public ::testing::Test {
protected:
    void SetUp() override {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface_, nullptr);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr);
    }
    void TearDown() override {
        art_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    Art& MakeArt() {
        art_ = std::make_unique<Art>(renderer_, false);
        return *art_;
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Art> art_;
};

TEST_F(ArtTest, EveryNameGivesATextureOfItsSizeAndIsMadeOnce) {
    Art& art = MakeArt();
    for (const std::string& name : art::PictureNames()) {
        const Art::Texture& t = art.Get(name);
        ASSERT_NE(t.texture, nullptr) << name;
        int w = 0, h = 0;
        SDL_QueryTexture(t.texture, nullptr, nullptr, &w, &h);
        EXPECT_EQ(w, t.info->width) << name;
        EXPECT_EQ(h, t.info->height) << name;
        EXPECT_EQ(art.Get(name).texture, t.texture) << name;
    }
    const Art::Texture& unknown = art.Get("definitely-not-drawn-yet");
    EXPECT_NE(unknown.texture, nullptr);
    EXPECT_FALSE(unknown.info->known);
    // Walk steps are separate pictures.
    EXPECT_NE(art.Get("passenger", 1).texture, art.Get("passenger", 0).texture);
}

TEST_F(ArtTest, SizedPicturesAreKeptAndLimitedPerFrame) {
    Art& art = MakeArt();
    art.BeginFrame();
    const Art::Texture* a = art.Sized("button", 0, 200, 80, 20);
    ASSERT_NE(a, nullptr);
    int w = 0, h = 0;
    SDL_QueryTexture(a->texture, nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 80);
    EXPECT_EQ(art.Sized("button", 0, 200, 80, 20), a);                  // kept, not painted again
    EXPECT_NE(art.Sized("button", 0, 200, 80, 20, -1, 0xff00ff00), a);  // a tint is another
    EXPECT_NE(art.Sized("button", 0, 201, 80, 20), nullptr);
    // That was the third new one this frame: more must wait for the next frame.
    EXPECT_EQ(art.Sized("panel", 0, 300, 90, 20), nullptr);
    EXPECT_EQ(art.Sized("button", 0, 200, 80, 20), a);
    art.BeginFrame();
    EXPECT_NE(art.Sized("panel", 0, 300, 90, 20), nullptr);
    EXPECT_EQ(art.Sized("panel", 0, 0, 90, 20), nullptr);
}

// A large picture painted a band of rows at a time reaches its texture whole: the pixels of
// painting it at once, tint and all.
TEST(ArtInRowsTest, LargePicturesPaintedInRowsReachTheirTextureWhole) {
    constexpr int kW = 300, kH = 410;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    {
        Art art(renderer, false);
        art.BeginFrame();
        const uint32_t tint = 0xe080c0ffu;
        const Art::Texture* t = art.Sized("panel-shadow", 0, kW, kH, 40, 18, tint);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->texture, nullptr);
        // Copied unblended onto a surface of its size, its pixels come back as they are.
        SDL_SetTextureBlendMode(t->texture, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer, t->texture, nullptr, nullptr);
        std::vector<uint32_t> drawn(static_cast<size_t>(kW) * kH);
        ASSERT_EQ(
            SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, drawn.data(), kW * 4),
            0);
        art::Canvas whole = art::PaintPictureSized("panel-shadow", 0, kW, kH, 40, 18);
        whole.Multiply(art::FromArgb(tint));
        EXPECT_EQ(drawn, whole.Argb());
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

// Sized pictures not drawn for ten seconds of frames are let go, large ones as soon as a
// whole frame has not drawn them; those drawn are kept.
TEST_F(ArtTest, SizedPicturesNotDrawnForAWhileAreLetGo) {
    Art& art = MakeArt();
    art.BeginFrame();
    const Art::Texture* kept = art.Sized("button", 0, 120, 40, 10);
    ASSERT_NE(art.Sized("panel", 0, 300, 200, 20), nullptr);
    ASSERT_NE(art.Sized("panel", 0, 600, 400, 20), nullptr);  // 960,000 bytes
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(art.SizedCount(), 3u);
    EXPECT_EQ(art.SizedBytes(), (120u * 40 + 300 * 200 + 600 * 400) * 4);
    for (int frame = 0; frame < 700; ++frame) {
        art.BeginFrame();
        EXPECT_EQ(art.Sized("button", 0, 120, 40, 10), kept);
        if (frame == 0) {
            // Not drawn yet in this frame only: kept.
            EXPECT_EQ(art.SizedCount(), 3u);
        }
        if (frame == 1) {
            EXPECT_EQ(art.SizedCount(), 2u);
            EXPECT_EQ(art.SizedBytes(), (120u * 40 + 300 * 200) * 4);
        }
    }
    EXPECT_EQ(art.SizedCount(), 1u);
    EXPECT_EQ(art.SizedBytes(), 120u * 40 * 4);
    // Asked for again, it is painted again.
    art.BeginFrame();
    EXPECT_NE(art.Sized("panel", 0, 300, 200, 20), nullptr);
    EXPECT_EQ(art.SizedCount(), 2u);
}

// A wide panel, its shadow and a button, large or small, keep only a strip of their middle
// (painting only the columns kept), and drawn with
// CopyTexture over a busy background they give the pixels of the whole picture drawn there.
TEST(ArtNarrowTest, AWidePictureKeptWithAStripDrawsAsTheWholeOne) {
    constexpr int kW = 700, kH = 460;
    struct Case {
        const char* name;
        int width, height;
        float radius, margin;
        uint32_t tint;
    };
    const Case cases[] = {{"panel", 640, 420, 40, -1, 0xffffffffu},
                          {"panel-shadow", 660, 440, 48, 20, 0x80ffffffu},
                          {"button", 600, 140, -1, -1, 0xff3fa0e8u},
                          {"button", 300, 96, -1, -1, 0xffe8a03fu},
                          {"panel-shadow", 380, 132, 24, 8, 0xc0ffffffu},
                          {"rounded", 672, 124, 24, -1, 0xff202830u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> drawn[2];
        for (int narrow = 0; narrow < 2; ++narrow) {
            SDL_Surface* surface =
                SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
            ASSERT_NE(surface, nullptr);
            auto* pixels = static_cast<uint32_t*>(surface->pixels);
            for (int i = 0; i < kW * kH; ++i) pixels[i] = static_cast<uint32_t>(i) * 2654435761u;
            SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
            ASSERT_NE(renderer, nullptr);
            {
                Art art(renderer, false);
                art.BeginFrame();
                const Art::Texture* t =
                    art.Sized(c.name, 0, c.width, c.height, c.radius, c.margin, c.tint, narrow);
                ASSERT_NE(t, nullptr);
                int w = 0;
                SDL_QueryTexture(t->texture, nullptr, nullptr, &w, nullptr);
                if (narrow) {
                    EXPECT_GT(t->strip, 0);
                    EXPECT_EQ(w, t->left + t->strip + t->right);
                    EXPECT_LT(w, c.width / 2);
                    EXPECT_EQ(art.SizedBytes(), static_cast<size_t>(w) * c.height * 4);
                } else {
                    EXPECT_EQ(t->strip, 0);
                    EXPECT_EQ(w, c.width);
                }
                SDL_SetTextureAlphaMod(t->texture, 230);
                CopyTexture(renderer, *t,
                            {17, 9, static_cast<float>(c.width), static_cast<float>(c.height)});
                SDL_RenderFlush(renderer);
            }
            drawn[narrow].assign(pixels, pixels + kW * kH);
            SDL_DestroyRenderer(renderer);
            SDL_FreeSurface(surface);
        }
        EXPECT_TRUE(drawn[0] == drawn[1]);
    }
}

// The pixels of a texture of `art`'s, copied unblended at its own size onto the renderer's
// surface (of at least its size) and read back.
std::vector<uint32_t> PixelsOf(SDL_Renderer* renderer, const Art::Texture& t) {
    int w = 0, h = 0;
    SDL_QueryTexture(t.texture, nullptr, nullptr, &w, &h);
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_NONE);
    const SDL_Rect at{0, 0, w, h};
    SDL_RenderCopy(renderer, t.texture, nullptr, &at);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    EXPECT_EQ(SDL_RenderReadPixels(renderer, &at, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4),
              0);
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    return pixels;
}

// A sized picture painted elsewhere (PaintSized, as another thread would) and offered is
// taken as it is first asked for, in place of painting it: the texture is the one the Art
// would have painted, strip and all, and it counts among the frame's new sizes, so that a
// frame draws no more at their size than it would have.
TEST(ArtOfferedTest, ASizedPicturePaintedAheadIsTheOneSizedWouldPaint) {
    const SizedRequest cases[] = {
        {"title", 0, 560, 280, -1, -1, 0xffffffffu, true},         // large: in bands of rows
        {"panel-shadow", 0, 460, 170, 32, 10, 0xffffffffu, true},  // its middle a strip
        {"button", 0, 300, 96, -1, -1, 0xff3fa0e8u, true},         // tinted, a strip
        {"button", 0, 200, 80, 20, -1, 0xc0ffffffu, false},        // whole
        {"play", 0, 84, 84, -1, -1, 0xffffffffu, true},            // small: at once
        {"panel", 0, 300, 330, 24, -1, 0xffffffffu, false},        // large, whole, in rows
        {"panel", 0, 640, 920, 40, -1, 0xffffffffu, true},         // tall: its rows kept once
        {"panel-shadow", 0, 660, 940, 40, 10, 0xffffffffu, true}};
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 600, 940, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    for (const SizedRequest& r : cases) {
        SCOPED_TRACE(r.name + " " + std::to_string(r.width) + "x" + std::to_string(r.height));
        std::vector<uint32_t> pixels[2];
        int strips[2] = {-1, -1};
        int opaque[2][2] = {};
        for (int ahead = 0; ahead < 2; ++ahead) {
            Art art(renderer, false);
            if (ahead) {
                SizedPixels painted = PaintSized(r, false);
                if (r.height > 900) {
                    // Its middle rows are alike, and kept once.
                    EXPECT_LT(painted.argb.size(),
                              static_cast<size_t>(painted.columns) * r.height / 4);
                }
                art.OfferSized(r, std::move(painted));
            }
            EXPECT_EQ(art.OfferedCount(), static_cast<size_t>(ahead));
            art.BeginFrame();
            const Art::Texture* t =
                art.Sized(r.name, r.frame, r.width, r.height, r.radius, r.margin, r.tint, r.narrow);
            ASSERT_NE(t, nullptr);
            ASSERT_NE(t->texture, nullptr);
            EXPECT_EQ(art.OfferedCount(), 0u);
            pixels[ahead] = PixelsOf(renderer, *t);
            strips[ahead] = t->strip;
            opaque[ahead][0] = t->opaqueFrom;
            opaque[ahead][1] = t->opaqueTo;
            EXPECT_EQ(art.SizedBytes(), pixels[ahead].size() * 4);
        }
        EXPECT_EQ(strips[1], strips[0]);
        EXPECT_EQ(opaque[1][0], opaque[0][0]);
        EXPECT_EQ(opaque[1][1], opaque[0][1]);
        EXPECT_TRUE(pixels[1] == pixels[0]);
    }
    {
        // Offered for longer (ahead of a screen not shown yet): kept past the first frames
        // until no longer wanted.
        Art art(renderer, false);
        for (const SizedRequest& r : cases) {
            EXPECT_FALSE(art.HoldsSized(r));
            art.OfferSized(r, PaintSized(r, false), 1000);
            EXPECT_TRUE(art.HoldsSized(r));
        }
        EXPECT_GT(art.OfferedBytes(), 0u);
        for (int frame = 0; frame < 20; ++frame) art.BeginFrame();
        EXPECT_EQ(art.OfferedCount(), std::size(cases));
        art.KeepOffered({cases[0], cases[2]});
        EXPECT_EQ(art.OfferedCount(), 2u);
        EXPECT_FALSE(art.HoldsSized(cases[1]));
        const SizedRequest& r = cases[2];
        ASSERT_NE(
            art.Sized(r.name, r.frame, r.width, r.height, r.radius, r.margin, r.tint, r.narrow),
            nullptr);
        EXPECT_EQ(art.OfferedCount(), 1u);
        EXPECT_TRUE(art.HoldsSized(r));  // kept, no longer offered
        art.KeepOffered({});
        EXPECT_EQ(art.OfferedCount(), 0u);
        EXPECT_EQ(art.OfferedBytes(), 0u);
    }
    {
        // Taken within the frame's count of new sizes only.
        Art art(renderer, false);
        for (const SizedRequest& r : cases) art.OfferSized(r, PaintSized(r, false));
        art.BeginFrame();
        int given = 0;
        for (const SizedRequest& r : cases) {
            given += art.Sized(r.name, r.frame, r.width, r.height, r.radius, r.margin, r.tint,
                               r.narrow) != nullptr;
        }
        EXPECT_EQ(given, 3);
        EXPECT_EQ(art.OfferedCount(), std::size(cases) - 3);
        // Those not asked for in the first frames are let go; one painted for an Art that
        // smooths is not taken by one that does not.
        for (int frame = 0; frame < 12; ++frame) art.BeginFrame();
        EXPECT_EQ(art.OfferedCount(), 0u);
    }
    {
        Art art(renderer, false);
        const SizedRequest& r = cases[1];
        SizedPixels smooth = PaintSized(r, true);
        EXPECT_EQ(smooth.strip, 0);  // a smoothed picture is scaled whole
        art.OfferSized(r, std::move(smooth));
        art.BeginFrame();
        const Art::Texture* t =
            art.Sized(r.name, r.frame, r.width, r.height, r.radius, r.margin, r.tint, r.narrow);
        ASSERT_NE(t, nullptr);
        EXPECT_GT(t->strip, 0);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

// A picture painted elsewhere and offered by name is taken by Get() as it is first asked for.
TEST(ArtOfferedTest, APicturePaintedAheadIsTakenByName) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    {
        Art art(renderer, false), own(renderer, false);
        art.Offer("play", 0, art::PaintPicture("play"));
        art.Offer("passenger", 1, art::PaintPicture("passenger", 1));
        EXPECT_EQ(art.OfferedCount(), 2u);
        EXPECT_EQ(art.TextureCount(), 0u);
        const Art::Texture& play = art.Get("play");
        ASSERT_NE(play.texture, nullptr);
        EXPECT_EQ(play.width, play.info->width);
        EXPECT_EQ(art.OfferedCount(), 1u);
        ASSERT_NE(art.Get("passenger").texture, nullptr);
        EXPECT_EQ(art.OfferedCount(), 1u);  // step 0 is another picture
        EXPECT_EQ(PixelsOf(renderer, play), PixelsOf(renderer, own.Get("play")));
        EXPECT_EQ(PixelsOf(renderer, art.Get("passenger", 1)),
                  PixelsOf(renderer, own.Get("passenger", 1)));
        EXPECT_EQ(art.OfferedCount(), 0u);
        EXPECT_EQ(art.TextureCount(), 3u);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

// Large pictures, painted a band of rows at a time, reach their textures with the pixels of
// the picture painted whole: odd and even numbers of bands, a last band
// shorter than the others, tints, and wide shapes kept with a strip of their middle.
TEST_F(ArtTest, PicturesPaintedInBandsHaveThePixelsOfOnePainting) {
    struct Case {
        const char* name;
        int width, height;
        float radius, margin;
        uint32_t tint;
        bool narrow;
    };
    const Case cases[] = {{"title", 560, 280, -1, -1, 0xffffffffu, false},
                          {"title", 300, 415, -1, -1, 0xc0ff8040u, false},
                          {"panel-shadow", 660, 940, 40, 12, 0x80ffffffu, true},
                          {"panel", 640, 920, 40, -1, 0xffffffffu, true},
                          {"panel", 640, 270, 40, -1, 0xfff0f0f0u, false},
                          {"button", 600, 110, 30, -1, 0xff3fa0e8u, true},
                          {"car2", 300, 600, -1, -1, 0xffffffffu, false},
                          {"coin", 290, 290, -1, -1, 0xffffffffu, false}};
    Art& art = MakeArt();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " " << c.width << " x " << c.height);
        art.BeginFrame();
        const Art::Texture* t =
            art.Sized(c.name, 0, c.width, c.height, c.radius, c.margin, c.tint, c.narrow);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->texture, nullptr);
        const int held = t->strip > 0 ? t->left + t->strip + t->right : c.width;
        EXPECT_EQ(c.narrow, t->strip > 0);
        art::Canvas whole =
            t->strip > 0 ? art::PaintPictureNarrow(c.name, 0, c.width, c.height, c.radius, c.margin,
                                                   0, c.height, t->left, t->strip)
                         : art::PaintPictureSized(c.name, 0, c.width, c.height, c.radius, c.margin);
        whole.Multiply(art::FromArgb(c.tint));
        ASSERT_EQ(whole.HeldColumns(), held);
        void* pixels = nullptr;
        int pitch = 0;
        ASSERT_EQ(SDL_LockTexture(t->texture, nullptr, &pixels, &pitch), 0);
        std::vector<uint32_t> drawn(static_cast<size_t>(held) * c.height);
        for (int y = 0; y < c.height; ++y) {
            std::memcpy(drawn.data() + static_cast<size_t>(y) * held,
                        static_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * pitch,
                        static_cast<size_t>(held) * 4);
        }
        SDL_UnlockTexture(t->texture);
        EXPECT_TRUE(drawn == whole.Argb());
    }
}

// A picture over a shadow over a dimming of the whole window, as the screens draw a panel.
struct CoverCase {
    const char* name;
    int x, y, width, height;
    float radius, reach;
    uint32_t tint;
    bool covers;
};
const CoverCase kCoverCases[] = {{"panel", 40, 180, 640, 920, 40, 10, 0xffffffffu, true},
                                 {"panel", 40, 500, 640, 270, 40, 10, 0xfff4f4f8u, true},
                                 {"button", 140, 300, 440, 150, 40, 8, 0xff3fa0e8u, true},
                                 {"button", -120, 850, 300, 96, 30, 8, 0xffe8a03fu, true},
                                 {"panel", 600, -40, 640, 400, 40, 10, 0xffffffffu, true},
                                 {"panel", 40, 180, 640, 420, 40, 10, 0xc0ffffffu, false}};
constexpr int kCoverSize = 1000;

// Draws case `c` into the `renderer` (`target`: its pixels, for the software renderer): the
// dimming, the shadow and the picture; with `holes`, the dimming and the shadow leave out
// what the picture's opaque middle covers, and the middle is copied as opaque. Checks what
// the picture covers.
void DrawCover(SDL_Renderer* renderer, SDL_Surface* target, const CoverCase& c, bool holes) {
    Art art(renderer, target == nullptr);
    art.BeginFrame();
    const SDL_FRect under{c.x - c.reach, c.y - c.reach + 6, c.width + 2 * c.reach,
                          c.height + 2 * c.reach};
    const SDL_FRect to{static_cast<float>(c.x), static_cast<float>(c.y),
                       static_cast<float>(c.width), static_cast<float>(c.height)};
    const Art::Texture* shadow =
        art.Sized("panel-shadow", 0, static_cast<int>(under.w), static_cast<int>(under.h), c.radius,
                  c.reach, 0xffffffffu, true);
    const Art::Texture* picture =
        art.Sized(c.name, 0, c.width, c.height, c.radius, -1, c.tint, true);
    ASSERT_NE(shadow, nullptr);
    ASSERT_NE(picture, nullptr);
    SDL_Rect covered;
    const bool covers = CoveredBy(*picture, to, covered);
    EXPECT_EQ(covers, c.covers);
    if (covers) {
        EXPECT_GT(covered.w, c.width / 2);
        EXPECT_GT(covered.h, c.height / 2);
    }
    // Drawn a pixel off its size, it covers nothing for sure.
    SDL_FRect scaled = to;
    scaled.w += 1;
    EXPECT_FALSE(CoveredBy(*picture, scaled, covered));

    const bool hole = holes && CoveredBy(*picture, to, covered);
    const SDL_Color dim{13, 18, 30, 128};
    auto fill = [&](const SDL_Rect& r) {
        const SDL_FRect rect{static_cast<float>(r.x), static_cast<float>(r.y),
                             static_cast<float>(r.w), static_cast<float>(r.h)};
        if (!FillBlendedRect(renderer, target, rect, dim)) {
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer, dim.r, dim.g, dim.b, dim.a);
            SDL_RenderFillRectF(renderer, &rect);
        }
    };
    const SDL_Rect window{0, 0, kCoverSize, kCoverSize};
    if (hole) {
        ForPartsAround(window, covered, fill);
    } else {
        fill(window);
    }
    CopyTexture(renderer, *shadow, under, target, hole ? &covered : nullptr);
    CopyTexture(renderer, *picture, to, target, hole ? &covered : nullptr, nullptr, HoleIs::Opaque);
    SDL_RenderFlush(renderer);
}

// What is left out under an opaque picture, and its middle copied as opaque, give the
// pixels of everything drawn whole: in either window format, partly off the window too; a
// translucent picture or one drawn scaled covers nothing.
TEST(ArtCoverTest, WhatAnOpaquePictureCoversLeftOutGivesTheSamePixels) {
    for (Uint32 format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888}) {
        for (const CoverCase& c : kCoverCases) {
            SCOPED_TRACE(::testing::Message() << c.name << " at " << c.x << ", " << c.y << ", "
                                              << c.width << " x " << c.height);
            taxi::testing::SoftwareSurface holed(format, kCoverSize, 7),
                whole(format, kCoverSize, 7);
            ASSERT_NE(holed.renderer, nullptr);
            ASSERT_NE(whole.renderer, nullptr);
            DrawCover(holed.renderer, holed.surface, c, true);
            DrawCover(whole.renderer, whole.surface, c, false);
            EXPECT_TRUE(taxi::testing::SameBytes(holed, whole));
        }
    }
}

// The same with OpenGL, where the middle is drawn without blending, its textures filtered:
// the window's pixels read back are those of everything drawn whole.
TEST(ArtCoverTest, WithOpenGlWhatAnOpaquePictureCoversLeftOutGivesTheSamePixels) {
    taxi::testing::OpenGlWindow window(kCoverSize, kCoverSize);
    if (!window.Ready()) GTEST_SKIP() << window.why;
    SDL_Renderer* gl = window.renderer;
    // A window of varied pixels to draw over.
    SDL_Texture* ground = SDL_CreateTexture(gl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                            kCoverSize, kCoverSize);
    ASSERT_NE(ground, nullptr);
    std::vector<uint32_t> seeded(static_cast<size_t>(kCoverSize) * kCoverSize);
    uint32_t seed = 7;
    for (uint32_t& p : seeded) {
        seed = seed * 1664525u + 1013904223u;
        p = 0xff000000u | (seed >> 8);
    }
    SDL_UpdateTexture(ground, nullptr, seeded.data(), kCoverSize * 4);
    SDL_SetTextureBlendMode(ground, SDL_BLENDMODE_NONE);
    auto draw = [&](const CoverCase& c, bool holes) {
        std::vector<uint32_t> pixels(seeded.size());
        SDL_RenderCopy(gl, ground, nullptr, nullptr);
        DrawCover(gl, nullptr, c, holes);
        EXPECT_EQ(SDL_RenderReadPixels(gl, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                       kCoverSize * 4),
                  0)
            << SDL_GetError();
        return pixels;
    };
    for (const CoverCase& c : kCoverCases) {
        SCOPED_TRACE(::testing::Message() << c.name << " at " << c.x << ", " << c.y << ", "
                                          << c.width << " x " << c.height);
        const std::vector<uint32_t> holed = draw(c, true), whole = draw(c, false);
        size_t differing = 0;
        for (size_t i = 0; i < holed.size(); ++i) differing += holed[i] != whole[i];
        EXPECT_EQ(differing, 0u);
    }
    SDL_DestroyTexture(ground);
}

}  // namespace
}  // namespace taxi::sdl
