/*
 * Draws pictures from small colour functions, encodes them, decodes the bytes again and compares
 * each pixel with what its function gives. Make builds the padded pixel buffer, EncodePng turns it
 * into bytes in memory, and WritePng puts the same bytes into a file. The colour function is
 * called again for the expected value, so it must depend on nothing but x and y. The failure paths
 * check an empty result or the error text.
 */
#include "render/Png.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/ScratchFolder.h"
#include "support/TestPng.h"

namespace taxi::render {
namespace {

// A picture `width` x `height` of 0xAARRGGBB pixels, rows `pitch` pixels apart; what lies
// past a row's end and the alpha bytes are filled with noise that must not show.
struct Argb {
    int width, height, pitch;
    std::vector<uint32_t> pixels;
};

// The generator has a fixed seed, so a failing picture looks the same on the next run. `pitch`
// must be at least `width`, since the inner loop stops at `pitch` and later columns would never be
// stored.
Argb Make(int width, int height, int pitch, uint32_t (*colour)(int x, int y)) {
    Argb a{width, height, pitch, std::vector<uint32_t>(static_cast<size_t>(pitch) * height)};
    std::mt19937 noise(7);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < pitch; ++x) {
            uint32_t junk = noise();
            // Inside the row only the top byte is noise; past it the whole word is. With width 64
            // and pitch 70, columns 64 to 69 hold pure noise, so an encoder that steps by width
            // instead of pitch shows up at once.
            a.pixels[static_cast<size_t>(y) * pitch + x] =
                x < width ? (colour(x, y) & 0xffffffu) | (junk & 0xff000000u) : junk;
        }
    }
    return a;
}

// Keeps the low eight bits of each channel, so the colour functions may run past either end: 300
// becomes 44 and -1 becomes 255. The sharp jumps this makes are part of the pictures.
uint32_t Rgb(int r, int g, int b) {
    return static_cast<uint32_t>(((r & 0xff) << 16) | ((g & 0xff) << 8) | (b & 0xff));
}

TEST(PngTest, EveryPictureReadsBackPixelForPixel) {
    const struct {
        const char* name;
        int width, height, pitch;
        uint32_t (*colour)(int x, int y);
    } cases[] = {
        {"one colour", 40, 30, 40, [](int, int) { return Rgb(30, 160, 90); }},
        {"a ramp across", 256, 8, 256, [](int x, int) { return Rgb(x, x / 2, 255 - x); }},
        {"a ramp down", 16, 200, 16, [](int, int y) { return Rgb(y, y, y / 3); }},
        {"diagonal bands", 64, 64, 70, [](int x, int y) { return Rgb(x + y, x * 3 - y, x ^ y); }},
        {"slopes with grain", 200, 100, 200,
         [](int x, int y) {
             // The products are taken in uint32_t, where overflow wraps by definition; as int it
             // would be undefined.
             uint32_t h =
                 static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
             h = (h ^ (h >> 13)) * 0x9e3779b1u;
             // Bits 0 to 2 of the hash shift red by 0 to 7 and bits 3 to 5 shift green by as much,
             // so neighbouring pixels differ slightly on top of the slope.
             return Rgb(x + y + static_cast<int>(h & 7), 2 * x - y + static_cast<int>((h >> 3) & 7),
                        x * y / 50);
         }},
        {"waves", 200, 100, 210,
         [](int x, int y) {
             return Rgb(128 + static_cast<int>(100 * std::sin(x * 0.1) * std::cos(y * 0.13)),
                        (x * x + y * y) / 64, (x ^ y) * 2);
         }},
        {"noise", 33, 17, 40,
         [](int x, int y) {
             uint32_t h =
                 static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
             // All 32 bits are returned, the top byte included, which is why the comparison below
             // masks the expected colour to 24 bits.
             return (h ^ (h >> 13)) * 0x9e3779b1u;
         }},
        {"a one pixel picture", 1, 1, 1, [](int, int) { return Rgb(1, 2, 3); }},
        {"rounded shapes", 120, 90, 120,
         [](int x, int y) {
             float d = std::hypot(x - 60.0f, y - 45.0f);
             return d < 30 ? Rgb(250, 200, 20) : Rgb(40 + y, 120, 60 + x / 2);
         }},
    };
    std::set<int> filters;
    for (const auto& c : cases) {
        Argb a = Make(c.width, c.height, c.pitch, c.colour);
        std::vector<uint8_t> bytes = EncodePng(a.width, a.height, a.pixels.data(), a.pitch);
        testing::Picture decoded;
        // A failed decode ends the test here, because the size and pixel checks below would read
        // an unfilled picture.
        ASSERT_TRUE(testing::DecodePng(bytes, decoded)) << c.name;
        ASSERT_EQ(decoded.width, c.width) << c.name;
        ASSERT_EQ(decoded.height, c.height) << c.name;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                ASSERT_EQ(decoded.At(x, y), c.colour(x, y) & 0xffffffu)
                    << c.name << " at " << x << ", " << y;
            }
        }
        filters.insert(decoded.filters.begin(), decoded.filters.end());
    }
    // Between them the pictures use every row filter, so each is read back above.
    EXPECT_EQ(filters, (std::set<int>{0, 1, 2, 3, 4}));
}

TEST(PngTest, AnEmptyPictureIsNoFile) {
    uint32_t pixel = 0;
    EXPECT_TRUE(EncodePng(0, 10, &pixel, 0).empty());
    // Either side being zero is enough, whatever the other one is.
    EXPECT_TRUE(EncodePng(10, 0, &pixel, 10).empty());
    std::string error;
    EXPECT_FALSE(WritePng(std::filesystem::temp_directory_path() / "taxi-empty.png", 0, 0, &pixel,
                          0, error));
    EXPECT_NE(error.find("no picture"), std::string::npos) << error;
}

TEST(PngTest, WritesTheFileOrSaysWhyNot) {
    testing::ScratchFolder folder;
    Argb a = Make(50, 20, 50, [](int x, int y) { return Rgb(x * 5, y * 12, 99); });
    std::string error;
    ASSERT_TRUE(WritePng(folder / "shot.png", a.width, a.height, a.pixels.data(), a.pitch, error))
        << error;
    std::ifstream in(folder / "shot.png", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. The stream is
    // opened in binary mode so that no byte is translated on the way in.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, EncodePng(a.width, a.height, a.pixels.data(), a.pitch));
    testing::Picture decoded;
    ASSERT_TRUE(testing::ReadPng((folder / "shot.png").string(), decoded));
    // The last pixel, from the colour function above: 49 * 5 = 245 and 19 * 12 = 228.
    EXPECT_EQ(decoded.At(49, 19), Rgb(245, 228, 99));

    // The parent folder is never made, so opening the file must fail.
    const std::filesystem::path nowhere = folder / "no-such-folder" / "shot.png";
    EXPECT_FALSE(WritePng(nowhere, a.width, a.height, a.pixels.data(), a.pitch, error));
    EXPECT_EQ(error, nowhere.string() + ": cannot be written");
}

}  // namespace
}  // namespace taxi::render
