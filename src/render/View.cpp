/*
 * Fits the view into the output, builds cameras, and does the clipping and ray tests around them.
 * The box from FitView feeds ToView and FromView, which undo each other while its scale is
 * positive. A camera from MakeCameraView turns a screen point into a ray, whose direction
 * RayHitsGround can take. Polygons go through ClipToNear before CameraView::Project, which divides
 * by z.
 */
#include "render/View.h"

#include <algorithm>
#include <cmath>

namespace taxi::render {

Letterbox FitView(Vec2 view, Vec2 output) {
    Letterbox box;
    box.view = view;
    // Scale 0 marks an empty box; ToView tests for it before dividing.
    if (view.x <= 0 || view.y <= 0 || output.x <= 0 || output.y <= 0) {
        box.x = box.y = 0;
        box.width = box.height = 0;
        box.scale = 0;
        return box;
    }
    // The smaller ratio makes both sides fit: 720x1280 in 1920x1080 gives 0.84375, a width of
    // 607.5 and x = 656.
    box.scale = std::min(output.x / view.x, output.y / view.y);
    box.width = view.x * box.scale;
    box.height = view.y * box.scale;
    // Whole pixels for the bars, so that the view's edges do not blur.
    box.x = std::floor((output.x - box.width) * 0.5f);
    box.y = std::floor((output.y - box.height) * 0.5f);
    return box;
}

Vec2 ToView(const Letterbox& box, Vec2 p) {
    if (box.scale <= 0) return {};
    return {(p.x - box.x) / box.scale, (p.y - box.y) / box.scale};
}

Vec2 FromView(const Letterbox& box, Vec2 p) {
    return {box.x + p.x * box.scale, box.y + p.y * box.scale};
}

Vec3 CameraView::Ray(Vec2 screen) const {
    // Screen y grows downwards, hence the minus. With z fixed at 1 the result is not unit length.
    Vec3 camera{(screen.x - center.x) / focal, -(screen.y - center.y) / focal, 1};
    return ToWorldDirection(camera);
}

CameraView MakeCameraView(const Vec3& position, const Quat& rotation, float fieldOfView,
                          float nearPlane, float farPlane, Vec2 origin, Vec2 size) {
    CameraView view;
    view.position = position;
    Quat q = rotation.Normalized();
    view.right = q * kVecRight;
    view.up = q * kVecUp;
    view.forward = q * kVecForward;
    // The clamp keeps the tangent below finite and above zero.
    float fov = std::clamp(fieldOfView, 1.0f, 179.0f) * kDegToRad;
    view.focal = size.y * 0.5f / std::tan(fov * 0.5f);
    view.origin = origin;
    view.size = size;
    view.center = {origin.x + size.x * 0.5f, origin.y + size.y * 0.5f};
    view.nearPlane = std::max(nearPlane, 0.01f);
    view.farPlane = std::max(farPlane, view.nearPlane * 2);
    return view;
}

namespace {

ClipVertex Between(const ClipVertex& a, const ClipVertex& b, float t) {
    auto mix = [t](float x, float y) { return x + (y - x) * t; };
    ClipVertex c;
    c.p = a.p + (b.p - a.p) * t;
    c.u = mix(a.u, b.u);
    c.v = mix(a.v, b.v);
    c.r = mix(a.r, b.r);
    c.g = mix(a.g, b.g);
    c.b = mix(a.b, b.b);
    c.a = mix(a.a, b.a);
    return c;
}

}  // namespace

// Cutting a convex polygon adds at most one corner, so `out` needs room for count + 1 and must not
// overlap `in`.
int ClipToNear(const ClipVertex* in, int count, float nearPlane, ClipVertex* out) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const ClipVertex& a = in[i];
        const ClipVertex& b = in[(i + 1) % count];
        bool aIn = a.p.z >= nearPlane;
        bool bIn = b.p.z >= nearPlane;
        if (aIn) out[n++] = a;
        // The ends lie on different sides here, so the divisor cannot be zero.
        if (aIn != bIn) out[n++] = Between(a, b, (nearPlane - a.p.z) / (b.p.z - a.p.z));
    }
    return n;
}

bool RayHitsGround(const Vec3& origin, const Vec3& direction, float height, float maxDistance,
                   Vec3& hit) {
    if (std::fabs(direction.y) < 1e-7f) return false;
    float t = (height - origin.y) / direction.y;
    if (t <= 0) return false;
    Vec3 p = origin + direction * t;
    // Measured on the point, not on t, because `direction` may have any length.
    if ((p - origin).Magnitude() > maxDistance) return false;
    hit = p;
    return true;
}

}  // namespace taxi::render
