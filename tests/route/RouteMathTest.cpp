/*
 * Pins the numeric behaviour of the route math: averaging node speeds, choosing turn settings from
 * that average, and sampling a quadratic curve. One test hands the NaN average of an empty list on
 * to the settings lookup. The same curves are checked twice, loosely against a double precision
 * formula and then exactly against a fixed order of float operations, so even a harmless-looking
 * regrouping of the arithmetic can fail here.
 */
#include "route/RouteMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace taxi {
namespace {

// One average with the settings expected for each kind of build; an empty optional means that no
// settings are to be returned.
struct BandCase {
    float average;
    std::optional<TurnSettings> firstBuild;
    std::optional<TurnSettings> rebuild;
};

// Gives the largest float less than v, which leaves no gap at an edge: Below(20) is about
// 19.999998 and must still get the result for 12.
float Below(float v) {
    return std::nextafter(v, -std::numeric_limits<float>::infinity());
}

class TurnSettingsTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(TurnSettingsTest, BothColumnsOfTheBand) {
    const BandCase& c = GetParam();
    EXPECT_EQ(TurnSettingsFor(c.average, RouteBuild::First), c.firstBuild) << c.average;
    EXPECT_EQ(TurnSettingsFor(c.average, RouteBuild::Rebuild), c.rebuild) << c.average;
}

const std::optional<TurnSettings> kKeep;

// Bands include their lower edge and exclude their upper one: Below(50) gives 0.95 and 100, while
// 50 gives 1.35 and 120 on a first build. The two builds differ only from 50 up to 200, as with
// 1.55 against 1.95 at 100. Negative averages share the lowest band and infinity the highest. NaN
// fails every ordered comparison and must give no settings.
INSTANTIATE_TEST_SUITE_P(
    EveryBandEdge, TurnSettingsTest,
    ::testing::Values(BandCase{-5, TurnSettings{0.35f, 30}, TurnSettings{0.35f, 30}},
                      BandCase{0, TurnSettings{0.35f, 30}, TurnSettings{0.35f, 30}},
                      BandCase{Below(12), TurnSettings{0.35f, 30}, TurnSettings{0.35f, 30}},
                      BandCase{12, kKeep, kKeep}, BandCase{15, kKeep, kKeep},
                      BandCase{Below(20), kKeep, kKeep},
                      BandCase{20, TurnSettings{0.95f, 100}, TurnSettings{0.95f, 100}},
                      BandCase{Below(50), TurnSettings{0.95f, 100}, TurnSettings{0.95f, 100}},
                      BandCase{50, TurnSettings{1.35f, 120}, TurnSettings{1.55f, 120}},
                      BandCase{60, TurnSettings{1.35f, 120}, TurnSettings{1.55f, 120}},
                      BandCase{Below(100), TurnSettings{1.35f, 120}, TurnSettings{1.55f, 120}},
                      BandCase{100, TurnSettings{1.55f, 150}, TurnSettings{1.95f, 150}},
                      BandCase{150, TurnSettings{1.55f, 150}, TurnSettings{1.95f, 150}},
                      BandCase{Below(200), TurnSettings{1.55f, 150}, TurnSettings{1.95f, 150}},
                      BandCase{200, TurnSettings{2.75f, 250}, TurnSettings{2.75f, 250}},
                      BandCase{Below(300), TurnSettings{2.75f, 250}, TurnSettings{2.75f, 250}},
                      BandCase{300, TurnSettings{2.5f, 350}, TurnSettings{2.5f, 350}},
                      BandCase{1e6f, TurnSettings{2.5f, 350}, TurnSettings{2.5f, 350}},
                      BandCase{std::numeric_limits<float>::infinity(), TurnSettings{2.5f, 350},
                               TurnSettings{2.5f, 350}},
                      BandCase{std::numeric_limits<float>::quiet_NaN(), kKeep, kKeep}));

TEST(AverageNodeSpeedTest, NoNodesGiveNoBand) {
    float average = AverageNodeSpeed({});
    EXPECT_TRUE(std::isnan(average));
    EXPECT_EQ(TurnSettingsFor(average, RouteBuild::First), std::nullopt);
    EXPECT_EQ(TurnSettingsFor(average, RouteBuild::Rebuild), std::nullopt);
}

TEST(AverageNodeSpeedTest, SumsInSinglePrecisionInListOrder) {
    struct Case {
        std::vector<float> speeds;
        float expected;
    };
    const Case cases[] = {
        {{60, 60, 60}, 60},
        {{10, 20}, 15},
        {{15}, 15},
        // 1e8 + 1 rounds back to 1e8 in single precision, so the 1 is lost; summed in
        // double precision or in another order the average would be 1/3.
        {{1e8f, 1, -1e8f}, 0},
        {{1, 1e8f, -1e8f}, 0},
        {{1e8f, -1e8f, 1}, 1.0f / 3.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AverageNodeSpeed(c.speeds), c.expected) << c.speeds.size() << " speeds";
    }
}

struct CurveCase {
    Vec3 start, control, end;
};

class CurveSamplesTest : public ::testing::TestWithParam<CurveCase> {};

// The 100 samples have 99 gaps between them, so t steps by 1/99 and the last sample reaches t = 1.
// Both ends must match exactly; the points between may be off by 1e-4.
TEST_P(CurveSamplesTest, HundredSamplesFromStartToEndExactly) {
    const CurveCase& c = GetParam();
    std::vector<Vec3> samples;
    AppendCurveSamples(samples, c.start, c.control, c.end, 100);
    ASSERT_EQ(samples.size(), 100u);
    EXPECT_EQ(samples.front(), c.start);
    EXPECT_EQ(samples.back(), c.end);
    for (int j = 0; j < 100; ++j) {
        // The curve in double precision, for closeness only.
        double t = j / 99.0, u = 1 - t;
        auto on = [&](float s, float m, float e) { return u * u * s + 2 * t * u * m + t * t * e; };
        const Vec3& p = samples[static_cast<size_t>(j)];
        EXPECT_NEAR(p.x, on(c.start.x, c.control.x, c.end.x), 1e-4) << j;
        EXPECT_NEAR(p.y, on(c.start.y, c.control.y, c.end.y), 1e-4) << j;
        EXPECT_NEAR(p.z, on(c.start.z, c.control.z, c.end.z), 1e-4) << j;
    }
}

// Holds the sampling to one order of operations: the start and control terms are added first, then
// the end term. Another grouping may round differently in the last bit.
TEST_P(CurveSamplesTest, EachSampleIsTheStatedSinglePrecisionSum) {
    const CurveCase& c = GetParam();
    std::vector<Vec3> samples;
    AppendCurveSamples(samples, c.start, c.control, c.end, 100);
    ASSERT_EQ(samples.size(), 100u);
    for (int j = 0; j < 100; ++j) {
        // Volatile forces the intermediates to be stored as floats, so the compiler can't fuse a
        // product with the sum that follows it, which would skip a rounding step.
        volatile float t = static_cast<float>(j) / 99.0f;
        volatile float u = 1.0f - t;
        auto sum = [&](float s, float m, float e) {
            volatile float a = (u * u) * s;
            volatile float b = (t * (u + u)) * m;
            volatile float ab = a + b;
            volatile float cc = (t * t) * e;
            return ab + cc;
        };
        const Vec3& p = samples[static_cast<size_t>(j)];
        EXPECT_EQ(p.x, sum(c.start.x, c.control.x, c.end.x)) << j;
        EXPECT_EQ(p.y, sum(c.start.y, c.control.y, c.end.y)) << j;
        EXPECT_EQ(p.z, sum(c.start.z, c.control.z, c.end.z)) << j;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Curves, CurveSamplesTest,
    ::testing::Values(CurveCase{{0.1f, 0.7f, 3.3f}, {10.3f, -0.2f, 7.77f}, {-4.1f, 1.9f, 0.3f}},
                      CurveCase{{1, 0, 9}, {1, 0, 11}, {3, 0, 11}},
                      CurveCase{
                          {-123.456f, 0, 98.7f}, {-120.5f, 0.25f, 101.1f}, {-118.01f, 0, 99.99f}}));

// Covers the counts where a step of 1 / (count - 1) breaks down or barely works: 0 appends
// nothing, 1 gives the start alone, and 2 gives just the ends.
TEST(CurveSamplesTest, SmallCountsAndAppending) {
    const Vec3 s{1, 2, 3}, m{4, 5, 6}, e{7, 8, 9};
    // This element stands for earlier samples; it must still be first and unchanged after the
    // three calls.
    std::vector<Vec3> out{{-1, -1, -1}};
    AppendCurveSamples(out, s, m, e, 0);
    EXPECT_EQ(out.size(), 1u);
    AppendCurveSamples(out, s, m, e, 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], s);
    AppendCurveSamples(out, s, m, e, 2);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], (Vec3{-1, -1, -1}));
    EXPECT_EQ(out[2], s);
    EXPECT_EQ(out[3], e);
}

TEST(CurveSamplesTest, PointAtEndsAndMiddle) {
    const Vec3 s{0, 0, 0}, m{2, 0, 2}, e{4, 0, 0};
    EXPECT_EQ(QuadraticCurvePoint(s, m, e, 0), s);
    EXPECT_EQ(QuadraticCurvePoint(s, m, e, 1), e);
    // Half way the curve is half way between the control point and the chord's middle.
    Vec3 middle = QuadraticCurvePoint(s, m, e, 0.5f);
    // The weights at 0.5 are 0.25, 0.5 and 0.25, so x is 0.5 * 2 + 0.25 * 4 = 2 and z is 0.5 * 2 =
    // 1.
    EXPECT_FLOAT_EQ(middle.x, 2);
    EXPECT_FLOAT_EQ(middle.z, 1);
}

}  // namespace
}  // namespace taxi
