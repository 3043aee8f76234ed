#include "render/FlatLayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/PixelMath.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace taxi::render {

namespace {

// Pixels between exactly worked out points of a row when the camera rolls.
constexpr int kRollSpan = 32;
// Rows a band of the layer, whose pictures are listed together.
constexpr int kBandRows = 16;
constexpr double kFixed = 65536.0;

int PowerOfTwoAtOrBelow(int n) {
    int p = 1;
    while (p * 2 <= n && p < 1024) p *= 2;
    return p;
}

// The pixels i in [first, last] of a span where lo <= a + b * i <= hi.
void Narrow(double a, double b, double lo, double hi, int& first, int& last) {
    if (std::fabs(b) < 1e-12) {
        if (a < lo || a > hi) last = first - 1;
        return;
    }
    double i0 = (lo - a) / b, i1 = (hi - a) / b;
    if (i0 > i1) std::swap(i0, i1);
    // Within a span either bound may be far off (or unbounded); keep them castable.
    i0 = std::clamp(i0, -1e9, 1e9);
    i1 = std::clamp(i1, -1e9, 1e9);
    first = std::max(first, CeilToInt(i0 - 1e-9));
    last = std::min(last, FloorToInt(i1 + 1e-9));
}

float RoundRectDistance(float x, float z, float hx, float hz, float r) {
    float qx = std::fabs(x) - (hx - r), qz = std::fabs(z) - (hz - r);
    float outside = std::sqrt(std::max(qx, 0.0f) * std::max(qx, 0.0f) +
                              std::max(qz, 0.0f) * std::max(qz, 0.0f));
    return outside + std::min(std::max(qx, qz), 0.0f) - r;
}

// std::floor(), by way of int where the value is within its range (a zero may lose its sign).
double Floor(double v) {
    return std::fabs(v) < 1e9 ? static_cast<double>(FloorToInt(v)) : std::floor(v);
}

double Frac(double v) {
    return v - Floor(v);
}

}  // namespace

namespace detail {
// What each picture needs per frame, worked out once before the rows.
struct PreparedPicture {
    const FlatPicture* p;
    int rowMin, rowMax;            // rows of the layer it may touch
    float xMin, xMax, zMin, zMax;  // its extent in its own coordinates
    RoadShape road;
    uint32_t asphalt, sidewalk, curb, marking;
    float orientation;  // polygons: +1 or -1 for their winding
    bool opaque;        // what it paints hides what is under it, every pixel
};
}  // namespace detail

