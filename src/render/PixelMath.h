#pragma once

// The arithmetic of the flat layer's pixels (0xAARRGGBB, straight alpha): averaging,
// tinting, blending and filtering; blending and filtering also in faster forms for long runs,
// which give the same integers to the bit.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace taxi::render {

// std::ceil() and std::floor() cast to int, of a value well within int's range (as a span's
// bounds are kept): the value cut toward zero, then moved by one where that was the wrong way.
inline int CeilToInt(double v) {
    const int cut = static_cast<int>(v);
    return cut + (cut < v);
}

inline int FloorToInt(double v) {
    const int cut = static_cast<int>(v);
    return cut - (cut > v);
}

inline uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = ((a >> shift) & 0xff) + ((b >> shift) & 0xff) + ((c >> shift) & 0xff) +
                       ((d >> shift) & 0xff);
        out |= ((sum + 2) / 4) << shift;
    }
    return out;
}

inline uint32_t Multiply(uint32_t pixel, uint32_t tint) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t v = (((pixel >> shift) & 0xff) * ((tint >> shift) & 0xff) + 127) / 255;
        out |= v << shift;
    }
    return out;
}

// `colour` over `dst` at opacity `a` (0..256).
inline uint32_t Over(uint32_t dst, uint32_t colour, uint32_t a) {
    uint32_t keep = 256 - a;
    uint32_t rb = (((colour & 0xff00ff) * a + (dst & 0xff00ff) * keep) >> 8) & 0xff00ff;
    uint32_t g = (((colour & 0x00ff00) * a + (dst & 0x00ff00) * keep) >> 8) & 0x00ff00;
    return 0xff000000u | rb | g;
}

// The texture between its four nearest texels at 16.16 fixed-point texel coordinates.
inline uint32_t Bilinear(const uint32_t* texels, int shift, uint32_t maskX, uint32_t maskY,
                         int64_t u, int64_t v) {
    u -= 0x8000;  // texel centres sit half a texel in
    v -= 0x8000;
    uint32_t x0 = static_cast<uint32_t>(u >> 16) & maskX, x1 = (x0 + 1) & maskX;
    uint32_t y0 = static_cast<uint32_t>(v >> 16) & maskY, y1 = (y0 + 1) & maskY;
    uint32_t fx = static_cast<uint32_t>(u >> 8) & 0xff, fy = static_cast<uint32_t>(v >> 8) & 0xff;
    uint32_t a = texels[(y0 << shift) | x0], b = texels[(y0 << shift) | x1];
    uint32_t c = texels[(y1 << shift) | x0], d = texels[(y1 << shift) | x1];
    uint32_t out = 0;
    for (int k = 0; k < 32; k += 8) {
        uint32_t top = ((a >> k) & 0xff) * (256 - fx) + ((b >> k) & 0xff) * fx;
        uint32_t bottom = ((c >> k) & 0xff) * (256 - fx) + ((d >> k) & 0xff) * fx;
        out |= (((top * (256 - fy) + bottom * fy) >> 16) & 0xff) << k;
    }
    return out;
}

// A texel's four channels in two words, two channels a word and 32 bits apart, so that sums of
// products of up to 16 bits stay in their own channel.
struct Wide {
    uint64_t lo, hi;
};

inline Wide Spread(uint32_t p) {
    return {(p & 0xffu) | (static_cast<uint64_t>(p & 0xff0000u) << 16),
            ((p >> 8) & 0xffu) | (static_cast<uint64_t>(p & 0xff000000u) << 8)};
}

// a * wa + b * wb, channel by channel.
inline Wide Mix(const Wide& a, uint64_t wa, const Wide& b, uint64_t wb) {
    return {a.lo * wa + b.lo * wb, a.hi * wa + b.hi * wb};
}

// Each channel shifted down by 16 and put back into a pixel: blue and red from `lo`, green and
// alpha from `hi`, two channels a step.
inline uint32_t Narrow16(const Wide& w) {
    const uint64_t both =
        ((w.lo >> 16) & 0x000000ff000000ffu) | ((w.hi >> 8) & 0x0000ff000000ff00u);
    return static_cast<uint32_t>(both | (both >> 16));
}

