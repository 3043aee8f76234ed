#include "platform/sdl/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

#include "platform/sdl/GlFrameCopy.h"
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

// FreeType's library, which SDL_ttf keeps one of for every thread, is opened and closed,
// and opens and closes faces, under one lock; each thread then uses fonts of its own.
std::mutex& FontLibraryLock() {
    static std::mutex lock;
    return lock;
}
// The faces open on all threads that started the library, under that lock: it is started
// by the first and closed by the last, so that while the frame's thread lays texts out
// another thread's faces never write SDL_ttf's count of starts, which every layout reads.
int fontLibraryUsers = 0;

// A text drawn by `font` in `colour`, wrapped at `wrapWidth` pixels (0: one line), its
// opacity painted in.
SDL_Surface* RenderText(std::string_view text, TTF_Font* font, int wrapWidth, Align align,
                        SDL_Color colour) {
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
    return surface;
}

// `r` fitted into its rectangle: one line if it goes in; else wrapped if the rectangle has
// room for two lines; else smaller. Each try shrinks by what the overflow asks for. Null when
// no font could be had.
SDL_Surface* FitText(TextFaces& faces, const TextRequest& r, int& size) {
    const std::string_view text = r.text;
    size = std::clamp(r.pixelSize, kMinPixelSize, kMaxPixelSize);
    bool multiline = text.find('\n') != std::string_view::npos;
    for (int attempt = 0; attempt < 6; ++attempt) {
        TTF_Font* font = faces.Font(r.bold, size);
        if (!font) return nullptr;
        int w = 0, h = 0;
        std::string s(text);
        TTF_SizeUTF8(font, s.c_str(), &w, &h);
        int lineHeight = TTF_FontLineSkip(font);
        bool fitsOneLine = !multiline && (r.maxWidth <= 0 || w <= r.maxWidth);
        bool wrap = !fitsOneLine && r.maxWidth > 0 &&
                    (multiline || r.maxHeight >= 2 * lineHeight || size <= kMinPixelSize);
        if (!fitsOneLine && !wrap && attempt < 5 && size > kMinPixelSize) {
            int smaller = static_cast<int>(std::floor(size * static_cast<float>(r.maxWidth) / w));
            size = std::max(kMinPixelSize, std::min(size - 1, smaller));
            continue;
        }
        SDL_Surface* surface = RenderText(text, font, wrap ? r.maxWidth : 0, r.align, r.colour);
        if (!surface) return nullptr;
        const int rh = surface->h;
        bool last = attempt == 5 || size <= kMinPixelSize;
        if (wrap && r.maxHeight > 0 && rh > r.maxHeight && !last) {
            SDL_FreeSurface(surface);
            float k = std::sqrt(static_cast<float>(r.maxHeight) / rh);
            size = std::max(kMinPixelSize, std::min(size - 1, static_cast<int>(size * k)));
            continue;
        }
        return surface;
    }
    return nullptr;
}

// A texture of `pixels` (0xAARRGGBB, `pitch` bytes a row), made so that the software
// renderer can blend it straight into the window's pixels.
SDL_Texture* TextTexture(SDL_Renderer* renderer, void* pixels, int width, int height, int pitch) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                             PictureAccess(renderer), width, height);
    if (texture) {
        GiveBgraStorage(renderer, texture, width, height);
        SDL_UpdateTexture(texture, nullptr, pixels, pitch);
    }
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

// A texture of `rendered` (a text drawn opaque, 0xAARRGGBB) in `colour`: its glyphs' coverage
// is the same in any colour, so the text need not be drawn again for another one (a light
// text's shadow) or a translucent one. `recoloured` is room for the pixels on their way.
SDL_Texture* RecolouredTexture(SDL_Renderer* renderer, SDL_Surface* rendered, SDL_Color colour,
                               std::vector<uint32_t>& recoloured) {
    if (SDL_LockSurface(rendered) != 0) return nullptr;
    const int w = rendered->w, h = rendered->h;
    const uint32_t rgb = (uint32_t{colour.r} << 16) | (uint32_t{colour.g} << 8) | colour.b;
    const auto* pixels = static_cast<const Uint8*>(rendered->pixels);
    const bool sameColour =
        w > 0 && h > 0 && (*reinterpret_cast<const uint32_t*>(pixels) & 0x00ffffffu) == rgb;
    SDL_Texture* texture = nullptr;
    if (sameColour && colour.a == 255) {
        texture = TextTexture(renderer, rendered->pixels, w, h, rendered->pitch);
    } else {
        recoloured.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            const auto* from = reinterpret_cast<const uint32_t*>(
                pixels + static_cast<size_t>(y) * static_cast<size_t>(rendered->pitch));
            uint32_t* to = recoloured.data() + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                uint32_t a = from[x] >> 24;
                if (colour.a != 255) a = (a * colour.a + 127) / 255;
                to[x] = (sameColour ? from[x] & 0x00ffffffu : rgb) | (a << 24);
            }
        }
        texture = TextTexture(renderer, recoloured.data(), w, h, w * 4);
        recoloured.clear();
        recoloured.shrink_to_fit();
    }
    SDL_UnlockSurface(rendered);
    return texture;
}

}  // namespace

