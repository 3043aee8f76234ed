#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "platform/sdl/Art.h"
#include "platform/sdl/Paint.h"
#include "platform/sdl/Pictures.h"

namespace taxi::sdl {
namespace {

TEST(CanvasTest, ShapesCoverWhatTheyShouldWithSoftEdges) {
    Canvas c(40, 40);
    c.Circle(20, 20, 10, Opaque(1, 0, 0));
    // Area of a circle of radius 10 over the canvas: pi * 100 / 1600.
    EXPECT_NEAR(c.Coverage(), 3.14159f * 100 / 1600, 0.02f);
    EXPECT_FLOAT_EQ(c.Pixel(20, 20).a, 1);
    EXPECT_FLOAT_EQ(c.Pixel(2, 2).a, 0);
    float edge = c.Pixel(26, 27).a;  // a pixel the outline crosses
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 1);

    Canvas r(20, 10);
    r.RoundedRect(0, 0, 20, 10, 0, Opaque(0, 1, 0));
    EXPECT_FLOAT_EQ(r.Coverage(), 1);
    Canvas rounded(20, 20);
    rounded.RoundedRect(0, 0, 20, 20, 10, Opaque(0, 1, 0));  // a circle, corners empty
    EXPECT_FLOAT_EQ(rounded.Pixel(0, 0).a, 0);
    EXPECT_FLOAT_EQ(rounded.Pixel(10, 10).a, 1);
}

TEST(CanvasTest, BlendingAndExportKeepStraightColours) {
    Canvas c(4, 4);
    c.Clear(Opaque(0, 0, 1));
    c.RoundedRect(0, 0, 4, 4, 0, WithAlpha(Opaque(1, 0, 0), 0.5f));
    Rgba p = c.Pixel(1, 1);
    EXPECT_NEAR(p.r, 0.5f, 1e-4f);
    EXPECT_NEAR(p.b, 0.5f, 1e-4f);
    EXPECT_NEAR(p.a, 1, 1e-4f);
    EXPECT_EQ(c.Argb()[5], 0xff800080u);

    // A half-transparent red on nothing exports as red at half opacity, not dark red.
    Canvas d(2, 2);
    d.RoundedRect(0, 0, 2, 2, 0, WithAlpha(Opaque(1, 0, 0), 0.5f));
    EXPECT_EQ(d.Argb()[0], 0x80ff0000u);
    // A tint painted in multiplies colour and opacity.
    d.Multiply({0.5f, 1, 1, 0.5f});
    EXPECT_EQ(d.Argb()[0], 0x40800000u);
}

TEST(CanvasTest, BlurSpreadsButKeepsTheAmount) {
    Canvas c(30, 30);
    c.RoundedRect(10, 10, 20, 20, 0, Opaque(0, 0, 0));
    auto total = [&c] {
        float sum = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) sum += c.Pixel(x, y).a;
        return sum;
    };
    float before = total();
    c.Blur(2, 2);
    EXPECT_NEAR(total(), before, before * 0.01f);
    EXPECT_LT(c.Pixel(15, 15).a, 1.0001f);
    EXPECT_GT(c.Pixel(8, 15).a, 0);  // spread out beyond the square
    EXPECT_LT(c.Pixel(10, 15).a, 1);
}

TEST(CanvasTest, TiledNoiseRepeatsWithItsPeriod) {
    for (float x : {0.3f, 1.7f, 5.5f}) {
        for (float y : {0.1f, 2.9f}) {
            float v = TiledNoise(x, y, 8, 3);
            EXPECT_NEAR(v, TiledNoise(x + 8, y, 8, 3), 1e-5f);
            EXPECT_NEAR(v, TiledNoise(x, y - 8, 8, 3), 1e-5f);
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 1);
        }
    }
    EXPECT_NE(TiledNoise(0.5f, 0.5f, 8, 3), TiledNoise(0.5f, 0.5f, 8, 4));
}

TEST(PicturesTest, EveryNamedPictureIsPaintedAtItsSize) {
    std::set<std::string> names;
    for (const std::string& name : PictureNames()) {
        names.insert(name);
        const PictureInfo& info = DescribePicture(name);
        EXPECT_TRUE(info.known) << name;
        Canvas c = PaintPicture(name);
        EXPECT_EQ(c.Width(), info.width) << name;
        EXPECT_EQ(c.Height(), info.height) << name;
        // Something is there, and (but for the repeating grounds and road swatches) the
        // picture does not simply fill its square.
        float coverage = c.Coverage();
        EXPECT_GT(coverage, 0.02f) << name;
        if (!info.repeats && !info.road && name != "rounded" && name != "note") {
            EXPECT_LT(coverage, 0.999f) << name;
        }
    }
    // The names the scenes are written with.
    for (const char* name :
         {"car0",       "car1",        "car2",         "car3",         "van",
          "bus",        "sports",      "sedan",        "ground-grass", "road",
          "road-cross", "zone-pickup", "zone-drop",    "passenger",    "button",
          "panel",      "marker-blue", "marker-green", "title",        "sound-on",
          "sound-off",  "coin",        "puff",         "note",         "star"}) {
        EXPECT_TRUE(names.count(name)) << name;
    }
}

