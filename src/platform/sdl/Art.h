#pragma once

// The game's pictures as SDL textures, painted on first use and kept; grounds also as pixels
// in memory for the row-by-row ground drawing. Names are those of Pictures.h; an unknown name
// gets the generic tile, so a scene can never make drawing fail.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/sdl/Ground.h"
#include "platform/sdl/Pictures.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace taxi::sdl {

class Art {
public:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        const PictureInfo* info = nullptr;
    };

    // `smooth`: filter textures when they are scaled (worth it when the renderer is fast).
    Art(SDL_Renderer* renderer, bool smooth);
    ~Art();
    Art(const Art&) = delete;
    Art& operator=(const Art&) = delete;

    // The texture of a picture (step `frame` of a walk). Its texture is null only when the
    // renderer could not make one.
    const Texture& Get(std::string_view name, int frame = 0);
    const GroundPixels& Ground(std::string_view name);
    size_t TextureCount() const { return textures_.size(); }

private:
    SDL_Renderer* renderer_;
    bool smooth_;
    std::unordered_map<std::string, Texture> textures_;
    std::unordered_map<std::string, std::unique_ptr<GroundPixels>> grounds_;
};

}  // namespace taxi::sdl