namespace {

using Prepared = detail::PreparedPicture;

void ShapeRoad(const FlatPicture& p, Prepared& out) {
    out.p = &p;
    out.road = ShapeOfRoad(p.size.x, p.size.y);
    out.asphalt = Multiply(kAsphalt, p.colour | 0xff000000u);
    out.sidewalk = Multiply(kSidewalk, p.colour | 0xff000000u);
    out.curb = Multiply(kCurb, p.colour | 0xff000000u);
    out.marking = Multiply(kMarking, p.colour | 0xff000000u);
}

bool PreparePicture(const CameraView& view, const FlatPicture& p, int rows, Prepared& out) {
    out.p = &p;
    float hx = p.size.x * 0.5f, hz = p.size.y * 0.5f;
    out.xMin = -hx;
    out.xMax = hx;
    out.zMin = -hz;
    out.zMax = hz;
    if (p.kind == FlatPicture::Kind::Shadow) {
        out.xMin -= p.softness;
        out.xMax += p.softness;
        out.zMin -= p.softness;
        out.zMax += p.softness;
    } else if (p.kind == FlatPicture::Kind::Polygon) {
        if (p.cornerCount < 3) return false;
        out.xMin = out.zMin = 1e30f;
        out.xMax = out.zMax = -1e30f;
        float area = 0;
        for (int i = 0; i < p.cornerCount; ++i) {
            const Vec2& a = p.corners[static_cast<size_t>(i)];
            const Vec2& b = p.corners[static_cast<size_t>((i + 1) % p.cornerCount)];
            area += a.x * b.y - b.x * a.y;
            out.xMin = std::min(out.xMin, a.x);
            out.xMax = std::max(out.xMax, a.x);
            out.zMin = std::min(out.zMin, a.y);
            out.zMax = std::max(out.zMax, a.y);
        }
        if (std::fabs(area) < 1e-9f) return false;
        out.orientation = area > 0 ? 1.0f : -1.0f;
    }
    if (out.xMax <= out.xMin || out.zMax <= out.zMin) return false;

    // Rows from the corners of its extent; any corner behind the camera opens the range
    // up to the top.
    float top = 1e30f, bottom = -1e30f;
    bool behind = false, inFront = false;
    for (float x : {out.xMin, out.xMax}) {
        for (float z : {out.zMin, out.zMax}) {
            Vec3 world = p.center + p.axisX * x + p.axisZ * z;
            Vec3 c = view.ToCamera(world);
            if (c.z < view.nearPlane) {
                behind = true;
                continue;
            }
            inFront = true;
            float sy = view.Project(c).y - view.origin.y;
            top = std::min(top, sy);
            bottom = std::max(bottom, sy);
        }
    }
    if (!inFront) return false;
    if (behind) {
        top = -1;
        bottom = std::max(bottom, static_cast<float>(rows));
    }
    out.rowMin = std::max(0, static_cast<int>(std::floor(top)) - 1);
    out.rowMax = std::min(rows - 1, static_cast<int>(std::ceil(bottom)) + 1);
    if (out.rowMin > out.rowMax) return false;

    switch (p.kind) {
        case FlatPicture::Kind::Road:
        case FlatPicture::Kind::Crossing:
            out.opaque = true;
            break;
        case FlatPicture::Kind::Texture:
            // Opaque texels at full opacity paint over as the ground does.
            out.opaque = p.texels && !p.texels->levels.empty() &&
                         (p.opaque || (p.texels->opaque && (p.colour >> 24) == 0xff));
            break;
        case FlatPicture::Kind::Polygon:
            out.opaque = (p.colour >> 24) == 0xff;
            break;
        case FlatPicture::Kind::Shadow:
            out.opaque = false;
            break;
    }
    if (p.kind == FlatPicture::Kind::Road || p.kind == FlatPicture::Kind::Crossing) {
        ShapeRoad(p, out);
    }
    return true;
}

// A picture's run along one span of a row: pixels [0, n) of the span, with the picture's own
// coordinates at (x0, z0) on the first pixel and stepping by (dx, dz) a pixel.
struct Run {
    uint32_t picture;  // index into the prepared pictures
    int first, last;   // the pixels of the span it covers
    double x0, z0, dx, dz;
    int piece = 0, pieces = 0;  // its parts left to paint, or pieces < 0: all of it
};

// Which pixels of a span of `n` a picture covers: [first, last], empty when first > last.
void Cover(const Prepared& pr, int n, double x0, double z0, double x1, double z1, Run& run) {
    const FlatPicture& p = *pr.p;
    double dx = n > 1 ? (x1 - x0) / (n - 1) : 0, dz = n > 1 ? (z1 - z0) / (n - 1) : 0;
    int first = 0, last = n - 1;
    Narrow(x0, dx, pr.xMin, pr.xMax, first, last);
    Narrow(z0, dz, pr.zMin, pr.zMax, first, last);
    if (p.kind == FlatPicture::Kind::Polygon) {
        for (int k = 0; k < p.cornerCount && first <= last; ++k) {
            const Vec2& a = p.corners[static_cast<size_t>(k)];
            const Vec2& b = p.corners[static_cast<size_t>((k + 1) % p.cornerCount)];
            // Inside where (b - a) x (point - a) has the polygon's winding.
            double ex = b.x - a.x, ez = b.y - a.y;
            double c0 = pr.orientation * (ex * (z0 - a.y) - ez * (x0 - a.x));
            double c1 = pr.orientation * (ex * dz - ez * dx);
            Narrow(c0, c1, 0, 1e30, first, last);
        }
    }
    run.first = first;
    run.last = last;
    run.x0 = x0;
    run.z0 = z0;
    run.dx = dx;
    run.dz = dz;
}

// A road's colour at its point (x, z), x as summed along a span.
uint32_t ColourOfRoad(const Prepared& pr, float x, double z) {
    const FlatPicture& p = *pr.p;
    const RoadShape& r = pr.road;
    const float inner = p.size.x * 0.5f - r.sidewalk;
    const float curbEnd = inner + r.curb;
    const float ax = std::fabs(x);
    uint32_t c = pr.asphalt;
    if (ax > inner) {
        c = ax < curbEnd ? pr.curb : pr.sidewalk;
    } else if (ax <= r.dashHalfWidth) {
        double s = (z / p.size.y + 0.5) * p.dashRepeats + p.dashOffset;
        double f = Frac(s);
        if (f >= 0.25 && f < 0.75) c = pr.marking;
    }
    return c;
}

// Sums x by `step` (not below zero) from pixel `from` on while `stays` holds, and returns the
// first pixel after `from` where it does not (or to + 1), x then being that pixel's. x only
// grows and `stays` is a bound from above, so eight pixels stay when the eighth does.
template <typename Stays>
int Walk(int from, int to, float& x, float step, Stays stays) {
    int end = from + 1;
    x += step;
    while (end + 7 <= to) {
        float eighth = x;
        for (int k = 0; k < 7; ++k) eighth += step;
        if (!stays(eighth)) break;
        end += 8;
        x = eighth + step;
    }
    while (end <= to && stays(x)) {
        ++end;
        x += step;
    }
    return end;
}

// Paints pixels [from, to] of a road along a span (pixel i at x0 + dx i, z0 + dz i) whose run
// begins at pixel `first`: x is summed pixel by pixel from there in floats (so also over the
// pixels before `from`), and the colour is ColourOfRoad()'s. Summed, x only grows or only
// shrinks (mirrored, it grows: negating every sum is exact, and |x| decides), so the pixels
// between the places where x passes the road's edges (the curbs' sides, the centre line's)
// are of one colour, but for those on the centre line, whose dashes go along the road.
void FillRoad(const Prepared& pr, uint32_t* line, double x0, double z0, double dx, double dz,
              int first, int from, int to) {
    const FlatPicture& p = *pr.p;
    const RoadShape& r = pr.road;
    const float inner = p.size.x * 0.5f - r.sidewalk;
    const float curbEnd = inner + r.curb;
    const float dash = r.dashHalfWidth;
    float x = static_cast<float>(x0 + dx * first);
    float step = static_cast<float>(dx);
    int skipped = from - first;
    for (; skipped >= 8; skipped -= 8) {
        x += step;
        x += step;
        x += step;
        x += step;
        x += step;
        x += step;
        x += step;
        x += step;
    }
    for (; skipped > 0; --skipped) x += step;
    if (step < 0) {
        x = -x;
        step = -step;
    }
    for (int i = from; i <= to;) {
        // The stretch keeps every comparison of |x| with an edge while x stays below `bound`
        // (or at it, unless `strict`).
        float bound = std::numeric_limits<float>::infinity();
        bool strict = false;
        auto limit = [&](float edge, bool below) {
            if (edge < bound || (edge == bound && below)) {
                bound = edge;
                strict = below;
            }
        };
        if (x < -inner) {
            limit(-inner, true);
        } else if (x <= inner) {
            limit(inner, false);
        }
        if (x <= -curbEnd) {
            limit(-curbEnd, false);
        } else if (x < curbEnd) {
            limit(curbEnd, true);
        }
        if (x < -dash) {
            limit(-dash, true);
        } else if (x <= dash) {
            limit(dash, false);
        }
        const float ax = std::fabs(x);
        const bool onTheLine = !(ax > inner) && ax <= dash;
        const uint32_t c = ax > inner ? (ax < curbEnd ? pr.curb : pr.sidewalk) : pr.asphalt;
        const int end = strict ? Walk(i, to, x, step, [bound](float v) { return v < bound; })
                               : Walk(i, to, x, step, [bound](float v) { return v <= bound; });
        if (onTheLine) {
            for (int k = i; k < end; ++k) line[k] = ColourOfRoad(pr, 0, z0 + dz * k);
        } else {
            std::fill(line + i, line + end, c);
        }
        i = end;
    }
}

// The parts of a crossing, as its colour is worked out.
enum class CrossingPart { Asphalt, Sidewalk, StripesAcross, StripesAlong };

// The edges between a crossing's parts: the sidewalks' inner sides, and the zebra bands' inner
// and outer sides, across (x) and along (z).
struct CrossingEdges {
    double sidewalkX, bandInX, bandOutX;
    double sidewalkZ, bandInZ, bandOutZ;
};

CrossingEdges EdgesOfCrossing(const Prepared& pr) {
    const RoadShape& r = pr.road;
    const double hw = pr.p->size.x * 0.5, hl = pr.p->size.y * 0.5;
    return {hw - r.sidewalk, hw - r.inset - r.band, hw - r.inset,
            hl - r.sidewalk, hl - r.inset - r.band, hl - r.inset};
}

CrossingPart PartOfCrossing(const CrossingEdges& e, double x, double z) {
    const double ax = std::fabs(x), az = std::fabs(z);
    if (ax > e.sidewalkX && az > e.sidewalkZ) return CrossingPart::Sidewalk;
    if (az >= e.bandInZ && az <= e.bandOutZ && ax <= e.sidewalkX) {
        return CrossingPart::StripesAcross;
    }
    if (ax >= e.bandInX && ax <= e.bandOutX && az <= e.sidewalkZ) {
        return CrossingPart::StripesAlong;
    }
    return CrossingPart::Asphalt;
}

// The stripe coordinates: a marking where Frac() of them is below one half.
double StripeAcross(const Prepared& pr, double x) {
    const RoadShape& r = pr.road;
    const double hw = pr.p->size.x * 0.5;
    return (x + hw - r.sidewalk - r.stripe * 0.5) / (2 * r.stripe);
}

double StripeAlong(const Prepared& pr, double z) {
    const RoadShape& r = pr.road;
    const double hl = pr.p->size.y * 0.5;
    return (z + hl - r.sidewalk - r.stripe * 0.5) / (2 * r.stripe);
}

// A crossing's colour at its point (x, z).
uint32_t ColourOfCrossing(const Prepared& pr, double x, double z) {
    switch (PartOfCrossing(EdgesOfCrossing(pr), x, z)) {
        case CrossingPart::Sidewalk:
            return pr.sidewalk;
        case CrossingPart::StripesAcross:
            return Frac(StripeAcross(pr, x)) < 0.5 ? pr.marking : pr.asphalt;
        case CrossingPart::StripesAlong:
            return Frac(StripeAlong(pr, z)) < 0.5 ? pr.marking : pr.asphalt;
        case CrossingPart::Asphalt:
            break;
    }
    return pr.asphalt;
}

// The first pixel in (from, to] where `test` (true or false at every pixel, and changing at
// most once along [from, to]) differs from pixel `from`, or to + 1 where it does not: looked
// for from `guess`, pixel by pixel, so that the answer is exact however near the guess is.
template <typename Test>
int Change(int from, int to, double guess, Test test) {
    const bool start = test(from);
    int c = from + 1;
    if (guess >= to + 1) {
        c = to + 1;
    } else if (guess > from + 1) {
        c = CeilToInt(guess);
    }
    while (c <= to && test(c) == start) ++c;
    while (c - 1 > from && test(c - 1) != start) --c;
    return c;
}

// Where, along a span whose pixel i is at c0 + dc * i, the comparison of c with `edge` changes
// (after `from`, at most once: c moves one way).
template <typename Compare>
int EdgeChange(int from, int to, double c0, double dc, double edge, Compare compare) {
    if (dc == 0) return to + 1;
    return Change(from, to, (edge - c0) / dc, [&](int i) { return compare(c0 + dc * i, edge); });
}

// Paints pixels [from, to] of a crossing along a span (pixel i at x0 + dx i, z0 + dz i) in
// stretches of one colour. Its colour depends on which side of each edge x and z lie, and in
// the bands on which stripe; x and z each move one way along the span, so each comparison
// changes at most once and each stripe number only grows or only shrinks. The pixels where
// any comparison changes cut the span into stretches of one part; a band's stretch is cut
// again where the stripe number changes (Frac(v) < 0.5 exactly where floor(2 v) is even, as
// v - floor(v) is exact wherever it could be below one half). Every cut is found by trying
// the pixels at the worked-out place, so the colours are those of ColourOfCrossing().
void FillCrossing(const Prepared& pr, uint32_t* line, double x0, double z0, double dx, double dz,
                  int from, int to) {
    if (from > to) return;
    const CrossingEdges e = EdgesOfCrossing(pr);
    const auto above = [](double c, double edge) { return c > edge; };
    const auto atOrAbove = [](double c, double edge) { return c >= edge; };
    const auto below = [](double c, double edge) { return c < edge; };
    const auto atOrBelow = [](double c, double edge) { return c <= edge; };
    // |c| > edge is c > edge or c < -edge; |c| >= edge is c >= edge or c <= -edge.
    std::array<int, 14> cuts;
    int count = 0;
    cuts[static_cast<size_t>(count++)] = from;
    for (int axis = 0; axis < 2; ++axis) {
        const double c0 = axis == 0 ? x0 : z0, dc = axis == 0 ? dx : dz;
        const double sidewalk = axis == 0 ? e.sidewalkX : e.sidewalkZ;
        const double bandIn = axis == 0 ? e.bandInX : e.bandInZ;
        const double bandOut = axis == 0 ? e.bandOutX : e.bandOutZ;
        const int changes[] = {
            EdgeChange(from, to, c0, dc, sidewalk, above),
            EdgeChange(from, to, c0, dc, -sidewalk, below),
            EdgeChange(from, to, c0, dc, bandIn, atOrAbove),
            EdgeChange(from, to, c0, dc, -bandIn, atOrBelow),
            EdgeChange(from, to, c0, dc, bandOut, above),
            EdgeChange(from, to, c0, dc, -bandOut, below),
        };
        for (int c : changes) {
            if (c <= to) cuts[static_cast<size_t>(count++)] = c;
        }
    }
    std::sort(cuts.begin(), cuts.begin() + count);
    cuts[static_cast<size_t>(count)] = to + 1;
    for (int k = 0; k < count; ++k) {
        const int begin = cuts[static_cast<size_t>(k)], end = cuts[static_cast<size_t>(k) + 1];
        if (begin == end) continue;
        const CrossingPart part = PartOfCrossing(e, x0 + dx * begin, z0 + dz * begin);
        if (part == CrossingPart::Asphalt || part == CrossingPart::Sidewalk) {
            std::fill(line + begin, line + end,
                      part == CrossingPart::Sidewalk ? pr.sidewalk : pr.asphalt);
            continue;
        }
        const bool across = part == CrossingPart::StripesAcross;
        const double c0 = across ? x0 : z0, dc = across ? dx : dz;
        auto number = [&](int i) {
            const double c = c0 + dc * i;
            return Floor(2 * (across ? StripeAcross(pr, c) : StripeAlong(pr, c)));
        };
        // Where the stripe number next changes, from its line c = c0 + dc i.
        const double stripeShift = across ? StripeAcross(pr, 0) : StripeAlong(pr, 0);
        const double stripeScale =
            (across ? StripeAcross(pr, 1) : StripeAlong(pr, 1)) - stripeShift;
        for (int i = begin; i < end;) {
            const double n = number(i);
            int next = end;
            if (dc != 0 && stripeScale != 0) {
                const double target = (dc * stripeScale > 0 ? n + 1 : n) * 0.5;
                const double guess = ((target - stripeShift) / stripeScale - c0) / dc;
                next = Change(i, end - 1, guess, [&](int j) { return number(j) != n; });
            }
            std::fill(
                line + i, line + next,
                Frac(across ? StripeAcross(pr, c0 + dc * i) : StripeAlong(pr, c0 + dc * i)) < 0.5
                    ? pr.marking
                    : pr.asphalt);
            i = next;
        }
    }
}

// A shadow's shape: its half sizes, its corners' radius and the width of its soft edge.
struct ShadowShape {
    float hx, hz, radius, soft;
    uint32_t alpha;  // 0..256
};

ShadowShape ShapeOfShadow(const FlatPicture& p) {
    const float hx = p.size.x * 0.5f, hz = p.size.y * 0.5f;
    return {hx, hz, std::min({p.radius, hx, hz}), std::max(p.softness, 1e-3f),
            ((p.colour >> 24) & 0xff) + ((p.colour >> 31) & 1)};
}

// How much a shadow darkens at its point (x, z), 0..256.
uint32_t OpacityOfShadow(const ShadowShape& s, float x, float z) {
    const float d = RoundRectDistance(x, z, s.hx, s.hz, s.radius);
    const float k = Clamp01(0.5f - d / s.soft);
    return static_cast<uint32_t>(k * static_cast<float>(s.alpha));
}

// Darkens pixels [from, to] of a span (pixel i at x0 + dx i, z0 + dz i) as OpacityOfShadow()
// says. Where the compiler has SSE2, four pixels' opacities are worked out at once by the same
// operations in the same order (each exact in IEEE arithmetic, lane by lane), so they are the
// same numbers.
void FillShadow(const FlatPicture& p, uint32_t* line, double x0, double z0, double dx, double dz,
                int from, int to) {
    const ShadowShape s = ShapeOfShadow(p);
    int i = from;
#if defined(__SSE2__)
    const __m128d x0s = _mm_set1_pd(x0), z0s = _mm_set1_pd(z0);
    const __m128d dxs = _mm_set1_pd(dx), dzs = _mm_set1_pd(dz);
    const __m128 signless = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 insetX = _mm_set1_ps(s.hx - s.radius), insetZ = _mm_set1_ps(s.hz - s.radius);
    const __m128 radius = _mm_set1_ps(s.radius), soft = _mm_set1_ps(s.soft);
    const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f);
    const __m128 alpha = _mm_set1_ps(static_cast<float>(s.alpha));
    // Four pixels' coordinates, each summed in doubles and then made float as one by one.
    auto coordinates = [](__m128d c0, __m128d dc, __m128d i01, __m128d i23) {
        const __m128 low = _mm_cvtpd_ps(_mm_add_pd(c0, _mm_mul_pd(dc, i01)));
        const __m128 high = _mm_cvtpd_ps(_mm_add_pd(c0, _mm_mul_pd(dc, i23)));
        return _mm_movelh_ps(low, high);
    };
    for (; i + 3 <= to; i += 4) {
        const __m128d i01 = _mm_set_pd(i + 1, i), i23 = _mm_set_pd(i + 3, i + 2);
        const __m128 x = coordinates(x0s, dxs, i01, i23), z = coordinates(z0s, dzs, i01, i23);
        // RoundRectDistance(): std::max(q, 0) is q unless 0 > q, std::min(m, 0) is m unless
        // 0 < m, and std::max(qx, qz) is qx unless qz > qx.
        const __m128 qx = _mm_sub_ps(_mm_and_ps(x, signless), insetX);
        const __m128 qz = _mm_sub_ps(_mm_and_ps(z, signless), insetZ);
        const __m128 ox = _mm_max_ps(zero, qx), oz = _mm_max_ps(zero, qz);
        const __m128 outside = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ox, ox), _mm_mul_ps(oz, oz)));
        const __m128 d =
            _mm_sub_ps(_mm_add_ps(outside, _mm_min_ps(zero, _mm_max_ps(qz, qx))), radius);
        // Clamp01(): 1 where 1 < k, then 0 where 0 > that.
        const __m128 k = _mm_max_ps(zero, _mm_min_ps(one, _mm_sub_ps(half, _mm_div_ps(d, soft))));
        alignas(16) uint32_t a[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(a), _mm_cvttps_epi32(_mm_mul_ps(k, alpha)));
        for (int j = 0; j < 4; ++j) {
            if (a[j] > 0) line[i + j] = Darken(line[i + j], a[j]);
        }
    }