// Bilinear() along a row that keeps to one row of texels (the picture square to the camera):
// the two texel rows are blended once a texel column, and a pixel blends two columns. By
// distributing the products this is the same integer as Bilinear(), to the bit.
class RowFilter {
public:
    RowFilter(const uint32_t* texels, int shift, uint32_t maskX, uint32_t maskY, int64_t v)
        : maskX_(maskX) {
        v -= 0x8000;
        uint32_t y0 = static_cast<uint32_t>(v >> 16) & maskY, y1 = (y0 + 1) & maskY;
        fy_ = static_cast<uint32_t>(v >> 8) & 0xff;
        rowA_ = texels + (static_cast<size_t>(y0) << shift);
        rowB_ = texels + (static_cast<size_t>(y1) << shift);
    }
    uint32_t At(int64_t u) {
        u -= 0x8000;
        const uint32_t x0 = static_cast<uint32_t>(u >> 16) & maskX_;
        const uint64_t fx = static_cast<uint32_t>(u >> 8) & 0xff;
        if (!have_ || x0 != column_) {
            left_ = have_ && x0 == ((column_ + 1) & maskX_) ? right_ : Column(x0);
            right_ = Column((x0 + 1) & maskX_);
            column_ = x0;
            have_ = true;
        }
        return Narrow16(Mix(left_, 256 - fx, right_, fx));
    }

private:
    Wide Column(uint32_t x) const {
        return Mix(Spread(rowA_[x]), 256 - fy_, Spread(rowB_[x]), fy_);
    }

    const uint32_t* rowA_;
    const uint32_t* rowB_;
    uint32_t maskX_;
    uint64_t fy_;
    bool have_ = false;
    uint32_t column_ = 0;
    Wide left_{}, right_{};
};

#if defined(__SSE2__)
namespace detail {
// For each horizontal fraction fx, the weights of a pixel's left column (256 - fx, four
// channels) and of its right one (fx).
struct ColumnWeights {
    alignas(16) uint16_t w[256][8];
};
constexpr ColumnWeights MakeColumnWeights() {
    ColumnWeights t{};
    for (int fx = 0; fx < 256; ++fx) {
        for (int k = 0; k < 4; ++k) {
            t.w[fx][k] = static_cast<uint16_t>(256 - fx);
            t.w[fx][k + 4] = static_cast<uint16_t>(fx);
        }
    }
    return t;
}
inline constexpr ColumnWeights kColumnWeights = MakeColumnWeights();
}  // namespace detail
#endif

