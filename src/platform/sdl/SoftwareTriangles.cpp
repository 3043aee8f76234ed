#include "platform/sdl/SoftwareTriangles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/sdl/SoftwareFill.h"

namespace taxi::sdl {
namespace {

// Corners further out than this (in whole pixels from the surface's corner) are left to SDL:
// within it the edge functions below, and SDL's own, stay well inside an int.
constexpr int kMaxCoordinate = 4096;
// Except for a polygon lying wholly outside the bounds, of which SDL draws nothing, whatever
// its sums give (it clips each triangle's bounding box before walking it), as long as its
// corners, doubled, are ints.
constexpr float kMaxOutside = 1 << 20;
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
    ForOwnedRows(canvas, y0, y1, [&](int from, int to) {
        for (int row = from; row < to; ++row) {
            uint32_t* line = canvas.pixels + static_cast<size_t>(row) * canvas.stride;
            std::fill(line + x0, line + std::max(x0, x1), pixel);
        }
    });
}

// SDL's walk over a fan's triangles: each is held back until the next one shows whether the
// two make an axis-aligned rectangle of one colour (they share two corners, and each has a
// right angle at the corner that is neither the top-left nor the bottom-right one), which is
// then drawn as a rectangle (one of no width or height is dropped by the callers, as SDL
// drops it); the others are drawn as triangles, in the fan's order.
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
            rectangle(SDL_FRect{a.x, a.y, b.x - a.x, b.y - a.y});
            held[0] = -1;
        } else {
            triangle(held);
            std::copy(k, k + 3, held);
        }
    }
    if (held[0] != -1) triangle(held);
}

// SDL's walk over a triangle's pixels, its corners in half pixels from the surface's corner:
// the part of its bounding box within the canvas's bounds (x0 to x1, y0 to y1, the ends left
// out) and its three edge functions at the centre of the box's first pixel, as SDL signs them,
// with their steps a pixel across and a row down. SetUpWalk() is false where SDL draws none.
struct TriangleWalk {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int at[3]{}, across[3]{}, down[3]{}, bias[3]{};
    int area = 0;  // twice the triangle's area in half pixels squared, as SDL takes it: >= 1
};

bool SetUpWalk(const SoftwareCanvas& canvas, SDL_Point a, SDL_Point b, SDL_Point c,
               TriangleWalk& walk) {
    const int area = Cross(a, b, c.x, c.y);
    if (area == 0) return false;
    const bool clockwise = area > 0;
    walk.area = std::abs(area);

    // The bounding box in whole pixels, without its last row and column, within the bounds.
    const int minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const int minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    const int boxX = minX >> 1, boxY = minY >> 1;
    const int boxW = (maxX - minX) >> 1, boxH = (maxY - minY) >> 1;
    if (boxW <= 0 || boxH <= 0) return false;
    const SDL_Rect& bounds = canvas.bounds;
    walk.x0 = std::max(boxX, bounds.x);
    walk.x1 = std::min(boxX + boxW, bounds.x + bounds.w);
    walk.y0 = std::max(boxY, bounds.y);
    walk.y1 = std::min(boxY + boxH, bounds.y + bounds.h);
    if (walk.x1 <= walk.x0 || walk.y1 <= walk.y0) return false;

    // The three edge functions at the first pixel's centre, and their steps a pixel across
    // and a row down, signed so that inside is where all three are at least their bias.
    const SDL_Point* edge[3][2] = {{&b, &c}, {&c, &a}, {&a, &b}};
    const int sign = clockwise ? 1 : -1;
    const int px = 2 * walk.x0 + 1, py = 2 * walk.y0 + 1;
    for (int i = 0; i < 3; ++i) {
        const SDL_Point& from = *edge[i][0];
        const SDL_Point& to = *edge[i][1];
        walk.at[i] = sign * Cross(from, to, px, py);
        walk.across[i] = sign * ((from.y - to.y) * 2);
        walk.down[i] = sign * ((to.x - from.x) * 2);
        walk.bias[i] = IsTopLeft(from, to, clockwise) ? 0 : -1;
    }
    return true;
}

