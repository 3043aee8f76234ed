#include "app/Forecast.h"

#include <algorithm>
#include <cmath>

#include "route/Throttle.h"

namespace taxi {

namespace {

// The right-hand perpendicular on the ground (x right, z forward).
Vec2 Across(Vec2 along) {
    return {along.y, -along.x};
}

}  // namespace

GroundBox AroundSegment(Vec2 a, Vec2 b, float pad) {
    return {std::min(a.x, b.x) - pad, std::min(a.y, b.y) - pad, std::max(a.x, b.x) + pad,
            std::max(a.y, b.y) + pad};
}

bool Overlap(const GroundRect& a, const GroundRect& b) {
    const Vec2 axes[4] = {a.along, Across(a.along), b.along, Across(b.along)};
    const Vec2 between = b.center - a.center;
    for (const Vec2& n : axes) {
        float ra = a.halfLength * std::fabs(Dot(a.along, n)) +
                   a.halfWidth * std::fabs(Dot(Across(a.along), n));
        float rb = b.halfLength * std::fabs(Dot(b.along, n)) +
                   b.halfWidth * std::fabs(Dot(Across(b.along), n));
        if (std::fabs(Dot(between, n)) > ra + rb) return false;
    }
    return true;
}

void RouteLine::Assign(const std::vector<Vec3>& points) {
    points_.clear();
    arc_.clear();
    sourceCount_ = points.size();
    if (!points.empty()) {
        sourceFirst_ = points.front();
        sourceLast_ = points.back();
    }
    // Repeated points (a curve's samples can coincide) make segments without a direction.
    for (const Vec3& p : points) {
        Vec2 q = Flat(p);
        if (!points_.empty() && (q - points_.back()).Magnitude() < 1e-5f) continue;
        arc_.push_back(points_.empty() ? 0.0f : arc_.back() + (q - points_.back()).Magnitude());
        points_.push_back(q);
    }
    segments_.clear();
    for (size_t k = 0; k + 1 < points_.size(); ++k) {
        const Vec2 ab = points_[k + 1] - points_[k];
        const float n2 = Dot(ab, ab);
        segments_.push_back({ab, n2, std::sqrt(n2)});
    }
}

bool RouteLine::Matches(const std::vector<Vec3>& points) const {
    if (points.size() != sourceCount_) return false;
    return points.empty() || (points.front() == sourceFirst_ && points.back() == sourceLast_);
}

void RouteLine::At(float s, Vec2& point, Vec2& direction) const {
    if (points_.empty()) {
        point = {};
        direction = {0, 1};
        return;
    }
    if (points_.size() == 1) {
        point = points_.front();
        direction = {0, 1};
        return;
    }
    s = std::clamp(s, 0.0f, arc_.back());
    OnSegment(s, SegmentOf(s), point, direction);
}

size_t RouteLine::SegmentOf(float s) const {
    size_t k = static_cast<size_t>(std::upper_bound(arc_.begin(), arc_.end(), s) - arc_.begin());
    return std::clamp<size_t>(k, 1, points_.size() - 1) - 1;
}

void RouteLine::At(float s, Vec2& point, Vec2& direction, size_t& hint) const {
    if (points_.size() < 2) {
        At(s, point, direction);
        return;
    }
    // Steps a walk takes from the hint before it falls back to a search.
    constexpr size_t kWalkSteps = 8;
    s = std::clamp(s, 0.0f, arc_.back());
    // The search finds the last segment that starts at or before `s` (never the route's end
    // point); from a hint at or before that segment, a short walk finds the same one.
    const size_t last = points_.size() - 2;
    size_t k = hint;
    if (k > last || !(arc_[k] <= s)) {
        k = SegmentOf(s);
    } else {
        for (size_t steps = 0; k < last && arc_[k + 1] <= s; ++k, ++steps) {
            if (steps == kWalkSteps) {
                k = SegmentOf(s);
                break;
            }
        }
    }
    hint = k;
    OnSegment(s, k, point, direction);
}

void RouteLine::OnSegment(float s, size_t k, Vec2& point, Vec2& direction) const {
    const Vec2 a = points_[k], b = points_[k + 1];
    const float span = arc_[k + 1] - arc_[k];
    const float t = span > 0 ? (s - arc_[k]) / span : 0.0f;
    point = a + (b - a) * t;
    direction = Unit(b - a);
}

float RouteLine::Project(Vec2 p, size_t& segment, float& lateral) const {
    if (points_.size() < 2) {
        lateral = points_.empty() ? 0 : (p - points_.front()).Magnitude();
        return 0;
    }
    const size_t last = points_.size() - 2;
    auto nearestIn = [&](size_t from, size_t to, size_t& best, float& bestDistance) {
        float bestS = 0;
        for (size_t k = from; k <= to; ++k) {
            const Vec2 a = points_[k];
            const Segment& segment = segments_[k];
            const Vec2 ab = segment.ab;
            const float n2 = segment.n2;
            const float t = n2 > 0 ? std::clamp(Dot(p - a, ab) / n2, 0.0f, 1.0f) : 0.0f;
            const float d = (p - (a + ab * t)).Magnitude();
            // Ties go to the later segment: the car is past a corner it touches.
            if (d <= bestDistance) {
                bestDistance = d;
                best = k;
                bestS = arc_[k] + t * segment.length;
            }
        }
        return bestS;
    };
    // The car moves a few points a frame at most: look near where it was first.
    size_t from = segment > 2 ? segment - 2 : 0;
    size_t to = std::min(last, segment + 24);
    if (from > last) from = 0;
    float bestDistance = 1e30f;
    size_t best = 0;
    float s = nearestIn(from, to, best, bestDistance);
    if (bestDistance > 3.0f) {
        bestDistance = 1e30f;
        s = nearestIn(0, last, best, bestDistance);
    }
    segment = best;
    lateral = bestDistance;
    return s;
}

std::array<float, 4> RouteLine::Bounds(float from, float to) const {
    Vec2 a, b, direction;
    At(from, a, direction);
    At(to, b, direction);
    std::array<float, 4> box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                             std::max(a.y, b.y)};
    auto first = std::upper_bound(arc_.begin(), arc_.end(), from);
    auto last = std::upper_bound(arc_.begin(), arc_.end(), to);
    for (auto it = first; it != last; ++it) {
        const Vec2& p = points_[static_cast<size_t>(it - arc_.begin())];
        box = {std::min(box[0], p.x), std::min(box[1], p.y), std::max(box[2], p.x),
               std::max(box[3], p.y)};
    }
    return box;
}

