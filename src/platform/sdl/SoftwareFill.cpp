/*
 * Draws blended rectangles by writing a window surface's pixels directly, in two steps. Planning
 * reads the renderer's state and clips the rectangle into a job, or says that nothing shows or
 * that SDL must draw it. Running needs only the job and a canvas, so it can come later, once the
 * renderer's queue is drawn. The checks on the target and the clipping also serve the picture
 * copies and the triangles.
 */
#include "platform/sdl/SoftwareFill.h"

#include <algorithm>
#include <cstdint>

#include "render/BlendFill.h"

namespace taxi::sdl {

SDL_Surface* SoftwareTarget(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 ||
        (info.flags & SDL_RENDERER_SOFTWARE) == 0) {
        return nullptr;
    }
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    if (!window) return nullptr;
    // What is queued is drawn first: after a resize the renderer takes the window's new
    // surface as it draws, and this one is then the same.
    SDL_RenderFlush(renderer);
    // SDL owns this surface: it must not be freed, and a resize of the window invalidates it, so
    // fetch it afresh rather than keep it.
    return SDL_GetWindowSurface(window);
}

bool WritesPlainly(SDL_Renderer* renderer, const SDL_Surface* target) {
    if (!renderer || !target || !target->pixels || SDL_MUSTLOCK(target)) return false;
    const Uint32 format = target->format->format;
    if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888) return false;
    float scaleX = 1, scaleY = 1;
    SDL_RenderGetScale(renderer, &scaleX, &scaleY);
    return scaleX == 1 && scaleY == 1;
}

bool DrawBounds(SDL_Renderer* renderer, const SDL_Surface* target, const SDL_Rect& viewport,
                SDL_Rect& bounds) {
    bounds = viewport;
    if (SDL_RenderIsClipEnabled(renderer)) {
        SDL_Rect clip;
        SDL_RenderGetClipRect(renderer, &clip);
        // The clip rectangle is relative to the viewport: a clip at x 10 in a viewport at x 100
        // starts at surface x 110.
        clip.x += viewport.x;
        clip.y += viewport.y;
        if (!SDL_IntersectRect(&viewport, &clip, &bounds)) {
            // Emptied explicitly because ReadCanvas() ignores the result and takes these bounds as
            // they are.
            bounds = {0, 0, 0, 0};
            return false;
        }
    }
    const SDL_Rect whole{0, 0, target->w, target->h};
    if (!SDL_IntersectRect(&bounds, &whole, &bounds)) {
        bounds = {0, 0, 0, 0};
        return false;
    }
    return true;
}

DrawPlan PlanFill(SDL_Renderer* renderer, SDL_Surface* target, const SDL_FRect& rect,
                  SDL_Color colour, FillJob& job) {
    if (!WritesPlainly(renderer, target)) return DrawPlan::Refused;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    if (SDL_GetRenderDrawBlendMode(renderer, &mode) != 0 || mode != SDL_BLENDMODE_BLEND) {
        return DrawPlan::Refused;
    }

    // Where SDL's software renderer would fill: the rectangle's corner and size cut to whole
    // pixels (at least one), moved by the viewport, within the clip rectangle (itself moved
    // by the viewport), the viewport and the surface.
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer, &viewport);
    // The cast cuts towards zero before the viewport is added: x 10.7 in a viewport at 100 gives
    // 110, and a width of 0.4 becomes 1.
    SDL_Rect fill{static_cast<int>(rect.x) + viewport.x, static_cast<int>(rect.y) + viewport.y,
                  std::max(static_cast<int>(rect.w), 1), std::max(static_cast<int>(rect.h), 1)};
    SDL_Rect bounds;
    if (!DrawBounds(renderer, target, viewport, bounds) ||
        !SDL_IntersectRect(&fill, &bounds, &job.area)) {
        return DrawPlan::Nothing;
    }
    job.colour = colour;
    job.alphaByte = target->format->format == SDL_PIXELFORMAT_ARGB8888;
    return DrawPlan::Job;
}

void RunFill(const FillJob& job, const SoftwareCanvas& canvas) {
    const SDL_Rect& a = job.area;
    const SDL_Color& c = job.colour;
    // The area was clipped to the surface when planned, so rows are not checked again here.
    ForOwnedRows(canvas, a.y, a.y + a.h, [&](int from, int to) {
        render::BlendFillRect(canvas.pixels, canvas.stride, a.x, from, a.w, to - from,
                              {c.r, c.g, c.b, c.a}, job.alphaByte);
    });
}

bool FillBlendedRect(SDL_Renderer* renderer, SDL_Surface* target, const SDL_FRect& rect,
                     SDL_Color colour) {
    FillJob job;
    const DrawPlan plan = PlanFill(renderer, target, rect, colour, job);
    // Nothing to draw counts as done; only a refusal sends the caller to SDL.
    if (plan != DrawPlan::Job) return plan == DrawPlan::Nothing;
    // Blending reads the pixels beneath, so earlier queued drawing must reach them first.
    SDL_RenderFlush(renderer);
    RunFill(job, WholeCanvas(target));
    return true;
}

}  // namespace taxi::sdl
