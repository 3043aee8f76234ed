#include "render/BlendFill.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace taxi::render {

namespace {

// v / 255 rounded down, exact for every v up to 255 * 255.
inline unsigned Div255(unsigned v) {
    return (v + 1 + (v >> 8)) >> 8;
}

}  // namespace

void BlendFillRect(uint32_t* pixels, int stride, int x, int y, int w, int h, Rgba8 colour,
                   bool alphaByte) {
    if (w <= 0 || h <= 0) return;
    const unsigned a = colour.a, keep = 255 - a;
    auto premultiplied = [a](unsigned c) { return c * a / 255; };
    // What each byte of a pixel is multiplied by and then given, in the pixels' own byte
    // order: built as pixels and read back as bytes, so the order in memory never matters.
    // Without an alpha channel the top byte is multiplied by 0 and given 0.
    const uint32_t keepPixel = (alphaByte ? keep << 24 : 0u) | keep << 16 | keep << 8 | keep;
    const uint32_t addPixel = (alphaByte ? a << 24 : 0u) | premultiplied(colour.r) << 16 |
                              premultiplied(colour.g) << 8 | premultiplied(colour.b);
    uint8_t keepBytes[16], addBytes[16];
    for (int i = 0; i < 16; i += 4) {
        std::memcpy(keepBytes + i, &keepPixel, 4);
        std::memcpy(addBytes + i, &addPixel, 4);
    }
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
    const __m128i keepWords =
        _mm_unpacklo_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keepBytes)), zero);
    const __m128i add = _mm_loadu_si128(reinterpret_cast<const __m128i*>(addBytes));
    auto divide = [&](__m128i v) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8);
    };
#endif
    const int bytes = w * 4;
    for (int row = y; row < y + h; ++row) {
        auto* p = reinterpret_cast<uint8_t*>(pixels + static_cast<size_t>(row) * stride + x);
        int i = 0;
#if defined(__SSE2__)
        for (; i + 16 <= bytes; i += 16) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i lo = divide(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), keepWords));
            const __m128i hi = divide(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), keepWords));
            // Each byte's sum stays within 255: d * keep / 255 + c * a / 255 <= keep + a.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i),
                             _mm_add_epi8(_mm_packus_epi16(lo, hi), add));
        }
#endif
        // The rest of the row (all of it without SSE2), a pixel's bytes at a time.
        for (int j = 0; i < bytes; ++i, ++j) {
            p[i] = static_cast<uint8_t>(Div255(p[i] * unsigned{keepBytes[j]}) + addBytes[j]);
        }
    }
}

}  // namespace taxi::render
