#include "render/PixelMath.h"

#include <gtest/gtest.h>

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
