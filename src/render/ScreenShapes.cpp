/*
 * Turns world-space shapes into output-pixel geometry. Points go through the view's camera space,
 * are tested or clipped against the near plane, and are then projected and compared with the
 * letterbox. WorldQuad() and ForEachPlaneCell() stop at camera space and give the clip vertices
 * that ProjectPolygon() takes, while lines and billboards are projected here directly. A billboard
 * goes through PlaceBillboard() first, whose rectangle and centre SizeBillboard() then snaps to
 * whole pixels. No state is kept between calls.
 */
#include "render/ScreenShapes.h"

#include <algorithm>
#include <cmath>

namespace taxi::render {

int ProjectPolygon(const CameraView& view, const Letterbox& box, const ClipVertex* corners,
                   int count, ScreenVertex* out) {
    ClipVertex clipped[2 * kMaxPolygonCorners];
    // Checked before clipping, since `clipped` has room only for what kMaxPolygonCorners corners
    // can turn into.
    if (count > kMaxPolygonCorners) return 0;
    int n = ClipToNear(corners, count, view.nearPlane, clipped);
    if (n < 3) return 0;
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (int i = 0; i < n; ++i) {
        Vec2 s = view.Project(clipped[i].p);
        out[i].position = s;
        minX = std::min(minX, s.x);
        maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y);
        maxY = std::max(maxY, s.y);
    }
    // Compares bounding rectangles only, so a polygon that passes diagonally by a corner of the
    // box may still be kept. One that just touches an edge is kept too.
    if (maxX < box.x || minX > box.x + box.width || maxY < box.y || minY > box.y + box.height) {
        return 0;
    }
    // Colours only for what is kept: many of a frame's polygons lie outside the view.
    for (int i = 0; i < n; ++i) {
        out[i].colour = {ToByte(clipped[i].r), ToByte(clipped[i].g), ToByte(clipped[i].b),
                         ToByte(clipped[i].a)};
        out[i].u = clipped[i].u;
        out[i].v = clipped[i].v;
    }
    return n;
}

bool OffScreen(const CameraView& view, const Letterbox& box, const Vec3* corners, int count) {
    // With no points the bounds would stay inverted and pass the test at the end as off screen, so
    // an empty set is answered here.
    if (count <= 0) return false;
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (int i = 0; i < count; ++i) {
        const Vec3 c = view.ToCamera(corners[i]);
        // Written as a negation so that a NaN depth also gives false. One point nearer than the
        // plane is enough to give up, because its projection would not bound the shape.
        if (!(c.z >= view.nearPlane)) return false;
        const Vec2 s = view.Project(c);
        minX = std::min(minX, s.x);
        maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y);
        maxY = std::max(maxY, s.y);
    }
    constexpr float kMargin = 1;
    return maxX < box.x - kMargin || minX > box.x + box.width + kMargin || maxY < box.y - kMargin ||
           minY > box.y + box.height + kMargin;
}

void WorldQuad(const CameraView& view, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
               Rgba8 colour, ClipVertex* out) {
    const Vec3* p[4] = {&a, &b, &c, &d};
    for (int i = 0; i < 4; ++i) {
        // Resets the fields not set below, such as the texture coordinates, in case the caller
        // reuses the array. `out` needs room for four.
        out[i] = ClipVertex{};
        out[i].p = view.ToCamera(*p[i]);
        out[i].r = colour.r / 255.0f;
        out[i].g = colour.g / 255.0f;
        out[i].b = colour.b / 255.0f;
        out[i].a = colour.a / 255.0f;
    }
}

bool ScreenLine(const CameraView& view, const Vec3& a, const Vec3& b, float width, Vec2* out) {
    Vec3 ca = view.ToCamera(a), cb = view.ToCamera(b);
    if (ca.z < view.nearPlane || cb.z < view.nearPlane) return false;
    Vec2 pa = view.Project(ca), pb = view.Project(cb);
    float dx = pb.x - pa.x, dy = pb.y - pa.y;
    float len = std::sqrt(dx * dx + dy * dy);
    // Also keeps the division by `len` below away from zero.
    if (len < 0.01f) return false;
    // The line's direction turned a quarter and scaled to half the width. From (0, 0) to (10, 0)
    // at width 4 this is (0, 2), so the corners are (0, 2), (10, 2), (10, -2) and (0, -2), in
    // order around the outline.
    float nx = -dy / len * width * 0.5f, ny = dx / len * width * 0.5f;
    out[0] = {pa.x + nx, pa.y + ny};
    out[1] = {pb.x + nx, pb.y + ny};
    out[2] = {pb.x - nx, pb.y - ny};
    out[3] = {pa.x - nx, pa.y - ny};
    return true;
}

