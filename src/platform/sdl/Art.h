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
struct SDL_Rect;
struct SDL_Surface;

namespace taxi::sdl {

class DeferredPixels;

// A picture painted at exactly its size, as Art::Sized() is asked for it.
struct SizedRequest {
    std::string name;
    int frame = 0, width = 0, height = 0;
    float radius = -1, margin = -1;
    uint32_t tint = 0xffffffffu;
    bool narrow = false;
    bool operator==(const SizedRequest&) const = default;
};

// A sized picture's pixels painted away from the renderer (ahead, on another thread): those
// Art::Sized() would hand its texture, `columns` to a row (its width, or with its middle kept
// as a strip, `left` + `strip` + `right`).
// A row the same as the one above it is kept once: `argb` holds the rows that differ from the
// one above, each standing for `repeats` rows (every row kept when `repeats` is empty).
struct SizedPixels {
    bool smooth = false;  // painted for an Art that filters its textures
    int columns = 0, rows = 0;
    int left = 0, strip = 0, right = 0;
    std::vector<uint32_t> argb;
    std::vector<int> repeats;
    // Copies rows `y` to `y + count` to `to`, `columns` pixels a row.
    void WriteRows(int y, int count, uint32_t* to) const;
    size_t Bytes() const { return argb.size() * 4 + repeats.size() * sizeof(int); }
};
// Paints `request` as an Art made with `smooth` paints it in Sized(). Touches nothing of SDL's,
// so that any thread may.
SizedPixels PaintSized(const SizedRequest& request, bool smooth);

class Art {
public:
    // New sizes Sized() paints in a frame.
    static constexpr int kSizedPerFrame = 3;

    struct Texture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        const art::PictureInfo* info = nullptr;
        // A wide sized picture whose middle columns are all alike keeps only `left` columns,
        // a strip of `strip` of its middle ones and `right` columns: CopyTexture() draws the
        // strip as many times as the middle needs. 0: the texture holds every column.
        int left = 0, strip = 0, right = 0;
        // Columns `opaqueLeft` to `width - opaqueRight` of rows `opaqueFrom` to `opaqueTo` of
        // the picture (a shape stretched across a screen) are all opaque: drawn over
        // something at its size, it covers that there.
        int opaqueFrom = 0, opaqueTo = 0;
        int opaqueLeft = 0, opaqueRight = 0;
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
    // Pictures painted elsewhere (ahead, on another thread) for Get() and Sized() to take as
    // they are first asked for, in place of painting them: a sized one still counts as one of
    // the frame's new sizes, as if painted then, so that every frame shows what it would have.
    // Those not asked for within `frames` frames are let go (by name: within the first few).
    static constexpr long kOfferedFrames = 10;
    void Offer(std::string_view name, int frame, art::Canvas canvas);
    void OfferSized(const SizedRequest& request, SizedPixels pixels, long frames = kOfferedFrames);
    size_t OfferedCount() const { return offered_.size() + offeredSized_.size(); }
    // Bytes of the sized pictures offered and not yet taken.
    size_t OfferedBytes() const { return offeredBytes_; }
    // Whether Sized() would have `request` without painting it (kept, or offered), and
    // whether Get() has picture `name` already.
    bool HoldsSized(const SizedRequest& request);
    bool Holds(std::string_view name, int frame = 0);
    // Lets go of the sized pictures offered that `wanted` does not ask for.
    void KeepOffered(const std::vector<SizedRequest>& wanted);
    size_t TextureCount() const { return textures_.size(); }
    size_t SizedCount() const { return sized_.size(); }
    // Bytes of the sized pictures' pixels kept.
    size_t SizedBytes() const { return sizedBytes_; }

private:
    struct SizedEntry;
    // Lets go of large sized pictures not drawn for a frame or two, and with `small` of the
    // others not drawn for a while.
    void LetGoOfUnused(bool small);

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
    std::unordered_map<std::string, art::Canvas> offered_;
    struct OfferedEntry {
        SizedPixels pixels;
        long until = 0;  // let go after this frame
    };
    std::unordered_map<std::string, OfferedEntry> offeredSized_;
    size_t offeredBytes_ = 0;
    void LetGoOfOffered(std::unordered_map<std::string, OfferedEntry>::iterator offered);
    // The key of a picture for Get(), and of a sized one, built in key_.
    const std::string& KeyOf(std::string_view name, int frame);
    const std::string& SizedKeyOf(std::string_view name, int frame, int width, int height,
                                  float radius, float margin, uint32_t tint, bool narrow);
};

// What CopyTexture() does with the pixels of its `hole`: leaves them undrawn, for what is
// drawn over them next covers them, or copies them without blending, for the texture is
// opaque there (see CoveredBy()), which spares OpenGL reading what lies under them.
enum class HoleIs { LeftOut, Opaque };

// Draws `texture` into `to`, a strip kept for its middle as often as the middle needs; with
// `target` (the software renderer's pixels), unscaled pieces are blended straight into it.
// `hole` (output pixels) is drawn as `inside` says where the texture is drawn at its size at
// whole pixels of an unscaled output; an opaque hole is drawn otherwise only by OpenGL. With
// `deferred` (gathering what is drawn into `target`), the pieces are gathered there.
void CopyTexture(SDL_Renderer* renderer, const Art::Texture& texture, const SDL_FRect& to,
                 SDL_Surface* target = nullptr, const SDL_Rect* hole = nullptr,
                 DeferredPixels* deferred = nullptr, HoleIs inside = HoleIs::LeftOut);
// The pixels that `texture` drawn into `to` at its size with no modulation (colour and
// opacity 255) covers, replacing what was there: its opaque middle. False when it covers
// none for sure.
bool CoveredBy(const Art::Texture& texture, const SDL_FRect& to, SDL_Rect& covered);

}  // namespace taxi::sdl
