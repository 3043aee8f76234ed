#include "platform/sdl/SoftwareBlit.h"

#include <cmath>
#include <cstddef>

#include "platform/sdl/GlFrameCopy.h"
#include "platform/sdl/SoftwareFill.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace taxi::sdl {

namespace {

inline uint32_t Channel(uint32_t pixel, int shift) {
    return pixel >> shift & 255u;
}

// One pixel of BlendPixelAlpha(): also the plain form of its four-at-a-time loop.
inline uint32_t PixelAlpha(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    const uint32_t keep = 255 - a;
    uint32_t out = ((a * 255 >> 8) + (Channel(d, 24) * keep >> 8)) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        out |= ((Channel(s, shift) * a >> 8) + (Channel(d, shift) * keep >> 8)) << shift;
    }
    return out;
}

// One pixel of BlendModulated().
inline uint32_t Modulated(uint32_t s, uint32_t d, SDL_Color mod, bool alphaByte) {
    const uint32_t a = Channel(s, 24) * mod.a / 255, keep = 255 - a;
    auto channel = [&](int shift, uint32_t m) {
        const uint32_t c = Channel(s, shift) * m / 255 * a / 255;
        return (c + keep * Channel(d, shift) / 255) << shift;
    };
    const uint32_t top = alphaByte ? (a + keep * Channel(d, 24) / 255) << 24 : 0u;
    return top | channel(16, mod.r) | channel(8, mod.g) | channel(0, mod.b);
}

#if defined(__SSE2__)
// v / 255 rounded down in each 16-bit lane, exact for every v up to 255 * 255.
inline __m128i Divide255(__m128i v) {
    const __m128i one = _mm_set1_epi16(1);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8);
}
#endif

}  // namespace

void BlendPixelAlpha(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
                     int w, int h) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi32(255);
    const __m128i low = _mm_set1_epi16(255);
    // The alpha byte's lane of each pixel, whose source is multiplied by 255 rather than a.
    const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    // Two pixels widened to 16-bit lanes as v * 256, with their alphas in `alpha` (each in
    // the four lanes of its pixel): the high half of v * 256 * m is v * m / 256.
    auto blendTwo = [&](__m128i s, __m128i d, __m128i alpha) {
        const __m128i fromSource = _mm_mulhi_epu16(s, _mm_or_si128(alpha, alphaLane));
        const __m128i fromTarget = _mm_mulhi_epu16(d, _mm_xor_si128(alpha, low));
        return _mm_add_epi16(fromSource, fromTarget);
    };
#endif
    for (int row = 0; row < h; ++row) {
        const uint32_t* s = source + static_cast<ptrdiff_t>(row) * sourceStride;
        uint32_t* d = target + static_cast<ptrdiff_t>(row) * targetStride;
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= w; i += 4) {
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i alpha = _mm_srli_epi32(sv, 24);
            const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
            const __m128i whole = _mm_cmpeq_epi32(alpha, opaque);
            // Runs of clear pixels (a text's surroundings) and of opaque ones (a panel's
            // inside) are most of what is copied.
            if (_mm_movemask_epi8(clear) == 0xffff) continue;
            if (_mm_movemask_epi8(whole) == 0xffff) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
                continue;
            }
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            const __m128i twice = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
            const __m128i lo = blendTwo(_mm_unpacklo_epi8(zero, sv), _mm_unpacklo_epi8(zero, dv),
                                        _mm_unpacklo_epi32(twice, twice));
            const __m128i hi = blendTwo(_mm_unpackhi_epi8(zero, sv), _mm_unpackhi_epi8(zero, dv),
                                        _mm_unpackhi_epi32(twice, twice));
            const __m128i blended = _mm_packus_epi16(lo, hi);
            const __m128i kept =
                _mm_or_si128(_mm_and_si128(clear, dv), _mm_andnot_si128(clear, blended));
            const __m128i out =
                _mm_or_si128(_mm_and_si128(whole, sv), _mm_andnot_si128(whole, kept));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
        }
#endif
        // The rest of the row (all of it without SSE2).
        for (; i < w; ++i) d[i] = PixelAlpha(s[i], d[i]);
    }
}