#endif
    for (; i <= to; ++i) {
        const uint32_t a =
            OpacityOfShadow(s, static_cast<float>(x0 + dx * i), static_cast<float>(z0 + dz * i));
        if (a > 0) line[i] = Darken(line[i], a);
    }
}

// Paints pixels [from, to] of a picture's run over `line` (the span's first pixel): the same
// pixels, to the bit, as painting the whole run and keeping only those.
void Paint(const CameraView& view, const Prepared& pr, uint32_t* line, const Run& run, int from,
           int to, double sy, double sxFirst) {
    const FlatPicture& p = *pr.p;
    const int first = run.first;
    const double x0 = run.x0, z0 = run.z0, dx = run.dx, dz = run.dz;
    const uint32_t alpha = ((p.colour >> 24) & 0xff) + ((p.colour >> 31) & 1);  // 0..256

    switch (p.kind) {
        case FlatPicture::Kind::Texture: {
            if (!p.texels || p.texels->levels.empty()) return;
            // The level from how many texels a pixel spans here, across and down.
            const Texels::Level& base = p.texels->levels[0];
            auto texAt = [&](double x, double z, double& s, double& t) {
                s = (x / p.size.x + 0.5) * p.tiling.x + p.offset.x;
                t = (z / p.size.y + 0.5) * p.tiling.y + p.offset.y;
            };
            double s0, t0, s1, t1;
            texAt(x0 + dx * first, z0 + dz * first, s0, t0);
            texAt(x0 + dx * (first + 1), z0 + dz * (first + 1), s1, t1);
            double across =
                std::max(std::fabs(s1 - s0) * base.width, std::fabs(t1 - t0) * base.height);
            double down = 0;
            {
                Vec3 ray =
                    view.Ray({static_cast<float>(sxFirst + first), static_cast<float>(sy + 1)});
                if (ray.y < -1e-7f) {
                    double d = (p.center.y - view.position.y) / ray.y;
                    Vec3 hit = view.position + ray * static_cast<float>(d);
                    Vec3 rel = hit - p.center;
                    double s2, t2;
                    texAt(Dot(rel, p.axisX), Dot(rel, p.axisZ), s2, t2);
                    down =
                        std::max(std::fabs(s2 - s0) * base.width, std::fabs(t2 - t0) * base.height);
                }
            }
            double rho = std::max(across, down);
            int level = 0;
            if (rho > 1) {
                level = std::min(static_cast<int>(p.texels->levels.size()) - 1,
                                 static_cast<int>(std::log2(rho) + 0.3));
            }
            const Texels::Level& tex = p.texels->levels[static_cast<size_t>(level)];
            const uint32_t maskX = static_cast<uint32_t>(tex.width - 1);
            const uint32_t maskY = static_cast<uint32_t>(tex.height - 1);
            const int shift = tex.shift;
            const uint32_t* texels = tex.pixels.data();
            // Fixed point, 16 bits of fraction; the masks make the texture repeat, and rows
            // of the picture count down from its far (+z) end.
            const double su = (s1 - s0) * tex.width * kFixed;
            const double sv = -(t1 - t0) * tex.height * kFixed;
            int64_t u = static_cast<int64_t>(std::floor(s0 * tex.width * kFixed));
            int64_t v = static_cast<int64_t>(std::floor(-t0 * tex.height * kFixed));
            const int64_t du = static_cast<int64_t>(su), dv = static_cast<int64_t>(sv);
            // Stepped in whole steps from the run's first pixel, as if painted from there.
            u += du * (from - first);
            v += dv * (from - first);
            const bool tinted = (p.colour | 0xff000000u) != 0xffffffffu;
            const uint32_t tint = p.colour | 0xff000000u;
            if (p.opaque && !tinted) {
                // The ground: most of the screen, so the plainest loop. Seen by a camera
                // square to it, a row keeps to one row of texels.
                if (dv == 0) {
                    const uint32_t* row =
                        texels + ((static_cast<uint32_t>(v >> 16) & maskY) << shift);
                    CopyTexels(row, shift, u, du, line + from, to - from + 1,
                               p.texels->opaque ? 0u : 0xff000000u);
                    break;
                }
                for (int i = from; i <= to; ++i) {
                    uint32_t tu = static_cast<uint32_t>(u >> 16) & maskX;
                    uint32_t tv = static_cast<uint32_t>(v >> 16) & maskY;
                    line[i] = texels[(tv << shift) | tu] | 0xff000000u;
                    u += du;
                    v += dv;
                }
                break;
            }
            // Pictures over the ground (zones, car parks) are filtered, so that they stay
            // smooth when seen close. One that hides what is under it is written as it is.
            auto put = [&](int i, uint32_t texel) {
                if (tinted) texel = Multiply(texel, tint);
                if (pr.opaque) {
                    line[i] = texel | 0xff000000u;
                } else {
                    uint32_t a = (((texel >> 24) & 0xff) * alpha) >> 8;
                    if (a > 0) line[i] = Over(line[i], texel, a + (a >> 7));
                }
            };
            if (dv == 0) {
                if (pr.opaque && !tinted) {
                    FilterRow(texels, shift, maskX, maskY, u, du, v, line + from, to - from + 1,
                              0xff000000u);
                    break;
                }
                std::array<uint32_t, 256> filtered;
                for (int i = from; i <= to; i += static_cast<int>(filtered.size())) {
                    const int m = std::min(static_cast<int>(filtered.size()), to - i + 1);
                    FilterRow(texels, shift, maskX, maskY, u, du, v, filtered.data(), m, 0);
                    for (int k = 0; k < m; ++k) put(i + k, filtered[static_cast<size_t>(k)]);
                    u += du * m;
                }
                break;
            }
            for (int i = from; i <= to; ++i) {
                put(i, Bilinear(texels, shift, maskX, maskY, u, v));
                u += du;
                v += dv;
            }
            break;
        }
        case FlatPicture::Kind::Road:
            FillRoad(pr, line, x0, z0, dx, dz, first, from, to);
            break;
        case FlatPicture::Kind::Crossing:
            FillCrossing(pr, line, run.x0, run.z0, run.dx, run.dz, from, to);
            break;
        case FlatPicture::Kind::Shadow:
            FillShadow(p, line, x0, z0, dx, dz, from, to);
            break;
        case FlatPicture::Kind::Polygon: {
            if (alpha >= 256) {
                std::fill(line + from, line + to + 1, p.colour | 0xff000000u);
            } else {
                OverRun(line + from, to - from + 1, p.colour, alpha);
            }
            break;
        }
    }
}

}  // namespace

