#pragma once

// The game's pictures as SDL textures, painted on first use and kept. Names are those of
// art/Pictures.h; an unknown name gets the generic tile, so a scene can never make drawing
// fail.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "art/Pictures.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_FRect;
struct SDL_Surface;

namespace taxi::sdl {

class Art {
public:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        const art::PictureInfo* info = nullptr;
        // A wide sized picture whose middle columns are all alike keeps only `left` columns,
        // a strip of `strip` of its middle ones and `right` columns: CopyTexture() draws the
        // strip as many times as the middle needs. 0: the texture holds every column.
        int left = 0, strip = 0, right = 0;
    };

    // `smooth`: filter textures when they are scaled (worth it when the renderer is fast).
    Art(SDL_Renderer* renderer, bool smooth);
    ~Art();
    Art(const Art&) = delete;
    Art& operator=(const Art&) = delete;

    // The texture of a picture (step `frame` of a walk). Its texture is null only when the
    // renderer could not make one.
    const Texture& Get(std::string_view name, int frame = 0);
    // Makes the texture Get() gives for picture `name` (step `frame`) from `canvas`, that
    // picture painted elsewhere (ahead, on another thread), unless there is one already.
    void Put(std::string_view name, int frame, const art::Canvas& canvas);
    // The picture painted at exactly `width` x `height` pixels (shapes with corners of
    // `radius` pixels), so that it is drawn without scaling: crisper, and far cheaper for a
    // renderer without a graphics processor. Each frame may paint only a few new sizes
    // (BeginFrame() starts the count); past that, null, and the caller scales Get().
    // `tint` (0xAARRGGBB) is painted in, so that drawing needs no colour change either.
    // `narrow`: the caller draws it with CopyTexture(), so its middle may be kept as a strip.
    const Texture* Sized(std::string_view name, int frame, int width, int height, float radius = -1,
                         float margin = -1, uint32_t tint = 0xffffffffu, bool narrow = false);
    void BeginFrame();
    size_t TextureCount() const { return textures_.size(); }
    size_t SizedCount() const { return sized_.size(); }
    // Bytes of the sized pictures' pixels kept.
    size_t SizedBytes() const { return sizedBytes_; }

private:
    struct SizedEntry;
    // Lets go of large sized pictures not drawn for a frame or two, and with `small` of the
    // others not drawn for a while.
    void LetGoOfUnused(bool small);
    // Paints a picture that paints in rows into a texture that keeps its middle as a strip,
    // painting only the columns kept; false, with nothing made, when its shapes are not known
    // alike across the middle columns.
    bool PaintNarrow(SizedEntry& entry, std::string_view name, int frame, int width, int height,
                     float radius, float margin, uint32_t tint);

    SDL_Renderer* renderer_;
    bool smooth_;
    std::unordered_map<std::string, Texture> textures_;
    struct SizedEntry {
        Texture texture;
        long lastUsed = 0;
        size_t bytes = 0;
    };
    std::unordered_map<std::string, SizedEntry> sized_;
    size_t sizedBytes_ = 0;
    long frame_ = 0;
    int paintedThisFrame_ = 0;
    std::string key_;             // the last lookup's key, its room kept for the next
    std::vector<uint32_t> band_;  // pixels on their way to a texture, a band of rows
    std::vector<uint32_t> kept_;  // the same with a picture's middle kept as a strip
};

// Draws `texture` into `to`, a strip kept for its middle as often as the middle needs; with
// `target` (the software renderer's pixels), unscaled pieces are blended straight into it.
void CopyTexture(SDL_Renderer* renderer, const Art::Texture& texture, const SDL_FRect& to,
                 SDL_Surface* target = nullptr);

}  // namespace taxi::sdl
