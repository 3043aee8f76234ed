#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/Backend.h"
#include "render/PointerTracker.h"
#include "render/View.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace taxi::sdl {
class Art;
class AudioDevice;
class Renderer;
class TextCache;
}  // namespace taxi::sdl

namespace taxi::web {

struct PageOptions {
    int width = 720, height = 1280;  // the view, letterboxed into the page
    std::filesystem::path content;   // looked in for fonts
    bool frameTimes = false;         // a "frame" event in the trace for every frame
    bool groundInRows = false;       // the ground painted row by row, as on the desktop
    double startedMs = 0;            // the page's clock when the game's code began
};

// The game in a browser page: SDL drawing through WebGL into a canvas that fills the page,
// touch (or the mouse) as the pointer, sound through the page's audio. The browser calls
// each frame; nothing here waits. While the page is hidden no frame runs and no sound plays
// (Hidden() says so; the sound is stopped by the page itself, as frames do not run then), and
// the game carries on from where it was, without a jump in game time. Browsers start sound
// only after a gesture: the first touch, click or key starts it.
class WebBackend : public Backend {
public:
    // Opens the canvas; null with `error` set when it cannot.
    static std::unique_ptr<WebBackend> Open(const PageOptions& options, std::string& error);
    ~WebBackend() override;
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    // Handles the events that came since the last frame; true when a frame should run now.
    bool Ready();
    bool NextFrame(World& world, double& realDeltaTime, PointerSample& pointer) override;
    void Present(World& world) override;

    void HandleEvent(const SDL_Event& event);
    bool Hidden() const { return hidden_; }
    render::Letterbox WindowBox() const;
    render::Letterbox OutputBox() const;

private:
    explicit WebBackend(const PageOptions& options);

    PageOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<sdl::Art> art_;
    std::unique_ptr<sdl::TextCache> text_;
    std::unique_ptr<sdl::Renderer> renderer_;
    std::unique_ptr<sdl::AudioDevice> audio_;
    std::string audioError_;

    render::PointerTracker pointer_;
    long fingerId_ = -1;
    bool quit_ = false;
    bool hidden_ = false;
    bool resumed_ = false;  // the page was hidden since the last frame

    double lastFrameMs_ = 0;
    double frameBeganMs_ = 0;
    long framesRun_ = 0;
    bool presentedOnce_ = false;
    int drawnScene_ = -1;
    bool wasControlPressed_ = false;
};

}  // namespace taxi::web
