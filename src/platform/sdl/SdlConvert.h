#pragma once

// Colours and rectangles in SDL's types.

#include <SDL.h>

#include <cmath>

#include "engine/Descriptor.h"
#include "render/Colours.h"
#include "render/View.h"

namespace taxi::sdl {

inline SDL_Color ToColor(const Color& c) {
    return {render::ToByte(c.r), render::ToByte(c.g), render::ToByte(c.b), render::ToByte(c.a)};
}

// `c` with its colour multiplied by `k` (alpha kept).
inline SDL_Color ShadeColor(const Color& c, float k) {
    return {render::ToByte(c.r * k), render::ToByte(c.g * k), render::ToByte(c.b * k),
            render::ToByte(c.a)};
}

inline SDL_Rect ToRect(const render::Letterbox& box) {
    return {static_cast<int>(std::lround(box.x)), static_cast<int>(std::lround(box.y)),
            static_cast<int>(std::lround(box.width)), static_cast<int>(std::lround(box.height))};
}

}  // namespace taxi::sdl
