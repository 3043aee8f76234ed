/*
 * Checks a canvas that paints shapes in straight (not premultiplied) colour and exports them as
 * packed 32-bit ARGB. Most tests paint something, then compare it with an answer worked out
 * another way: a known area, std::lround, a distance computed at each pixel, or the same picture
 * painted whole. Canvases holding only some rows or columns are still given the full picture's
 * size and take the same painting calls in the full picture's coordinates, so one painting routine
 * serves both sides of those comparisons.
 */
#include "art/Paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace taxi::art {
namespace {

TEST(CanvasTest, ShapesCoverWhatTheyShouldWithSoftEdges) {
    Canvas c(40, 40);
    c.Circle(20, 20, 10, Opaque(1, 0, 0));
    // Area of a circle of radius 10 over the canvas: pi * 100 / 1600.
    EXPECT_NEAR(c.Coverage(), 3.14159f * 100 / 1600, 0.02f);
    EXPECT_FLOAT_EQ(c.Pixel(20, 20).a, 1);
    EXPECT_FLOAT_EQ(c.Pixel(2, 2).a, 0);
    // The pixel's near corner (26, 27) is about 9.2 from the centre and its far corner (27, 28)
    // about 10.6, so a radius of 10 passes between them.
    float edge = c.Pixel(26, 27).a;  // a pixel the outline crosses
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 1);

    Canvas r(20, 10);
    r.RoundedRect(0, 0, 20, 10, 0, Opaque(0, 1, 0));
    EXPECT_FLOAT_EQ(r.Coverage(), 1);
    Canvas rounded(20, 20);
    // Radius 10 is half the side. The corner pixel's innermost point (1, 1) is still about 12.7
    // from the centre, so nothing reaches it.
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
    // Index 5 is row 1, column 1 of a canvas 4 wide, the same pixel as read above. Half of 255 is
    // 127.5, which rounds up to 0x80.
    EXPECT_EQ(c.Argb()[5], 0xff800080u);

    // A half-transparent red on nothing exports as red at half opacity, not dark red.
    Canvas d(2, 2);
    d.RoundedRect(0, 0, 2, 2, 0, WithAlpha(Opaque(1, 0, 0), 0.5f));
    EXPECT_EQ(d.Argb()[0], 0x80ff0000u);
    // A tint painted in multiplies colour and opacity.
    d.Multiply({0.5f, 1, 1, 0.5f});
    // Red goes from 1 to 0.5, hence 0x80. Alpha goes from 0.5 to 0.25, which is 63.75 of 255 and
    // rounds to 64, or 0x40.
    EXPECT_EQ(d.Argb()[0], 0x40800000u);
}

// Export rounds each channel half away from zero, as std::lround does, at every value a
// channel can take near the edges between bytes, and clamps what lies outside 0..1.
TEST(CanvasTest, ExportRoundsEachChannelToTheNearestByte) {
    std::vector<float> values = {-1.0f, -0.0f, 0.0f, 1.0f, 1.5f, 1e30f, 1e-7f, 0.999999f};
    for (int k = 0; k < 256; ++k) {
        // Halfway between bytes k and k + 1, where rounding changes its answer. The neighbouring
        // floats are added too, since an error of one float step would show only there. For k =
        // 255 the edge lies above 1 and tests the clamp instead.
        const float edge = (static_cast<float>(k) + 0.5f) / 255.0f;
        values.push_back(edge);
        values.push_back(std::nextafter(edge, 0.0f));
        values.push_back(std::nextafter(edge, 1.0f));
        values.push_back(static_cast<float>(k) / 255.0f);
    }
    Canvas c(static_cast<int>(values.size()), 1);
    // Each value gets a column of its own, one pixel wide. Whole-number bounds and radius 0 give
    // that pixel full coverage, so no soft edge alters the value.
    for (size_t i = 0; i < values.size(); ++i) {
        // Opaque, so that the colour is exported as painted.
        c.RoundedRect(static_cast<float>(i), 0, static_cast<float>(i + 1), 1, 0,
                      Rgba{values[i], 0, 0, 1});
    }
    const std::vector<uint32_t> argb = c.Argb();
    for (size_t i = 0; i < values.size(); ++i) {
        // What the painted pixel holds, exported the plain way.
        const float red = c.Pixel(static_cast<int>(i), 0).r;
        // The expectation starts from the stored pixel, not from values[i], so any change made by
        // painting is not mistaken for a rounding error in the export.
        const auto expected =
            static_cast<uint32_t>(std::lround(std::clamp(red, 0.0f, 1.0f) * 255.0f));
        EXPECT_EQ((argb[i] >> 16) & 0xff, expected) << "red " << red;
    }
}