uint32_t RoadColour(const FlatPicture& road, float x, double z) {
    Prepared pr{};
    ShapeRoad(road, pr);
    return ColourOfRoad(pr, x, z);
}

void PaintRoad(const FlatPicture& road, uint32_t* line, double x0, double z0, double dx, double dz,
               int first, int from, int to) {
    Prepared pr{};
    ShapeRoad(road, pr);
    FillRoad(pr, line, x0, z0, dx, dz, first, from, to);
}

uint32_t CrossingColour(const FlatPicture& crossing, double x, double z) {
    Prepared pr{};
    ShapeRoad(crossing, pr);
    return ColourOfCrossing(pr, x, z);
}

uint32_t ShadowOpacity(const FlatPicture& shadow, float x, float z) {
    return OpacityOfShadow(ShapeOfShadow(shadow), x, z);
}

void PaintShadow(const FlatPicture& shadow, uint32_t* line, double x0, double z0, double dx,
                 double dz, int from, int to) {
    FillShadow(shadow, line, x0, z0, dx, dz, from, to);
}

void PaintCrossing(const FlatPicture& crossing, uint32_t* line, double x0, double z0, double dx,
                   double dz, int from, int to) {
    Prepared pr{};
    ShapeRoad(crossing, pr);
    FillCrossing(pr, line, x0, z0, dx, dz, from, to);
}

