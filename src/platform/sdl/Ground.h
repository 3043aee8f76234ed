#pragma once

// The ground drawn row by row into a pixel buffer: for a flat plane seen by a camera, each
// screen row crosses the plane along a straight line, so texture coordinates step evenly
// along a row (exactly without camera roll; spans of a few pixels are worked out exactly
// otherwise). This fills the whole view with a repeating, scrolling texture at the cost of
// a few additions a pixel, which a triangle rasteriser without perspective correction and
// without repeating textures cannot match.

#include <cstdint>
#include <vector>

#include "engine/Math.h"
#include "platform/sdl/View.h"

namespace taxi::sdl {

// A repeating picture in memory, with halved copies for the distant rows. Sizes are
// powers of two, so that repeating is a mask.
struct GroundPixels {
    struct Level {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row
    };
    std::vector<Level> levels;
};

// Builds the levels from straight-alpha ARGB pixels; a size that is not a power of two is
// cut down to the power of two below it.
GroundPixels MakeGroundPixels(const std::vector<uint32_t>& argb, int width, int height);

// A flat picture on the ground: its centre, its own x and z directions on the plane (unit
// length), its size along them, and its texture's repeats and offset.
struct GroundPlane {
    Vec3 center;
    Vec3 axisX{1, 0, 0}, axisZ{0, 0, 1};
    Vec2 size{1, 1};
    Vec2 tiling{1, 1};
    Vec2 offset;
    uint32_t tint = 0xffffffff;  // multiplies the texture, 0xAARRGGBB (alpha ignored)
};

// Texture coordinates (before repeating) of a point of the plane, and whether the point lies
// on the picture (its local coordinates within 0..1).
bool GroundTexCoord(const GroundPlane& plane, const Vec3& point, Vec2& texCoord);

// Paints the plane into `out`: `width` x `height` pixels of `pitch` pixels a row, whose top
// left pixel is the screen point (view.origin). Pixels where the plane is not seen (beyond
// the picture, above the horizon, past the far plane) keep what they hold.
void DrawGround(const CameraView& view, const GroundPlane& plane, const GroundPixels& pixels,
                uint32_t* out, int pitch, int width, int height);

}  // namespace taxi::sdl