// A band of rows painted by itself holds exactly the pixels of those rows painted whole.
TEST(CanvasTest, ABandOfRowsIsPaintedAsThoseRowsOfTheWhole) {
    auto paint = [](Canvas& c) {
        // The gradient runs over the picture's 53 rows, so a band that counted y from its own
        // first row would get the wrong colours.
        c.RoundedRect(2, 3, 37, 50, 9, Paint(Opaque(1, 0.5f, 0), Opaque(0, 0.2f, 1), 0, 53));
        c.SoftRoundedRect(5, 1, 30, 45, 6, 7, WithAlpha(Opaque(0, 0, 0), 0.4f));
        c.Ellipse(20, 30, 11, 17, WithAlpha(Opaque(0.2f, 0.9f, 0.3f), 0.7f));
        c.Line(0, 0, 40, 53, 3, Opaque(1, 1, 1));
        c.Polygon({{3, 40}, {20, 10}, {38, 44}}, WithAlpha(Opaque(0.5f, 0.1f, 0.8f), 0.5f));
        c.Each([](float x, float y) { return Rgba{x / 40, y / 53, 0.5f, 0.1f}; });
        c.Multiply({0.9f, 0.8f, 1, 0.95f});
    };
    Canvas whole(40, 53);
    paint(whole);
    const std::vector<uint32_t> expected = whole.Argb();
    // Single rows, two sizes that do not divide 53, and the whole height. With 7 the last band
    // starts at row 49 and holds 4 rows; with 16 it starts at 48 and holds 5.
    for (int bandRows : {1, 7, 16, 53}) {
        for (int first = 0; first < 53; first += bandRows) {
            Canvas band(40, 53, first, bandRows);
            EXPECT_EQ(band.Width(), 40);
            EXPECT_EQ(band.Height(), 53);
            EXPECT_EQ(band.FirstRow(), first);
            ASSERT_EQ(band.Rows(), std::min(bandRows, 53 - first));
            paint(band);
            const std::vector<uint32_t> got = band.Argb();
            // Must hold before the comparison below, which walks as far through expected as got is
            // long and could otherwise run past its end.
            ASSERT_EQ(got.size(), static_cast<size_t>(40 * band.Rows()));
            EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin() + first * 40))
                << "rows from " << first << ", " << bandRows << " at a time";
        }
    }
}

