/*
 * Drops the alpha of the pixels and packs them into tight RGB rows, which the encoder turns into
 * PNG bytes in memory. WritePng() encodes first and opens the file only if there are bytes, so an
 * empty picture leaves an existing file untouched.
 */
#include "render/Png.h"

#include <fstream>

// The one place the encoder is compiled; its file functions are not wanted.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace taxi::render {

namespace {

// The encoder's output callback: `context` is the vector EncodePng() passes in, and each call adds
// to its end.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> EncodePng(int width, int height, const uint32_t* argb, int pitch) {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0) return out;
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = argb + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < width; ++x) {
            rgb.push_back(static_cast<uint8_t>(row[x] >> 16));
            rgb.push_back(static_cast<uint8_t>(row[x] >> 8));
            rgb.push_back(static_cast<uint8_t>(row[x]));
        }
    }
    // The last argument is the row stride in bytes, unlike `pitch`, which counts pixels.
    if (!stbi_write_png_to_func(&Append, &out, width, height, 3, rgb.data(), width * 3)) {
        out.clear();
    }
    return out;
}

bool WritePng(const std::filesystem::path& file, int width, int height, const uint32_t* argb,
              int pitch, std::string& error) {
    std::vector<uint8_t> bytes = EncodePng(width, height, argb, pitch);
    if (bytes.empty()) {
        error = file.string() + ": no picture to write";
        return false;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the check below also catches a write that fails
    // only then.
    out.close();
    if (!out) {
        error = file.string() + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace taxi::render
