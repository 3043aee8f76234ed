#pragma once

// The route's arithmetic as pure functions: the choice of arrival radius and turn rate from
// the nodes' speeds, and the sampling of a curve node's quadratic curve. All in single
// precision, in the order the route relies on for exact first and last samples.

#include <optional>
#include <span>
#include <vector>

#include "engine/Math.h"

namespace taxi {

// The first build of a route runs before the level's nodes are known and uses smaller arrival
// radii for two speed bands than every rebuild after it.
enum class RouteBuild { First, Rebuild };

// What a build sets on the route: the arrival radius (scene units) and the turn-rate factor.
struct TurnSettings {
    float NodeThreshold = 0;
    float RotationSpeed = 0;
    friend bool operator==(const TurnSettings&, const TurnSettings&) = default;
};

// Sum of the speeds in list order, in single precision, divided by their number. NaN for an
// empty list (zero divided by zero), which no speed band holds.
float AverageNodeSpeed(std::span<const float> speeds);

// The settings of the speed band holding `averageSpeed`, or nothing when the band keeps the
// current values (12 up to 20) or no band holds it (NaN).
std::optional<TurnSettings> TurnSettingsFor(float averageSpeed, RouteBuild build);

// B(t) = (1 - t)^2 S + 2t(1 - t) C + t^2 E, evaluated as (u*u)*S + (t*(u+u))*C + (t*t)*E with
// u = 1 - t, summed left to right: t = 0 gives S and t = 1 gives E exactly.
Vec3 QuadraticCurvePoint(const Vec3& start, const Vec3& control, const Vec3& end, float t);

// Appends `count` samples at t = j / (count - 1), j = 0 .. count - 1: the first is exactly
// `start`, the last exactly `end`. A count of 1 appends `start` alone; 0 or less, nothing.
void AppendCurveSamples(std::vector<Vec3>& out, const Vec3& start, const Vec3& control,
                        const Vec3& end, int count);

}  // namespace taxi
