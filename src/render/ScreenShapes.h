#pragma once

// The town's shapes brought onto the screen: polygons cut at the near plane and projected,
// lines of a set width in pixels, pictures facing the camera, and the cells a textured plane
// is drawn in. Screen points are output pixels.

#include <functional>

#include "engine/Math.h"
#include "render/Colours.h"
#include "render/View.h"

namespace taxi::render {

// The most corners a polygon may have; after clipping it may have twice as many.
inline constexpr int kMaxPolygonCorners = 8;

struct ScreenVertex {
    Vec2 position;
    Rgba8 colour;
    float u = 0, v = 0;
};

// Clips a convex polygon in camera space at the near plane and projects it. Returns the
// corners left in `out` (room for 2 * kMaxPolygonCorners), or 0 when it has more than
// kMaxPolygonCorners corners, lies behind the camera or wholly outside the view `box`.
int ProjectPolygon(const CameraView& view, const Letterbox& box, const ClipVertex* corners,
                   int count, ScreenVertex* out);

// Whether every polygon within the convex hull of the world points `corners` is one that
// ProjectPolygon() leaves out as wholly outside the view `box`: all of them in front of the
// near plane, projected a pixel or more beyond one side of the box (a margin far wider than
// the rounding of projecting a point inside). A whole row of windows can be skipped so.
bool OffScreen(const CameraView& view, const Letterbox& box, const Vec3* corners, int count);

// A world quad of one colour, in camera space.
void WorldQuad(const CameraView& view, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
               Rgba8 colour, ClipVertex* out);

// The four screen corners of a line between world points, `width` pixels wide. False when an
// end lies behind the near plane or the line is shorter than a hundredth of a pixel.
bool ScreenLine(const CameraView& view, const Vec3& a, const Vec3& b, float width, Vec2* out);

// A picture on a plane: the rectangle `halfX` x `halfZ` about `center` along the unit
// directions, with its texture repeated `tiling` times from `offset`. The renderer does not
// repeat textures, so each copy of the texture is a cell of its own; cells are at most 1.5
// units long so that the texture does not swim (it is not interpolated with perspective).
// Calls `cell` with the four corners of each cell in camera space, texture coordinates
// within one copy. Nothing for an empty plane or one of more than 4096 copies.
void ForEachPlaneCell(const CameraView& view, const Vec3& center, const Vec3& axisX,
                      const Vec3& axisZ, float halfX, float halfZ, Vec2 tiling, Vec2 offset,
                      Rgba8 colour, const std::function<void(const ClipVertex*)>& cell);

// Where a picture of `pictureWidth` x `pictureHeight` pixels facing the camera lands when
// centred on the world point `at`, `size` scene units across: its screen rectangle and centre.
// False when it is behind the camera, wholly outside the view `box` or under half a pixel
// wide.
bool PlaceBillboard(const CameraView& view, const Letterbox& box, const Vec3& at, float size,
                    int pictureWidth, int pictureHeight, PixelRect& rect, Vec2& centre);

// The whole pixels a billboard placed at `rect` about `centre` is painted at, so that it is
// drawn without scaling: sizes go in steps (2 pixels under 64, else 4), so that things moving
// nearer or farther reuse a few of them. False under 8 pixels wide.
bool SizeBillboard(const PixelRect& rect, Vec2 centre, int pictureWidth, int pictureHeight,
                   int& width, int& height, PixelRect& at);

}  // namespace taxi::render