TextFaces::TextFaces(const std::vector<std::filesystem::path>& folders) {
    // The font library is started with the first face opened: SDL_ttf counts its starts in a
    // number each text's layout reads, so that it is written only where no other thread can
    // be laying a text out.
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

TextFaces::~TextFaces() {
    std::lock_guard lock(FontLibraryLock());
    for (Face* face : {&bold_, &regular_}) {
        if (face->font) TTF_CloseFont(face->font);
    }
    if (ttfReady_ && --fontLibraryUsers == 0) TTF_Quit();
}

TTF_Font* TextFaces::Font(bool bold, int pixelSize) {
    if (boldPath_.empty()) return nullptr;
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    Face& face = bold ? bold_ : regular_;
    if (!face.font) {
        {
            std::lock_guard lock(FontLibraryLock());
            if (!ttfReady_) {
                if (fontLibraryUsers == 0 && TTF_Init() != 0) {
                    error_ = std::string("cannot start the font library: ") + TTF_GetError();
                    boldPath_.clear();
                    return nullptr;
                }
                ++fontLibraryUsers;
                ttfReady_ = true;
            }
            face.font = TTF_OpenFont((bold ? boldPath_ : regularPath_).c_str(), pixelSize);
        }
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

bool TextFaces::LayOut(const TextRequest& request, LaidPixels& laid) {
    if (request.text.empty() || !Found()) return false;
    int size = 0;
    SDL_Surface* surface = FitText(*this, request, size);
    if (!surface) return false;
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        surface = argb;
        if (!surface) return false;
    }
    laid.width = surface->w;
    laid.height = surface->h;
    laid.pixelSize = size;
    laid.argb.resize(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h));
    if (SDL_LockSurface(surface) == 0) {
        for (int y = 0; y < surface->h; ++y) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(static_cast<const Uint8*>(surface->pixels) +
                                                  static_cast<size_t>(y) * surface->pitch);
            std::copy(row, row + surface->w,
                      laid.argb.begin() + static_cast<ptrdiff_t>(y) * surface->w);
        }
        SDL_UnlockSurface(surface);
    }
    SDL_FreeSurface(surface);
    return true;
}

TextCache::TextCache(SDL_Renderer* renderer, const std::vector<std::filesystem::path>& folders)
    : renderer_(renderer), faces_(folders) {}

TextCache::~TextCache() {
    ForgetRendered();
    for (auto& [key, e] : laid_) SDL_DestroyTexture(e.laid.texture);
}

void TextCache::ForgetRendered() {
    if (rendered_.surface) SDL_FreeSurface(rendered_.surface);
    rendered_ = Rendered{};
}

bool TextCache::Measure(std::string_view text, int pixelSize, bool bold, int& width, int& height) {
    TTF_Font* font = faces_.Font(bold, pixelSize);
    if (!font) return false;
    std::string s(text);
    if (TTF_SizeUTF8(font, s.c_str(), &width, &height) != 0) return false;
    return true;
}

const std::string& TextCache::KeyOf(std::string_view text, int pixelSize, bool bold, int maxWidth,
                                    int maxHeight, Align align, SDL_Color colour) {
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
    keyColourAt_ = key.size();
    for (Uint8 c : {colour.r, colour.g, colour.b, colour.a}) {
        AppendNumber(key, c);
        key += ',';
    }
    return key;
}

void TextCache::Offer(const TextRequest& r, LaidPixels laid, long frames) {
    const std::string& key =
        KeyOf(r.text, r.pixelSize, r.bold, r.maxWidth, r.maxHeight, r.align, r.colour);
    if (laid_.contains(key)) return;
    if (auto known = offered_.find(key); known != offered_.end()) {
        known->second.until = std::max(known->second.until, frame_ + frames);
        return;
    }
    offered_.emplace(key, Offered{std::move(laid), frame_ + frames});
}

