#pragma once

// The arithmetic of the flat layer's pixels (0xAARRGGBB, straight alpha): averaging,
// tinting, blending and filtering; blending and filtering also in faster forms for long runs,
// which give the same integers to the bit.

#include <cstdint>
#include <cstring>

namespace taxi::render {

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

// Over() of one colour along a run of pixels, four at a time where the compiler has vectors.
inline void OverRun(uint32_t* line, int n, uint32_t colour, uint32_t a) {
    int i = 0;
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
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

inline uint32_t Darken(uint32_t dst, uint32_t a) {
    uint32_t keep = 256 - a;
    uint32_t rb = (((dst & 0xff00ff) * keep) >> 8) & 0xff00ff;
    uint32_t g = (((dst & 0x00ff00) * keep) >> 8) & 0x00ff00;
    return 0xff000000u | rb | g;
}

}  // namespace taxi::render
