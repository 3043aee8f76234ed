#pragma once

// Reads back the PNG files the window writes (8-bit RGB, one IDAT stream, no filters).

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace taxi::test {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows of RGB triplets
    uint32_t At(int x, int y) const {
        size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    }
    // Pixels whose colour differs from the first pixel's.
    size_t Varied() const {
        size_t n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += At(x, y) != At(0, 0);
        return n;
    }
};

inline uint32_t Big32(const std::vector<uint8_t>& d, size_t at) {
    return (uint32_t{d[at]} << 24) | (uint32_t{d[at + 1]} << 16) | (uint32_t{d[at + 2]} << 8) |
           d[at + 3];
}

// False when the bytes are not such a PNG (or its checksums are wrong).
inline bool DecodePng(const std::vector<uint8_t>& d, Picture& out) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (d.size() < 8 || !std::equal(kSignature, kSignature + 8, d.begin())) return false;
    std::vector<uint8_t> packed;
    for (size_t at = 8; at + 12 <= d.size();) {
        uint32_t length = Big32(d, at);
        if (at + 12 + length > d.size()) return false;
        std::string type(d.begin() + static_cast<long>(at) + 4,
                         d.begin() + static_cast<long>(at) + 8);
        uLong crc = crc32(0L, d.data() + at + 4, length + 4);
        if (crc != Big32(d, at + 8 + length)) return false;
        if (type == "IHDR") {
            out.width = static_cast<int>(Big32(d, at + 8));
            out.height = static_cast<int>(Big32(d, at + 12));
            if (d[at + 16] != 8 || d[at + 17] != 2) return false;
        } else if (type == "IDAT") {
            packed.insert(packed.end(), d.begin() + static_cast<long>(at) + 8,
                          d.begin() + static_cast<long>(at) + 8 + length);
        }
        at += 12 + length;
    }
    size_t rowBytes = 1 + static_cast<size_t>(out.width) * 3;
    std::vector<uint8_t> raw(rowBytes * static_cast<size_t>(out.height));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) !=
            Z_OK ||
        rawSize != raw.size()) {
        return false;
    }
    out.rgb.clear();
    for (int y = 0; y < out.height; ++y) {
        if (raw[static_cast<size_t>(y) * rowBytes] != 0) return false;
        out.rgb.insert(out.rgb.end(), raw.begin() + static_cast<long>(y * rowBytes + 1),
                       raw.begin() + static_cast<long>((y + 1) * rowBytes));
    }
    return true;
}

inline bool ReadPng(const std::string& file, Picture& out) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    return DecodePng(bytes, out);
}

}  // namespace taxi::test
