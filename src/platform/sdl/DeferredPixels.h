#pragma once

// What a software renderer's frame draws over the flat layer (the standing things, the
// screens), gathered while the other threads paint the layer's rows, then drawn by every
// thread side by side, each into the bands of rows it painted (RowWorkers' bands): the same
// pixels, in the same order, as drawing each thing at once, with the laying out of the frame
// overlapping the painting of its rows.
//
// Anything SDL is to draw in between is drawn after Sync(), which draws all that is gathered
// (and the caller's rows, still to paint) first; what is gathered after it is drawn after what
// SDL has queued by then. The textures copied must keep their pixels until the frame's End().

#include <SDL.h>

#include <functional>
#include <vector>

#include "platform/sdl/SoftwareBlit.h"
#include "platform/sdl/SoftwareFill.h"
#include "platform/sdl/SoftwareTriangles.h"
#include "render/RowWorkers.h"

namespace taxi::sdl {

class DeferredPixels {
public:
    explicit DeferredPixels(render::RowWorkers& workers);
    DeferredPixels(const DeferredPixels&) = delete;
    DeferredPixels& operator=(const DeferredPixels&) = delete;

    // Begins gathering what `renderer` draws into `target`, its pixels, the bands counted
    // from row `bandFrom`. `rows`, if given, paints a part's bands of the flat layer
    // (rows(part), as RowWorkers shares them): the other threads start on theirs now, the
    // caller paints its own at the first Sync(). `rows` must live until End().
    void Begin(SDL_Renderer* renderer, SDL_Surface* target, int bandFrom,
               const std::function<void(int)>* rows);
    bool Active() const { return target_ != nullptr; }

    // As FillPolygon() and BlitPolygon(), gathered: false, with nothing gathered, where those
    // would refuse the polygon.
    bool Fill(const SoftwareCanvas& canvas, const SDL_Vertex* corners, int count, bool& blending);
    bool Blit(const SoftwareCanvas& canvas, const SoftwareTexture& texture,
              const SDL_Vertex* corners, int count);
    // As CopyPicture() and FillBlendedRect(), with their fallbacks to SDL.
    void CopyPicture(SDL_Texture* texture, const SDL_Rect* source, const SDL_FRect& to);
    void FillRect(const SDL_FRect& rect, SDL_Color colour);

    // Draws what is gathered, on every thread, and returns when it is drawn.
    void Sync();
    // Sync(), and the end of the frame.
    void End();

private:
    struct Op {
        enum class Kind : uint8_t { Fill, Blit, Copy, Rect };
        Kind kind = Kind::Fill;
        bool blending = false;     // Fill: the call's blending as the polygon came to it
        int first = 0, count = 0;  // corners in vertices_
        SoftwareCanvas canvas;
        SoftwareTexture texture;
        CopyJob copy;
        FillJob rect;
    };
    void Replay(int part) const;
    SoftwareCanvas Canvas(const SoftwareCanvas& from, int part) const;
    void AddCorners(Op& op, const SDL_Vertex* corners, int count);

    render::RowWorkers& workers_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* target_ = nullptr;
    SoftwareCanvas whole_;  // the target's pixels, every row
    int bandFrom_ = 0;
    const std::function<void(int)>* rows_ = nullptr;
    bool rowsOwed_ = false;  // the caller's part of the rows is still to paint
    std::vector<Op> ops_;
    std::vector<SDL_Vertex> vertices_;
    const std::function<void(int)> replay_;
};

}  // namespace taxi::sdl
