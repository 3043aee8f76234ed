#pragma once

// The arithmetic of the window's view, free of SDL: where the letterboxed view sits in the
// window, and how a camera projects the town onto it.

#include <vector>

#include "engine/Math.h"

namespace taxi::render {

// The view (the game's screen, `view` units across) scaled to fit an output of `output`
// pixels with its aspect kept, centred, with bars on the two sides that are left over.
struct Letterbox {
    Vec2 view{720, 1280};
    float x = 0, y = 0;  // top left of the view in the output
    float width = 720, height = 1280;
    float scale = 1;  // output pixels per view unit
};

Letterbox FitView(Vec2 view, Vec2 output);

// A rectangle of output pixels.
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
};
// From output coordinates to view coordinates (outside 0..view in the bars).
Vec2 ToView(const Letterbox& box, Vec2 outputPoint);
Vec2 FromView(const Letterbox& box, Vec2 viewPoint);

// A perspective camera as the renderer uses it: camera space has x right, y up and z along
// the line of sight; screen points are output pixels.
struct CameraView {
    Vec3 position;
    Vec3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
    float focal = 1;    // pixels per unit of x/z (or y/z) in camera space
    Vec2 center;        // the screen point straight ahead
    Vec2 origin, size;  // the screen rectangle drawn into
    float nearPlane = 0.3f;
    float farPlane = 500;

    bool operator==(const CameraView&) const = default;

    Vec3 ToCamera(const Vec3& world) const {
        Vec3 d = world - position;
        return {Dot(d, right), Dot(d, up), Dot(d, forward)};
    }
    Vec3 ToWorldDirection(const Vec3& camera) const {
        return right * camera.x + up * camera.y + forward * camera.z;
    }
    // A camera-space point in front of the near plane to the screen.
    Vec2 Project(const Vec3& camera) const {
        return {center.x + camera.x / camera.z * focal, center.y - camera.y / camera.z * focal};
    }
    // World direction of the ray through a screen point.
    Vec3 Ray(Vec2 screen) const;
    // Screen pixels per scene unit for something at this depth.
    float PixelsPerUnit(float depth) const { return focal / depth; }
};

// A camera at `position` turned by `rotation`, with a vertical field of view in degrees,
// drawing into the screen rectangle at `origin` of `size` pixels.
CameraView MakeCameraView(const Vec3& position, const Quat& rotation, float fieldOfView,
                          float nearPlane, float farPlane, Vec2 origin, Vec2 size);

// A polygon corner in camera space with what is interpolated along its edges.
struct ClipVertex {
    Vec3 p;
    float u = 0, v = 0;
    float r = 1, g = 1, b = 1, a = 1;
};

// Cuts a convex polygon to the part in front of the near plane (z >= nearPlane).
// Returns the number of corners left in `out` (0 when it lies wholly behind).
int ClipToNear(const ClipVertex* in, int count, float nearPlane, ClipVertex* out);

// Where the ray from `origin` along `direction` meets the horizontal plane at `height`,
// if it does in front of the origin and within `maxDistance`.
bool RayHitsGround(const Vec3& origin, const Vec3& direction, float height, float maxDistance,
                   Vec3& hit);

// An object's axis laid flat on the ground and made unit length; `fallback` when the axis
// points straight up or down.
inline Vec3 FlatAxis(const Vec3& axis, const Vec3& fallback) {
    Vec3 flat{axis.x, 0, axis.z};
    if (flat.SqrMagnitude() < 1e-8f) return fallback;
    return flat.Normalized();
}

}  // namespace taxi::render