RoadShape ShapeOfRoad(float width, float length) {
    RoadShape r;
    r.sidewalk = std::min(1.0f, width * 0.15f);
    r.curb = std::min(0.12f, width * 0.02f);
    r.dashHalfWidth = std::min(0.15f, width * 0.03f) * 0.5f;
    r.stripe = 0.45f;
    r.band = std::min(1.4f, std::min(width, length) * 0.2f);
    r.inset = 0.2f;
    return r;
}

Texels MakeTexels(const std::vector<uint32_t>& argb, int width, int height) {
    Texels t;
    if (width <= 0 || height <= 0 || argb.size() < static_cast<size_t>(width) * height) return t;
    Texels::Level base;
    base.width = PowerOfTwoAtOrBelow(width);
    base.height = PowerOfTwoAtOrBelow(height);
    while ((1 << base.shift) < base.width) ++base.shift;
    base.pixels.resize(static_cast<size_t>(base.width) * base.height);
    for (int y = 0; y < base.height; ++y) {
        int sy = y * height / base.height;
        for (int x = 0; x < base.width; ++x) {
            int sx = x * width / base.width;
            base.pixels[static_cast<size_t>(y) * base.width + x] =
                argb[static_cast<size_t>(sy) * width + sx];
        }
    }
    t.opaque = std::all_of(base.pixels.begin(), base.pixels.end(),
                           [](uint32_t pixel) { return (pixel >> 24) == 0xff; });
    t.levels.push_back(std::move(base));
    while (t.levels.back().width > 1 && t.levels.back().height > 1) {
        const Texels::Level& up = t.levels.back();
        Texels::Level next;
        next.width = up.width / 2;
        next.height = up.height / 2;
        next.shift = up.shift - 1;
        next.pixels.resize(static_cast<size_t>(next.width) * next.height);
        for (int y = 0; y < next.height; ++y) {
            for (int x = 0; x < next.width; ++x) {
                auto at = [&up](int px, int py) {
                    return up.pixels[static_cast<size_t>(py) * up.width + px];
                };
                next.pixels[static_cast<size_t>(y) * next.width + x] =
                    Average4(at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1),
                             at(2 * x + 1, 2 * y + 1));
            }
        }
        t.levels.push_back(std::move(next));
    }
    return t;
}

