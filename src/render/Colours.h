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

inline uint32_t ToArgb(const Color& c) {
    return (static_cast<uint32_t>(ToByte(c.a)) << 24) | (static_cast<uint32_t>(ToByte(c.r)) << 16) |
           (static_cast<uint32_t>(ToByte(c.g)) << 8) | ToByte(c.b);
}

}  // namespace taxi::render
