#pragma once

// Small conversions shared by the drawing code.

#include <SDL.h>

#include <cmath>

#include "engine/Descriptor.h"
#include "engine/Math.h"
#include "platform/sdl/View.h"

namespace taxi::sdl {

inline Uint8 ToByte(float v) {
    return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f));
}

inline SDL_Color ToColor(const Color& c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

// `c` with its colour multiplied by `k` (alpha kept).
inline SDL_Color ShadeColor(const Color& c, float k) {
    return {ToByte(c.r * k), ToByte(c.g * k), ToByte(c.b * k), ToByte(c.a)};
}

inline uint32_t ToArgb(const Color& c) {
    return (static_cast<uint32_t>(ToByte(c.a)) << 24) | (static_cast<uint32_t>(ToByte(c.r)) << 16) |
           (static_cast<uint32_t>(ToByte(c.g)) << 8) | ToByte(c.b);
}

inline SDL_Rect ToRect(const Letterbox& box) {
    return {static_cast<int>(std::lround(box.x)), static_cast<int>(std::lround(box.y)),
            static_cast<int>(std::lround(box.width)), static_cast<int>(std::lround(box.height))};
}

// An object's axis laid flat on the ground and made unit length; `fallback` when the axis
// points straight up or down.
inline Vec3 FlatAxis(const Vec3& axis, const Vec3& fallback) {
    Vec3 flat{axis.x, 0, axis.z};
    if (flat.SqrMagnitude() < 1e-8f) return fallback;
    return flat.Normalized();
}

}  // namespace taxi::sdl
