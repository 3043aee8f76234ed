#pragma once

// Colours and rectangles in SDL's types.

#include <SDL.h>

#include <cmath>

#include "render/Colours.h"
#include "render/View.h"

namespace taxi::sdl {

inline SDL_Color ToColor(render::Rgba8 c) {
    return {c.r, c.g, c.b, c.a};
}

inline SDL_FRect ToFRect(const render::PixelRect& r) {
    return {r.x, r.y, r.w, r.h};
}

inline SDL_Rect ToRect(const render::Letterbox& box) {
    return {static_cast<int>(std::lround(box.x)), static_cast<int>(std::lround(box.y)),
            static_cast<int>(std::lround(box.width)), static_cast<int>(std::lround(box.height))};
}

}  // namespace taxi::sdl