TEST(PicturesTest, WhatTheRendererIsToldAboutPictures) {
    const struct {
        const char* name;
        bool standing, shadow, walks, road, repeats, pulses;
    } cases[] = {
        {"car0", true, true, false, false, false, false},
        {"bus", true, true, false, false, false, false},
        {"passenger", true, true, true, false, false, false},
        {"road", false, false, false, true, false, false},
        {"road-cross", false, false, false, true, false, false},
        {"ground-grass", false, false, false, false, true, false},
        {"zone-pickup", false, false, false, false, false, true},
        {"button", false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        const PictureInfo& info = DescribePicture(c.name);
        EXPECT_EQ(info.standing, c.standing) << c.name;
        EXPECT_EQ(info.castsShadow, c.shadow) << c.name;
        EXPECT_EQ(info.walks, c.walks) << c.name;
        EXPECT_EQ(info.road, c.road) << c.name;
        EXPECT_EQ(info.repeats, c.repeats) << c.name;
        EXPECT_EQ(info.pulses, c.pulses) << c.name;
    }
    // Cars are longer than wide, front up; buttons keep their corners when stretched.
    EXPECT_GT(DescribePicture("bus").height, DescribePicture("car0").height);
    EXPECT_GT(DescribePicture("button").slice, 0);
    EXPECT_TRUE(DescribePicture("marker-blue").keepAspect);
}

TEST(PicturesTest, UnknownNamesGetTheGenericTile) {
    const PictureInfo& info = DescribePicture("no-such-picture");
    EXPECT_FALSE(info.known);
    EXPECT_FALSE(info.standing);
    Canvas c = PaintPicture("no-such-picture");
    EXPECT_GT(c.Coverage(), 0.5f);
    Canvas empty = PaintPicture("");
    EXPECT_GT(empty.Coverage(), 0.5f);
}

TEST(PicturesTest, TheTwoZonesDifferInShapeNotOnlyColour) {
    Canvas pickup = PaintPicture("zone-pickup"), drop = PaintPicture("zone-drop");
    // The drop ring is dashed: along its circle, some places are bare.
    auto ringGaps = [](const Canvas& c) {
        int gaps = 0;
        float r = c.Width() * 0.40f, m = c.Width() * 0.5f;
        for (int i = 0; i < 360; i += 3) {
            float a = i * 3.14159f / 180;
            int x = static_cast<int>(m + r * std::cos(a)),
                y = static_cast<int>(m + r * std::sin(a));
            if (c.Pixel(x, y).a < 0.5f) ++gaps;
        }
        return gaps;
    };
    EXPECT_EQ(ringGaps(pickup), 0);
    EXPECT_GT(ringGaps(drop), 20);
    // Blue and green, on the ring (in the middle of the drop ring's first dash).
    float r = pickup.Width() * 0.40f, m = pickup.Width() * 0.5f, a = 0.12f;
    int x = static_cast<int>(m + r * std::cos(a)), y = static_cast<int>(m + r * std::sin(a));
    Rgba p = pickup.Pixel(x, y);
    Rgba d = drop.Pixel(x, y);
    EXPECT_GT(p.b, p.g);
    EXPECT_GT(d.g, d.b);
}

TEST(PicturesTest, PeopleStepBetweenTheirTwoPictures) {
    std::vector<uint32_t> a = PaintPicture("passenger", 0).Argb();
    std::vector<uint32_t> b = PaintPicture("passenger", 1).Argb();
    EXPECT_NE(a, b);
    EXPECT_EQ(PaintPicture("passenger", 2).Argb(), a);
}

TEST(PicturesTest, SizedShapesKeepTheirCornersRound) {
    Canvas wide = PaintPictureSized("button", 0, 400, 100, 30);
    EXPECT_EQ(wide.Width(), 400);
    EXPECT_FLOAT_EQ(wide.Pixel(1, 1).a, 0);     // the corner is cut
    EXPECT_FLOAT_EQ(wide.Pixel(200, 50).a, 1);  // the face is solid
    EXPECT_GT(wide.Pixel(31, 1).a, 0.5f);       // the straight edge begins past the radius
    Canvas square = PaintPictureSized("button", 0, 100, 100, 10);
    EXPECT_GT(square.Pixel(4, 4).a, 0.5f);  // a smaller radius cuts less
}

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
    for (const std::string& name : PictureNames()) {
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

TEST_F(ArtTest, GroundPixelsRepeatInPowersOfTwo) {
    Art& art = MakeArt();
    const Texels& grass = art.Pixels("ground-grass");
    ASSERT_FALSE(grass.levels.empty());
    EXPECT_EQ(grass.levels[0].width, 256);
    EXPECT_EQ(&art.Pixels("ground-grass"), &grass);
    // Zones are painted at a size that is not a power of two; they are resampled.
    const Texels& zone = art.Pixels("zone-pickup");
    int w = zone.levels[0].width;
    EXPECT_EQ(w & (w - 1), 0);
}

}  // namespace
}  // namespace taxi::sdl