void BlendModulated(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
                    int w, int h, SDL_Color mod, bool alphaByte) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(255);
    // Lanes in the order of a pixel's bytes in memory: blue, green, red, alpha.
    const __m128i mods = _mm_set_epi16(mod.a, mod.r, mod.g, mod.b, mod.a, mod.r, mod.g, mod.b);
    const __m128i alphaLane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i keepRgb = _mm_set1_epi32(alphaByte ? -1 : 0x00ffffff);
    auto blendTwo = [&](__m128i s, __m128i d) {
        const __m128i modulated = Divide255(_mm_mullo_epi16(s, mods));
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(modulated, 0xff), 0xff);
        // The colour premultiplied by the alpha; the alpha lane keeps the alpha itself.
        const __m128i premultiplied =
            _mm_or_si128(_mm_andnot_si128(alphaLane, Divide255(_mm_mullo_epi16(modulated, alpha))),
                         _mm_and_si128(alphaLane, modulated));
        return _mm_add_epi16(premultiplied,
                             Divide255(_mm_mullo_epi16(d, _mm_xor_si128(alpha, low))));
    };
#endif
    for (int row = 0; row < h; ++row) {
        const uint32_t* s = source + static_cast<ptrdiff_t>(row) * sourceStride;
        uint32_t* d = target + static_cast<ptrdiff_t>(row) * targetStride;
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= w; i += 4) {
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            const __m128i lo = blendTwo(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
            const __m128i hi = blendTwo(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                             _mm_and_si128(_mm_packus_epi16(lo, hi), keepRgb));
        }
#endif
        for (; i < w; ++i) d[i] = Modulated(s[i], d[i], mod, alphaByte);
    }
}

namespace {

// Rows [rowFrom, rowTo) of BlendScaled(), `target` at the copy's first row.
void BlendScaledRows(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
                     int sourceW, int sourceH, int w, int h, int rowFrom, int rowTo, SDL_Color mod,
                     bool alphaByte) {
    const int stepX = (sourceW << 16) / w, stepY = (sourceH << 16) / h;
    const bool plain = (mod.r & mod.g & mod.b & mod.a) == 255;
    const uint32_t keepMask = alphaByte ? 0xffffffffu : 0x00ffffffu;
    // The sum a step a row from the first row would give, wrapping as it wraps.
    uint32_t atY = static_cast<uint32_t>(stepY / 2) +
                   static_cast<uint32_t>(rowFrom) * static_cast<uint32_t>(stepY);
    for (int row = rowFrom; row < rowTo; ++row, atY += static_cast<uint32_t>(stepY)) {
        const uint32_t* s = source + static_cast<ptrdiff_t>(atY >> 16) * sourceStride;
        uint32_t* d = target + static_cast<ptrdiff_t>(row) * targetStride;
        uint32_t atX = static_cast<uint32_t>(stepX / 2);
        for (int i = 0; i < w; ++i, atX += static_cast<uint32_t>(stepX)) {
            const uint32_t texel = s[atX >> 16];
            const uint32_t alpha = texel >> 24;
            // A clear texel leaves the pixel (its top byte 0 without alpha), an opaque one
            // without modulation replaces it: what SDL's sums give.
            if (alpha == 0) {
                d[i] &= keepMask;
            } else if (plain && alpha == 255) {
                d[i] = texel & keepMask;
            } else {
                d[i] = Modulated(texel, d[i], mod, alphaByte);
            }
        }
    }
}

}  // namespace

void BlendScaled(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
                 int sourceW, int sourceH, int w, int h, SDL_Color mod, bool alphaByte) {
    BlendScaledRows(target, targetStride, source, sourceStride, sourceW, sourceH, w, h, 0, h, mod,
                    alphaByte);
}

SDL_TextureAccess PictureAccess(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0 &&
        (info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        return SDL_TEXTUREACCESS_STREAMING;
    }
    return SDL_TEXTUREACCESS_STATIC;
}

namespace {

// The pixels of `texture`, where it can be locked: the software renderer hands out its own,
// which stay where they are.
bool TexturePixels(SDL_Texture* texture, const uint32_t*& pixels, int& stride) {
    void* at = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &at, &pitch) != 0) return false;
    SDL_UnlockTexture(texture);
    if (pitch % 4 != 0 || !at) return false;
    pixels = static_cast<const uint32_t*>(at);
    stride = pitch / 4;
    return true;
}

