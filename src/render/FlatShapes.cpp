#include "render/FlatShapes.h"

#include <algorithm>
#include <cmath>

namespace taxi::render {

namespace {

uint32_t Tint(uint32_t colour, uint32_t tint) {
    uint32_t out = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t v = (((colour >> shift) & 0xff) * ((tint >> shift) & 0xff) + 127) / 255;
        out |= v << shift;
    }
    return out;
}

// The rectangle [x0, x1] x [z0, z1].
void Rect(const FlatPolygonSink& sink, float x0, float z0, float x1, float z1, uint32_t argb) {
    if (x1 <= x0 || z1 <= z0) return;
    const Vec2 corners[4] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
    sink(corners, 4, argb);
}

// Where Frac((v - start) / period) < 0.5 along [lo, hi]: the painted halves of a pattern
// that repeats every `period` from `start`.
template <class F>
void Stripes(float lo, float hi, float start, float period, F&& each) {
    if (period <= 0 || hi <= lo) return;
    float k = std::floor((lo - start) / period);
    for (float a = start + k * period; a < hi; a += period) {
        float b = a + period * 0.5f;
        float from = std::max(a, lo), to = std::min(b, hi);
        if (to > from) each(from, to);
        if (period * 0.5f < 1e-4f) break;
    }
}

void Road(const FlatPicture& p, const FlatPolygonSink& sink) {
    const RoadShape r = ShapeOfRoad(p.size.x, p.size.y);
    const uint32_t tint = p.colour | 0xff000000u;
    const float hw = p.size.x * 0.5f, hl = p.size.y * 0.5f;
    const float inner = hw - r.sidewalk, curbEnd = inner + r.curb;
    Rect(sink, -hw, -hl, hw, hl, Tint(kSidewalk, tint));
    Rect(sink, -curbEnd, -hl, curbEnd, hl, Tint(kCurb, tint));
    Rect(sink, -inner, -hl, inner, hl, Tint(kAsphalt, tint));
    // Dashes where the fraction of s = (z / length + 0.5) * repeats + offset is in [1/4, 3/4).
    if (p.dashRepeats <= 0) return;
    const float period = p.size.y / p.dashRepeats;
    const float start = (0.25f - p.dashOffset) * period - hl;
    const uint32_t marking = Tint(kMarking, tint);
    const float dash = r.dashHalfWidth;
    Stripes(-hl, hl, start, period,
            [&](float z0, float z1) { Rect(sink, -dash, z0, dash, z1, marking); });
}

void Crossing(const FlatPicture& p, const FlatPolygonSink& sink) {
    const RoadShape r = ShapeOfRoad(p.size.x, p.size.y);
    const uint32_t tint = p.colour | 0xff000000u;
    const uint32_t marking = Tint(kMarking, tint), sidewalk = Tint(kSidewalk, tint);
    const float hw = p.size.x * 0.5f, hl = p.size.y * 0.5f, sw = r.sidewalk;
    Rect(sink, -hw, -hl, hw, hl, Tint(kAsphalt, tint));
    // Zebra bands across both ends of both directions; where they meet, the bands across
    // the length (the z ones) are on top.
    const float stripeStartX = -hw + sw + r.stripe * 0.5f,
                stripeStartZ = -hl + sw + r.stripe * 0.5f;
    for (float side : {-1.0f, 1.0f}) {
        const float xA = side * (hw - r.inset - r.band), xB = side * (hw - r.inset);
        Stripes(-(hl - sw), hl - sw, stripeStartZ, 2 * r.stripe, [&](float z0, float z1) {
            Rect(sink, std::min(xA, xB), z0, std::max(xA, xB), z1, marking);
        });
    }
    for (float side : {-1.0f, 1.0f}) {
        const float zA = side * (hl - r.inset - r.band), zB = side * (hl - r.inset);
        Stripes(-(hw - sw), hw - sw, stripeStartX, 2 * r.stripe, [&](float x0, float x1) {
            Rect(sink, x0, std::min(zA, zB), x1, std::max(zA, zB), marking);
        });
    }
    for (float sx : {-1.0f, 1.0f}) {
        for (float sz : {-1.0f, 1.0f}) {
            Rect(sink, std::min(sx * hw, sx * (hw - sw)), std::min(sz * hl, sz * (hl - sw)),
                 std::max(sx * hw, sx * (hw - sw)), std::max(sz * hl, sz * (hl - sw)), sidewalk);
        }
    }
}

// An octagon that follows a rectangle of half sizes hx x hz with corners cut `cut` deep.
void Octagon(const FlatPolygonSink& sink, float hx, float hz, float cut, uint32_t argb) {
    if (hx <= 0 || hz <= 0) return;
    cut = std::clamp(cut, 0.0f, std::min(hx, hz));
    const Vec2 corners[8] = {{-hx + cut, -hz}, {hx - cut, -hz}, {hx, -hz + cut}, {hx, hz - cut},
                             {hx - cut, hz},   {-hx + cut, hz}, {-hx, hz - cut}, {-hx, -hz + cut}};
    sink(corners, 8, argb);
}

void Shadow(const FlatPicture& p, const FlatPolygonSink& sink) {
    const float hx = p.size.x * 0.5f, hz = p.size.y * 0.5f;
    const float radius = std::min({p.radius, hx, hz});
    const float soft = std::max(p.softness, 1e-3f);
    const uint32_t alpha = (p.colour >> 24) & 0xff;
    const uint32_t layer = (alpha + 2) / 3;
    // Each layer darkens what is under it by a third; from the outer edge of the soft band
    // inwards, the darkness grows in three steps to (nearly) the whole.
    for (float grow : {soft / 3, 0.0f, -soft / 3}) {
        const float gx = hx + grow, gz = hz + grow;
        Octagon(sink, gx, gz, (radius + std::max(grow, 0.0f)) * 0.59f, layer << 24);
    }
}

}  // namespace