// Rounded rectangles, hard and soft, give the pixels of their distance worked out at every
// pixel the plain way (hypot at each, coverage at each), whatever they skip doing so.
TEST(CanvasTest, RoundedRectanglesGiveThePixelsOfTheirDistanceAtEveryPixel) {
    struct Case {
        float x0, y0, x1, y1, radius, softness;  // softness 0: a hard edge
        bool gradient;
    };
    // Among these are fractional bounds, radii too large for the rectangle, a softness wider than
    // the rectangle is high, and a rectangle reaching beyond the canvas on all sides.
    const Case cases[] = {
        {0, 0, 300, 90, 30, 0, true},        {2.5f, 1.25f, 297.3f, 88, 44, 0, false},
        {0, 0, 300, 90, 0, 0, false},        {10, 3, 290, 87, 200, 0, true},
        {0.4f, 0.7f, 5.2f, 60, 2, 0, false}, {20, 20, 280, 70, 38, 32, false},
        {20, 20, 280, 70, 0, 1.5f, true},    {3, 5, 297, 85, 10, 90, false},
        {-40, -10, 340, 100, 25, 12, true},  {140, 10, 160, 80, 4, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1
                                        << " r " << c.radius << " soft " << c.softness);
        const Paint paint = c.gradient
                                ? Paint(Opaque(1, 0.8f, 0.1f), Opaque(0.2f, 0.3f, 0.9f), c.y0, c.y1)
                                : Paint(WithAlpha(Opaque(0.3f, 0.6f, 0.2f), 0.7f));
        Canvas painted(300, 90);
        painted.Clear(WithAlpha(Opaque(0.9f, 0.1f, 0.4f), 0.3f));
        if (c.softness > 0) {
            painted.SoftRoundedRect(c.x0, c.y0, c.x1, c.y1, c.radius, c.softness, paint);
        } else {
            painted.RoundedRect(c.x0, c.y0, c.x1, c.y1, c.radius, paint);
        }
        const float cx = (c.x0 + c.x1) * 0.5f, cy = (c.y0 + c.y1) * 0.5f;
        const float hx = (c.x1 - c.x0) * 0.5f, hy = (c.y1 - c.y0) * 0.5f;
        // A radius cannot exceed half the shorter side: the case asking for 200 on a rectangle 84
        // high gets 42.
        const float r = std::clamp(c.radius, 0.0f, std::min(hx, hy));
        const float edge = c.softness > 0 ? std::max(c.softness, 1.0f) : 1.0f;
        Canvas reference(300, 90);
        reference.Clear(WithAlpha(Opaque(0.9f, 0.1f, 0.4f), 0.3f));
        reference.Each([&](float x, float y) {
            // Signed distance to the outline, negative inside. For the rectangle 20,20 to 280,70
            // with radius 38, r is clamped to 25; at (150, 12) qx is -105 and qy is 33, so d is 33
            // - 25 = 8, the height above the top edge.
            const float qx = std::fabs(x - cx) - (hx - r), qy = std::fabs(y - cy) - (hy - r);
            const float d = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) +
                            std::min(std::max(qx, qy), 0.0f) - r;
            Rgba colour = paint.At(y);
            // Coverage is one half on the outline and reaches 1 and 0 half an edge width to either
            // side. With softness 32, d = 8 gives 0.5 - 0.25 = 0.25.
            colour.a *= std::clamp(0.5f - d / edge, 0.0f, 1.0f);
            return colour;
        });
        EXPECT_TRUE(painted.Argb() == reference.Argb());
    }
}

