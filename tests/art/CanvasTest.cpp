#include "art/Paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Export rounds each channel half away from zero, as std::lround does, at every value a
// channel can take near the edges between bytes, and clamps what lies outside 0..1.
TEST(CanvasTest, ExportRoundsEachChannelToTheNearestByte) {
    std::vector<float> values = {-1.0f, -0.0f, 0.0f, 1.0f, 1.5f, 1e30f, 1e-7f, 0.999999f};
    for (int k = 0; k < 256; ++k) {
        const float edge = (static_cast<float>(k) + 0.5f) / 255.0f;
        values.push_back(edge);
        values.push_back(std::nextafter(edge, 0.0f));
        values.push_back(std::nextafter(edge, 1.0f));
        values.push_back(static_cast<float>(k) / 255.0f);
    }
    Canvas c(static_cast<int>(values.size()), 1);
    for (size_t i = 0; i < values.size(); ++i) {
        // Opaque, so that the colour is exported as painted.
        c.RoundedRect(static_cast<float>(i), 0, static_cast<float>(i + 1), 1, 0,
                      Rgba{values[i], 0, 0, 1});
    }
    const std::vector<uint32_t> argb = c.Argb();
    for (size_t i = 0; i < values.size(); ++i) {
        // What the painted pixel holds, exported the plain way.
        const float red = c.Pixel(static_cast<int>(i), 0).r;
        const auto expected =
            static_cast<uint32_t>(std::lround(std::clamp(red, 0.0f, 1.0f) * 255.0f));
        EXPECT_EQ((argb[i] >> 16) & 0xff, expected) << "red " << red;
    }
}

// A band of rows painted by itself holds exactly the pixels of those rows painted whole.
TEST(CanvasTest, ABandOfRowsIsPaintedAsThoseRowsOfTheWhole) {
    auto paint = [](Canvas& c) {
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
    for (int bandRows : {1, 7, 16, 53}) {
        for (int first = 0; first < 53; first += bandRows) {
            Canvas band(40, 53, first, bandRows);
            EXPECT_EQ(band.Width(), 40);
            EXPECT_EQ(band.Height(), 53);
            EXPECT_EQ(band.FirstRow(), first);
            ASSERT_EQ(band.Rows(), std::min(bandRows, 53 - first));
            paint(band);
            const std::vector<uint32_t> got = band.Argb();
            ASSERT_EQ(got.size(), static_cast<size_t>(40 * band.Rows()));
            EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin() + first * 40))
                << "rows from " << first << ", " << bandRows << " at a time";
        }
    }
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

}  // namespace
}  // namespace taxi::art
