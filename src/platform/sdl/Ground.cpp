/*
 * Builds a chain of halved copies from a picture and paints it, repeating, onto a level plane seen
 * by a camera, one screen row after another into the caller's buffer. For each row a few screen
 * points are projected exactly onto the plane, the texture's movement between neighbouring pixels
 * picks one of the copies, and the pixels in between are stepped in fixed point. The chain has to
 * come from the builder here, or at least have power-of-two sizes, because the painting repeats
 * the texture with bit masks. No state is kept between calls.
 */
#include "platform/sdl/Ground.h"

#include <algorithm>
#include <cmath>

namespace taxi::sdl {

namespace {

// The largest power of two not above n: 5 gives 4 and 8 stays 8. Nothing below 1 is ever returned,
// so the sizes made from it are never empty.
int PowerOfTwoBelow(int n) {
    int p = 1;
    while (p * 2 <= n) p *= 2;
    return p;
}

// Each 8-bit channel is summed by itself, so no carry spills into its neighbour. The + 2 rounds to
// the nearest: 1, 2, 2 and 2 sum to 7, and (7 + 2) / 4 gives 2.
uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = ((a >> shift) & 0xff) + ((b >> shift) & 0xff) + ((c >> shift) & 0xff) +
                       ((d >> shift) & 0xff);
        out |= ((sum + 2) / 4) << shift;
    }
    return out;
}

// A tint channel of 255 leaves the pixel's channel as it is, and + 127 rounds: 200 tinted by 128
// is (25600 + 127) / 255 = 100. The result is opaque whatever alpha either value carries.
uint32_t Multiply(uint32_t pixel, uint32_t tint) {
    uint32_t r = (((pixel >> 16) & 0xff) * ((tint >> 16) & 0xff) + 127) / 255;
    uint32_t g = (((pixel >> 8) & 0xff) * ((tint >> 8) & 0xff) + 127) / 255;
    uint32_t b = ((pixel & 0xff) * (tint & 0xff) + 127) / 255;
    return 0xff000000u | (r << 16) | (g << 8) | b;
}

// Pixels between exactly computed points of a row when the camera rolls; without roll a
// whole row steps evenly.
constexpr int kSpan = 16;
constexpr double kFixed = 65536.0;

// Without a hit the coordinates stay zero and mean nothing, so `hit` is to be tested before they
// are used.
struct RowPoint {
    bool hit = false;
    double s = 0, t = 0;    // texture coordinates before repeating
    double lx = 0, lz = 0;  // picture coordinates, 0..1 on the picture
};

// Follows the view ray through a screen point down to the height plane.center.y. From 10 above the
// plane, a ray with y of -0.5 gets there at distance 20. A camera below the plane gets a negative
// distance, which counts as a miss.
RowPoint PointAt(const CameraView& view, const GroundPlane& plane, double sx, double sy) {
    RowPoint r;
    Vec3 ray = view.Ray({static_cast<float>(sx), static_cast<float>(sy)});
    if (ray.y > -1e-7f) return r;  // level with or above the horizon
    double distance = (plane.center.y - view.position.y) / ray.y;
    if (distance <= 0) return r;
    double px = view.position.x + ray.x * distance;
    double pz = view.position.z + ray.z * distance;
    double py = plane.center.y;
    // Squares are compared, which saves a root. The limit is the straight distance from the camera
    // in every direction, so the ground ends on a circle around it.
    double far2 = static_cast<double>(view.farPlane) * view.farPlane;
    if ((px - view.position.x) * (px - view.position.x) +
            (py - view.position.y) * (py - view.position.y) +
            (pz - view.position.z) * (pz - view.position.z) >
        far2) {
        return r;
    }
    double dx = px - plane.center.x, dy = py - plane.center.y, dz = pz - plane.center.z;
    // The half moves the origin from the plane's centre to its edge: on a size of 20, a point 5
    // along the axis lies at 5 / 20 + 0.5 = 0.75.
    r.lx = (dx * plane.axisX.x + dy * plane.axisX.y + dz * plane.axisX.z) / plane.size.x + 0.5;
    r.lz = (dx * plane.axisZ.x + dy * plane.axisZ.y + dz * plane.axisZ.z) / plane.size.y + 0.5;
    r.s = r.lx * plane.tiling.x + plane.offset.x;
    r.t = r.lz * plane.tiling.y + plane.offset.y;
    r.hit = true;
    return r;
}

}  // namespace