// A scaled copy of the `from` part of `texture` into `to`, as SDL's software renderer makes
// it from a texture of nearest scaling: `to` cut to whole pixels and moved by the viewport;
// one reaching past the surface's edges is scaled into a picture of its own first (left to
// SDL); the others are clipped to
// the bounds in SDL's floating point, both rectangles rounded, and copied by SDL's nearest
// scaled blend (see BlendScaled()).
DrawPlan PlanScaled(SDL_Surface* target, SDL_Texture* texture, const SDL_Rect& from,
                    const SDL_FRect& to, const SDL_Rect& viewport, const SDL_Rect& bounds,
                    CopyJob& job) {
    const SDL_Rect at{static_cast<int>(to.x) + viewport.x, static_cast<int>(to.y) + viewport.y,
                      static_cast<int>(to.w), static_cast<int>(to.h)};
    if (at.w <= 0 || at.h <= 0 || from.w <= 0 || from.h <= 0 || from.w > 32767 || from.h > 32767 ||
        at.w > 32767 || at.h > 32767) {
        return DrawPlan::Refused;
    }
    if (at.x < 0 || at.y < 0 || at.x + at.w > target->w || at.y + at.h > target->h) {
        return DrawPlan::Refused;
    }
    // A smooth texture is stretched into a picture of its own first: left to SDL.
    SDL_ScaleMode scaleMode = SDL_ScaleModeLinear;
    if (SDL_GetTextureScaleMode(texture, &scaleMode) != 0 || scaleMode != SDL_ScaleModeNearest) {
        return DrawPlan::Refused;
    }
    const double scaleW = static_cast<double>(at.w) / from.w;
    const double scaleH = static_cast<double>(at.h) / from.h;
    double srcX0 = from.x, srcY0 = from.y, srcX1 = srcX0 + from.w, srcY1 = srcY0 + from.h;
    double dstX0 = at.x - bounds.x, dstY0 = at.y - bounds.y;
    double dstX1 = dstX0 + at.w, dstY1 = dstY0 + at.h;
    if (dstX0 < 0) {
        srcX0 -= dstX0 / scaleW;
        dstX0 = 0;
    }
    if (dstX1 > bounds.w) {
        srcX1 -= (dstX1 - bounds.w) / scaleW;
        dstX1 = bounds.w;
    }
    if (dstY0 < 0) {
        srcY0 -= dstY0 / scaleH;
        dstY0 = 0;
    }
    if (dstY1 > bounds.h) {
        srcY1 -= (dstY1 - bounds.h) / scaleH;
        dstY1 = bounds.h;
    }
    dstX0 += bounds.x;
    dstX1 += bounds.x;
    dstY0 += bounds.y;
    dstY1 += bounds.y;
    auto round = [](double v) { return static_cast<int>(std::round(v)); };
    SDL_Rect part{round(srcX0), round(srcY0), round(srcX1 - srcX0), round(srcY1 - srcY0)};
    SDL_Rect place{round(dstX0), round(dstY0), round(dstX1 - dstX0), round(dstY1 - dstY0)};
    int width = 0, height = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &width, &height);
    const SDL_Rect whole{0, 0, width, height};
    // Rectangles that come out empty or reversed are left to SDL, which draws nothing of them
    // by rules of its own.
    if (!SDL_IntersectRect(&whole, &part, &part) || !SDL_IntersectRect(&bounds, &place, &place)) {
        return DrawPlan::Refused;
    }
    const uint32_t* pixels = nullptr;
    int stride = 0;
    if (!TexturePixels(texture, pixels, stride)) return DrawPlan::Refused;
    SDL_GetTextureColorMod(texture, &job.mod.r, &job.mod.g, &job.mod.b);
    SDL_GetTextureAlphaMod(texture, &job.mod.a);
    job.kind = CopyJob::Kind::Scaled;
    job.source = pixels + static_cast<ptrdiff_t>(part.y) * stride + part.x;
    job.sourceStride = stride;
    job.sourceW = part.w;
    job.sourceH = part.h;
    job.place = place;
    job.alphaByte = target->format->format == SDL_PIXELFORMAT_ARGB8888;
    return DrawPlan::Job;
}

}  // namespace

