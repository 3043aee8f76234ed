// Paints the desktop icon with the game's own art: the player's taxi on a rounded tile of
// asphalt with the lane's dashes, as a 256 x 256 PNG with transparent corners.
//
//   taxi_icon OUT.png

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "art/Paint.h"
#include "art/Pictures.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace {

constexpr int kSize = 256;
// The taxi's height on the tile, in pixels.
constexpr int kCarHeight = 216;

struct Straight {
    float r, g, b, a;
};

// Splits 0xAARRGGBB into fractions of 255: 0x80FF0000 gives r = 1, g = b = 0 and a = 128/255,
// about 0.5.
Straight Unpack(uint32_t argb) {
    return {((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f,
            (argb >> 24) / 255.0f};
}

// `top` over `bottom`, both straight alpha.
Straight Over(Straight top, Straight bottom) {
    // The bottom counts only as far as the top lets it through: a half-opaque top over an opaque
    // bottom gives a = 1 and an even mix of both colours.
    const float a = top.a + bottom.a * (1 - top.a);
    // Two fully transparent pixels would make mix divide by zero.
    if (a <= 0) return {0, 0, 0, 0};
    auto mix = [&](float t, float b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
    return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

// Rounds to the nearest step, so a byte that went through Unpack comes back unchanged; the clamp
// keeps float overshoot from wrapping.
uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: taxi_icon OUT.png\n");
        return 2;
    }
    using namespace taxi::art;
    Canvas tile(kSize, kSize);
    // Painted before the tile, which then covers its middle; it reaches down to 252, the tile only
    // to 244.
    tile.SoftRoundedRect(8, 14, kSize - 8, kSize - 4, 52, 10, Rgba{0, 0, 0, 0.35f});
    tile.RoundedRect(8, 8, kSize - 8, kSize - 12, 48,
                     Paint(Opaque(0.27f, 0.3f, 0.38f), Opaque(0.16f, 0.18f, 0.24f), 8, kSize - 12));
    // The lane's dashes, left and right of the taxi.
    for (float x : {44.0f, kSize - 44.0f}) {
        // Dashes start at y = 30, 86, 142 and 198; the last ends at 228, inside the tile.
        for (float y = 30; y < kSize - 40; y += 56) {
            tile.RoundedRect(x - 5, y, x + 5, y + 30, 4, Opaque(0.95f, 0.95f, 0.9f));
        }
    }

    // This first painting only supplies the proportions: a 100 x 200 picture would give a width of
    // 100 * 216 / 200 = 108.
    const Canvas native = PaintPicture("car0");
    const int carWidth =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(native.Width()) * kCarHeight /
                                                 static_cast<float>(native.Height()))));
    const Canvas car = PaintPictureSized("car0", 0, carWidth, kCarHeight);

    const std::vector<uint32_t> under = tile.Argb();
    const std::vector<uint32_t> over = car.Argb();
    const int left = (kSize - car.Width()) / 2;
    // Centres the car on the tile, not the canvas: at height 216 the top is 18, so its middle is
    // 126, halfway between 8 and 244.
    const int top = (kSize - 4 - car.Height()) / 2;
    std::vector<uint8_t> rgba(static_cast<size_t>(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            Straight p = Unpack(under[static_cast<size_t>(y) * kSize + x]);
            const int cx = x - left, cy = y - top;
            // Outside the car's rectangle the tile pixel stays as it is, and the car's array must
            // not be indexed.
            if (cx >= 0 && cy >= 0 && cx < car.Width() && cy < car.Height()) {
                p = Over(Unpack(over[static_cast<size_t>(cy) * car.Width() + cx]), p);
            }
            uint8_t* out = &rgba[(static_cast<size_t>(y) * kSize + x) * 4];
            out[0] = Byte(p.r);
            out[1] = Byte(p.g);
            out[2] = Byte(p.b);
            out[3] = Byte(p.a);
        }
    }
    // Rows are packed without padding, so the stride is kSize * 4 = 1024 bytes; a zero result
    // means failure.
    if (!stbi_write_png(argv[1], kSize, kSize, 4, rgba.data(), kSize * 4)) {
        std::fprintf(stderr, "taxi_icon: %s cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
