#include "platform/sdl/Text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace taxi::sdl {
namespace {

const std::vector<std::filesystem::path> kFonts{"/usr/share/fonts/truetype/dejavu"};

// A software renderer drawing into a surface of its own, and the pixels of a laid text
// copied onto it as they are.
class TextSurface {
public:
    TextSurface() {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 800, 300, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    }
    ~TextSurface() {
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    TextSurface(const TextSurface&) = delete;
    TextSurface& operator=(const TextSurface&) = delete;
    SDL_Renderer* Renderer() const { return renderer_; }

    std::vector<uint32_t> Pixels(const TextCache::Laid& laid) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        SDL_SetTextureBlendMode(laid.texture, SDL_BLENDMODE_NONE);
        const SDL_Rect to{0, 0, laid.width, laid.height};
        SDL_RenderCopy(renderer_, laid.texture, nullptr, &to);
        SDL_SetTextureBlendMode(laid.texture, SDL_BLENDMODE_BLEND);
        std::vector<uint32_t> pixels(static_cast<size_t>(laid.width) * laid.height);
        SDL_RenderReadPixels(renderer_, &to, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                             laid.width * 4);
        return pixels;
    }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

// `cache` gives `r` (laid out ahead or offered) as a fresh cache lays it out when it is drawn:
// the same size and pixels.
void ExpectLaidAsAlone(TextSurface& canvas, TextCache& cache, const TextRequest& r) {
    const TextCache::Laid* got =
        cache.Layout(r.text, r.pixelSize, r.bold, r.maxWidth, r.maxHeight, r.align, r.colour);
    ASSERT_NE(got, nullptr);
    TextCache fresh(canvas.Renderer(), kFonts);
    const TextCache::Laid* alone =
        fresh.Layout(r.text, r.pixelSize, r.bold, r.maxWidth, r.maxHeight, r.align, r.colour);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(got->pixelSize, alone->pixelSize);
    ASSERT_EQ(got->width, alone->width);
    ASSERT_EQ(got->height, alone->height);
    EXPECT_TRUE(canvas.Pixels(*got) == canvas.Pixels(*alone));
}

// Each face is opened once and set to each size asked for: a text comes out as a cache that
// never laid out anything else lays it out, whatever sizes and faces came before it.
TEST(TextTest, ATextIsLaidOutAsAFreshCacheLaysItOutWhateverCameBefore) {
    struct Case {
        const char* text;
        int pixelSize;
        bool bold;
        int maxWidth, maxHeight;
        Align align;
    };
    const Case cases[] = {
        {"LEVEL 1 COMPLETE", 52, true, 600, 80, Align::Center},
        {"FARE", 30, true, 200, 60, Align::Left},
        {"$40", 64, true, 200, 90, Align::Right},
        {"Pick them up. Drop them off. Make money.", 24, false, 640, 40, Align::Center},
        {"HOLD TO DRIVE", 48, true, 500, 70, Align::Center},
        {"let go to brake", 28, false, 300, 50, Align::Center},
        {"A longer message that has to wrap onto more lines", 40, false, 300, 200, Align::Left},
        {"MUCH TOO LONG FOR ITS BOX", 60, true, 200, 60, Align::Center},
    };
    TextSurface canvas;
    ASSERT_NE(canvas.Renderer(), nullptr);
    TextCache shared(canvas.Renderer(), kFonts);
    ASSERT_TRUE(shared.Error().empty()) << shared.Error();
    // Twice over in turn, in another colour the second time, so that each is laid out again
    // after texts of other sizes.
    for (SDL_Color colour : {SDL_Color{255, 255, 255, 255}, SDL_Color{20, 40, 60, 128}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            const TextCache::Laid* laid = shared.Layout(c.text, c.pixelSize, c.bold, c.maxWidth,
                                                        c.maxHeight, c.align, colour);
            ASSERT_NE(laid, nullptr);
            const std::vector<uint32_t> got = canvas.Pixels(*laid);
            TextCache fresh(canvas.Renderer(), kFonts);
            const TextCache::Laid* alone =
                fresh.Layout(c.text, c.pixelSize, c.bold, c.maxWidth, c.maxHeight, c.align, colour);
            ASSERT_NE(alone, nullptr);
            EXPECT_EQ(laid->pixelSize, alone->pixelSize);
            ASSERT_EQ(laid->width, alone->width);
            ASSERT_EQ(laid->height, alone->height);
            EXPECT_TRUE(got == canvas.Pixels(*alone));
        }
    }
    int w = 0, h = 0;
    ASSERT_TRUE(shared.Measure("FARE", 30, true, w, h));
    int freshW = 0, freshH = 0;
    TextCache fresh(canvas.Renderer(), kFonts);
    ASSERT_TRUE(fresh.Measure("FARE", 30, true, freshW, freshH));
    EXPECT_EQ(w, freshW);
    EXPECT_EQ(h, freshH);
}

// Texts laid out on another thread, with faces of its own, and offered to the cache, are taken
// as they are first asked for: the pixels and the size of laying them out in the cache
// itself. Those not asked for are let go.
TEST(TextTest, TextsLaidOutOnAnotherThreadAreThoseTheCacheWouldLayOut) {
    const TextRequest requests[] = {
        {"PLAY", 60, true, 300, 100, Align::Center, {255, 255, 255, 255}},
        {"PLAY", 60, true, 300, 100, Align::Center, {0, 0, 0, 89}},  // its shadow
        {"Pick them up. Drop them off. Mind the traffic!",
         24,
         false,
         640,
         40,
         Align::Center,
         {255, 255, 255, 255}},
        {"A longer message that has to wrap onto more lines",
         40,
         false,
         300,
         200,
         Align::Left,
         {30, 30, 40, 255}},
        {"MUCH TOO LONG FOR ITS BOX", 60, true, 200, 60, Align::Right, {250, 200, 40, 255}},
    };
    std::vector<LaidPixels> laid(std::size(requests));
    std::vector<bool> laidOut(std::size(requests), false);
    TextSurface canvas;
    ASSERT_NE(canvas.Renderer(), nullptr);
    {
        // This thread's own faces have laid out texts of other sizes before; SDL_ttf's count of
        // its starts is written only while no other thread lays a text out, as in the window.
        TextCache busy(canvas.Renderer(), kFonts);
        for (int size = 10; size < 80; size += 7) {
            EXPECT_NE(busy.Layout("GARAGE", size, size % 2 == 0, 400, 100, Align::Center), nullptr);
        }
        std::thread ahead([&] {
            TextFaces faces(kFonts);
            for (size_t i = 0; i < std::size(requests); ++i) {
                laidOut[i] = faces.LayOut(requests[i], laid[i]);
            }
        });
        ahead.join();
    }
    TextCache offered(canvas.Renderer(), kFonts);
    for (size_t i = 0; i < std::size(requests); ++i) {
        ASSERT_TRUE(laidOut[i]) << requests[i].text;
        offered.Offer(requests[i], std::move(laid[i]));
    }
    EXPECT_EQ(offered.OfferedCount(), std::size(requests));
    for (const TextRequest& r : requests) {
        SCOPED_TRACE(r.text);
        ExpectLaidAsAlone(canvas, offered, r);
    }
    EXPECT_EQ(offered.OfferedCount(), 0u);

    TextCache unasked(canvas.Renderer(), kFonts);
    TextFaces faces(kFonts);
    LaidPixels pixels;
    ASSERT_TRUE(faces.LayOut(requests[0], pixels));
    EXPECT_FALSE(faces.LayOut({"", 20, true, 100, 100, Align::Center, {}}, pixels));
    unasked.Offer(requests[0], std::move(pixels));
    for (int frame = 0; frame < 12; ++frame) unasked.EndFrame();
    EXPECT_EQ(unasked.OfferedCount(), 0u);
}

// Texts laid out ahead by the frame's own thread (for a screen not shown yet) are kept packed,
// one byte a pixel, until asked for or let go, and give the pixels of a text laid out as it
// is drawn.
TEST(TextTest, TextsLaidOutAheadAreKeptUntilAskedForOrLetGo) {
    const TextRequest requests[] = {
        {"LEVEL 3 COMPLETE", 56, true, 600, 90, Align::Center, {255, 255, 255, 255}},
        {"LEVEL 3 COMPLETE", 56, true, 600, 90, Align::Center, {0, 0, 0, 89}},  // its shadow
        {"To the station, please", 34, false, 560, 140, Align::Left, {40, 40, 48, 255}},
        {"OK", 40, true, 200, 80, Align::Center, {255, 230, 120, 200}},
    };
    TextSurface canvas;
    ASSERT_NE(canvas.Renderer(), nullptr);
    TextCache cache(canvas.Renderer(), kFonts);
    for (const TextRequest& r : requests) {
        EXPECT_FALSE(cache.Holds(r));
        EXPECT_TRUE(cache.LayOutAhead(r, 1000)) << r.text;
        EXPECT_TRUE(cache.Holds(r));
    }
    EXPECT_FALSE(cache.LayOutAhead({"", 20, true, 100, 100, Align::Center, {}}, 1000));
    // Kept past the few frames a text laid out at start-up waits, until no longer wanted.
    for (int frame = 0; frame < 20; ++frame) cache.EndFrame();
    EXPECT_EQ(cache.OfferedCount(), std::size(requests));
    cache.KeepOffered({requests[0], requests[1], requests[2]});
    EXPECT_EQ(cache.OfferedCount(), 3u);
    EXPECT_FALSE(cache.Holds(requests[3]));
    for (const TextRequest& r : requests) {
        SCOPED_TRACE(r.text);
        ExpectLaidAsAlone(canvas, cache, r);
    }
    EXPECT_EQ(cache.OfferedCount(), 0u);

    // Pixels of more than one colour are kept as they are.
    LaidPixels mixed{2, 1, 10, {0x80ff0000u, 0xff00ff00u}, {}, 0};
    mixed.Pack();
    EXPECT_TRUE(mixed.alpha.empty());
    LaidPixels plain{3, 1, 10, {0x00102030u, 0x80102030u, 0xff102030u}, {}, 0};
    plain.Pack();
    EXPECT_TRUE(plain.argb.empty());
    std::vector<uint32_t> room;
    const uint32_t* back = plain.Argb(room);
    EXPECT_EQ(std::vector<uint32_t>(back, back + 3),
              (std::vector<uint32_t>{0x00102030u, 0x80102030u, 0xff102030u}));
}

// A text laid out again at once in another colour (a light text, then its shadow) is made
// from the glyphs just rendered: its pixels are those of the text laid out alone in that
// colour, opaque or translucent, on one line, wrapped or made smaller; a text of another
// size, box or face in between is rendered anew.
TEST(TextTest, ATextInAnotherColourHasThePixelsOfItsOwnLayout) {
    struct Case {
        const char* text;
        int pixelSize;
        bool bold;
        int maxWidth, maxHeight;
        Align align;
        SDL_Color first, then;
    };
    const SDL_Color white{255, 255, 255, 255}, shadow{0, 0, 0, 90}, ink{31, 36, 51, 255};
    const Case cases[] = {
        {"TAXI TOWN", 80, true, 475, 100, Align::Center, white, shadow},
        {"PLAY", 64, true, 266, 90, Align::Center, white, {10, 20, 30, 255}},
        {"LEVEL 1 COMPLETE", 56, true, 594, 80, Align::Center, ink, white},
        {"Pick them up. Drop them off. Mind the traffic!", 28, false, 640, 40, Align::Center, white,
         shadow},
        {"A longer message that has to wrap onto more lines",
         40,
         false,
         300,
         200,
         Align::Left,
         white,
         {200, 40, 40, 160}},
        {"MUCH TOO LONG FOR ITS BOX", 60, true, 200, 60, Align::Right, {40, 60, 80, 128}, ink},
        {"$40", 64, true, 200, 90, Align::Right, shadow, white},
    };
    TextSurface canvas;
    ASSERT_NE(canvas.Renderer(), nullptr);
    TextCache shared(canvas.Renderer(), kFonts);
    ASSERT_TRUE(shared.Error().empty()) << shared.Error();
    auto same = [&](const TextCache::Laid* laid, const Case& c, int pixelSize, SDL_Color colour) {
        ASSERT_NE(laid, nullptr);
        TextCache fresh(canvas.Renderer(), kFonts);
        const TextCache::Laid* alone =
            fresh.Layout(c.text, pixelSize, c.bold, c.maxWidth, c.maxHeight, c.align, colour);
        ASSERT_NE(alone, nullptr);
        EXPECT_EQ(laid->pixelSize, alone->pixelSize);
        ASSERT_EQ(laid->width, alone->width);
        ASSERT_EQ(laid->height, alone->height);
        EXPECT_TRUE(canvas.Pixels(*laid) == canvas.Pixels(*alone));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TextCache::Laid* first =
            shared.Layout(c.text, c.pixelSize, c.bold, c.maxWidth, c.maxHeight, c.align, c.first);
        same(first, c, c.pixelSize, c.first);
        const TextCache::Laid* then =
            shared.Layout(c.text, c.pixelSize, c.bold, c.maxWidth, c.maxHeight, c.align, c.then);
        same(then, c, c.pixelSize, c.then);
        // Another size, then the face or the box changed: not the glyphs just rendered.
        same(shared.Layout(c.text, c.pixelSize - 8, c.bold, c.maxWidth, c.maxHeight, c.align,
                           c.first),
             c, c.pixelSize - 8, c.first);
        Case other = c;
        other.bold = !c.bold;
        same(shared.Layout(c.text, c.pixelSize - 8, other.bold, c.maxWidth, c.maxHeight, c.align,
                           c.then),
             other, c.pixelSize - 8, c.then);
        other = c;
        other.maxWidth = c.maxWidth / 2;
        same(shared.Layout(c.text, c.pixelSize - 8, c.bold, other.maxWidth, c.maxHeight, c.align,
                           c.then),
             other, c.pixelSize - 8, c.then);
        shared.EndFrame();
    }
}

}  // namespace
}  // namespace taxi::sdl