// RowFilter::At() of pixels [0, n) of a row of the picture square to the camera, pixel i at
// u + du * i, each written to out[i] with `bits` set. Where the compiler has SSE2, the texel
// columns the row passes are blended down once into a list of 16-bit channels (255 * 256 at
// most, so they fit), and each pixel takes its two columns in one load and blends them with
// the weights of its fraction: products of 16 bits by 9, whole in 32, so the sums and the
// shift are RowFilter's and the integers are the same to the bit.
inline void FilterRow(const uint32_t* texels, int shift, uint32_t maskX, uint32_t maskY, int64_t u,
                      int64_t du, int64_t v, uint32_t* out, int n, uint32_t bits) {
#if defined(__SSE2__)
    // Pixels a step, and the columns a step may pass (beyond them the row is filtered as
    // RowFilter does it: more than about two texels a pixel, which the levels keep rare).
    constexpr int kPixels = 256;
    constexpr int kColumns = 512;
    alignas(16) uint16_t columns[(kColumns + 8) * 4];
    const int64_t vc = v - 0x8000;
    const uint32_t y0 = static_cast<uint32_t>(vc >> 16) & maskY, y1 = (y0 + 1) & maskY;
    const int fy = static_cast<int>(static_cast<uint32_t>(vc >> 8) & 0xff);
    const uint32_t* rowA = texels + (static_cast<size_t>(y0) << shift);
    const uint32_t* rowB = texels + (static_cast<size_t>(y1) << shift);
    const __m128i keepY = _mm_set1_epi16(static_cast<short>(256 - fy));
    const __m128i takeY = _mm_set1_epi16(static_cast<short>(fy));
    const __m128i zero = _mm_setzero_si128();
    const __m128i set = _mm_set1_epi32(static_cast<int>(bits));
    // A pixel from the two columns at `at`.
    auto pixel = [&](const uint16_t* at, int32_t t) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(
            detail::kColumnWeights.w[static_cast<uint32_t>(t >> 8) & 0xff]));
        const __m128i low = _mm_mullo_epi16(c, w), high = _mm_mulhi_epu16(c, w);
        const __m128i sum =
            _mm_add_epi32(_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high));
        return _mm_srli_epi32(sum, 16);
    };
    int i = 0;
    while (i < n) {
        const int m = n - i < kPixels ? n - i : kPixels;
        const int64_t t = u - 0x8000, tLast = t + du * (m - 1);
        const int64_t lo = (du < 0 ? tLast : t) >> 16;
        const int64_t count = ((du < 0 ? t : tLast) >> 16) - lo + 2;
        if (count > kColumns) {
            RowFilter filter(texels, shift, maskX, maskY, v);
            for (int k = 0; k < m; ++k, u += du) out[i + k] = filter.At(u) | bits;
            i += m;
            continue;
        }
        // Columns lo .. lo + count - 1 (repeating), four a step.
        for (int k = 0; k < count; k += 4) {
            const uint32_t x = static_cast<uint32_t>(lo + k) & maskX;
            __m128i a, b;
            if (x + 3 <= maskX) {
                a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowA + x));
                b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowB + x));
            } else {
                const uint32_t x1 = (x + 1) & maskX, x2 = (x + 2) & maskX, x3 = (x + 3) & maskX;
                a = _mm_set_epi32(static_cast<int>(rowA[x3]), static_cast<int>(rowA[x2]),
                                  static_cast<int>(rowA[x1]), static_cast<int>(rowA[x]));
                b = _mm_set_epi32(static_cast<int>(rowB[x3]), static_cast<int>(rowB[x2]),
                                  static_cast<int>(rowB[x1]), static_cast<int>(rowB[x]));
            }
            const __m128i first = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), keepY),
                                                _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), takeY));
            const __m128i second =
                _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), keepY),
                              _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), takeY));
            _mm_store_si128(reinterpret_cast<__m128i*>(columns + 4 * k), first);
            _mm_store_si128(reinterpret_cast<__m128i*>(columns + 4 * k + 8), second);
        }
        // From the first column on, the step's coordinates fit 32 bits (its fractions unmoved).
        const auto step = static_cast<int32_t>(du);
        auto column = [&](int32_t at) { return columns + 4 * (at >> 16); };
        int k = 0;
        int32_t at = static_cast<int32_t>(t - lo * 65536);
        for (; k + 2 <= m; k += 2, at += 2 * step) {
            const __m128i p = pixel(column(at), at);
            const __m128i q = pixel(column(at + step), at + step);
            const __m128i both = _mm_packus_epi16(_mm_packs_epi32(p, q), zero);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i + k), _mm_or_si128(both, set));
        }
        if (k < m) {
            const __m128i p = pixel(column(at), at);
            out[i + k] = static_cast<uint32_t>(
                             _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(p, zero), zero))) |
                         bits;
        }
        u += du * m;
        i += m;
    }
#else
    RowFilter filter(texels, shift, maskX, maskY, v);
    for (int i = 0; i < n; ++i, u += du) out[i] = filter.At(u) | bits;
#endif
}

