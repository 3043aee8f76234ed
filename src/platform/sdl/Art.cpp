#include "platform/sdl/Art.h"

#include <SDL.h>

#include <charconv>
#include <cmath>
#include <utility>

namespace taxi::sdl {

Art::Art(SDL_Renderer* renderer, bool smooth) : renderer_(renderer), smooth_(smooth) {}

namespace {

void AppendNumber(std::string& text, long number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text.append(digits, end);
}
// New sizes painted a frame, and memory kept for sized pictures, before older ones go.
constexpr int kSizedPerFrame = 3;
constexpr size_t kSizedBudget = 48u << 20;

SDL_Texture* MakeTexture(SDL_Renderer* renderer, const art::Canvas& canvas, bool smooth) {
    std::vector<uint32_t> pixels = canvas.Argb();
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                       canvas.Width(), canvas.Height());
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, pixels.data(), canvas.Width() * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return t;
}
}  // namespace

Art::~Art() {
    for (auto& [name, t] : textures_) {
        if (t.texture) SDL_DestroyTexture(t.texture);
    }
    for (auto& [key, e] : sized_) {
        if (e.texture.texture) SDL_DestroyTexture(e.texture.texture);
    }
}

void Art::BeginFrame() {
    ++frame_;
    paintedThisFrame_ = 0;
}

const Art::Texture* Art::Sized(std::string_view name, int frame, int width, int height,
                               float radius, float margin, uint32_t tint) {
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return nullptr;
    // The key is built in a string kept for it, so that a texture found costs no allocation.
    std::string& key = key_;
    key.assign(name);
    for (const auto& [mark, number] : {std::pair<char, long>{'#', frame},
                                       {'#', width},
                                       {'x', height},
                                       {'r', std::lround(radius * 4)},
                                       {'m', std::lround(margin * 4)},
                                       {'t', tint}}) {
        key.push_back(mark);
        AppendNumber(key, number);
    }
    auto it = sized_.find(key);
    if (it != sized_.end()) {
        it->second.lastUsed = frame_;
        return &it->second.texture;
    }
    if (paintedThisFrame_ >= kSizedPerFrame) return nullptr;
    ++paintedThisFrame_;

    size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    while (sizedBytes_ + bytes > kSizedBudget && !sized_.empty()) {
        auto oldest = sized_.begin();
        for (auto i = sized_.begin(); i != sized_.end(); ++i) {
            if (i->second.lastUsed < oldest->second.lastUsed) oldest = i;
        }
        // Never what this frame still draws.
        if (oldest->second.lastUsed == frame_) break;
        if (oldest->second.texture.texture) SDL_DestroyTexture(oldest->second.texture.texture);
        sizedBytes_ -= oldest->second.bytes;
        sized_.erase(oldest);
    }
    art::Canvas canvas = art::PaintPictureSized(name, frame, width, height, radius, margin);
    if (tint != 0xffffffffu) canvas.Multiply(art::FromArgb(tint));
    SizedEntry e;
    e.texture.info = &art::DescribePicture(name);
    e.texture.width = width;
    e.texture.height = height;
    e.texture.texture = MakeTexture(renderer_, canvas, smooth_);
    e.lastUsed = frame_;
    e.bytes = bytes;
    sizedBytes_ += bytes;
    return &sized_.emplace(key, e).first->second.texture;
}

const Art::Texture& Art::Get(std::string_view name, int frame) {
    std::string& key = key_;
    key.assign(name);
    if (frame != 0) {
        key.push_back('#');
        AppendNumber(key, frame);
    }
    auto it = textures_.find(key);
    if (it != textures_.end()) return it->second;

    Texture t;
    t.info = &art::DescribePicture(name);
    art::Canvas canvas = art::PaintPicture(name, frame);
    t.width = canvas.Width();
    t.height = canvas.Height();
    t.texture = MakeTexture(renderer_, canvas, smooth_);
    return textures_.emplace(key, t).first->second;
}

}  // namespace taxi::sdl