void PredictRun(const RunForecast& f, int frames, std::vector<float>& arcs) {
    arcs.clear();
    float s = f.arc;
    float speed = f.speed;
    bool moving = f.moving;
    int slowDown = f.holding ? -1 : f.slowDownFrame;
    size_t nextStop = 0;
    float waitLeft = 0;
    // A stop the car stands at now holds it for what is left of its wait.
    if (!f.stops.empty() && f.stops.front().arc <= s + kAtStopNode) {
        waitLeft = f.stops.front().seconds;
        nextStop = 1;
    }
    for (int n = 0; n < frames; ++n) {
        arcs.push_back(s);
        if (f.holding) {
            moving = true;
            speed = Lerp(speed, f.maxSpeed, kThrottleRate * f.frameTime);
        } else if (slowDown >= 0) {
            const float t = kSlowDownStep * static_cast<float>(slowDown);
            speed = Lerp(speed, f.minSpeed, t);
            ++slowDown;
            if (t > 1) slowDown = -1;
        }
        if (waitLeft > 0) {
            waitLeft -= f.frameTime;
            continue;
        }
        if (!moving || s >= f.haltAt) continue;
        float next = s + speed * f.frameTime;
        if (nextStop < f.stops.size() && next >= f.stops[nextStop].arc) {
            next = f.stops[nextStop].arc;
            waitLeft = f.stops[nextStop].seconds;
            ++nextStop;
        }
        s = std::min(next, f.haltAt);
    }
}

