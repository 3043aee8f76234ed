#include "platform/sdl/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/sdl/SoftwareBlit.h"

namespace taxi::sdl {

namespace {

void AppendNumber(std::string& text, long number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text.append(digits, end);
}

constexpr int kMinPixelSize = 6;
constexpr int kMaxPixelSize = 400;
// A text not drawn for this many frames is let go (its texture freed).
constexpr long kKeepFrames = 300;

}  // namespace

TextCache::TextCache(SDL_Renderer* renderer, const std::vector<std::filesystem::path>& folders)
    : renderer_(renderer) {
    if (TTF_Init() != 0) {
        error_ = std::string("cannot start the font library: ") + TTF_GetError();
        return;
    }
    ttfReady_ = true;
    for (const auto& folder : folders) {
        std::error_code ec;
        if (boldPath_.empty() && std::filesystem::exists(folder / "DejaVuSans-Bold.ttf", ec)) {
            boldPath_ = (folder / "DejaVuSans-Bold.ttf").string();
        }
        if (regularPath_.empty() && std::filesystem::exists(folder / "DejaVuSans.ttf", ec)) {
            regularPath_ = (folder / "DejaVuSans.ttf").string();
        }
    }
    // One face stands in for the other when only one is there.
    if (boldPath_.empty()) boldPath_ = regularPath_;
    if (regularPath_.empty()) regularPath_ = boldPath_;
    if (boldPath_.empty()) {
        error_ = "no font found (DejaVuSans-Bold.ttf or DejaVuSans.ttf); texts are not shown";
    }
}

TextCache::~TextCache() {
    for (auto& [key, e] : laid_) SDL_DestroyTexture(e.laid.texture);
    for (Face* face : {&bold_, &regular_}) {
        if (face->font) TTF_CloseFont(face->font);
    }
    if (ttfReady_) TTF_Quit();
}

TTF_Font* TextCache::Font(bool bold, int pixelSize) {
    if (boldPath_.empty()) return nullptr;
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    Face& face = bold ? bold_ : regular_;
    if (!face.font) {
        face.font = TTF_OpenFont((bold ? boldPath_ : regularPath_).c_str(), pixelSize);
        if (!face.font) {
            error_ = std::string("cannot open the font: ") + TTF_GetError();
            return nullptr;
        }
        TTF_SetFontHinting(face.font, TTF_HINTING_LIGHT);
        face.pixelSize = pixelSize;
    } else if (face.pixelSize != pixelSize) {
        if (TTF_SetFontSize(face.font, pixelSize) != 0) {
            error_ = std::string("cannot size the font: ") + TTF_GetError();
            face.pixelSize = 0;
            return nullptr;
        }
        face.pixelSize = pixelSize;
    }
    return face.font;
}

bool TextCache::Measure(std::string_view text, int pixelSize, bool bold, int& width, int& height) {
    TTF_Font* font = Font(bold, pixelSize);
    if (!font) return false;
    std::string s(text);
    if (TTF_SizeUTF8(font, s.c_str(), &width, &height) != 0) return false;
    return true;
}

SDL_Texture* TextCache::Render(std::string_view text, TTF_Font* font, int wrapWidth, Align align,
                               SDL_Color colour, int& width, int& height) {
    std::string s(text);
    const SDL_Color opaque{colour.r, colour.g, colour.b, 255};
    SDL_Surface* surface = nullptr;
    if (wrapWidth > 0) {
        TTF_SetFontWrappedAlign(font, align == Align::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                      : align == Align::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                              : TTF_WRAPPED_ALIGN_CENTER);
        surface =
            TTF_RenderUTF8_Blended_Wrapped(font, s.c_str(), opaque, static_cast<Uint32>(wrapWidth));
    } else {
        surface = TTF_RenderUTF8_Blended(font, s.c_str(), opaque);
    }
    if (!surface) return nullptr;
    if (colour.a != 255 && surface->format->format == SDL_PIXELFORMAT_ARGB8888 &&
        SDL_LockSurface(surface) == 0) {
        // A translucent text (a shadow) has its opacity painted in.
        for (int y = 0; y < surface->h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                                  static_cast<size_t>(y) * surface->pitch);
            for (int x = 0; x < surface->w; ++x) {
                Uint32 a = ((row[x] >> 24) * colour.a + 127) / 255;
                row[x] = (row[x] & 0x00ffffffu) | (a << 24);
            }
        }
        SDL_UnlockSurface(surface);
    }
    // Made so that the software renderer can blend it straight into the window's pixels.
    SDL_Texture* texture = nullptr;
    if (PictureAccess(renderer_) == SDL_TEXTUREACCESS_STREAMING &&
        surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
        texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, surface->w, surface->h);
        if (texture) SDL_UpdateTexture(texture, nullptr, surface->pixels, surface->pitch);
    } else {
        texture = SDL_CreateTextureFromSurface(renderer_, surface);
    }
    width = surface->w;
    height = surface->h;
    SDL_FreeSurface(surface);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

