#include "platform/sdl/GeometryBatch.h"

namespace taxi::sdl {

void GeometryBatch::Add(SDL_Texture* texture, const SDL_Vertex* corners, int count) {
    if (count < 3) return;
    // Shapes without a texture that are wholly opaque skip blending, which costs a renderer
    // without a graphics processor twice the time a pixel.
    bool blend = texture != nullptr;
    for (int i = 0; i < count && !blend; ++i) blend = corners[i].color.a != 255;
    if ((texture != texture_ || blend != blend_) && open_) Flush();
    texture_ = texture;
    blend_ = blend;
    open_ = true;
    triangles_ += count - 2;
    if (target_ && !blend) {
        // Those of this call left to SDL so far are drawn first, then whatever SDL has queued;
        // the clip and viewport are read as SDL would draw the polygon.
        Submit();
        if (!synced_) {
            SDL_RenderFlush(renderer_);
            if (!ReadCanvas(renderer_, target_, canvas_)) target_ = nullptr;
            synced_ = true;
        }
        DeferredPixels* gather = Gathering();
        if (target_ && (gather ? gather->Fill(canvas_, corners, count, blending_)
                               : FillPolygon(canvas_, corners, count, blending_))) {
            return;
        }
        if (!blending_) blending_ = SwitchesToBlending(corners, count);
    } else if (SoftwareTexture pixels; target_ && texture && ReadTexture(texture, pixels)) {
        // Textured polygons blend whatever the renderer's draw mode: the call's blending
        // matters to them not at all. (A texture that cannot be read keeps its polygons in
        // one call to SDL.)
        Submit();
        if (!synced_) {
            SDL_RenderFlush(renderer_);
            if (!ReadCanvas(renderer_, target_, canvas_)) target_ = nullptr;
            synced_ = true;
        }
        DeferredPixels* gather = Gathering();
        if (target_ && (gather ? gather->Blit(canvas_, pixels, corners, count)
                               : BlitPolygon(canvas_, pixels, corners, count))) {
            return;
        }
    }
    int base = static_cast<int>(vertices_.size());
    vertices_.insert(vertices_.end(), corners, corners + count);
    for (int i = 1; i + 1 < count; ++i) {
        indices_.push_back(base);
        indices_.push_back(base + i);
        indices_.push_back(base + i + 1);
    }
}

void GeometryBatch::Submit() {
    if (vertices_.empty()) return;
    if (deferred_) deferred_->Sync();
    // Part of a call whose polygons are filled here too: if one of them has switched SDL's
    // blending on, the rest are drawn with it on, as one call would have drawn them.
    const bool blend = blend_ || blending_;
    SDL_SetRenderDrawBlendMode(renderer_, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(renderer_, texture_, vertices_.data(), static_cast<int>(vertices_.size()),
                       indices_.data(), static_cast<int>(indices_.size()));
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    vertices_.clear();
    indices_.clear();
    synced_ = false;
}

void GeometryBatch::Flush() {
    Submit();
    texture_ = nullptr;
    open_ = false;
    blending_ = false;
    synced_ = false;
}

void GeometryBatch::SetTarget(SDL_Surface* target) {
    target_ = target;
    synced_ = false;
}

}  // namespace taxi::sdl
