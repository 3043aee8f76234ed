#pragma once

// Opaque polygons of one colour filled straight into the pixels a software renderer draws
// into, row by row as spans: the same pixels as SDL_RenderGeometry with blending off, in a
// fraction of its time (SDL's software filler tests every pixel of a triangle's bounding
// box against its three edges).
//
// SDL cuts each corner to a whole pixel and works in half pixels from there: a pixel is
// filled where its centre lies inside the triangle, or on an edge that is a top or a left one
// (for the triangle's own winding), and never in the last row and column of the corners'
// bounding box. A fan's two triangles that make an axis-aligned rectangle of one colour are
// filled as the rectangle instead, as SDL does, from the corners' fractional coordinates.
//
// Textured polygons (the cars' and the people's pictures) are drawn the same way, pixel for
// pixel as SDL walks them: each pixel inside takes the texel SDL's fixed point picks and is
// blended as SDL's per-pixel triangle blit blends it (SDL tests every pixel of the bounding
// box and works out each texel with two 64-bit divisions).

#include <SDL.h>

#include <cstdint>

namespace taxi::sdl {

// Where a software renderer's next drawing lands: its pixels, the rectangle it is kept to
// (the viewport, within it the clip rectangle, within the surface) and the viewport's corner,
// which the coordinates of a drawing are taken from.
//
// Threads drawing the same things side by side each keep to rows of their own: bands of
// `bandRows` rows counted from row `bandFrom`, band k going to part k modulo `parts`. One part
// owns every row; none (0) owns no row, so that a drawing is only tested.
struct SoftwareCanvas {
    uint32_t* pixels = nullptr;
    int stride = 0;  // pixels from one row to the next
    SDL_Rect bounds{};
    int originX = 0, originY = 0;
    bool alphaByte = false;  // ARGB8888, whose top byte is alpha; RGB888 keeps it at 0
    int parts = 1, part = 0;
    int bandRows = 16, bandFrom = 0;
};

// What a drawing done here would do, worked out before it is drawn.
enum class DrawPlan : uint8_t {
    Nothing,  // SDL would draw nothing
    Job,      // the job is set, to be drawn
    Refused,  // not one that can be promised: the caller draws it with SDL
};

// Calls rows(from, to) for each run of the rows in [y0, y1) that `canvas` owns, in order.
template <class Rows>
void ForOwnedRows(const SoftwareCanvas& canvas, int y0, int y1, Rows&& rows) {
    if (y1 <= y0 || canvas.parts <= 0) return;
    if (canvas.parts == 1) {
        rows(y0, y1);
        return;
    }
    const int n = canvas.bandRows;
    const int offset = y0 - canvas.bandFrom;
    int band = offset >= 0 ? offset / n : -((-offset + n - 1) / n);
    int owner = band % canvas.parts;
    if (owner < 0) owner += canvas.parts;
    for (int start = canvas.bandFrom + band * n; start < y1; start += n) {
        if (owner == canvas.part) rows(start > y0 ? start : y0, start + n < y1 ? start + n : y1);
        if (++owner == canvas.parts) owner = 0;
    }
}

// A texture's pixels as the software renderer keeps them, ARGB8888, `stride` pixels a row.
struct SoftwareTexture {
    const uint32_t* pixels = nullptr;
    int stride = 0;
    int width = 0, height = 0;
};

// The canvas `renderer` draws into on `target` (the surface it renders to) as it stands;
// false where SDL's pixels cannot be promised (see WritesPlainly).
bool ReadCanvas(SDL_Renderer* renderer, SDL_Surface* target, SoftwareCanvas& canvas);

// Every pixel of `target` (a 32-bit surface), every row, from its corner.
SoftwareCanvas WholeCanvas(SDL_Surface* target);

// A triangle as SDL's software filler fills it, its corners in half pixels from the
// surface's corner (twice the whole-pixel coordinates), in `pixel`.
void FillTriangle(const SoftwareCanvas& canvas, SDL_Point a, SDL_Point b, SDL_Point c,
                  uint32_t pixel);

// A polygon (a fan from its first corner) drawn as SDL_RenderGeometry with blending off
// would draw it: corners in the renderer's coordinates, every corner of one opaque colour.
// `blending` is whether the call it would be part of has switched blending on, which a
// rectangle does for what follows it (see SwitchesToBlending); it is set as the polygon
// leaves it. False, with nothing drawn, where it is not such a polygon or a corner lies so
// far out that SDL's arithmetic could overflow: the caller then draws it with SDL.
bool FillPolygon(const SoftwareCanvas& canvas, const SDL_Vertex* corners, int count,
                 bool& blending);

// The pixels of `texture` where they can be read for BlitPolygon(): a streaming ARGB8888
// texture of the software renderer that blends (the pictures made with PictureAccess()).
bool ReadTexture(SDL_Texture* texture, SoftwareTexture& out);

// A polygon (a fan from its first corner) of `texture` drawn as SDL_RenderGeometry would draw
// it, the texture blending: corners in the renderer's coordinates, every corner of one colour
// (which modulates the texture). False, with nothing drawn, where SDL's result cannot be
// promised: corners of different colours, a texture coordinate outside 0 to 1, two triangles
// of the fan making an axis-aligned rectangle (which SDL copies as a picture), a corner so far
// out that SDL's arithmetic could overflow. The caller then draws it with SDL.
bool BlitPolygon(const SoftwareCanvas& canvas, const SoftwareTexture& texture,
                 const SDL_Vertex* corners, int count);

// Whether SDL_RenderGeometry, given the polygon (a fan, blending off), fills part of it as a
// rectangle, with blending, and so keeps blending on for the rest of that call.
bool SwitchesToBlending(const SDL_Vertex* corners, int count);

}  // namespace taxi::sdl