// A picture is cropped, not scaled: 300 x 200 keeps its left 256 columns and first 128 rows.
// Halving stops as soon as one side is 1, so 256 x 128 gives eight levels, the last 2 x 1.
GroundPixels MakeGroundPixels(const std::vector<uint32_t>& argb, int width, int height) {
    GroundPixels g;
    int w = PowerOfTwoBelow(std::max(width, 1)), h = PowerOfTwoBelow(std::max(height, 1));
    GroundPixels::Level base;
    base.width = w;
    base.height = h;
    base.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Source rows lie `width` apart even where only `w` of their pixels are kept. An array
            // too short for its stated size gives opaque black for the missing pixels.
            size_t from = static_cast<size_t>(y) * width + x;
            base.pixels[static_cast<size_t>(y) * w + x] =
                from < argb.size() ? argb[from] | 0xff000000u : 0xff000000u;
        }
    }
    g.levels.push_back(std::move(base));
    while (g.levels.back().width > 1 && g.levels.back().height > 1) {
        // This reference points into the vector that the push_back below may move, so it is taken
        // anew on each pass and not used after the push.
        const GroundPixels::Level& up = g.levels.back();
        GroundPixels::Level next;
        next.width = up.width / 2;
        next.height = up.height / 2;
        next.pixels.resize(static_cast<size_t>(next.width) * next.height);
        for (int y = 0; y < next.height; ++y) {
            for (int x = 0; x < next.width; ++x) {
                auto at = [&up](int px, int py) {
                    return up.pixels[static_cast<size_t>(py) * up.width + px];
                };
                next.pixels[static_cast<size_t>(y) * next.width + x] =
                    Average4(at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1),
                             at(2 * x + 1, 2 * y + 1));
            }
        }
        g.levels.push_back(std::move(next));
    }
    return g;
}

// The coordinates are written even when the point lies off the picture and the result is false.
// The picture's edges count as on it.
bool GroundTexCoord(const GroundPlane& plane, const Vec3& point, Vec2& texCoord) {
    Vec3 d = point - plane.center;
    float lx = Dot(d, plane.axisX) / plane.size.x + 0.5f;
    float lz = Dot(d, plane.axisZ) / plane.size.y + 0.5f;
    texCoord = {lx * plane.tiling.x + plane.offset.x, lz * plane.tiling.y + plane.offset.y};
    return lx >= 0 && lx <= 1 && lz >= 0 && lz <= 1;
}