// `span(line, first, last, at)` for each row of the walk with pixels inside: `line` is the
// row's pixel at x0, `first` and `last` the first and last pixel inside counted from it, `at`
// the edge functions at x0 on that row.
// Only the rows the canvas owns are walked.
template <class Span>
void Walk(const SoftwareCanvas& canvas, TriangleWalk& walk, Span&& span) {
    const int width = walk.x1 - walk.x0;
    int walked = walk.y0;
    ForOwnedRows(canvas, walk.y0, walk.y1, [&](int from, int to) {
        // The edge functions at the run's first row, as a step a row would have made them.
        for (int i = 0; i < 3; ++i) walk.at[i] += walk.down[i] * (from - walked);
        uint32_t* line = canvas.pixels + static_cast<size_t>(from) * canvas.stride + walk.x0;
        for (int y = from; y < to; ++y, line += canvas.stride) {
            // Pixel x of the row is in where at + x * across + bias >= 0 for every edge.
            int first = 0, last = width - 1;
            for (int i = 0; i < 3; ++i) {
                const int start = walk.at[i] + walk.bias[i];
                if (walk.across[i] > 0) {
                    first = std::max(first, CeilDiv(-start, walk.across[i]));
                } else if (walk.across[i] < 0) {
                    last = std::min(last, FloorDiv(start, -walk.across[i]));
                } else if (start < 0) {
                    last = -1;
                }
            }
            if (first <= last) span(line, first, last, walk.at);
            for (int i = 0; i < 3; ++i) walk.at[i] += walk.down[i];
        }
        walked = to;
    });
}

// One pixel of a texture blended over `d` as SDL_BlitTriangle_Slow blends it with the texture
// blending and a corner colour `mod`: the texel's channels times the colour's (exact
// divisions by 255, rounded down), the colour then times the resulting alpha a, and each
// channel s + d * (255 - a) / 255; a target without alpha gets 0 in its top byte.
inline uint32_t BlendTexel(uint32_t s, uint32_t d, SDL_Color mod, bool alphaByte) {
    const uint32_t a = (s >> 24) * mod.a / 255, keep = 255 - a;
    auto channel = [&](int shift, uint32_t m) {
        const uint32_t c = (s >> shift & 255u) * m / 255 * a / 255;
        return (c + keep * (d >> shift & 255u) / 255) << shift;
    };
    const uint32_t top = alphaByte ? (a + keep * (d >> 24) / 255) << 24 : 0u;
    return top | channel(16, mod.r) | channel(8, mod.g) | channel(0, mod.b);
}

// n / d rounded down and its remainder (0 <= r < d), for a positive d.
void DivideDown(int64_t n, int64_t d, int64_t& q, int64_t& r) {
    q = n / d;
    r = n % d;
    if (r < 0) {
        r += d;
        --q;
    }
}

// A texture coordinate along a row of a walk: SDL's (w0 * s20 + w1 * s21 + s2 * area) / area
// at each pixel, kept as a quotient and a remainder from one pixel to the next.
struct TexelStep {
    int64_t q = 0, r = 0, stepQ = 0, stepR = 0, area = 1;
    void Start(int64_t numerator, int64_t step, int64_t a) {
        area = a;
        DivideDown(numerator, area, q, r);
        DivideDown(step, area, stepQ, stepR);
    }
    void Next() {
        q += stepQ;
        r += stepR;
        if (r >= area) {
            r -= area;
            ++q;
        }
    }
};

