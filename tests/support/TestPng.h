#pragma once

// Reads back the PNG files the window writes: 8-bit RGB without interlacing, every chunk's
// checksum checked, each row's filter (none, sub, up, average, Paeth) undone.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace taxi::testing {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;      // rows of RGB triplets
    std::vector<uint8_t> filters;  // each row's filter type, as stored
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
            // 8 bits, truecolour, the standard compression and filters, no interlacing.
            if (d[at + 16] != 8 || d[at + 17] != 2 || d[at + 18] != 0 || d[at + 19] != 0 ||
                d[at + 20] != 0) {
                return false;
            }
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
    // Each row: its filter type, then the filtered bytes, each predicted from the same byte
    // of the pixel to its left (a), of the one above (b) and of the one above that one's left
    // (c).
    const size_t stride = static_cast<size_t>(out.width) * 3;
    out.filters.clear();
    out.rgb.assign(stride * static_cast<size_t>(out.height), 0);
    for (size_t y = 0; y < static_cast<size_t>(out.height); ++y) {
        const uint8_t filter = raw[y * rowBytes];
        out.filters.push_back(filter);
        const uint8_t* in = raw.data() + y * rowBytes + 1;
        uint8_t* row = out.rgb.data() + y * stride;
        const uint8_t* above = y > 0 ? row - stride : nullptr;
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= 3 ? row[i - 3] : 0;
            const int b = above ? above[i] : 0;
            const int c = above && i >= 3 ? above[i - 3] : 0;
            int predicted = 0;
            switch (filter) {
                case 0:
                    break;
                case 1:
                    predicted = a;
                    break;
                case 2:
                    predicted = b;
                    break;
                case 3:
                    predicted = (a + b) / 2;
                    break;
                case 4: {
                    const int p = a + b - c;
                    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                    break;
                }
                default:
                    return false;
            }
            row[i] = static_cast<uint8_t>(in[i] + predicted);
        }
    }
    return true;
}

inline bool ReadPng(const std::string& file, Picture& out) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    return DecodePng(bytes, out);
}

}  // namespace taxi::testing
