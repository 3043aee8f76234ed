#pragma once

// Texts drawn with SDL2_ttf in the game's bold and regular sans-serif faces. Each text is
// laid out once (fitted into its rectangle: wrapped onto more lines where there is room,
// else made smaller) and kept as a texture in its colour, drawn as it is; texts not drawn for
// a while are let go.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <SDL_pixels.h>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace taxi::sdl {

enum class Align { Left, Center, Right };

// A text as TextCache::Layout() is asked for it.
struct TextRequest {
    std::string text;
    int pixelSize = 0;
    bool bold = false;
    int maxWidth = 0, maxHeight = 0;
    Align align = Align::Center;
    SDL_Color colour{255, 255, 255, 255};
    bool operator==(const TextRequest& o) const {
        return text == o.text && pixelSize == o.pixelSize && bold == o.bold &&
               maxWidth == o.maxWidth && maxHeight == o.maxHeight && align == o.align &&
               colour.r == o.colour.r && colour.g == o.colour.g && colour.b == o.colour.b &&
               colour.a == o.colour.a;
    }
};

// A text laid out away from the renderer (ahead, on another thread): its pixels, 0xAARRGGBB a
// row, and the size it ended up at.
struct LaidPixels {
    int width = 0, height = 0, pixelSize = 0;
    std::vector<uint32_t> argb;
    // Packed (a text kept for a while): every pixel `rgb` with its opacity in `alpha`, and
    // `argb` empty.
    std::vector<uint8_t> alpha;
    uint32_t rgb = 0;
    // Packs the pixels when they are all of one colour.
    void Pack();
    // The pixels, 0xAARRGGBB a row: `argb`, or unpacked into `room`.
    const uint32_t* Argb(std::vector<uint32_t>& room) const;
};

// The game's two faces as one thread opens them for itself (a font is never used by two
// threads), each opened once and set to the size asked for.
class TextFaces {
public:
    // Looks for DejaVuSans-Bold.ttf and DejaVuSans.ttf in each of `folders` in turn.
    explicit TextFaces(const std::vector<std::filesystem::path>& folders);
    ~TextFaces();
    TextFaces(const TextFaces&) = delete;
    TextFaces& operator=(const TextFaces&) = delete;

    // Empty when both faces were found.
    const std::string& Error() const { return error_; }
    bool Found() const { return !boldPath_.empty(); }
    // The face set to `pixelSize`; null when it cannot be opened.
    TTF_Font* Font(bool bold, int pixelSize);
    // `request` laid out as TextCache::Layout() lays it out, into `laid`; false when it
    // cannot be (an empty text, no font).
    bool LayOut(const TextRequest& request, LaidPixels& laid);

private:
    struct Face {
        TTF_Font* font = nullptr;
        int pixelSize = 0;
    };
    std::string boldPath_, regularPath_;
    std::string error_;
    bool ttfReady_ = false;
    Face bold_, regular_;
};

class TextCache {
public:
    struct Laid {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;  // pixels
        int pixelSize = 0;          // the size the text ended up at
    };

    // Looks for DejaVuSans-Bold.ttf and DejaVuSans.ttf in each of `folders` in turn.
    TextCache(SDL_Renderer* renderer, const std::vector<std::filesystem::path>& folders);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Empty when both faces were found.
    const std::string& Error() const { return faces_.Error(); }

    // `text` in `colour` at `pixelSize`, fitted into `maxWidth` x `maxHeight` pixels. Null
    // for an empty text or when no font could be opened.
    const Laid* Layout(std::string_view text, int pixelSize, bool bold, int maxWidth, int maxHeight,
                       Align align, SDL_Color colour = {255, 255, 255, 255});
    // Lets go of texts not laid out during the last few hundred frames.
    void EndFrame();
    size_t CachedCount() const { return laid_.size(); }
    // A text laid out elsewhere (ahead, on another thread) for Layout() to take as it is
    // first asked for it, in place of laying it out. Those not asked for within `frames`
    // frames are let go.
    static constexpr long kOfferedFrames = 10;
    void Offer(const TextRequest& request, LaidPixels laid, long frames = kOfferedFrames);
    size_t OfferedCount() const { return offered_.size(); }
    // Lays `request` out and offers it, as if laid out elsewhere: for a text to be drawn
    // later, laid out in a frame with time to spare. False when it cannot be.
    bool LayOutAhead(const TextRequest& request, long frames);
    // Whether Layout() has `request` without laying it out (kept, or offered).
    bool Holds(const TextRequest& request);
    // Lets go of the texts offered that `wanted` does not ask for.
    void KeepOffered(const std::vector<TextRequest>& wanted);

    // The size a text takes on one line at `pixelSize`.
    bool Measure(std::string_view text, int pixelSize, bool bold, int& width, int& height);

private:
    // The key of a text, built in key_.
    const std::string& KeyOf(std::string_view text, int pixelSize, bool bold, int maxWidth,
                             int maxHeight, Align align, SDL_Color colour);

    struct Entry {
        Laid laid;
        long lastUsed = 0;
    };

    SDL_Renderer* renderer_;
    TextFaces faces_;
    std::unordered_map<std::string, Entry> laid_;
    struct Offered {
        LaidPixels laid;
        long until = 0;  // let go after this frame
    };
    std::unordered_map<std::string, Offered> offered_;
    std::string key_;         // the last lookup's key, its room kept for the next
    size_t keyColourAt_ = 0;  // where its colour begins: before it, how the text is fitted
    long frame_ = 0;
    // The last text drawn, opaque, as it was fitted (its key up to its colour): a text is
    // often laid out again at once in another colour (a light text, then its shadow), and
    // its glyphs' coverage does not depend on the colour. Kept until another text is drawn
    // or the frame ends.
    struct Rendered {
        std::string fit;
        SDL_Surface* surface = nullptr;
        int pixelSize = 0;
    };
    Rendered rendered_;
    std::vector<uint32_t> recoloured_;  // a text's pixels in another colour on their way
    void ForgetRendered();
};

}  // namespace taxi::sdl
