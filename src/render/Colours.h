#pragma once

// Colours as the drawing code hands them on: bytes, and 32-bit 0xAARRGGBB pixels.

#include <cmath>
#include <cstdint>

#include "engine/Descriptor.h"
#include "engine/Math.h"

namespace taxi::render {

// A colour channel from 0..1 (clamped) to 0..255.
inline uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

// A colour in bytes, as vertices and texture colour changes take it.
struct Rgba8 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

inline Rgba8 ToRgba8(const Color& c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

// `c` with its colour multiplied by `k` (alpha kept).
inline Rgba8 ShadeRgba8(const Color& c, float k) {
    return {ToByte(c.r * k), ToByte(c.g * k), ToByte(c.b * k), ToByte(c.a)};
}

inline uint32_t ToArgb(const Color& c) {
    return (static_cast<uint32_t>(ToByte(c.a)) << 24) | (static_cast<uint32_t>(ToByte(c.r)) << 16) |
           (static_cast<uint32_t>(ToByte(c.g)) << 8) | ToByte(c.b);
}

}  // namespace taxi::render