// A triangle of `texture` as SDL_SW_BlitTriangle draws it: corners in half pixels from the
// surface's corner, texture corners in texels (already moved off the last row and column as
// SDL moves them), one colour at every corner.
void BlitTriangle(const SoftwareCanvas& canvas, const SoftwareTexture& texture, const SDL_Point* d,
                  const SDL_Point* s, SDL_Color colour) {
    TriangleWalk walk;
    if (!SetUpWalk(canvas, d[0], d[1], d[2], walk)) return;
    const int64_t area = walk.area;
    // The coordinate at a pixel is (w0 * (s0 - s2) + w1 * (s1 - s2) + s2 * area) / area, with
    // w0 + w1 + w2 = area and each w >= 0 inside: never negative, never past the largest corner.
    const int64_t ux = s[0].x - s[2].x, vx = s[1].x - s[2].x, cx = int64_t{s[2].x} * area;
    const int64_t uy = s[0].y - s[2].y, vy = s[1].y - s[2].y, cy = int64_t{s[2].y} * area;
    const int64_t stepX = walk.across[0] * ux + walk.across[1] * vx;
    const int64_t stepY = walk.across[0] * uy + walk.across[1] * vy;
    const bool plain = colour.r == 255 && colour.g == 255 && colour.b == 255 && colour.a == 255;
    const bool alphaByte = canvas.alphaByte;
    const uint32_t keepMask = alphaByte ? 0xffffffffu : 0x00ffffffu;
    Walk(canvas, walk, [&](uint32_t* line, int first, int last, const int* at) {
        const int64_t w0 = at[0] + int64_t{first} * walk.across[0];
        const int64_t w1 = at[1] + int64_t{first} * walk.across[1];
        TexelStep x, y;
        x.Start(w0 * ux + w1 * vx + cx, stepX, area);
        y.Start(w0 * uy + w1 * vy + cy, stepY, area);
        for (int i = first; i <= last; ++i, x.Next(), y.Next()) {
            const uint32_t texel =
                texture.pixels[static_cast<ptrdiff_t>(y.q) * texture.stride + x.q];
            uint32_t& out = line[i];
            const uint32_t alpha = texel >> 24;
            if (plain) {
                // A clear texel leaves the pixel, an opaque one replaces it: SDL's sums give
                // the same.
                if (alpha == 0) {
                    out &= keepMask;
                    continue;
                }
                if (alpha == 255) {
                    out = texel & keepMask;
                    continue;
                }
            } else if (alpha == 0) {
                out &= keepMask;
                continue;
            }
            out = BlendTexel(texel, out, colour, alphaByte);
        }
    });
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

SoftwareCanvas WholeCanvas(SDL_Surface* target) {
    SoftwareCanvas canvas;
    canvas.pixels = static_cast<uint32_t*>(target->pixels);
    canvas.stride = target->pitch / 4;
    canvas.bounds = {0, 0, target->w, target->h};
    canvas.alphaByte = target->format->format == SDL_PIXELFORMAT_ARGB8888;
    return canvas;
}

void FillTriangle(const SoftwareCanvas& canvas, SDL_Point a, SDL_Point b, SDL_Point c,
                  uint32_t pixel) {
    TriangleWalk walk;
    if (!SetUpWalk(canvas, a, b, c, walk)) return;
    Walk(canvas, walk, [pixel](uint32_t* line, int first, int last, const int*) {
        std::fill(line + first, line + last + 1, pixel);
    });
}

bool FillPolygon(const SoftwareCanvas& canvas, const SDL_Vertex* corners, int count,
                 bool& blending) {
    if (count < 3 || count > kMaxCorners || !canvas.pixels) return false;
    const SDL_Color colour = corners[0].color;
    if (colour.a != 255) return false;
    SDL_Point fixed[kMaxCorners];
    bool far = false;
    int minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (int i = 0; i < count; ++i) {
        const SDL_FPoint& p = corners[i].position;
        if (!SameColour(corners[i].color, colour)) return false;
        if (!(std::fabs(p.x) <= kMaxOutside && std::fabs(p.y) <= kMaxOutside)) return false;
        const int x = static_cast<int>(p.x) + canvas.originX;
        const int y = static_cast<int>(p.y) + canvas.originY;
        far = far || std::abs(x) > kMaxCoordinate || std::abs(y) > kMaxCoordinate;
        fixed[i] = {x * 2, y * 2};
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // A far polygon is taken only where no pixel of its corners' box is within the bounds:
    // then it draws nothing, but a rectangle in it still switches the call's blending on.
    // (Its triangles are not walked at all: their sums could overflow.)
    if (far) {
        const SDL_Rect& b = canvas.bounds;
        if (maxX >= b.x && minX < b.x + b.w && maxY >= b.y && minY < b.y + b.h) return false;
        WalkFan(
            corners, count,
            [&](const SDL_FRect& rect) {
                blending = blending || (rect.w != 0.0f && rect.h != 0.0f);
            },
            [](const int*) {});
        return true;
    }
    // A rectangle is filled with blending, which SDL then keeps on for the rest of the call:
    // its later triangles are filled into a scratch surface of alpha and blitted, which puts
    // an opaque pixel there whole, its alpha byte too, whatever the target's format.
    const uint32_t plain = PixelOf(colour, canvas.alphaByte);
    const uint32_t blended = PixelOf(colour, true);
    WalkFan(
        corners, count,
        [&](const SDL_FRect& rect) {
            if (rect.w == 0.0f || rect.h == 0.0f) return;
            FillRect(canvas, rect, plain);
            blending = true;
        },
        [&](const int* k) {
            FillTriangle(canvas, fixed[k[0]], fixed[k[1]], fixed[k[2]], blending ? blended : plain);
        });
    return true;
}

bool ReadTexture(SDL_Texture* texture, SoftwareTexture& out) {
    Uint32 format = 0;
    int access = 0;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    if (!texture || SDL_QueryTexture(texture, &format, &access, &out.width, &out.height) != 0 ||
        format != SDL_PIXELFORMAT_ARGB8888 || access != SDL_TEXTUREACCESS_STREAMING ||
        SDL_GetTextureBlendMode(texture, &mode) != 0 || mode != SDL_BLENDMODE_BLEND) {
        return false;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
    // The software renderer hands out its own pixels, which stay where they are.
    SDL_UnlockTexture(texture);
    if (pitch % 4 != 0 || !pixels) return false;
    out.pixels = static_cast<const uint32_t*>(pixels);
    out.stride = pitch / 4;
    return true;
}

bool BlitPolygon(const SoftwareCanvas& canvas, const SoftwareTexture& texture,
                 const SDL_Vertex* corners, int count) {
    if (count < 3 || count > kMaxCorners || !canvas.pixels || !texture.pixels) return false;
    const SDL_Color colour = corners[0].color;
    SDL_Point fixed[kMaxCorners], texel[kMaxCorners];
    const auto w = static_cast<float>(texture.width), h = static_cast<float>(texture.height);
    for (int i = 0; i < count; ++i) {
        const SDL_FPoint& p = corners[i].position;
        const SDL_FPoint& uv = corners[i].tex_coord;
        if (!SameColour(corners[i].color, colour)) return false;
        if (!(std::fabs(p.x) <= kMaxCoordinate && std::fabs(p.y) <= kMaxCoordinate)) return false;
        // SDL refuses the call for any coordinate outside the texture.
        if (!(uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f)) return false;
        const int x = static_cast<int>(p.x) + canvas.originX;
        const int y = static_cast<int>(p.y) + canvas.originY;
        if (std::abs(x) > kMaxCoordinate || std::abs(y) > kMaxCoordinate) return false;
        fixed[i] = {x * 2, y * 2};
        texel[i] = {static_cast<int>(uv.x * w), static_cast<int>(uv.y * h)};
    }
    // SDL copies a fan's two triangles that make an axis-aligned rectangle as a picture
    // (scaled, or filled with the colour where the texture part has no size): left to it.
    bool rectangle = false;
    WalkFan(
        corners, count, [&](const SDL_FRect&) { rectangle = true; }, [](const int*) {});
    if (rectangle) return false;

    // Each triangle's texture corners, moved off the last column and row they reach (SDL's
    // coordinates run to the largest included); where they would still lie outside the
    // texture, or SDL's sums could overflow, the polygon is left to SDL.
    struct Triangle {
        SDL_Point d[3], s[3];
    };
    Triangle triangles[kMaxCorners];
    int n = 0;
    bool fits = true;
    WalkFan(
        corners, count, [](const SDL_FRect&) {},
        [&](const int* k) {
            Triangle& t = triangles[n++];
            for (int j = 0; j < 3; ++j) {
                t.d[j] = fixed[k[j]];
                t.s[j] = texel[k[j]];
            }
            const int minX = std::min({t.s[0].x, t.s[1].x, t.s[2].x});
            const int maxX = std::max({t.s[0].x, t.s[1].x, t.s[2].x});
            const int minY = std::min({t.s[0].y, t.s[1].y, t.s[2].y});
            const int maxY = std::max({t.s[0].y, t.s[1].y, t.s[2].y});
            for (SDL_Point& p : t.s) {
                if (maxX > minX && p.x == maxX) --p.x;
                if (maxY > minY && p.y == maxY) --p.y;
                if (p.x >= texture.width || p.y >= texture.height) fits = false;
            }
            const int64_t area = std::abs(int64_t{Cross(t.d[0], t.d[1], t.d[2].x, t.d[2].y)});
            if (int64_t{t.s[2].x} * area > INT32_MAX || int64_t{t.s[2].y} * area > INT32_MAX) {
                fits = false;
            }
        });
    if (!fits) return false;
    for (int i = 0; i < n; ++i) {
        BlitTriangle(canvas, texture, triangles[i].d, triangles[i].s, colour);
    }
    return true;
}

bool SwitchesToBlending(const SDL_Vertex* corners, int count) {
    bool found = false;
    WalkFan(
        corners, count,
        [&](const SDL_FRect& rect) { found = found || (rect.w != 0.0f && rect.h != 0.0f); },
        [](const int*) {});
    return found;
}

}  // namespace taxi::sdl