void ForEachPlaneCell(const CameraView& view, const Vec3& center, const Vec3& axisX,
                      const Vec3& axisZ, float halfX, float halfZ, Vec2 tiling, Vec2 offset,
                      Rgba8 colour, const std::function<void(const ClipVertex*)>& cell) {
    if (halfX <= 0 || halfZ <= 0) return;
    // Texture coordinates run s = u * tiling + offset over the picture (u from 0 to 1); each
    // whole step of s is one copy of the texture.
    constexpr float kMaxCell = 1.5f;
    constexpr int kMaxTiles = 4096;
    // Only the size of the tiling counts, not its sign, and the lower bound keeps the divisions by
    // `tx` and `tz` finite.
    float tx = std::max(std::fabs(tiling.x), 1e-3f), tz = std::max(std::fabs(tiling.y), 1e-3f);
    float s0 = offset.x, s1 = offset.x + tx;
    float t0 = offset.y, t1 = offset.y + tz;
    // The whole steps of s the plane touches, partly covered ones included. Tiling 2.5 from offset
    // 0.5 runs s from 0.5 to 3, so i goes 0, 1, 2 and the first copy shows only its second half.
    int i0 = static_cast<int>(std::floor(s0)), i1 = static_cast<int>(std::ceil(s1));
    int j0 = static_cast<int>(std::floor(t0)), j1 = static_cast<int>(std::ceil(t1));
    if (static_cast<long>(i1 - i0) * (j1 - j0) > kMaxTiles) return;
    const float sizeX = halfX * 2, sizeZ = halfZ * 2;
    float rgba[4] = {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f};

    for (int j = j0; j < j1; ++j) {
        float ta = std::max(t0, static_cast<float>(j)),
              tb = std::min(t1, static_cast<float>(j + 1));
        if (tb <= ta) continue;
        // The share of the plane this copy covers, in scene units, split into cells. A plane 6
        // units deep with tiling 2 from offset 0 has copies 3 units deep, so 2 cells each; no copy
        // is split into more than 8 along a side.
        int cellsZ =
            std::clamp(static_cast<int>(std::ceil((tb - ta) / tz * sizeZ / kMaxCell)), 1, 8);
        for (int i = i0; i < i1; ++i) {
            float sa = std::max(s0, static_cast<float>(i)),
                  sb = std::min(s1, static_cast<float>(i + 1));
            if (sb <= sa) continue;
            int cellsX =
                std::clamp(static_cast<int>(std::ceil((sb - sa) / tx * sizeX / kMaxCell)), 1, 8);
            for (int cz = 0; cz < cellsZ; ++cz) {
                for (int cx = 0; cx < cellsX; ++cx) {
                    ClipVertex q[4];
                    const int corner[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
                    for (int k = 0; k < 4; ++k) {
                        float s = sa + (sb - sa) * (cx + corner[k][0]) / cellsX;
                        float t = ta + (tb - ta) * (cz + corner[k][1]) / cellsZ;
                        float u = (s - offset.x) / tx - 0.5f;  // -0.5..0.5 across the picture
                        float v = (t - offset.y) / tz - 0.5f;
                        Vec3 world = center + axisX * (u * sizeX) + axisZ * (v * sizeZ);
                        q[k].p = view.ToCamera(world);
                        // Taking off the copy's own index leaves a coordinate within one copy, and
                        // the clamp absorbs rounding at its edges.
                        q[k].u = std::clamp(s - static_cast<float>(i), 0.0f, 1.0f);
                        // Rows of the picture count from its far end (+z) down.
                        q[k].v = std::clamp(1.0f - (t - static_cast<float>(j)), 0.0f, 1.0f);
                        q[k].r = rgba[0];
                        q[k].g = rgba[1];
                        q[k].b = rgba[2];
                        q[k].a = rgba[3];
                    }
                    cell(q);
                }
            }
        }
    }
}

bool PlaceBillboard(const CameraView& view, const Letterbox& box, const Vec3& at, float size,
                    int pictureWidth, int pictureHeight, PixelRect& rect, Vec2& centre) {
    Vec3 c = view.ToCamera(at);
    if (c.z < view.nearPlane) return false;
    Vec2 s = view.Project(c);
    float ppu = view.PixelsPerUnit(c.z);
    float w = size * ppu;
    float h = w * static_cast<float>(pictureHeight) / std::max(pictureWidth, 1);
    PixelRect dst{s.x - w * 0.5f, s.y - h * 0.5f, w, h};
    // `rect` and `centre` are written only past this test, so a caller's values stay as they were
    // on false.
    if (dst.x > box.x + box.width || dst.y > box.y + box.height || dst.x + w < box.x ||
        dst.y + h < box.y || w < 0.5f) {
        return false;
    }
    rect = dst;
    centre = s;
    return true;
}

bool SizeBillboard(const PixelRect& rect, Vec2 centre, int pictureWidth, int pictureHeight,
                   int& width, int& height, PixelRect& at) {
    const float w = rect.w;
    if (w < 8) return false;
    int step = w < 64 ? 2 : 4;
    // Rounds to the nearest step: a width of 37 becomes 38 in steps of 2, and 101 becomes 100 in
    // steps of 4.
    int pw = static_cast<int>(std::lround(w / step)) * step;
    // Worked out from the stepped width rather than from `rect.h`, so that one picture at one
    // width always has the same height.
    int ph = static_cast<int>(
        std::lround(pw * static_cast<float>(pictureHeight) / std::max(pictureWidth, 1)));
    width = pw;
    height = ph;
    // Rounding the corner rather than the centre puts the picture's edges on whole pixels even
    // when its size is odd.
    at = {std::round(centre.x - pw * 0.5f), std::round(centre.y - ph * 0.5f),
          static_cast<float>(pw), static_cast<float>(ph)};
    return true;
}

}  // namespace taxi::render