// Over() of one colour along a run of pixels, four at a time where the compiler has vectors.
inline void OverRun(uint32_t* line, int n, uint32_t colour, uint32_t a) {
    int i = 0;
#if defined(__SSE2__)
    // Four pixels as sixteen 16-bit channels (blue, green, red, alpha, ...): each channel is
    // (pixel * (256 - a) + colour * a) >> 8 as in Over() (255 * 256 at most, so it fits), and
    // alpha comes out full.
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_set_epi16(0, static_cast<short>(256 - a), static_cast<short>(256 - a),
                                       static_cast<short>(256 - a), 0, static_cast<short>(256 - a),
                                       static_cast<short>(256 - a), static_cast<short>(256 - a));
    auto channel = [a, colour](int k) {
        return static_cast<short>(((colour >> (8 * k)) & 0xff) * a);
    };
    const __m128i add =
        _mm_set_epi16(static_cast<short>(0xff00), channel(2), channel(1), channel(0),
                      static_cast<short>(0xff00), channel(2), channel(1), channel(0));
    auto blend = [&](__m128i words) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(words, keep), add), 8);
    };
    for (; i + 4 <= n; i += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(line + i);
        const __m128i pixels = _mm_loadu_si128(at);
        _mm_storeu_si128(at, _mm_packus_epi16(blend(_mm_unpacklo_epi8(pixels, zero)),
                                              blend(_mm_unpackhi_epi8(pixels, zero))));
    }
#elif defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Four pixels as sixteen channels (blue, green, red, alpha, ...): each channel is
    // (colour * a + pixel * (256 - a)) >> 8 as in Over(), alpha comes out full.
    typedef uint8_t Bytes __attribute__((vector_size(16)));
    typedef uint16_t Channels __attribute__((vector_size(32)));
    Channels keep{}, add{};
    for (int k = 0; k < 16; ++k) {
        const bool alphaByte = k % 4 == 3;
        keep[k] = static_cast<uint16_t>(alphaByte ? 0 : 256 - a);
        add[k] = static_cast<uint16_t>(alphaByte ? 0xff00 : ((colour >> (8 * (k % 4))) & 0xff) * a);
    }
    for (; i + 4 <= n; i += 4) {
        Bytes pixels;
        std::memcpy(&pixels, line + i, sizeof pixels);
        Channels c = __builtin_convertvector(pixels, Channels);
        c = (c * keep + add) >> 8;
        pixels = __builtin_convertvector(c, Bytes);
        std::memcpy(line + i, &pixels, sizeof pixels);
    }
#endif
    for (; i < n; ++i) line[i] = Over(line[i], colour, a);
}

// The nearest texels of a row of texels for pixels [0, n), pixel i at u + du * i (16.16 fixed
// point, repeating every 1 << shift texels), each with `bits` set: the ground's copies, most of
// the screen, four a step where no bits are set.
inline void CopyTexels(const uint32_t* row, int shift, int64_t u, int64_t du, uint32_t* out, int n,
                       uint32_t bits) {
    const uint32_t mask = shift <= 0 ? 0u : (1u << shift) - 1;
    int i = 0;
    if (bits == 0) {
        for (; i + 4 <= n; i += 4) {
            out[i] = row[static_cast<uint32_t>(u >> 16) & mask];
            out[i + 1] = row[static_cast<uint32_t>((u + du) >> 16) & mask];
            out[i + 2] = row[static_cast<uint32_t>((u + 2 * du) >> 16) & mask];
            out[i + 3] = row[static_cast<uint32_t>((u + 3 * du) >> 16) & mask];
            u += 4 * du;
        }
    }
    for (; i < n; ++i, u += du) out[i] = row[static_cast<uint32_t>(u >> 16) & mask] | bits;
}

inline uint32_t Darken(uint32_t dst, uint32_t a) {
    uint32_t keep = 256 - a;
    uint32_t rb = (((dst & 0xff00ff) * keep) >> 8) & 0xff00ff;
    uint32_t g = (((dst & 0x00ff00) * keep) >> 8) & 0x00ff00;
    return 0xff000000u | rb | g;
}

}  // namespace taxi::render