// A narrow canvas holds a wide picture's two ends and a strip of its middle: those columns
// are painted as the whole picture's, and it can tell whether the strip stands for the
// middle.
TEST(CanvasTest, ANarrowCanvasHoldsTheEndsAndAStripOfTheWholePicture) {
    constexpr int kW = 400, kH = 60, kSide = 50, kStrip = 32;
    using Painting = void (*)(Canvas&);
    struct Case {
        const char* what;
        Painting paint;
        bool alike;
    };
    const Case cases[] = {
        {"rounded rectangles across it",
         [](Canvas& c) {
             c.Clear(WithAlpha(Opaque(0.1f, 0.2f, 0.3f), 0.2f));
             c.RoundedRect(0, 4, 400, 60, 30,
                           Paint(Opaque(1, 1, 1), Opaque(0.8f, 0.8f, 0.9f), 4, 60));
             c.SoftRoundedRect(6, 0, 394, 56, 20, 24, WithAlpha(Opaque(0, 0, 0), 0.4f));
             c.Multiply({0.9f, 0.8f, 1, 0.95f});
         },
         true},
        {"shapes at the ends only",
         [](Canvas& c) {
             c.Circle(20, 30, 15, Opaque(1, 0, 0));
             c.Line(360, 5, 390, 50, 4, Opaque(0, 1, 0));
             c.RoundedRect(0, 0, 48, 60, 8, Opaque(0, 0, 1));
         },
         true},
        {"a soft edge reaching into the middle",
         [](Canvas& c) { c.SoftRoundedRect(0, 0, 400, 60, 10, 120, Opaque(1, 1, 1)); }, false},
        {"a rectangle ending in the middle",
         [](Canvas& c) { c.RoundedRect(0, 0, 200, 60, 4, Opaque(1, 1, 1)); }, false},
        {"a circle in the middle", [](Canvas& c) { c.Circle(200, 30, 40, Opaque(1, 1, 1)); },
         false},
        {"per-pixel painting",
         [](Canvas& c) { c.Each([](float, float) {
                             // One colour everywhere, yet the expected answer is false: the canvas
                             // does not vouch for a middle painted by an arbitrary function.
                             return Rgba{1, 1, 1, 0.5f};
                         }); }, false},
        {"a blur",
         [](Canvas& c) {
             c.RoundedRect(0, 0, 400, 60, 10, Opaque(1, 1, 1));
             c.Blur(2);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas whole(kW, kH);
        c.paint(whole);
        const std::vector<uint32_t> all = whole.Argb();
        // The last start, 50, makes the ten rows end exactly at the picture's bottom.
        for (int first : {0, 17, 50}) {
            Canvas narrow(kW, kH, first, 10, kSide, kStrip);
            EXPECT_EQ(narrow.Width(), kW);
            ASSERT_EQ(narrow.HeldColumns(), 2 * kSide + kStrip);
            c.paint(narrow);
            EXPECT_EQ(narrow.MiddleAlike(), c.alike);
            // Comparing through std::string compares the text, not the pointers. The blur case has
            // had its MiddleAlike answer checked by now and skips only the pixels.
            if (c.what == std::string("a blur")) continue;  // a blur is for whole pictures
            const std::vector<uint32_t> held = narrow.Argb();
            for (int y = 0; y < narrow.Rows(); ++y) {
                const uint32_t* row = all.data() + static_cast<size_t>(first + y) * kW;
                const uint32_t* got = held.data() + static_cast<size_t>(y) * narrow.HeldColumns();
                ASSERT_TRUE(std::equal(row, row + kSide + kStrip, got)) << "row " << first + y;
                // The right end follows the strip directly in each held row: column 350 of the
                // whole is held column 82.
                ASSERT_TRUE(std::equal(row + kW - kSide, row + kW, got + kSide + kStrip))
                    << "row " << first + y;
                // Only a true answer promises anything about the pixels. False may be mere
                // caution, so it is not checked against them.
                if (c.alike) {
                    // What the strip stands for is so.
                    ASSERT_TRUE(std::all_of(row + kSide, row + kW - kSide,
                                            [&](uint32_t p) { return p == row[kSide]; }))
                        << "row " << first + y;
                }
            }
        }
    }
    // Ends that meet leave nothing out.
    Canvas full(100, 10, 0, 10, 40, 32);
    // Two sides of 40 and a strip of 32 would make 112 columns, more than the 100 there are, so
    // every column is held once and even a circle in the centre leaves the middle alike.
    EXPECT_EQ(full.HeldColumns(), 100);
    full.Circle(50, 5, 4, Opaque(1, 1, 1));
    EXPECT_TRUE(full.MiddleAlike());
}

TEST(CanvasTest, BlurSpreadsButKeepsTheAmount) {
    Canvas c(30, 30);
    // Ten clear pixels on every side give the blur room to spread without losing opacity over the
    // canvas edge, which the comparison of totals relies on.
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
    // The small excess over 1 allows for float rounding in the blur's sums.
    EXPECT_LT(c.Pixel(15, 15).a, 1.0001f);
    EXPECT_GT(c.Pixel(8, 15).a, 0);  // spread out beyond the square
    EXPECT_LT(c.Pixel(10, 15).a, 1);
}

TEST(CanvasTest, TiledNoiseRepeatsWithItsPeriod) {
    for (float x : {0.3f, 1.7f, 5.5f}) {
        for (float y : {0.1f, 2.9f}) {
            float v = TiledNoise(x, y, 8, 3);
            EXPECT_NEAR(v, TiledNoise(x + 8, y, 8, 3), 1e-5f);
            // Subtracting the period makes y negative, so wrapping must also work below zero,
            // where a plain C++ remainder would come out negative.
            EXPECT_NEAR(v, TiledNoise(x, y - 8, 8, 3), 1e-5f);
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 1);
        }
    }
    // The same point and period with a different last argument must give different noise.
    EXPECT_NE(TiledNoise(0.5f, 0.5f, 8, 3), TiledNoise(0.5f, 0.5f, 8, 4));
}

}  // namespace
}  // namespace taxi::art
