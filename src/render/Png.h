#pragma once

// Writes pictures of the screen as PNG files: 8-bit RGB, compressed by stb_image_write.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace taxi::render {

// `argb`: `height` rows of `width` 0xAARRGGBB pixels, `pitch` pixels apart; alpha is dropped.
bool WritePng(const std::filesystem::path& file, int width, int height, const uint32_t* argb,
              int pitch, std::string& error);

// The PNG file's bytes for the same picture; empty when it has no pixels.
std::vector<uint8_t> EncodePng(int width, int height, const uint32_t* argb, int pitch);

}  // namespace taxi::render