FlatLayer::FlatLayer() {
    // As TownFrame: room for a busy frame from the start.
    prepared_.reserve(1024);
    kept_.reserve(1024);
    bandStart_.reserve(257);
    bandPictures_.reserve(8192);
    before_.kept.reserve(1024);
    before_.bandStart.reserve(257);
    before_.bandPictures.reserve(8192);
    bandAsBefore_.reserve(256);
}
FlatLayer::~FlatLayer() = default;

void FlatLayer::Prepare(const CameraView& view, const std::vector<FlatPicture>& pictures, int width,
                        int height) {
    // What this frame replaces is kept to be compared with (swapped, so that nothing is
    // allocated once the room is there).
    before_.prepared = keeping_ && !kept_.empty();
    before_.view = view_;
    before_.width = width_;
    before_.height = height_;
    before_.bandStart.swap(bandStart_);
    before_.bandPictures.swap(bandPictures_);
    before_.kept.swap(kept_);

    view_ = view;
    width_ = width;
    height_ = height;
    prepared_.clear();
    prepared_.reserve(pictures.size());
    kept_.clear();
    for (const FlatPicture& p : pictures) {
        Prepared pr{};
        if (PreparePicture(view, p, height, pr)) {
            prepared_.push_back(pr);
            if (keeping_) kept_.push_back(p);
        }
    }

    // Each picture into the bands its rows cross, counted first so that the lists share one
    // array and keep the painting order.
    const int bands = height > 0 ? (height + kBandRows - 1) / kBandRows : 0;
    bandStart_.assign(static_cast<size_t>(bands) + 1, 0);
    for (const Prepared& pr : prepared_) {
        for (int b = pr.rowMin / kBandRows; b <= pr.rowMax / kBandRows; ++b) {
            ++bandStart_[static_cast<size_t>(b) + 1];
        }
    }
    for (size_t b = 1; b < bandStart_.size(); ++b) bandStart_[b] += bandStart_[b - 1];
    bandPictures_.resize(bandStart_.back());
    // bandStart_[b] walks up to band b + 1's start while band b is filled, then is put back.
    for (uint32_t i = 0; i < prepared_.size(); ++i) {
        const Prepared& pr = prepared_[i];
        for (int b = pr.rowMin / kBandRows; b <= pr.rowMax / kBandRows; ++b) {
            bandPictures_[bandStart_[static_cast<size_t>(b)]++] = i;
        }
    }
    for (size_t b = bandStart_.size() - 1; b > 0; --b) bandStart_[b] = bandStart_[b - 1];
    bandStart_[0] = 0;

    // Which bands list what they listed before.
    bandAsBefore_.assign(static_cast<size_t>(bands), 0);
    if (!before_.prepared || !(before_.view == view_) || before_.width != width_ ||
        before_.height != height_ || before_.bandStart.size() != bandStart_.size()) {
        return;
    }
    for (size_t b = 0; b + 1 < bandStart_.size(); ++b) {
        const uint32_t begin = bandStart_[b], end = bandStart_[b + 1];
        const uint32_t beforeBegin = before_.bandStart[b];
        if (end - begin != before_.bandStart[b + 1] - beforeBegin) continue;
        bool same = true;
        for (uint32_t k = 0; same && k < end - begin; ++k) {
            same = kept_[bandPictures_[begin + k]] ==
                   before_.kept[before_.bandPictures[beforeBegin + k]];
        }
        bandAsBefore_[b] = same ? 1 : 0;
    }
}

