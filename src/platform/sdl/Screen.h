#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Backend.h"
#include "platform/sdl/Art.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/SdlPointer.h"
#include "platform/sdl/Text.h"
#include "render/ScreenLayout.h"
#include "render/TownFrame.h"
#include "render/View.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace taxi {
class World;
namespace render {
class Promotion;
}
}  // namespace taxi

namespace taxi::sdl {

class Art;
class AudioDevice;
class TextCache;

// What the window and the browser's page share once SDL has a window and a renderer for
// them: the game's pictures, texts, drawing and sound in them, the pointer read from their
// events, and the steps of a frame that are the same in both (the start of a game frame, the
// game drawn and heard, a frame of a network's video). Each platform makes the window and the
// renderer in its own way and keeps its own clock; the screen closes them, and SDL's video,
// when it goes.
class Screen {
public:
    // `width` x `height`: the view, letterboxed into the window.
    Screen(int width, int height);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The window, as soon as it is made, and the renderer drawing into it.
    void SetWindow(SDL_Window* window) { window_ = window; }
    void SetRenderer(SDL_Renderer* renderer) { sdlRenderer_ = renderer; }
    // Makes what draws and plays the game: pictures smoothed when `smooth`, fonts looked for
    // in `fontFolders` in turn, the flat layer drawn as `ground` says, and the sound (the game
    // runs silent without an audio device, and says why once it is drawn).
    void Prepare(bool smooth, const std::vector<std::filesystem::path>& fontFolders,
                 GroundPath ground);

    // Paints `town` (render::PicturesOfTown of the world as its first frame will be drawn)
    // and `screens` (render::PicturesOfScreens of it), the latter as an Art that smooths when
    // `smooth` paints them and with the faces found in `fontFolders` (none: its texts are
    // laid out as they are drawn), on a thread of their own, so that they are painted while
    // the window opens; the first frame drawn takes them, painting itself those the thread
    // has not begun (and laying out texts it has not). Without a thread they are painted as
    // they are first drawn, as any other picture.
    void PaintAhead(render::TownPictures town, render::ScreenPictures screens = {},
                    bool smooth = false, std::vector<std::filesystem::path> fontFolders = {});

    SDL_Window* Window() const { return window_; }
    SDL_Renderer* SdlRenderer() const { return sdlRenderer_; }
    Renderer& Game() { return *renderer_; }
    AudioDevice* Audio() const { return audio_.get(); }
    SdlPointer& Pointer() { return pointer_; }
    const Art& Pictures() const { return *art_; }
    const TextCache& Texts() const { return *text_; }
    const char* RendererName() const;

    // The view in the window's coordinates (where the pointer's positions come from), and in
    // the renderer's output (its pixels).
    render::Letterbox WindowBox() const;
    render::Letterbox OutputBox() const;

    // Starts the world's frame with the view's size and the pointer's state for it;
    // `beforeWindow`: the window is not open yet (nor touched), and the pointer is where it
    // starts.
    void BeginGameFrame(World& world, PointerSample& pointer, bool beforeWindow = false);
    // Draws the game's frame and syncs its sound, with a tick as a control goes down; does
    // not present it. The first time, says what the game is missing (sound, fonts).
    void DrawGame(World& world);

    // A network's video: its sound begins (silent when the store says muted); a press or
    // release of the pointer goes to its controls (true when `e` was one); a frame of it is
    // drawn, with its sounds, and presented; when it ends its sound goes and the game's
    // pointer is let go.
    void BeginVideo(World& world);
    bool VideoPointer(const SDL_Event& e, render::Promotion& promotion) const;
    void DrawVideoFrame(render::Promotion& promotion);
    void EndVideo();

private:
    int width_, height_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Art> art_;
    std::unique_ptr<TextCache> text_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<AudioDevice> audio_;
    std::string audioError_;
    SdlPointer pointer_;

    // Takes the pictures painted ahead into the art and the flat layer's texels.
    void TakePaintedAhead();
    struct PaintingAhead;
    std::unique_ptr<PaintingAhead> ahead_;
    // While the game plays: the pictures of the screens shown and of those that may show next
    // (render::PicturesOfScreensAhead) that the art does not hold are painted on a thread of
    // their own, and offered to it once painted, and their texts laid out a few at a time, so
    // that a screen's first showing only takes them. The list is worked out again whenever
    // other screens show (once each set of them, until the scene is loaded again), and what
    // was offered and is no longer on it is let go.
    void LookAhead(World& world);
    std::unique_ptr<PaintingAhead> lookingAhead_;
    std::vector<SizedRequest> wantedSized_;
    std::vector<TextRequest> wantedTexts_;
    // The texts wanted and not held, laid out one a frame on the frame's own thread (fonts
    // on a thread of their own would cost more memory than their layout costs time).
    std::vector<TextRequest> textsToLay_;
#if !defined(TAXI_NO_THREADS)
    // The sets of screens shown (render::ScreensShownKey) listed since scene load number
    // `listedScene_`.
    std::array<uint64_t, 16> listedKey_{};
    int listedKeys_ = 0;
    long listedScene_ = -1;
#endif
    bool smooth_ = false;
    std::vector<std::filesystem::path> fontFolders_;
    bool drawnOnce_ = false;
    bool textErrorToSay_ = false;
    int drawnScene_ = -1;
    bool wasControlPressed_ = false;
};

}  // namespace taxi::sdl
