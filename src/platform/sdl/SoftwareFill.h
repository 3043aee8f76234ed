#pragma once

// Blended rectangles written straight into the pixels a software renderer draws into: the
// same pixels as SDL_RenderFillRectF, in a fraction of its time (SDL blends a fill a pixel
// and a channel at a time, with divisions; a dimming panel over the whole view was the
// largest single call of a frame).

#include <SDL.h>

#include "platform/sdl/SoftwareTriangles.h"

namespace taxi::sdl {

// The surface that `renderer` draws into when it is the software renderer of a window; null
// for any other renderer.
SDL_Surface* SoftwareTarget(SDL_Renderer* renderer);

// Whether `target` can be written to directly as the unscaled `renderer` would draw into it:
// 32-bit RGB pixels (RGB888 or ARGB8888) in memory, not needing a lock.
bool WritesPlainly(SDL_Renderer* renderer, const SDL_Surface* target);

// The rectangle of `target` that the software `renderer` draws within, as SDL sets it on its
// target before drawing: the viewport, within the clip rectangle (moved by the viewport) and
// the surface. False, and `bounds` empty, when nothing can be drawn.
bool DrawBounds(SDL_Renderer* renderer, const SDL_Surface* target, const SDL_Rect& viewport,
                SDL_Rect& bounds);

// Fills `rect` with `colour` blended, into `target`, the surface `renderer` draws into,
// after what the renderer has queued so far: the pixels SDL_RenderFillRectF would give, with
// the renderer's viewport and clip rectangle. False, with nothing drawn, where that cannot be
// promised (a target that is not 32-bit RGB, a scaled renderer, a draw blend mode other
// than blending, a surface that must be locked): the caller then fills with SDL.
bool FillBlendedRect(SDL_Renderer* renderer, SDL_Surface* target, const SDL_FRect& rect,
                     SDL_Color colour);

// FillBlendedRect() in two steps: the rectangle of the target's pixels it would fill, worked
// out now with the renderer's state as it stands, and filled later into the pixels of
// `canvas`, in the rows it owns, once what the renderer has queued is drawn.
struct FillJob {
    SDL_Rect area{};
    SDL_Color colour{};
    bool alphaByte = false;
};
DrawPlan PlanFill(SDL_Renderer* renderer, SDL_Surface* target, const SDL_FRect& rect,
                  SDL_Color colour, FillJob& job);
void RunFill(const FillJob& job, const SoftwareCanvas& canvas);

}  // namespace taxi::sdl