bool FlatLayer::RowsAsBefore(int rowBegin, int rowEnd) const {
    if (rowBegin < 0 || rowEnd > height_ || rowBegin >= rowEnd) return false;
    for (int b = rowBegin / kBandRows; b <= (rowEnd - 1) / kBandRows; ++b) {
        if (!bandAsBefore_[static_cast<size_t>(b)]) return false;
    }
    return true;
}

namespace {

// A row's runs are painted in groups of at most this many; a picture's hidden pixels are
// found among the later pictures of its group.
constexpr int kGroupRuns = 128;
// Pieces of runs a group keeps, and the stretches of hidden pixels a group follows.
constexpr int kGroupPieces = 256;
constexpr int kHiddenStretches = 32;

struct Stretch {
    int first, last;
};

// The stretches of a row hidden by pictures already seen (later in painting order), kept
// sorted and apart.
class Hidden {
public:
    // Adds [first, last]; past the room kept, the rest stays unhidden (only work is lost).
    void Add(int first, int last) {
        int i = 0;
        while (i < count_ && stretches_[i].last + 1 < first) ++i;
        int j = i;
        while (j < count_ && stretches_[j].first <= last + 1) {
            first = std::min(first, stretches_[j].first);
            last = std::max(last, stretches_[j].last);
            ++j;
        }
        if (j == i && count_ == kHiddenStretches) return;
        // Stretches i..j-1 merge into one at i.
        int removed = j - i;
        if (removed == 0) {
            for (int k = count_; k > i; --k) stretches_[k] = stretches_[k - 1];
            ++count_;
        } else if (removed > 1) {
            for (int k = i + 1; k + removed - 1 < count_; ++k) {
                stretches_[k] = stretches_[k + removed - 1];
            }
            count_ -= removed - 1;
        }
        stretches_[i] = {first, last};
    }
    // Calls out(from, to) for the parts of [first, last] not hidden, left to right.
    template <typename Out>
    void Visible(int first, int last, Out&& out) const {
        int at = first;
        for (int k = 0; k < count_ && at <= last; ++k) {
            const Stretch& h = stretches_[k];
            if (h.last < at) continue;
            if (h.first > last) break;
            if (h.first > at) out(at, h.first - 1);
            at = h.last + 1;
        }
        if (at <= last) out(at, last);
    }
    void Clear() { count_ = 0; }

private:
    std::array<Stretch, kHiddenStretches> stretches_{};
    int count_ = 0;
};

}  // namespace

