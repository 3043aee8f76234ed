#include "platform/sdl/GeometryBatch.h"

namespace taxi::sdl {

void GeometryBatch::Add(SDL_Texture* texture, const SDL_Vertex* corners, int count) {
    if (count < 3) return;
    // Shapes without a texture that are wholly opaque skip blending, which costs a renderer
    // without a graphics processor twice the time a pixel.
    bool blend = texture != nullptr;
    for (int i = 0; i < count && !blend; ++i) blend = corners[i].color.a != 255;
    if ((texture != texture_ || blend != blend_) && !vertices_.empty()) Flush();
    texture_ = texture;
    blend_ = blend;
    int base = static_cast<int>(vertices_.size());
    vertices_.insert(vertices_.end(), corners, corners + count);
    for (int i = 1; i + 1 < count; ++i) {
        indices_.push_back(base);
        indices_.push_back(base + i);
        indices_.push_back(base + i + 1);
    }
    triangles_ += count - 2;
}

void GeometryBatch::Flush() {
    if (!vertices_.empty()) {
        SDL_SetRenderDrawBlendMode(renderer_, blend_ ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_RenderGeometry(renderer_, texture_, vertices_.data(),
                           static_cast<int>(vertices_.size()), indices_.data(),
                           static_cast<int>(indices_.size()));
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    vertices_.clear();
    indices_.clear();
    texture_ = nullptr;
}

}  // namespace taxi::sdl
