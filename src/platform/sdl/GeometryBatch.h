#pragma once

#include <SDL.h>

#include <vector>

#include "platform/sdl/DeferredPixels.h"
#include "platform/sdl/SoftwareTriangles.h"

namespace taxi::sdl {

// Polygons gathered into one SDL_RenderGeometry call while they share a texture; anything
// drawn another way flushes first, so the order of drawing is kept. Given the pixels of a
// software renderer, the opaque polygons of one colour and the textured polygons of one
// colour are drawn there at once instead, to the same pixels, after what SDL has queued.
class GeometryBatch {
public:
    explicit GeometryBatch(SDL_Renderer* renderer) : renderer_(renderer) {}
    // A convex polygon (a fan from its first corner), in screen pixels.
    void Add(SDL_Texture* texture, const SDL_Vertex* corners, int count);
    void Flush();
    // The surface the software renderer draws into, if its pixels can be written directly
    // (SoftwareTarget), or null: every polygon then goes to SDL.
    void SetTarget(SDL_Surface* target);
    SDL_Surface* Target() const { return target_; }
    // Where the polygons drawn here are gathered rather than drawn at once, or null.
    void SetDeferred(DeferredPixels* deferred) { deferred_ = deferred; }
    long TriangleCount() const { return triangles_; }
    void ResetCount() { triangles_ = 0; }

private:
    DeferredPixels* Gathering() const {
        return deferred_ && deferred_->Active() ? deferred_ : nullptr;
    }
    // Hands what is gathered to SDL, as part of the call the batch stands for.
    void Submit();

    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    bool blend_ = true;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    long triangles_ = 0;
    // Whether polygons were added since the last flush: SDL draws them as one call, which
    // those filled here stand in for.
    bool open_ = false;
    // Whether that call has switched blending on (SwitchesToBlending).
    bool blending_ = false;
    SDL_Surface* target_ = nullptr;
    // Whether SDL has drawn all it was given since the batch last handed it anything, with
    // canvas_ read then.
    bool synced_ = false;
    SoftwareCanvas canvas_;
    DeferredPixels* deferred_ = nullptr;
};

}  // namespace taxi::sdl