void FlatLayer::DrawRows(uint32_t* out, int pitch, int rowBegin, int rowEnd) const {
    Draw(out, pitch, rowBegin, rowEnd, nullptr);
}

void FlatLayer::DrawRows(uint32_t* out, int pitch, int rowBegin, int rowEnd,
                         uint32_t background) const {
    Draw(out, pitch, rowBegin, rowEnd, &background);
}

void FlatLayer::Draw(uint32_t* out, int pitch, int rowBegin, int rowEnd,
                     const uint32_t* background) const {
    rowBegin = std::max(rowBegin, 0);
    rowEnd = std::min(rowEnd, height_);
    if (width_ <= 0 || rowBegin >= rowEnd) return;
    if (prepared_.empty()) {
        for (int row = rowBegin; background && row < rowEnd; ++row) {
            uint32_t* line = out + static_cast<size_t>(row) * pitch;
            std::fill(line, line + width_, *background);
        }
        return;
    }
    const CameraView& view = view_;
    const int width = width_;
    const int span = std::fabs(view.right.y) < 1e-5f ? width : kRollSpan;

    // Most of the ground lies under roads and crossings, which paint every pixel they cover:
    // a picture's pixels that a later picture paints over opaquely are not painted at all.
    std::array<Run, kGroupRuns> runs;
    std::array<Stretch, kGroupPieces> pieces;
    Hidden hidden;
    // The background goes under a span's first group of runs, where none of them paints
    // over it opaquely.
    auto fill = [&](uint32_t* line, int from, int to) {
        std::fill(line + from, line + to + 1, *background);
    };
    auto paintGroup = [&](int count, uint32_t* line, int n, bool first, double sy, double sxA) {
        int used = 0;
        hidden.Clear();
        for (int r = count - 1; r >= 0; --r) {
            Run& run = runs[static_cast<size_t>(r)];
            run.piece = used;
            run.pieces = 0;
            hidden.Visible(run.first, run.last, [&](int from, int to) {
                if (run.pieces < 0) return;
                if (used == kGroupPieces) {
                    run.pieces = -1;  // no room: painted whole
                    return;
                }
                pieces[static_cast<size_t>(used++)] = {from, to};
                ++run.pieces;
            });
            if (prepared_[run.picture].opaque) hidden.Add(run.first, run.last);
        }
        if (background && first) {
            hidden.Visible(0, n - 1, [&](int from, int to) { fill(line, from, to); });
        }
        for (int r = 0; r < count; ++r) {
            const Run& run = runs[static_cast<size_t>(r)];
            const Prepared& pr = prepared_[run.picture];
            if (run.pieces < 0) {
                Paint(view, pr, line, run, run.first, run.last, sy, sxA);
                continue;
            }
            for (int k = 0; k < run.pieces; ++k) {
                const Stretch& piece = pieces[static_cast<size_t>(run.piece + k)];
                Paint(view, pr, line, run, piece.first, piece.last, sy, sxA);
            }
        }
    };

    for (int row = rowBegin; row < rowEnd; ++row) {
        const double sy = view.origin.y + row + 0.5;
        uint32_t* line = out + static_cast<size_t>(row) * pitch;
        for (int x0 = 0; x0 < width; x0 += span) {
            const int n = std::min(span, width - x0);
            const double sxA = view.origin.x + x0 + 0.5, sxB = sxA + (n - 1);
            Vec3 rayA = view.Ray({static_cast<float>(sxA), static_cast<float>(sy)});
            Vec3 rayB = view.Ray({static_cast<float>(sxB), static_cast<float>(sy)});
            // At or above the horizon nothing on the ground shows.
            if (rayA.y > -1e-6f || rayB.y > -1e-6f) {
                if (background) fill(line + x0, 0, n - 1);
                continue;
            }
            const float lengthA = rayA.Magnitude(), lengthB = rayB.Magnitude();
            const size_t band = static_cast<size_t>(row / kBandRows);
            int count = 0;
            bool first = true;
            for (uint32_t k = bandStart_[band]; k < bandStart_[band + 1]; ++k) {
                const uint32_t index = bandPictures_[k];
                const Prepared& pr = prepared_[index];
                if (row < pr.rowMin || row > pr.rowMax) continue;
                const FlatPicture& p = *pr.p;
                double tA = (p.center.y - view.position.y) / rayA.y;
                double tB = (p.center.y - view.position.y) / rayB.y;
                if (tA <= 0 || tB <= 0) continue;
                if (tA * lengthA > view.farPlane && tB * lengthB > view.farPlane) continue;
                Vec3 a = view.position + rayA * static_cast<float>(tA) - p.center;
                Vec3 b = view.position + rayB * static_cast<float>(tB) - p.center;
                Run& run = runs[static_cast<size_t>(count)];
                run.picture = index;
                Cover(pr, n, Dot(a, p.axisX), Dot(a, p.axisZ), Dot(b, p.axisX), Dot(b, p.axisZ),
                      run);
                if (run.first > run.last) continue;
                if (++count == kGroupRuns) {
                    paintGroup(count, line + x0, n, first, sy, sxA);
                    count = 0;
                    first = false;
                }
            }
            if (count > 0) {
                paintGroup(count, line + x0, n, first, sy, sxA);
            } else if (first && background) {
                fill(line + x0, 0, n - 1);
            }
        }
    }
}

void DrawFlatLayer(const CameraView& view, const std::vector<FlatPicture>& pictures, uint32_t* out,
                   int pitch, int width, int height) {
    FlatLayer layer;
    layer.Prepare(view, pictures, width, height);
    layer.DrawRows(out, pitch, 0, height);
}

}  // namespace taxi::render
