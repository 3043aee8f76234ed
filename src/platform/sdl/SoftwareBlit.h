#pragma once

// Pictures copied blended at their own size straight into the pixels a software renderer
// draws into: the same pixels as SDL_RenderCopyF, in a fraction of its time (SDL blends a
// copy a pixel at a time; the screens' panels, buttons and texts, every frame, were a large
// share of its work at present).
//
// SDL's software renderer keeps a texture's pixels in a surface of its own, which a streaming
// texture hands out when locked, with no second copy; a static one cannot be read. Pictures
// meant for CopyBlended() are therefore made with PictureAccess().

#include <SDL.h>

#include <cstdint>

#include "platform/sdl/SoftwareTriangles.h"

namespace taxi::sdl {

// How a picture's texture should be made so that CopyBlended() can read it: streaming for the
// software renderer (whose streaming textures are its static ones that can be locked),
// static for any other (where streaming would keep a second copy of the pixels).
SDL_TextureAccess PictureAccess(SDL_Renderer* renderer);

// Copies `texture` (its `source` part, the whole of it when null) into `to` blended, into
// `target`, the surface `renderer` draws into, after what the renderer has queued so far:
// the pixels SDL_RenderCopyF would give, with its colour and alpha modulation, the renderer's
// viewport and clip rectangle. True when done (also when SDL would draw nothing); false,
// with nothing drawn, where that cannot be promised: a scaled copy reaching past the target's
// edges (which SDL scales into a picture of its own first) or from a texture of linear
// scaling, a texture that is not ARGB8888,
// cannot be locked or does not blend, a target WritesPlainly() refuses, a hidden window. The
// caller then copies with SDL.
bool CopyBlended(SDL_Renderer* renderer, SDL_Surface* target, SDL_Texture* texture,
                 const SDL_Rect* source, const SDL_FRect& to);

// A blended copy worked out by PlanCopy(), for RunCopy() to draw: `place` in the target's
// pixels, from `source` (its first texel, rows `sourceStride` apart), `sourceW` x `sourceH`
// texels where it is scaled.
struct CopyJob {
    enum class Kind : uint8_t { Alpha, Modulated, Scaled };
    Kind kind = Kind::Alpha;
    const uint32_t* source = nullptr;
    int sourceStride = 0;
    int sourceW = 0, sourceH = 0;
    SDL_Rect place{};
    SDL_Color mod{255, 255, 255, 255};
    bool alphaByte = false;
};

// CopyBlended() in two steps: what it would draw, worked out now with the renderer's and the
// texture's state as they stand, and drawn later, into the pixels of `canvas` in the rows it
// owns, once what the renderer has queued is drawn. The texture's pixels must stay as they
// are until then.
DrawPlan PlanCopy(SDL_Renderer* renderer, SDL_Surface* target, SDL_Texture* texture,
                  const SDL_Rect* source, const SDL_FRect& to, CopyJob& job);
void RunCopy(const CopyJob& job, const SoftwareCanvas& canvas);

// CopyBlended() where it can, else SDL_RenderCopyF(). `target` may be null (not the software
// renderer).
void CopyPicture(SDL_Renderer* renderer, SDL_Surface* target, SDL_Texture* texture,
                 const SDL_Rect* source, const SDL_FRect& to);

// The arithmetic, on 32-bit pixels (0xAARRGGBB in a uint32_t) `w` x `h` from `source`
// (rows `sourceStride` pixels apart) over `target` (rows `targetStride` apart).
//
// BlendPixelAlpha: SDL's blit for a per-pixel alpha with no modulation between pixels of the
// same channel order: a pixel of alpha 0 leaves its target, one of 255 replaces it (alpha
// byte too), any other gives each byte s * a / 256 + d * (255 - a) / 256, both rounded
// down, the alpha byte s * 255 / 256 + d * (255 - a) / 256, whatever the target's format.
void BlendPixelAlpha(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
                     int w, int h);

// BlendModulated: SDL's blit for a modulated blend, once the colour modulation `mod` (r, g,
// b) or the alpha modulation (its alpha) is not 255: the source's channels are multiplied by
// `mod`, then by the resulting alpha a, then each channel becomes s + d * (255 - a) / 255,
// every division exact and rounded down. `alphaByte`: the target has an alpha channel, which
// becomes a + d * (255 - a) / 255; without one (RGB888) its top byte is written as 0.
void BlendModulated(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
                    int w, int h, SDL_Color mod, bool alphaByte);

// BlendScaled: SDL's blit for a scaled blended copy, `sourceW` x `sourceH` texels onto `w` x
// `h` pixels, modulated or not: the texel for each pixel is the nearest, stepping in 16.16
// fixed point by sourceW * 65536 / w (rounded down) from half a step in, and each pixel is
// blended as BlendModulated() blends it (with no modulation the same sums hold).
void BlendScaled(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
                 int sourceW, int sourceH, int w, int h, SDL_Color mod, bool alphaByte);

}  // namespace taxi::sdl
