/*
 * Turns node speeds into an arrival radius and turn rate, and quadratic curves into points.
 * AverageNodeSpeed yields the kind of figure TurnSettingsFor looks up in the band table, while
 * AppendCurveSamples calls QuadraticCurvePoint once per sample. Nothing here keeps state between
 * calls.
 */
#include "route/RouteMath.h"

#include <limits>

namespace taxi {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// One band of average node speed: from `lower` (inclusive) to `upper` (exclusive; the last
// band has no upper end).
struct SpeedBand {
    float lower;
    float upper;
    bool keepsCurrent;
    float firstBuildRadius;
    float rebuildRadius;
    float turnRate;
};

// Each band starts where the one before it ends, so every speed except NaN falls in exactly one.
// An average of 60 gives radius 1.35 on a first build, 1.55 on a rebuild, and turn rate 120 on
// both.
constexpr SpeedBand kSpeedBands[] = {
    {-kInfinity, 12, false, 0.35f, 0.35f, 30},
    {12, 20, true, 0, 0, 0},
    {20, 50, false, 0.95f, 0.95f, 100},
    {50, 100, false, 1.35f, 1.55f, 120},
    {100, 200, false, 1.55f, 1.95f, 150},
    {200, 300, false, 2.75f, 2.75f, 250},
    // Deliberately smaller than the band below it.
    {300, kInfinity, false, 2.5f, 2.5f, 350},
};

}  // namespace

float AverageNodeSpeed(std::span<const float> speeds) {
    if (speeds.empty()) return std::numeric_limits<float>::quiet_NaN();
    float sum = 0;
    for (float s : speeds) sum += s;
    return sum / static_cast<float>(speeds.size());
}

std::optional<TurnSettings> TurnSettingsFor(float averageSpeed, RouteBuild build) {
    for (const SpeedBand& band : kSpeedBands) {
        // The equality test admits an average of plus infinity to the last band, which the
        // less-than alone would refuse.
        bool belowUpper = band.upper == kInfinity || averageSpeed < band.upper;
        if (!(averageSpeed >= band.lower && belowUpper)) continue;
        if (band.keepsCurrent) return std::nullopt;
        float radius = build == RouteBuild::First ? band.firstBuildRadius : band.rebuildRadius;
        return TurnSettings{radius, band.turnRate};
    }
    return std::nullopt;
}

Vec3 QuadraticCurvePoint(const Vec3& start, const Vec3& control, const Vec3& end, float t) {
    float u = 1.0f - t;
    float a = u * u;
    float b = t * (u + u);
    float c = t * t;
    return Vec3{a * start.x + b * control.x + c * end.x, a * start.y + b * control.y + c * end.y,
                a * start.z + b * control.z + c * end.z};
}

void AppendCurveSamples(std::vector<Vec3>& out, const Vec3& start, const Vec3& control,
                        const Vec3& end, int count) {
    if (count <= 0) return;
    // A single sample would otherwise compute 0 / 0 below and yield a NaN point.
    if (count == 1) {
        out.push_back(start);
        return;
    }
    float last = static_cast<float>(count - 1);
    for (int j = 0; j < count; ++j) {
        // Dividing j afresh, rather than adding up a step, makes the last t exactly 1: count 5
        // gives 0, 0.25, 0.5, 0.75, 1.
        out.push_back(QuadraticCurvePoint(start, control, end, static_cast<float>(j) / last));
    }
}

}  // namespace taxi
