#include "render/PixelMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <vector>

namespace taxi::render {
namespace {

// Pixels of every kind: random channels, and the ends of each range.
std::vector<uint32_t> Pixels(size_t count, uint32_t seed) {
    std::vector<uint32_t> pixels(count);
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        pixels[i] = seed;
    }
    if (count >= 4) {
        pixels[0] = 0xffffffffu;
        pixels[1] = 0x00000000u;
        pixels[2] = 0xff000000u;
        pixels[3] = 0x00ffffffu;
    }
    return pixels;
}

// Rounded up and down as std::ceil() and std::floor() round: whole numbers, either side of
// them by the least amount, halves, zero of either sign, and the ends of the range kept.
TEST(PixelMathTest, RoundingToIntIsCeilAndFloor) {
    std::vector<double> values = {0.0,         -0.0,         0.5,        -0.5,    1e9,
                                  -1e9,        1e9 - 0.5,    -1e9 + 0.5, 1e-300,  -1e-300,
                                  0.999999999, -0.999999999, 2047.25,    -2047.75};
    for (double whole : {1.0, -1.0, 7.0, -7.0, 123456.0, -123456.0}) {
        values.push_back(whole);
        values.push_back(std::nextafter(whole, 1e300));
        values.push_back(std::nextafter(whole, -1e300));
        values.push_back(whole - 1e-9);
        values.push_back(whole + 1e-9);
    }
    for (double v : values) {
        EXPECT_EQ(CeilToInt(v), static_cast<int>(std::ceil(v))) << std::setprecision(17) << v;
        EXPECT_EQ(FloorToInt(v), static_cast<int>(std::floor(v))) << std::setprecision(17) << v;
    }
}

// The row filter gives Bilinear()'s integers along a row of a repeating texture, going left
// or right, faster or slower than a texel a pixel, across the texture's wrap, from any row and
// fraction of a row.
TEST(PixelMathTest, TheRowFilterIsBilinearToTheBit) {
    const int shift = 3;  // 8 x 4 texels
    const uint32_t maskX = 7, maskY = 3;
    const std::vector<uint32_t> texels = Pixels(32, 7);
    const struct {
        int64_t u, du, v;
    } rows[] = {
        {0, 0x4000, 0},                // a quarter texel a pixel
        {-0x30000, 0x11000, 0x18000},  // about a texel a pixel, from left of the texture
        {0x7ff00, -0x9000, 0x3ff00},   // leftwards, over the wrap, on the last row
        {0x12345, 0x38000, -0x2a000},  // several texels a pixel, from above the texture
        {0x8000, 0, 0x28000},          // standing on one column
        {0x7f800, 0x10000, 0x8000},    // exactly a texel a pixel, on texel centres
    };
    for (const auto& row : rows) {
        RowFilter filter(texels.data(), shift, maskX, maskY, row.v);
        int64_t u = row.u;
        for (int i = 0; i < 40; ++i, u += row.du) {
            ASSERT_EQ(filter.At(u), Bilinear(texels.data(), shift, maskX, maskY, u, row.v))
                << "row from u " << row.u << " by " << row.du << ", pixel " << i;
        }
    }
}

// A whole row filtered at once gives Bilinear()'s integers at every pixel, with the bits asked
// for set: rows long and short (around the steps it is worked in), either way, slower and
// faster than a texel a pixel (around the most columns a step is filtered for at once), over
// the texture's wrap, on textures one texel wide and wider than a step's columns.
TEST(PixelMathTest, AFilteredRowIsBilinearToTheBit) {
    const struct { int shift, height; } sizes[] = {{3, 4}, {0, 1}, {1, 2}, {10, 2}};
    const struct {
        int64_t u, du, v;
        int n;
    } rows[] = {
        {0, 0x4000, 0, 40},                 // a quarter texel a pixel
        {-0x30000, 0x11000, 0x18000, 3},    // about a texel a pixel, from left of the texture
        {0x7ff00, -0x9000, 0x3ff00, 257},   // leftwards, over the wrap, on the last row
        {0x12345, 0x38000, -0x2a000, 300},  // several texels a pixel, from above the texture
        {0x8000, 0, 0x28000, 256},          // standing on one column
        {0x7f800, 0x10000, 0x8000, 1},      // exactly a texel a pixel, on texel centres
        {0x1234567, 0x20000, 0x4321, 600},  // two texels a pixel: a step's columns, all of them
        {0x1234567, 0x20001, 0x4321, 600},  // just past them
        {-0x1234567, -0x1ffff, 0x91a0, 513},
        {0x3fff, 0xd7a3, 0x10000, 720},  // a view's width, as the game's car parks
        {0x5555, 0x777, 0xffff, 2},
        {0, 0x10000, 0, 0},  // nothing
    };
    for (const auto& size : sizes) {
        const int width = 1 << size.shift;
        const uint32_t maskX = static_cast<uint32_t>(width - 1);
        const uint32_t maskY = static_cast<uint32_t>(size.height - 1);
        const std::vector<uint32_t> texels =
            Pixels(static_cast<size_t>(width) * static_cast<size_t>(size.height),
                   static_cast<uint32_t>(width + size.height));
        for (const auto& row : rows) {
            for (uint32_t bits : {0u, 0xff000000u}) {
                std::vector<uint32_t> filtered(static_cast<size_t>(row.n) + 1, 0x5a5a5a5au);
                FilterRow(texels.data(), size.shift, maskX, maskY, row.u, row.du, row.v,
                          filtered.data(), row.n, bits);
                int64_t u = row.u;
                for (int i = 0; i < row.n; ++i, u += row.du) {
                    ASSERT_EQ(filtered[static_cast<size_t>(i)],
                              Bilinear(texels.data(), size.shift, maskX, maskY, u, row.v) | bits)
                        << width << " x " << size.height << " texels, row from u " << row.u
                        << " by " << row.du << ", pixel " << i << " of " << row.n;
                }
                EXPECT_EQ(filtered.back(), 0x5a5a5a5au) << "a pixel past the row was written";
            }
        }
    }
}

// Copied along a row, the nearest texels are those of the 16.16 coordinates masked pixel by
// pixel, with the bits asked for set: on rows of one texel and of many, either way, slower and
// faster than a texel a pixel, across the wrap and far from the texture, for runs of every
// length around the four pixels copied a step.
TEST(PixelMathTest, CopiedTexelsAreTheNearestOnesMasked) {
    const struct {
        int64_t u, du;
    } rows[] = {
        {0, 0x4000},
        {-0x30000, 0x11000},
        {0x7ff00, -0x9000},
        {0x123456789, 0x38000},
        {-0x7654321ab, -0x10000},
        {0x8000, 0},
        {0xffff, 0xb6db},
    };
    for (int shift : {0, 1, 3, 8, 10}) {
        const uint32_t mask = (1u << shift) - 1;
        const std::vector<uint32_t> texels =
            Pixels(size_t{1} << shift, 99u + static_cast<uint32_t>(shift));
        for (const auto& row : rows) {
            for (uint32_t bits : {0u, 0xff000000u}) {
                for (int n : {0, 1, 3, 4, 5, 8, 11, 700}) {
                    std::vector<uint32_t> copied(static_cast<size_t>(n) + 1, 0x5a5a5a5au);
                    CopyTexels(texels.data(), shift, row.u, row.du, copied.data(), n, bits);
                    int64_t u = row.u;
                    for (int i = 0; i < n; ++i, u += row.du) {
                        ASSERT_EQ(copied[static_cast<size_t>(i)],
                                  texels[static_cast<uint32_t>(u >> 16) & mask] | bits)
                            << (1 << shift) << " texels, from u " << row.u << " by " << row.du
                            << ", pixel " << i << " of " << n;
                    }
                    EXPECT_EQ(copied.back(), 0x5a5a5a5au) << "a pixel past the run was written";
                }
            }
        }
    }
}

// Over a run, four pixels at a time and the rest one by one: Over()'s integers at every
// opacity, with alpha always full, for runs of every length up to a few vectors.
TEST(PixelMathTest, OverARunIsOverPixelByPixel) {
    const uint32_t colours[] = {0x80102030u, 0xff000000u, 0x00ffffffu, 0x4dc8a064u};
    for (uint32_t colour : colours) {
        for (uint32_t a : {0u, 1u, 77u, 128u, 255u, 256u}) {
            for (int n = 0; n <= 13; ++n) {
                std::vector<uint32_t> run = Pixels(static_cast<size_t>(n), colour ^ a);
                std::vector<uint32_t> expected = run;
                for (uint32_t& pixel : expected) pixel = Over(pixel, colour, a);
                OverRun(run.data(), n, colour, a);
                ASSERT_EQ(run, expected) << std::hex << "colour " << colour << std::dec
                                         << ", opacity " << a << ", " << n << " pixels";
            }
        }
    }
}

}  // namespace
}  // namespace taxi::render