void LaidPixels::Pack() {
    if (argb.empty()) return;
    const uint32_t colour = argb[0] & 0x00ffffffu;
    if (!std::all_of(argb.begin(), argb.end(),
                     [colour](uint32_t p) { return (p & 0x00ffffffu) == colour; })) {
        return;
    }
    rgb = colour;
    alpha.resize(argb.size());
    std::transform(argb.begin(), argb.end(), alpha.begin(),
                   [](uint32_t p) { return static_cast<uint8_t>(p >> 24); });
    argb.clear();
    argb.shrink_to_fit();
}

const uint32_t* LaidPixels::Argb(std::vector<uint32_t>& room) const {
    if (alpha.empty()) return argb.data();
    room.resize(alpha.size());
    std::transform(alpha.begin(), alpha.end(), room.begin(),
                   [this](uint8_t a) { return rgb | (uint32_t{a} << 24); });
    return room.data();
}

bool TextCache::LayOutAhead(const TextRequest& request, long frames) {
    LaidPixels laid;
    if (!faces_.LayOut(request, laid)) return false;
    laid.Pack();
    Offer(request, std::move(laid), frames);
    return true;
}

bool TextCache::Holds(const TextRequest& r) {
    const std::string& key =
        KeyOf(r.text, r.pixelSize, r.bold, r.maxWidth, r.maxHeight, r.align, r.colour);
    return laid_.contains(key) || offered_.contains(key);
}

void TextCache::KeepOffered(const std::vector<TextRequest>& wanted) {
    std::vector<std::string> keys;
    keys.reserve(wanted.size());
    for (const TextRequest& r : wanted) {
        keys.push_back(
            KeyOf(r.text, r.pixelSize, r.bold, r.maxWidth, r.maxHeight, r.align, r.colour));
    }
    std::erase_if(offered_, [&](const auto& o) {
        return std::find(keys.begin(), keys.end(), o.first) == keys.end();
    });
}

const TextCache::Laid* TextCache::Layout(std::string_view text, int pixelSize, bool bold,
                                         int maxWidth, int maxHeight, Align align,
                                         SDL_Color colour) {
    if (text.empty() || !faces_.Found()) return nullptr;
    const std::string& key = KeyOf(text, pixelSize, bold, maxWidth, maxHeight, align, colour);
    auto it = laid_.find(key);
    if (it != laid_.end()) {
        it->second.lastUsed = frame_;
        return &it->second.laid;
    }

    Laid laid;
    if (auto offered = offered_.find(key); offered != offered_.end()) {
        // Laid out ahead: only its texture is made here.
        LaidPixels& p = offered->second.laid;
        laid = Laid{TextTexture(renderer_, const_cast<uint32_t*>(p.Argb(recoloured_)), p.width,
                                p.height, p.width * 4),
                    p.width, p.height, p.pixelSize};
        recoloured_.clear();
        recoloured_.shrink_to_fit();
        offered_.erase(offered);
    } else if (rendered_.surface &&
               std::string_view(key).substr(0, keyColourAt_) == rendered_.fit) {
        // The text just drawn, in another colour.
        SDL_Surface* surface = rendered_.surface;
        laid = Laid{RecolouredTexture(renderer_, surface, colour, recoloured_), surface->w,
                    surface->h, rendered_.pixelSize};
        // A text has one shadow.
        ForgetRendered();
    } else {
        ForgetRendered();
        // Drawn opaque, its opacity painted in as its texture is made, and kept for the same
        // text in another colour next.
        const TextRequest request{std::string(text),
                                  pixelSize,
                                  bold,
                                  maxWidth,
                                  maxHeight,
                                  align,
                                  SDL_Color{colour.r, colour.g, colour.b, 255}};
        int size = 0;
        SDL_Surface* surface = FitText(faces_, request, size);
        if (!surface) return nullptr;
        if (surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
            laid = Laid{RecolouredTexture(renderer_, surface, colour, recoloured_), surface->w,
                        surface->h, size};
            rendered_.fit.assign(key, 0, keyColourAt_);
            rendered_.surface = surface;
            rendered_.pixelSize = size;
        } else {
            // Another format (whose opacity is not painted in) is made a texture as it is.
            SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
            if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            laid = Laid{texture, surface->w, surface->h, size};
            SDL_FreeSurface(surface);
        }
    }
    if (!laid.texture) return nullptr;
    auto& entry = laid_[key];
    entry = Entry{laid, frame_};
    return &entry.laid;
}

void TextCache::EndFrame() {
    ForgetRendered();
    ++frame_;
    std::erase_if(offered_, [this](const auto& o) { return o.second.until < frame_; });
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
