#include "platform/sdl/SoftwareTriangles.h"

#include <algorithm>
#include <cmath>

#include "platform/sdl/SoftwareFill.h"

namespace taxi::sdl {
namespace {

// Corners further out than this (in whole pixels from the surface's corner) are left to SDL:
// within it the edge functions below, and SDL's own, stay well inside an int.
constexpr int kMaxCoordinate = 4096;
// Polygons of more corners than this are left to SDL.
constexpr int kMaxCorners = 32;

int Cross(SDL_Point a, SDL_Point b, int cx, int cy) {
    return (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
}

// Whether the edge a to b is a top or a left one for a triangle of the winding given; the
// other edges leave out the pixels whose centres they pass through.
bool IsTopLeft(SDL_Point a, SDL_Point b, bool clockwise) {
    if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

// Division rounding down and up, for a positive divisor.
int FloorDiv(int n, int d) {
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}
int CeilDiv(int n, int d) {
    return -FloorDiv(-n, d);
}

uint32_t PixelOf(SDL_Color c, bool alphaByte) {
    const uint32_t rgb = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
    return alphaByte ? uint32_t{c.a} << 24 | rgb : rgb;
}

bool SameColour(SDL_Color a, SDL_Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// An opaque rectangle as SDL_RenderFillRectF fills it: corner and size cut to whole pixels,
// at least one, moved by the viewport, within the bounds.
void FillRect(const SoftwareCanvas& canvas, const SDL_FRect& rect, uint32_t pixel) {
    const int x = static_cast<int>(rect.x) + canvas.originX;
    const int y = static_cast<int>(rect.y) + canvas.originY;
    const int w = std::max(static_cast<int>(rect.w), 1);
    const int h = std::max(static_cast<int>(rect.h), 1);
    const SDL_Rect& b = canvas.bounds;
    const int x0 = std::max(x, b.x), x1 = std::min(x + w, b.x + b.w);
    const int y0 = std::max(y, b.y), y1 = std::min(y + h, b.y + b.h);
    for (int row = y0; row < y1; ++row) {
        uint32_t* line = canvas.pixels + static_cast<size_t>(row) * canvas.stride;
        std::fill(line + x0, line + std::max(x0, x1), pixel);
    }
}

// SDL's walk over a fan's triangles: each is held back until the next one shows whether the
// two make an axis-aligned rectangle of one colour (they share two corners, and each has a
// right angle at the corner that is neither the top-left nor the bottom-right one), which is
// then filled as a rectangle; the others are filled as triangles, in the fan's order.
template <class Rectangle, class Triangle>
void WalkFan(const SDL_Vertex* corners, int count, Rectangle&& rectangle, Triangle&& triangle) {
    int held[3] = {-1, -1, -1};
    for (int i = 1; i + 1 < count; ++i) {
        const int k[3] = {0, i, i + 1};
        if (held[0] == -1) {
            std::copy(k, k + 3, held);
            continue;
        }
        int shared = 0;
        for (int h : held) shared += h == k[0] || h == k[1] || h == k[2];
        bool isRectangle = shared == 2;
        int topLeft = -1, bottomRight = -1;
        if (isRectangle) {
            const float x0 = corners[k[0]].position.x, y0 = corners[k[0]].position.y;
            const float x1 = corners[k[1]].position.x, y1 = corners[k[1]].position.y;
            const float x2 = corners[k[2]].position.x, y2 = corners[k[2]].position.y;
            if (x0 <= x1 && y0 <= y1) {
                topLeft = x0 <= x2 && y0 <= y2 ? k[0] : k[2];
            } else {
                topLeft = x1 <= x2 && y1 <= y2 ? k[1] : k[2];
            }
            if (x0 >= x1 && y0 >= y1) {
                bottomRight = x0 >= x2 && y0 >= y2 ? k[0] : k[2];
            } else {
                bottomRight = x1 >= x2 && y1 >= y2 ? k[1] : k[2];
            }
            auto third = [&](const int* t) {
                if (t[0] != topLeft && t[0] != bottomRight) return t[0];
                if (t[1] != topLeft && t[1] != bottomRight) return t[1];
                return t[2];
            };
            const SDL_FPoint& a = corners[topLeft].position;
            const SDL_FPoint& b = corners[bottomRight].position;
            for (int corner : {third(k), third(held)}) {
                const SDL_FPoint& c = corners[corner].position;
                if (!((a.x == c.x && b.y == c.y) || (a.y == c.y && b.x == c.x)) ||
                    !SameColour(corners[corner].color, corners[topLeft].color)) {
                    isRectangle = false;
                }
            }
            if (!SameColour(corners[bottomRight].color, corners[topLeft].color)) {
                isRectangle = false;
            }
        }
        if (isRectangle) {
            const SDL_FPoint& a = corners[topLeft].position;
            const SDL_FPoint& b = corners[bottomRight].position;
            const SDL_FRect rect{a.x, a.y, b.x - a.x, b.y - a.y};
            // One of no width or height is dropped.
            if (rect.w != 0.0f && rect.h != 0.0f) rectangle(rect);
            held[0] = -1;
        } else {
            triangle(held);
            std::copy(k, k + 3, held);
        }
    }
    if (held[0] != -1) triangle(held);
}

}  // namespace

bool ReadCanvas(SDL_Renderer* renderer, SDL_Surface* target, SoftwareCanvas& canvas) {
    if (!WritesPlainly(renderer, target)) return false;
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer, &viewport);
    SDL_Rect bounds;
    DrawBounds(renderer, target, viewport, bounds);
    canvas.pixels = static_cast<uint32_t*>(target->pixels);
    canvas.stride = target->pitch / 4;
    canvas.bounds = bounds;
    canvas.originX = viewport.x;
    canvas.originY = viewport.y;
    canvas.alphaByte = target->format->format == SDL_PIXELFORMAT_ARGB8888;
    return true;
}

void FillTriangle(const SoftwareCanvas& canvas, SDL_Point a, SDL_Point b, SDL_Point c,
                  uint32_t pixel) {
    int area = Cross(a, b, c.x, c.y);
    if (area == 0) return;
    const bool clockwise = area > 0;

    // The bounding box in whole pixels, without its last row and column, within the bounds.
    const int minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const int minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    const int boxX = minX >> 1, boxY = minY >> 1;
    const int boxW = (maxX - minX) >> 1, boxH = (maxY - minY) >> 1;
    if (boxW <= 0 || boxH <= 0) return;
    const SDL_Rect& bounds = canvas.bounds;
    const int x0 = std::max(boxX, bounds.x), x1 = std::min(boxX + boxW, bounds.x + bounds.w);
    const int y0 = std::max(boxY, bounds.y), y1 = std::min(boxY + boxH, bounds.y + bounds.h);
    if (x1 <= x0 || y1 <= y0) return;

    // The three edge functions at the first pixel's centre, and their steps a pixel across
    // and a row down, signed so that inside is where all three are at least their bias.
    const SDL_Point* edge[3][2] = {{&b, &c}, {&c, &a}, {&a, &b}};
    const int sign = clockwise ? 1 : -1;
    const int px = 2 * x0 + 1, py = 2 * y0 + 1;
    int at[3], across[3], down[3], bias[3];
    for (int i = 0; i < 3; ++i) {
        const SDL_Point& from = *edge[i][0];
        const SDL_Point& to = *edge[i][1];
        at[i] = sign * Cross(from, to, px, py);
        across[i] = sign * ((from.y - to.y) * 2);
        down[i] = sign * ((to.x - from.x) * 2);
        bias[i] = IsTopLeft(from, to, clockwise) ? 0 : -1;
    }

    const int width = x1 - x0;
    uint32_t* line = canvas.pixels + static_cast<size_t>(y0) * canvas.stride + x0;
    for (int y = y0; y < y1; ++y, line += canvas.stride) {
        // Pixel x of the row is in where at + x * across + bias >= 0 for every edge.
        int first = 0, last = width - 1;
        for (int i = 0; i < 3; ++i) {
            const int start = at[i] + bias[i];
            if (across[i] > 0) {
                first = std::max(first, CeilDiv(-start, across[i]));
            } else if (across[i] < 0) {
                last = std::min(last, FloorDiv(start, -across[i]));
            } else if (start < 0) {
                last = -1;
            }
            at[i] += down[i];
        }
        if (first <= last) std::fill(line + first, line + last + 1, pixel);
    }
}

bool FillPolygon(const SoftwareCanvas& canvas, const SDL_Vertex* corners, int count,
                 bool& blending) {
    if (count < 3 || count > kMaxCorners || !canvas.pixels) return false;
    const SDL_Color colour = corners[0].color;
    if (colour.a != 255) return false;
    SDL_Point fixed[kMaxCorners];
    for (int i = 0; i < count; ++i) {
        const SDL_FPoint& p = corners[i].position;
        if (!SameColour(corners[i].color, colour)) return false;
        if (!(std::fabs(p.x) <= kMaxCoordinate && std::fabs(p.y) <= kMaxCoordinate)) return false;
        const int x = static_cast<int>(p.x) + canvas.originX;
        const int y = static_cast<int>(p.y) + canvas.originY;
        if (std::abs(x) > kMaxCoordinate || std::abs(y) > kMaxCoordinate) return false;
        fixed[i] = {x * 2, y * 2};
    }
    // A rectangle is filled with blending, which SDL then keeps on for the rest of the call:
    // its later triangles are filled into a scratch surface of alpha and blitted, which puts
    // an opaque pixel there whole, its alpha byte too, whatever the target's format.
    const uint32_t plain = PixelOf(colour, canvas.alphaByte);
    const uint32_t blended = PixelOf(colour, true);
    WalkFan(
        corners, count,
        [&](const SDL_FRect& rect) {
            FillRect(canvas, rect, plain);
            blending = true;
        },
        [&](const int* k) {
            FillTriangle(canvas, fixed[k[0]], fixed[k[1]], fixed[k[2]], blending ? blended : plain);
        });
    return true;
}

bool SwitchesToBlending(const SDL_Vertex* corners, int count) {
    bool found = false;
    WalkFan(
        corners, count, [&](const SDL_FRect&) { found = true; }, [](const int*) {});
    return found;
}

}  // namespace taxi::sdl
