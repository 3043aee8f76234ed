#pragma once

// What the autoplayer foresees: the route as a line on the ground, how the taxi will move
// under a way of using the pointer, and when it would meet a traffic car. Pure functions of
// the values handed in; the player (Autoplay.h) reads the world and fills them.

#include <array>
#include <limits>
#include <vector>

#include "engine/Math.h"

namespace taxi {

// Half the player car's footprint: a zone halts it with its nose at the zone's edge.
inline constexpr float kCarHalfLength = 1.0f;
inline constexpr float kCarHalfWidth = 0.5f;
// The car counts as at a stop node this close to it along the route (the route follower
// arrives within its arrival radius).
inline constexpr float kAtStopNode = 0.3f;

// The ground-plane point (x, z) of a scene point.
inline Vec2 Flat(const Vec3& v) {
    return {v.x, v.z};
}
// `a` scaled to length 1, or `fallback` when it has no direction.
inline Vec2 Unit(Vec2 a, Vec2 fallback = {0, 1}) {
    float n = a.Magnitude();
    return n > 1e-6f ? a * (1.0f / n) : fallback;
}

// An axis-aligned box on the ground, for quick tests before the exact ones.
struct GroundBox {
    float minX, minZ, maxX, maxZ;
    bool Meets(const GroundBox& o) const {
        return minX <= o.maxX && o.minX <= maxX && minZ <= o.maxZ && o.minZ <= maxZ;
    }
};
// The box around the segment from `a` to `b`, grown by `pad` on every side.
GroundBox AroundSegment(Vec2 a, Vec2 b, float pad);

inline constexpr float kNoConflict = std::numeric_limits<float>::infinity();

// A rectangle on the ground plane (x, z): its centre, the unit direction of its length and
// its half extents across and along.
struct GroundRect {
    Vec2 center;
    Vec2 along{0, 1};
    float halfWidth = 0.5f;
    float halfLength = 1;
};

// Whether two rectangles overlap (touching counts), by separating axes.
bool Overlap(const GroundRect& a, const GroundRect& b);

// The route point list as a polyline on the ground, measured by arc length.
class RouteLine {
public:
    void Assign(const std::vector<Vec3>& points);
    bool Empty() const { return points_.size() < 2; }
    float Length() const { return arc_.empty() ? 0 : arc_.back(); }
    // Whether `points` is the list this line was made from (same size and ends).
    bool Matches(const std::vector<Vec3>& points) const;
    // The point at arc length `s` (clamped to the route) and the direction of travel there.
    void At(float s, Vec2& point, Vec2& direction) const;
    // The same, for a walk along the route: `hint` is the segment a nearby earlier call
    // found (0 at first) and comes back as this one's. A point a few segments on from the
    // hint is found without a search of the whole route.
    void At(float s, Vec2& point, Vec2& direction, size_t& hint) const;
    // The arc length of the route point nearest `p`. `segment` is where to look first and
    // comes back as the segment found; `lateral` the distance from the route.
    float Project(Vec2 p, size_t& segment, float& lateral) const;
    // The box (min x, min z, max x, max z) around the route from arc `from` to arc `to`.
    std::array<float, 4> Bounds(float from, float to) const;

private:
    // The segment holding arc `s` (already clamped to the route) and the point on it.
    size_t SegmentOf(float s) const;
    void OnSegment(float s, size_t k, Vec2& point, Vec2& direction) const;

    // Segment k runs from point k to point k + 1: `ab` is its vector, `n2` its squared length.
    struct Segment {
        Vec2 ab;
        float n2;
        float length;
    };

    std::vector<Vec2> points_;
    std::vector<float> arc_;
    std::vector<Segment> segments_;
    size_t sourceCount_ = 0;
    Vec3 sourceFirst_, sourceLast_;
};

// How the taxi will move under one way of using the pointer, frame by frame.
struct RunForecast {
    float arc = 0;           // where the car is now, as arc length along the route
    float speed = 0;         // its route speed now
    bool moving = false;     // the route follower's StartCar
    bool holding = false;    // the plan holds the pointer from now on
    int slowDownFrame = -1;  // frames into a running slow-down, or -1 for none
    float maxSpeed = 0, minSpeed = 0;
    float frameTime = 1.0f / 60;
    // Stops ahead, in route order: where (arc) and how long the car stands there; the first
    // may be the one the car is waiting at, with what is left of its wait.
    struct Stop {
        float arc;
        float seconds;
    };
    std::vector<Stop> stops;
    float haltAt = kNoConflict;  // arc at which a passenger zone halts the car
};

// Arc lengths of the car at the start of each of the next `frames` frames (the first is now).
// A held pointer closes a fifth of the gap to the top speed per second of frame time; a
// released one runs the frame-counted slow-down toward the lowest speed.
void PredictRun(const RunForecast& forecast, int frames, std::vector<float>& arcs);

// A traffic car as the look-ahead sees it: where it is, how it moves, how big it is, and the
// span of time (seconds from now) during which it is on the street.
struct Mover {
    Vec2 position;
    Vec2 velocity;
    Vec2 along{0, 1};
    float halfWidth = 0.5f, halfLength = 1;
    float from = 0, until = kNoConflict;
};

// Margins the look-ahead keeps around both cars, in scene units.
struct Margins {
    float across = 0.35f;
    float along = 0.6f;
};

// Seconds from now of the first frame of `arcs` (one per frame) at which the car, placed on
// `route`, would touch one of `movers`; kNoConflict when none does. Tests every `stride`-th
// frame.
float FirstConflict(const std::vector<float>& arcs, const RouteLine& route,
                    const std::vector<Mover>& movers, float frameTime, const Margins& margins,
                    int stride = 2);

}  // namespace taxi
