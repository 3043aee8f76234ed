#pragma once

// Texts drawn with SDL2_ttf in the game's bold and regular sans-serif faces. Each text is
// laid out once (fitted into its rectangle: wrapped onto more lines where there is room,
// else made smaller) and kept as a texture in its colour, drawn as it is; texts not drawn for
// a while are let go.

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <SDL_pixels.h>

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace taxi::sdl {

enum class Align { Left, Center, Right };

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
    const std::string& Error() const { return error_; }

    // `text` in `colour` at `pixelSize`, fitted into `maxWidth` x `maxHeight` pixels. Null
    // for an empty text or when no font could be opened.
    const Laid* Layout(std::string_view text, int pixelSize, bool bold, int maxWidth, int maxHeight,
                       Align align, SDL_Color colour = {255, 255, 255, 255});
    // Lets go of texts not laid out during the last few hundred frames.
    void EndFrame();
    size_t CachedCount() const { return laid_.size(); }

    // The size a text takes on one line at `pixelSize`.
    bool Measure(std::string_view text, int pixelSize, bool bold, int& width, int& height);

private:
    TTF_Font* Font(bool bold, int pixelSize);
    SDL_Texture* Render(std::string_view text, TTF_Font* font, int wrapWidth, Align align,
                        SDL_Color colour, int& width, int& height);

    struct Entry {
        Laid laid;
        long lastUsed = 0;
    };
    // A face opened once and set to the size asked for (each size opened as a font of its
    // own would keep its own copy of the face's tables and caches).
    struct Face {
        TTF_Font* font = nullptr;
        int pixelSize = 0;
    };

    SDL_Renderer* renderer_;
    std::string boldPath_, regularPath_;
    std::string error_;
    bool ttfReady_ = false;
    std::unordered_map<std::string, Entry> laid_;
    std::string key_;  // the last lookup's key, its room kept for the next
    Face bold_, regular_;
    long frame_ = 0;
};

}  // namespace taxi::sdl
