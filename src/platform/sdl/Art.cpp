#include "platform/sdl/Art.h"

#include <SDL.h>

namespace taxi::sdl {

Art::Art(SDL_Renderer* renderer, bool smooth) : renderer_(renderer), smooth_(smooth) {}

Art::~Art() {
    for (auto& [name, t] : textures_) {
        if (t.texture) SDL_DestroyTexture(t.texture);
    }
}

const Art::Texture& Art::Get(std::string_view name, int frame) {
    std::string key(name);
    if (frame != 0) key += "#" + std::to_string(frame);
    auto it = textures_.find(key);
    if (it != textures_.end()) return it->second;

    Texture t;
    t.info = &DescribePicture(name);
    Canvas canvas = PaintPicture(name, frame);
    std::vector<uint32_t> pixels = canvas.Argb();
    t.width = canvas.Width();
    t.height = canvas.Height();
    t.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                  t.width, t.height);
    if (t.texture) {
        SDL_UpdateTexture(t.texture, nullptr, pixels.data(), t.width * 4);
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t.texture, smooth_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
    return textures_.emplace(std::move(key), t).first->second;
}

const GroundPixels& Art::Ground(std::string_view name) {
    std::string key(name);
    auto it = grounds_.find(key);
    if (it != grounds_.end()) return *it->second;
    Canvas canvas = PaintPicture(name);
    auto pixels = std::make_unique<GroundPixels>(
        MakeGroundPixels(canvas.Argb(), canvas.Width(), canvas.Height()));
    return *grounds_.emplace(std::move(key), std::move(pixels)).first->second;
}

}  // namespace taxi::sdl
