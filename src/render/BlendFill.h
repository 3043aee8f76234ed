#pragma once

// A translucent rectangle blended over 32-bit pixels (0xAARRGGBB or 0x00RRGGBB in a
// uint32_t), with the arithmetic of SDL's software renderer for a blended fill, so that the
// result is the same to the bit: the colour is first premultiplied by its alpha, then each
// channel becomes d * (255 - a) / 255 + c, every division rounded down. It runs four pixels
// at a time; a dimming panel over the whole view is its use.

#include <cstdint>

#include "render/Colours.h"

namespace taxi::render {

// Blends `colour` over the `w` x `h` pixels at `x`, `y` of the rows `stride` pixels apart
// (the rectangle must lie inside them). `alphaByte`: the pixels carry an alpha channel,
// blended like the others; without one (0x00RRGGBB) the top byte is written as 0, as SDL
// writes it.
void BlendFillRect(uint32_t* pixels, int stride, int x, int y, int w, int h, Rgba8 colour,
                   bool alphaByte);

}  // namespace taxi::render
