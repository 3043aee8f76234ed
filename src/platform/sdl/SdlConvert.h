#pragma once

// Colours and rectangles in SDL's types.

#include <SDL.h>

#include <algorithm>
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

// Whether `v` is a whole number of pixels (and far from the limits of an int).
inline bool Whole(float v) {
    return v == std::floor(v) && std::fabs(v) < 1e6f;
}
inline bool Whole(const SDL_FRect& r) {
    return Whole(r.x) && Whole(r.y) && Whole(r.w) && Whole(r.h);
}

// Calls `part(rect)` for each piece of `whole` outside `hole`: the rows above the hole, the
// columns left and right of it beside it, and the rows below it; `whole` itself when they do
// not meet. Empty pieces are left out.
template <typename F>
void ForPartsAround(const SDL_Rect& whole, const SDL_Rect& hole, F&& part) {
    const int x0 = whole.x, y0 = whole.y, x1 = whole.x + whole.w, y1 = whole.y + whole.h;
    const int hx0 = std::clamp(hole.x, x0, x1), hx1 = std::clamp(hole.x + hole.w, x0, x1);
    const int hy0 = std::clamp(hole.y, y0, y1), hy1 = std::clamp(hole.y + hole.h, y0, y1);
    auto piece = [&](int px0, int py0, int px1, int py1) {
        if (px1 > px0 && py1 > py0) part(SDL_Rect{px0, py0, px1 - px0, py1 - py0});
    };
    if (hx1 <= hx0 || hy1 <= hy0) {
        piece(x0, y0, x1, y1);
        return;
    }
    piece(x0, y0, x1, hy0);
    piece(x0, hy0, hx0, hy1);
    piece(hx1, hy0, x1, hy1);
    piece(x0, hy1, x1, y1);
}

inline SDL_Rect ToRect(const render::Letterbox& box) {
    return {static_cast<int>(std::lround(box.x)), static_cast<int>(std::lround(box.y)),
            static_cast<int>(std::lround(box.width)), static_cast<int>(std::lround(box.height))};
}

}  // namespace taxi::sdl
