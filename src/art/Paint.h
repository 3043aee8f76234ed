#pragma once

// A picture in memory and the anti-aliased shapes the game's art is painted with at
// start-up. Pixels are premultiplied RGBA floats; Argb() gives straight-alpha 32-bit pixels
// for a texture.

#include <cstdint>
#include <vector>

#include "engine/Math.h"

namespace taxi::art {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

constexpr Rgba Opaque(float r, float g, float b) {
    return {r, g, b, 1};
}
// `c` with its colour scaled by `k` (k above 1 lightens), alpha kept.
Rgba Shade(Rgba c, float k);
Rgba WithAlpha(Rgba c, float a);
Rgba Mix(Rgba a, Rgba b, float t);
// The straight colour of a 0xAARRGGBB pixel.
Rgba FromArgb(uint32_t argb);

// How a shape is coloured: one colour, or a vertical gradient between two rows.
struct Paint {
    Rgba top;
    Rgba bottom;
    float y0 = 0, y1 = 0;  // rows where the gradient begins and ends; equal rows: solid

    Paint(Rgba solid) : top(solid), bottom(solid) {}  // NOLINT: a colour is a paint
    Paint(Rgba from, Rgba to, float fromY, float toY) : top(from), bottom(to), y0(fromY), y1(toY) {}
    Rgba At(float y) const;
};

class Canvas {
public:
    Canvas(int width, int height);
    // Only rows `firstRow` to `firstRow + rows` of a `width` x `height` picture: shapes are
    // worked out in the whole picture's coordinates and kept where they fall on those rows,
    // so a picture painted a band at a time has the pixels it has painted whole (Blur, which
    // reaches across rows, is for whole pictures only).
    Canvas(int width, int height, int firstRow, int rows);
    // The same rows of a wide picture, holding only its `side` columns at each end and a
    // strip of `strip` columns after the left one: what a picture whose middle columns are
    // all alike needs of them. MiddleAlike() then tells whether every shape painted is alike
    // across the middle (columns `side` to `width - side`), so that the strip stands for it.
    Canvas(int width, int height, int firstRow, int rows, int side, int strip);

    // The whole picture's size, also for a band of it.
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The rows held: all of them unless made for a band.
    int FirstRow() const { return top_; }
    int Rows() const { return rows_; }
    // Columns held of each row: Width() unless made for the ends and a strip.
    int HeldColumns() const { return held_; }
    // Whether what was painted is alike across the columns a narrow canvas leaves out (always
    // true for a canvas that holds every column). A shape is known alike there when its
    // edges are far enough from them that every pixel's coverage is the same along a row;
    // shapes that cannot tell (ellipses, lines, polygons, per-pixel painting, blurs) are not.
    bool MiddleAlike() const { return middleAlike_; }

    void Clear(Rgba c = {0, 0, 0, 0});
    // Shapes in pixel coordinates (0,0 the top left corner of the first pixel), blended over
    // what is there with one pixel of soft edge.
    void RoundedRect(float x0, float y0, float x1, float y1, float radius, const Paint& paint);
    // The same with an edge `softness` pixels wide (a shadow), painted in one pass.
    void SoftRoundedRect(float x0, float y0, float x1, float y1, float radius, float softness,
                         const Paint& paint);
    void Ellipse(float cx, float cy, float rx, float ry, const Paint& paint);
    void Circle(float cx, float cy, float r, const Paint& paint) { Ellipse(cx, cy, r, r, paint); }
    void Ring(float cx, float cy, float r, float thickness, const Paint& paint);
    // A line with round ends.
    void Line(float x0, float y0, float x1, float y1, float width, const Paint& paint);
    // A filled polygon (either winding).
    void Polygon(const std::vector<Vec2>& points, const Paint& paint);
    // Per-pixel painting: `shade(x, y)` gives the colour at a pixel centre.
    template <class F>
    void Each(F shade) {
        if (middleTo_ > middleFrom_) middleAlike_ = false;
        for (int y = top_; y < top_ + rows_; ++y) {
            Rgba* row = pixels_.data() + static_cast<size_t>(y - top_) * held_;
            const float py = y + 0.5f;
            for (int x = 0; x < leftHeld_; ++x) Blend(row[x], shade(x + 0.5f, py), 1);
            for (int x = rightFrom_; x < width_; ++x) {
                Blend(row[x - rightFrom_ + leftHeld_], shade(x + 0.5f, py), 1);
            }
        }
    }
    // Softens the picture with a box blur of `radius` pixels, passed `passes` times.
    void Blur(int radius, int passes = 2);
    // Multiplies every pixel's alpha (for fades and soft shadows).
    void ScaleAlpha(float k);
    // Multiplies every pixel by a colour, alpha too (a tint painted in).
    void Multiply(Rgba c);

    Rgba Pixel(int x, int y) const;
    // Straight-alpha 0xAARRGGBB pixels, row by row (of the rows and columns held).
    std::vector<uint32_t> Argb() const;
    // The same for `count` of the rows held from the `from`th, into `out`, rows `stride`
    // pixels apart (HeldColumns() pixels a row).
    void WriteArgb(uint32_t* out, int stride, int from, int count) const;
    // Share of pixels that are not fully transparent.
    float Coverage() const;

private:
    // Coverage from a signed distance (negative inside) over an edge `edge` pixels wide.
    // `alikeFrom` to `alikeTo`: the pixel centres between which the shape's coverage is the
    // same along a row (an empty range when it cannot tell).
    template <class Distance>
    void Fill(float x0, float y0, float x1, float y1, const Paint& paint, Distance distance,
              float edge = 1, float alikeFrom = 0, float alikeTo = -1);
    void Blend(Rgba& d, Rgba c, float coverage);
    // Where column `x` (held) is kept in a row.
    int HeldIndex(int x) const { return x < leftHeld_ ? x : x - rightFrom_ + leftHeld_; }
    // Notes a shape reaching columns `ix0` to `ix1` whose pixels are alike between the
    // pixel centres `alikeFrom` and `alikeTo`.
    void NoteReach(int ix0, int ix1, float alikeFrom, float alikeTo);

    int width_, height_;
    int top_ = 0, rows_;  // the rows held
    // The columns held: 0 to leftHeld_ and rightFrom_ to width_ (all of them but for a
    // narrow canvas), held_ in all.
    int leftHeld_, rightFrom_, held_;
    int middleFrom_ = 0, middleTo_ = 0;  // the middle a narrow canvas stands a strip for
    bool middleAlike_ = true;
    std::vector<Rgba> pixels_;  // premultiplied, the rows and columns held
};

// Smooth value noise in 0..1 that repeats every `period` units in x and y.
float TiledNoise(float x, float y, int period, uint32_t seed);

}  // namespace taxi::art