bool VisiblePart(const CameraView& view, const FlatPicture& p, FlatPicture& part) {
    // Own coordinates of where each corner of the view meets the picture's plane, or of the
    // farthest point it may show there.
    float xMin = 1e30f, xMax = -1e30f, zMin = 1e30f, zMax = -1e30f;
    auto add = [&](const Vec3& world) {
        const Vec3 rel = world - p.center;
        const float x = Dot(rel, p.axisX), z = Dot(rel, p.axisZ);
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        zMin = std::min(zMin, z);
        zMax = std::max(zMax, z);
    };
    const float height = view.position.y - p.center.y;
    const float reach = std::sqrt(std::max(view.farPlane * view.farPlane - height * height, 0.0f));
    add({view.position.x, p.center.y, view.position.z});
    for (Vec2 corner :
         {view.origin, Vec2{view.origin.x + view.size.x, view.origin.y},
          Vec2{view.origin.x, view.origin.y + view.size.y}, view.origin + view.size}) {
        const Vec3 ray = view.Ray(corner);
        Vec3 flat{ray.x, 0, ray.z};
        const float flatLength = flat.Magnitude();
        if (ray.y < -1e-6f && height > 0) {
            const float t = height / -ray.y;
            if (t * flatLength <= reach) {
                add(view.position + ray * t);
                continue;
            }
        }
        // Looking at or above the horizon (or past the far plane): as far as can be seen.
        if (flatLength < 1e-6f) continue;
        add(Vec3{view.position.x, p.center.y, view.position.z} + flat * (reach / flatLength));
    }
    const float hx = p.size.x * 0.5f, hz = p.size.y * 0.5f;
    xMin = std::max(xMin, -hx);
    xMax = std::min(xMax, hx);
    zMin = std::max(zMin, -hz);
    zMax = std::min(zMax, hz);
    if (xMax <= xMin || zMax <= zMin) return false;
    part = p;
    part.center = FlatToWorld(p, {(xMin + xMax) * 0.5f, (zMin + zMax) * 0.5f});
    part.size = {xMax - xMin, zMax - zMin};
    part.tiling = {p.tiling.x * part.size.x / p.size.x, p.tiling.y * part.size.y / p.size.y};
    part.offset = {(xMin / p.size.x + 0.5f) * p.tiling.x + p.offset.x,
                   (zMin / p.size.y + 0.5f) * p.tiling.y + p.offset.y};
    return true;
}

void FlatPictureShapes(const FlatPicture& picture, const FlatPolygonSink& sink) {
    switch (picture.kind) {
        case FlatPicture::Kind::Texture:
            break;
        case FlatPicture::Kind::Road:
            Road(picture, sink);
            break;
        case FlatPicture::Kind::Crossing:
            Crossing(picture, sink);
            break;
        case FlatPicture::Kind::Shadow:
            Shadow(picture, sink);
            break;
        case FlatPicture::Kind::Polygon:
            if (picture.cornerCount >= 3 && picture.cornerCount <= 8) {
                sink(picture.corners.data(), picture.cornerCount, picture.colour);
            }
            break;
    }
}

}  // namespace taxi::render
