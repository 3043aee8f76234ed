#pragma once

// Copies a streaming texture of SDL's OpenGL renderer into the window by a framebuffer blit
// instead of drawing it as a textured rectangle.
//
// Where OpenGL itself runs on the processor (Mesa's llvmpipe) a whole-view textured
// rectangle costs about as much as painting the view: every pixel goes through the shader,
// the sampler and a channel swap, because SDL asks for its textures in RGBA order while the
// window keeps BGRA. The texture is given BGRA storage here, so that its upload is a plain
// copy and a blit into the window (same format, same size, rows in the window's order) is a
// copy of rows. A graphics processor does either just as well.
//
// The blit bypasses SDL's state, so it is taken only when SDL draws into the window itself:
// no render target, no scale, the viewport the whole output; what SDL has queued is drawn
// first, and the scissor and framebuffer bindings are put back as SDL left them.

#include <SDL.h>

namespace taxi::sdl {

// Gives `texture` (ARGB8888, w x h, made by `renderer` and not yet given pixels) storage in
// the order its pixels are handed in, where the renderer is SDL's OpenGL one: SDL asks for
// sized RGBA8, which Mesa's OpenGL keeps in RGBA order, so that every upload swaps red and
// blue pixel by pixel; this way it is a copy, and sampling it gives the same colours. False
// (the texture as SDL made it) on any other renderer or where OpenGL refuses.
bool GiveBgraStorage(SDL_Renderer* renderer, SDL_Texture* texture, int w, int h);

// Whether `texture`, `source` of it (null: the whole), lands on `to` at its own size at whole
// pixels of the output (no render scale): every pixel's centre is then a texel's centre.
bool LandsUnscaled(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                   const SDL_FRect& to);

// SDL_RenderCopyF, sampling the nearest texel where the copy LandsUnscaled() on a renderer
// that filters (a graphics processor's): a linear filter gives that texel's own colour there
// too, at four fetches and a blend a pixel where OpenGL itself runs on the processor. The
// texture's scale mode is put back after the copy.
int CopyUnscaled(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                 const SDL_FRect& to);

class GlFrameCopy {
public:
    // Ready when `renderer` is SDL's OpenGL renderer and its OpenGL has framebuffer objects
    // and textures of any size.
    explicit GlFrameCopy(SDL_Renderer* renderer);
    ~GlFrameCopy();
    GlFrameCopy(const GlFrameCopy&) = delete;
    GlFrameCopy& operator=(const GlFrameCopy&) = delete;

    bool Ready() const { return ready_; }
    // Gives `texture` (ARGB8888, streaming, w x h, made by this renderer) BGRA storage and a
    // framebuffer to be read from; false (and nothing kept) if OpenGL refuses. A texture
    // adopted before is let go.
    bool Adopt(SDL_Texture* texture, int w, int h);
    // Copies the adopted texture whole to `dst` (w x h of it, in output pixels, top-down);
    // false if it cannot now (then nothing was drawn, and SDL_RenderCopy does it).
    bool CopyTo(const SDL_Rect& dst) { return CopyRows(dst, 0, height_); }
    // Copies rows [top, bottom) of the adopted texture to where they lie in `dst` (the
    // texture's place in output pixels, as for CopyTo): a texture given its pixels a band at
    // a time goes out a band at a time. False, with nothing drawn, if it cannot now or the
    // rows are not the texture's.
    bool CopyRows(const SDL_Rect& dst, int top, int bottom);
    // Lets the adopted texture go (before it is destroyed).
    void Release();
    // Whether `box` is the whole of the window as SDL draws straight into it (then a copy
    // into it leaves nothing of the window to clear).
    bool Covers(const SDL_Rect& box) const;

private:
    struct Gl;
    // The output's size where SDL draws straight into the window: no render target, no
    // scale, the viewport the whole output.
    bool IntoWindow(int& w, int& h) const;

    SDL_Renderer* renderer_;
    Gl* gl_ = nullptr;
    bool ready_ = false;
    SDL_Texture* texture_ = nullptr;
    unsigned framebuffer_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace taxi::sdl
