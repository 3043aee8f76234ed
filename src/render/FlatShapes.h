#pragma once

// The flat layer's pictures as polygons, for a renderer that draws the ground with the
// graphics processor instead of painting it row by row (the browser's WebGL, on one thread).
// Roads, crossings, shadows and polygons become convex polygons of one colour each in the
// picture's own coordinates, painted in order, later over earlier; a texture picture is the
// caller's to draw (ForEachPlaneCell repeats it).

#include <cstdint>
#include <functional>

#include "engine/Math.h"
#include "render/FlatLayer.h"

namespace taxi::render {

// A convex polygon of `count` corners (3 to 8) in the picture's own coordinates (x along
// axisX, z along axisZ, from its centre), in 0xAARRGGBB (alpha: opacity).
using FlatPolygonSink = std::function<void(const Vec2* corners, int count, uint32_t argb)>;

// Hands `sink` the polygons of a Road, Crossing, Shadow or Polygon picture, in the order they
// are painted; nothing for a Texture picture. A shadow's soft edge is three layers, each a
// third of its darkness.
void FlatPictureShapes(const FlatPicture& picture, const FlatPolygonSink& sink);

// The part of a Texture picture that the view can see (its rectangle cut down to the bounds of
// the ground the view's corners look at, within the far plane), with its tiling and offset
// following, so that a large repeated ground costs only what shows. False when none of it
// shows.
bool VisiblePart(const CameraView& view, const FlatPicture& picture, FlatPicture& part);

// The world point of a picture's own point.
inline Vec3 FlatToWorld(const FlatPicture& p, Vec2 at) {
    return p.center + p.axisX * at.x + p.axisZ * at.y;
}

}  // namespace taxi::render
