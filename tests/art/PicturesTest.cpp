#include "art/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "art/Paint.h"

namespace taxi::art {
namespace {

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

// The pictures that say they paint in rows give, band by band, the pixels they give whole,
// at the sizes and corners the screens ask for.
TEST(PicturesTest, PicturesPaintedInRowsMatchThemPaintedWhole) {
    struct Case {
        const char* name;
        int width, height;
        float radius, margin;
    };
    const Case cases[] = {{"panel", 640, 300, 40, -1},        {"panel", 97, 413, -1, -1},
                          {"button", 440, 150, 30, -1},       {"rounded", 672, 124, 24, -1},
                          {"panel-shadow", 660, 290, 48, 20}, {"panel-shadow", 260, 120, -1, -1},
                          {"title", 560, 280, -1, -1},        {"car0", 230, 460, -1, -1},
                          {"bus", 120, 360, -1, -1},          {"passenger2", 70, 70, -1, -1},
                          {"coin", 150, 150, -1, -1},         {"marker-green", 90, 90, -1, -1},
                          {"sound-off", 140, 140, -1, -1},    {"tap", 150, 150, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PaintsInRows(c.name));
        const std::vector<uint32_t> whole =
            PaintPictureSized(c.name, 0, c.width, c.height, c.radius, c.margin).Argb();
        for (int first = 0; first < c.height; first += 32) {
            const std::vector<uint32_t> band =
                PaintPictureRows(c.name, 0, c.width, c.height, c.radius, c.margin, first, 32)
                    .Argb();
            ASSERT_TRUE(std::equal(band.begin(), band.end(),
                                   whole.begin() + static_cast<long>(first) * c.width))
                << "rows from " << first;
        }
    }
    // Pictures that blur are painted whole, as are the ground's and the trees' own.
    for (const char* name : {"tree-crown", "ground-grass", "puff", "star", "lamp"}) {
        EXPECT_FALSE(PaintsInRows(name)) << name;
    }
}

// The screens' stretched shapes, painted with only their ends and a strip of their middle,
// know that their middle is alike at the sizes and corners the screens ask for, and the
// columns they hold are those of the picture painted whole.
TEST(PicturesTest, ShapesPaintedNarrowHoldTheColumnsOfTheWhole) {
    struct Case {
        const char* name;
        int width, height;
        float radius, margin;
        int side;
    };
    const Case cases[] = {
        {"panel", 640, 270, 40, -1, 68},         {"panel", 640, 920, 40, -1, 68},
        {"panel-shadow", 660, 290, 48, 20, 140}, {"panel-shadow", 380, 132, 30, 12, 89},
        {"button", 440, 150, 42, -1, 71},        {"button", 300, 96, -1, -1, 53},
        {"rounded", 672, 124, 24, -1, 44}};
    constexpr int kStrip = 32;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.width << "x" << c.height);
        const std::vector<uint32_t> whole =
            PaintPictureSized(c.name, 0, c.width, c.height, c.radius, c.margin).Argb();
        const int held = 2 * c.side + kStrip;
        for (int first = 0; first < c.height; first += 32) {
            Canvas band = PaintPictureNarrow(c.name, 0, c.width, c.height, c.radius, c.margin,
                                             first, 32, c.side, kStrip);
            ASSERT_TRUE(band.MiddleAlike()) << "rows from " << first;
            ASSERT_EQ(band.HeldColumns(), held);
            const std::vector<uint32_t> got = band.Argb();
            for (int y = 0; y < band.Rows(); ++y) {
                const uint32_t* row = whole.data() + static_cast<size_t>(first + y) * c.width;
                const uint32_t* kept = got.data() + static_cast<size_t>(y) * held;
                ASSERT_TRUE(std::equal(row, row + c.side + kStrip, kept)) << "row " << first + y;
                ASSERT_TRUE(
                    std::equal(row + c.width - c.side, row + c.width, kept + c.side + kStrip))
                    << "row " << first + y;
                ASSERT_TRUE(std::all_of(row + c.side, row + c.width - c.side,
                                        [&](uint32_t p) { return p == row[c.side]; }))
                    << "row " << first + y;
            }
        }
    }
    // An icon is not a stretched shape: its middle is not alike.
    EXPECT_FALSE(
        PaintPictureNarrow("title", 0, 560, 280, -1, -1, 128, 32, 60, kStrip).MiddleAlike());
}

TEST(PicturesTest, TheWindowIconIsTheClassicTaxiOnATransparentSquare) {
    IconPixels icon = PaintWindowIcon();
    Canvas car = PaintPicture("car0");
    ASSERT_EQ(icon.size, car.Height());
    ASSERT_EQ(icon.argb.size(), static_cast<size_t>(icon.size) * icon.size);
    std::vector<uint32_t> taxi = car.Argb();
    const int left = (icon.size - car.Width()) / 2;
    ASSERT_GT(left, 0);
    for (int y = 0; y < icon.size; ++y) {
        for (int x = 0; x < icon.size; ++x) {
            uint32_t expected = x >= left && x < left + car.Width()
                                    ? taxi[static_cast<size_t>(y) * car.Width() + x - left]
                                    : 0u;
            ASSERT_EQ(icon.argb[static_cast<size_t>(y) * icon.size + x], expected)
                << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace taxi::art