void DrawGround(const CameraView& view, const GroundPlane& plane, const GroundPixels& pixels,
                uint32_t* out, int pitch, int width, int height) {
    if (pixels.levels.empty() || plane.size.x == 0 || plane.size.y == 0) return;
    // The tint's alpha is masked out, so any white tint skips the multiplication for each pixel.
    const bool tinted = (plane.tint | 0xff000000u) != 0xffffffffu;
    const int maxLevel = static_cast<int>(pixels.levels.size()) - 1;
    const double w0 = pixels.levels[0].width, h0 = pixels.levels[0].height;
    const int span = std::fabs(view.right.y) < 1e-5f ? std::max(width, 1) : kSpan;

    for (int row = 0; row < height; ++row) {
        const double sy = view.origin.y + row + 0.5;
        // How many texels a pixel covers here, from the middle of the row, picks the level.
        const double mid = view.origin.x + width * 0.5;
        // The level comes from comparing this point with its neighbours one pixel to the right and
        // one row down. If any of the three misses the plane, the row uses the full-size level.
        RowPoint c = PointAt(view, plane, mid, sy);
        RowPoint cx = PointAt(view, plane, mid + 1, sy);
        RowPoint cy = PointAt(view, plane, mid, sy + 1);
        int level = 0;
        if (c.hit && cx.hit && cy.hit) {
            double du = std::max(std::fabs(cx.s - c.s), std::fabs(cy.s - c.s)) * w0;
            double dv = std::max(std::fabs(cx.t - c.t), std::fabs(cy.t - c.t)) * h0;
            double rho = std::max(du, dv);
            // Adding 0.35 moves to the smaller copy a little early: 3 texels a pixel give 1.58 +
            // 0.35, so level 1, while 3.2 give 1.68 + 0.35, so level 2.
            if (rho > 1) level = std::min(maxLevel, static_cast<int>(std::log2(rho) + 0.35));
        }
        const GroundPixels::Level& tex = pixels.levels[static_cast<size_t>(level)];
        // With a width of 256 the mask is 255, so column 260 becomes 4 and column -1 becomes 255;
        // a shift by 8 then replaces the multiplication by the width.
        const uint32_t maskX = static_cast<uint32_t>(tex.width - 1);
        const uint32_t maskY = static_cast<uint32_t>(tex.height - 1);
        const int shiftY = static_cast<int>(std::log2(tex.width));
        const uint32_t* texels = tex.pixels.data();
        uint32_t* line = out + static_cast<size_t>(row) * pitch;

        RowPoint a = PointAt(view, plane, view.origin.x, sy);
        for (int x0 = 0; x0 < width; x0 += span) {
            int x1 = std::min(x0 + span, width);
            RowPoint b = PointAt(view, plane, view.origin.x + x1, sy);
            if (!a.hit || !b.hit) {
                // Near the horizon or the far plane: each pixel on its own.
                for (int x = x0; x < x1; ++x) {
                    RowPoint p = PointAt(view, plane, view.origin.x + x + 0.5, sy);
                    if (!p.hit || p.lx < 0 || p.lx > 1 || p.lz < 0 || p.lz > 1) continue;
                    // floor keeps negative coordinates in the right texel, where a plain cast
                    // would pull -0.5 up to 0. The step through int64_t is needed because
                    // converting a negative double straight to an unsigned type is undefined.
                    auto u = static_cast<uint32_t>(static_cast<int64_t>(std::floor(p.s * tex.width)));
                    auto v = static_cast<uint32_t>(static_cast<int64_t>(std::floor(-p.t * tex.height)));
                    uint32_t texel = texels[((v & maskY) << shiftY) | (u & maskX)];
                    line[x] = tinted ? Multiply(texel, plane.tint) : texel;
                }
                a = b;
                continue;
            }
            // Fixed point, 16 bits of fraction; u and v wrap by the masks, which is what
            // makes the texture repeat (and -t counts rows from the top of the picture).
            const int n = x1 - x0;
            const double half = 0.5 / n;  // sample at pixel centres
            auto lerp = [&](double from, double to, double k) { return from + (to - from) * k; };
            int64_t u = static_cast<int64_t>(lerp(a.s, b.s, half) * tex.width * kFixed);
            int64_t v = static_cast<int64_t>(-lerp(a.t, b.t, half) * tex.height * kFixed);
            // The step for one pixel: if s moves by 0.5 over 16 pixels of a 256-wide level, that
            // is 8 texels, or 524288 in fixed point.
            int64_t du = static_cast<int64_t>((b.s - a.s) / n * tex.width * kFixed);
            int64_t dv = static_cast<int64_t>(-(b.t - a.t) / n * tex.height * kFixed);
            int64_t lx = static_cast<int64_t>(lerp(a.lx, b.lx, half) * kFixed);
            int64_t lz = static_cast<int64_t>(lerp(a.lz, b.lz, half) * kFixed);
            int64_t dlx = static_cast<int64_t>((b.lx - a.lx) / n * kFixed);
            int64_t dlz = static_cast<int64_t>((b.lz - a.lz) / n * kFixed);
            constexpr int64_t kOne = 65536;
            for (int x = x0; x < x1; ++x) {
                // The picture coordinates are stepped beside the texture's, so pixels off the
                // picture are skipped while u and v still advance.
                if (lx >= 0 && lx <= kOne && lz >= 0 && lz <= kOne) {
                    uint32_t tu = static_cast<uint32_t>(u >> 16) & maskX;
                    uint32_t tv = static_cast<uint32_t>(v >> 16) & maskY;
                    uint32_t texel = texels[(tv << shiftY) | tu];
                    line[x] = tinted ? Multiply(texel, plane.tint) : texel;
                }
                u += du;
                v += dv;
                lx += dlx;
                lz += dlz;
            }
            // The end of one span is the start of the next, so each span costs one new exact
            // point.
            a = b;
        }
    }
}

}  // namespace taxi::sdl