float FirstConflict(const std::vector<float>& arcs, const RouteLine& route,
                    const std::vector<Mover>& movers, float frameTime, const Margins& margins,
                    int stride) {
    if (arcs.empty() || movers.empty() || route.Empty()) return kNoConflict;
    stride = std::max(1, stride);
    const float horizon = frameTime * static_cast<float>(arcs.size());
    const float carHalfWidth = kCarHalfWidth + margins.across;
    const float carHalfLength = kCarHalfLength + margins.along;

    // Where the car can be at all over the look-ahead, for a quick test of each mover.
    Vec2 first, last, direction;
    route.At(arcs.front(), first, direction);
    route.At(arcs.back(), last, direction);
    GroundBox reach = AroundSegment(first, last, carHalfLength + carHalfWidth);
    size_t reachSegment = 0;
    for (size_t n = 0; n < arcs.size(); n += 8) {
        Vec2 p;
        route.At(arcs[n], p, direction, reachSegment);
        reach = {std::min(reach.minX, p.x - carHalfLength - carHalfWidth),
                 std::min(reach.minZ, p.y - carHalfLength - carHalfWidth),
                 std::max(reach.maxX, p.x + carHalfLength + carHalfWidth),
                 std::max(reach.maxZ, p.y + carHalfLength + carHalfWidth)};
    }

    // The car's rectangle at a frame, worked out the first time a mover asks for that frame:
    // every mover is tested against the same frames. Kept between calls (per thread) so that
    // a judgement allocates nothing once the buffers have grown.
    thread_local std::vector<GroundRect> cars;
    thread_local std::vector<unsigned char> known;
    cars.resize(arcs.size());
    known.assign(arcs.size(), 0);
    size_t segment = 0;
    auto carAt = [&](size_t n) -> const GroundRect& {
        GroundRect& car = cars[n];
        if (!known[n]) {
            route.At(arcs[n], car.center, car.along, segment);
            car.halfWidth = carHalfWidth;
            car.halfLength = carHalfLength;
            known[n] = 1;
        }
        return car;
    };

    // The farthest the car goes in a frame: with a mover's own speed, it bounds how fast the
    // two can close in, so that frames at which they are sure to stay too far apart for the
    // quick test below are stepped over rather than tested.
    float carStep = 0;
    for (size_t n = 1; n < arcs.size(); ++n) {
        carStep = std::max(carStep, std::fabs(arcs[n] - arcs[n - 1]));
    }

    float earliest = kNoConflict;
    for (const Mover& m : movers) {
        const float from = std::max(0.0f, m.from);
        const float until = std::min(horizon, m.until);
        if (from > until) continue;
        const float halfWidth = m.halfWidth + margins.across;
        const float halfLength = m.halfLength + margins.along;
        const Vec2 start = m.position + m.velocity * (from - m.from);
        const Vec2 end = m.position + m.velocity * (until - m.from);
        if (!AroundSegment(start, end, halfLength + halfWidth).Meets(reach)) continue;
        const size_t firstFrame = static_cast<size_t>(std::ceil(from / frameTime));
        const float bothReach = carHalfWidth + carHalfLength + halfWidth + halfLength;
        // Closer than this at some frame, the two pass the quick test there; a thousandth
        // more than its distance (and a little) stays clear of its rounding.
        const float near = std::sqrt(2.002f) * bothReach * 1.001f + 0.001f;
        const float closing = carStep + m.velocity.Magnitude() * frameTime;
        const size_t step = static_cast<size_t>(stride);
        for (size_t n = firstFrame; n < arcs.size(); n += step) {
            const float time = frameTime * static_cast<float>(n);
            if (time >= earliest || time > until) break;
            GroundRect other{m.position + m.velocity * (time - m.from), m.along, halfWidth,
                             halfLength};
            const GroundRect& car = carAt(n);
            // A rectangle reaches no farther along any axis than its half width and half
            // length together, and along one of the car's own two axes the centres lie at
            // least 1/√2 of their distance apart: beyond √2 times both reaches (with a margin
            // far wider than rounding) that axis separates them, as the exact test would find.
            const Vec2 between = other.center - car.center;
            const float apart = Dot(between, between);
            if (apart > 2.002f * bothReach * bothReach) {
                // Nor does any frame before the two can have closed in to `near`: go on
                // from the first frame that might.
                const float gap = std::sqrt(apart) - near;
                if (gap > 0) {
                    if (!(closing > 0)) break;
                    const float frames = gap / closing;
                    if (frames >= static_cast<float>(arcs.size())) break;
                    const size_t strides = static_cast<size_t>(frames) / step;
                    if (strides > 1) n += (strides - 1) * step;
                }
                continue;
            }
            if (Overlap(car, other)) {
                earliest = time;
                break;
            }
        }
    }
    return earliest;
}

}  // namespace taxi