DrawPlan PlanCopy(SDL_Renderer* renderer, SDL_Surface* target, SDL_Texture* texture,
                  const SDL_Rect* source, const SDL_FRect& to, CopyJob& job) {
    if (!texture || !WritesPlainly(renderer, target) || target->pitch % 4 != 0) {
        return DrawPlan::Refused;
    }
    // SDL draws nothing while its window is hidden: left to it.
    if (SDL_Window* window = SDL_RenderGetWindow(renderer);
        window && (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0) {
        return DrawPlan::Refused;
    }
    Uint32 format = 0;
    int access = 0, width = 0, height = 0;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    if (SDL_QueryTexture(texture, &format, &access, &width, &height) != 0 ||
        format != SDL_PIXELFORMAT_ARGB8888 || access != SDL_TEXTUREACCESS_STREAMING ||
        SDL_GetTextureBlendMode(texture, &mode) != 0 || mode != SDL_BLENDMODE_BLEND) {
        return DrawPlan::Refused;
    }

    // As SDL_RenderCopyF: the part of the texture is `source` within it; the copy is unscaled
    // when `to`'s size cut to whole pixels is the part's; nothing is drawn for a `to` outside
    // the viewport. Its corner, cut to whole pixels and moved by the viewport, is then
    // clipped as SDL_BlitSurface clips.
    SDL_Rect from{0, 0, width, height};
    if (source && !SDL_IntersectRect(source, &from, &from)) return DrawPlan::Nothing;
    const bool scaled = static_cast<int>(to.w) != from.w || static_cast<int>(to.h) != from.h;
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer, &viewport);
    const SDL_FRect view{0, 0, static_cast<float>(viewport.w), static_cast<float>(viewport.h)};
    if (!SDL_HasIntersectionF(&to, &view)) return DrawPlan::Nothing;
    SDL_Rect bounds;
    if (!DrawBounds(renderer, target, viewport, bounds)) return DrawPlan::Nothing;
    if (scaled) return PlanScaled(target, texture, from, to, viewport, bounds, job);
    int x = static_cast<int>(to.x) + viewport.x, y = static_cast<int>(to.y) + viewport.y;
    int w = from.w, h = from.h;
    if (const int cut = bounds.x - x; cut > 0) {
        w -= cut;
        x += cut;
        from.x += cut;
    }
    if (const int over = x + w - bounds.x - bounds.w; over > 0) w -= over;
    if (const int cut = bounds.y - y; cut > 0) {
        h -= cut;
        y += cut;
        from.y += cut;
    }
    if (const int over = y + h - bounds.y - bounds.h; over > 0) h -= over;
    if (w <= 0 || h <= 0) return DrawPlan::Nothing;

    const uint32_t* pixels = nullptr;
    int stride = 0;
    if (!TexturePixels(texture, pixels, stride)) return DrawPlan::Refused;
    SDL_GetTextureColorMod(texture, &job.mod.r, &job.mod.g, &job.mod.b);
    SDL_GetTextureAlphaMod(texture, &job.mod.a);
    // SDL takes its per-pixel alpha blit only without modulation, its generated one else.
    job.kind = (job.mod.r & job.mod.g & job.mod.b & job.mod.a) == 255 ? CopyJob::Kind::Alpha
                                                                      : CopyJob::Kind::Modulated;
    job.source = pixels + static_cast<ptrdiff_t>(from.y) * stride + from.x;
    job.sourceStride = stride;
    job.sourceW = w;
    job.sourceH = h;
    job.place = {x, y, w, h};
    job.alphaByte = target->format->format == SDL_PIXELFORMAT_ARGB8888;
    return DrawPlan::Job;
}

void RunCopy(const CopyJob& job, const SoftwareCanvas& canvas) {
    const SDL_Rect& at = job.place;
    const int stride = canvas.stride;
    uint32_t* first = canvas.pixels + static_cast<ptrdiff_t>(at.y) * stride + at.x;
    ForOwnedRows(canvas, at.y, at.y + at.h, [&](int from, int to) {
        const int row = from - at.y, rows = to - from;
        uint32_t* target = first + static_cast<ptrdiff_t>(row) * stride;
        const uint32_t* source = job.source + static_cast<ptrdiff_t>(row) * job.sourceStride;
        switch (job.kind) {
            case CopyJob::Kind::Alpha:
                BlendPixelAlpha(target, stride, source, job.sourceStride, at.w, rows);
                break;
            case CopyJob::Kind::Modulated:
                BlendModulated(target, stride, source, job.sourceStride, at.w, rows, job.mod,
                               job.alphaByte);
                break;
            case CopyJob::Kind::Scaled:
                BlendScaledRows(first, stride, job.source, job.sourceStride, job.sourceW,
                                job.sourceH, at.w, at.h, row, row + rows, job.mod, job.alphaByte);
                break;
        }
    });
}

bool CopyBlended(SDL_Renderer* renderer, SDL_Surface* target, SDL_Texture* texture,
                 const SDL_Rect* source, const SDL_FRect& to) {
    CopyJob job;
    const DrawPlan plan = PlanCopy(renderer, target, texture, source, to, job);
    if (plan != DrawPlan::Job) return plan == DrawPlan::Nothing;
    SDL_RenderFlush(renderer);
    RunCopy(job, WholeCanvas(target));
    return true;
}

void CopyPicture(SDL_Renderer* renderer, SDL_Surface* target, SDL_Texture* texture,
                 const SDL_Rect* source, const SDL_FRect& to) {
    if (!CopyBlended(renderer, target, texture, source, to)) {
        CopyUnscaled(renderer, texture, source, to);
    }
}

}  // namespace taxi::sdl
