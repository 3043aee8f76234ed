#pragma once

#include <SDL.h>

#include <vector>

namespace taxi::sdl {

// Polygons gathered into one SDL_RenderGeometry call while they share a texture; anything
// drawn another way flushes first, so the order of drawing is kept.
class GeometryBatch {
public:
    explicit GeometryBatch(SDL_Renderer* renderer) : renderer_(renderer) {}
    // A convex polygon (a fan from its first corner), in screen pixels.
    void Add(SDL_Texture* texture, const SDL_Vertex* corners, int count);
    void Flush();
    long TriangleCount() const { return triangles_; }
    void ResetCount() { triangles_ = 0; }

private:
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    bool blend_ = true;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    long triangles_ = 0;
};

}  // namespace taxi::sdl