const TextCache::Laid* TextCache::Layout(std::string_view text, int pixelSize, bool bold,
                                         int maxWidth, int maxHeight, Align align,
                                         SDL_Color colour) {
    if (text.empty() || boldPath_.empty()) return nullptr;
    // The key is built in a string kept for it, so that a text found costs no allocation.
    std::string& key = key_;
    key.assign(text);
    key += '\x1f';
    AppendNumber(key, pixelSize);
    key += bold ? 'b' : 'r';
    AppendNumber(key, maxWidth);
    key += 'x';
    AppendNumber(key, maxHeight);
    key += static_cast<char>('0' + static_cast<int>(align));
    for (Uint8 c : {colour.r, colour.g, colour.b, colour.a}) {
        AppendNumber(key, c);
        key += ',';
    }
    auto it = laid_.find(key);
    if (it != laid_.end()) {
        it->second.lastUsed = frame_;
        return &it->second.laid;
    }

    // Fit: one line if it goes in; else wrapped if the rectangle has room for two lines;
    // else smaller. Each try shrinks by what the overflow asks for.
    int size = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    bool multiline = text.find('\n') != std::string_view::npos;
    Laid laid;
    for (int attempt = 0; attempt < 6; ++attempt) {
        TTF_Font* font = Font(bold, size);
        if (!font) return nullptr;
        int w = 0, h = 0;
        std::string s(text);
        TTF_SizeUTF8(font, s.c_str(), &w, &h);
        int lineHeight = TTF_FontLineSkip(font);
        bool fitsOneLine = !multiline && (maxWidth <= 0 || w <= maxWidth);
        bool wrap = !fitsOneLine && maxWidth > 0 &&
                    (multiline || maxHeight >= 2 * lineHeight || size <= kMinPixelSize);
        if (!fitsOneLine && !wrap && attempt < 5 && size > kMinPixelSize) {
            int smaller = static_cast<int>(std::floor(size * static_cast<float>(maxWidth) / w));
            size = std::max(kMinPixelSize, std::min(size - 1, smaller));
            continue;
        }
        int rw = 0, rh = 0;
        SDL_Texture* texture = Render(text, font, wrap ? maxWidth : 0, align, colour, rw, rh);
        if (!texture) return nullptr;
        bool last = attempt == 5 || size <= kMinPixelSize;
        if (wrap && maxHeight > 0 && rh > maxHeight && !last) {
            SDL_DestroyTexture(texture);
            float k = std::sqrt(static_cast<float>(maxHeight) / rh);
            size = std::max(kMinPixelSize, std::min(size - 1, static_cast<int>(size * k)));
            continue;
        }
        laid = Laid{texture, rw, rh, size};
        break;
    }
    if (!laid.texture) return nullptr;
    auto& entry = laid_[key];
    entry = Entry{laid, frame_};
    return &entry.laid;
}

void TextCache::EndFrame() {
    ++frame_;
    if (frame_ % 60 != 0) return;
    for (auto it = laid_.begin(); it != laid_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            SDL_DestroyTexture(it->second.laid.texture);
            it = laid_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace taxi::sdl
