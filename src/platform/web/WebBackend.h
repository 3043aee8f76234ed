#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/Backend.h"
#include "platform/sdl/Screen.h"
#include "platform/sdl/VideoPlayer.h"
#include "render/Promotion.h"
#include "render/View.h"

union SDL_Event;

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
// only after a gesture: the first touch, click or key starts it. A network's video plays over
// the game, an animation frame at a time, as in the window (sdl::VideoPlayer): meanwhile
// the game gets no frames and no input.
class WebBackend : public Backend {
public:
    // Opens the canvas; null with `error` set when it cannot.
    static std::unique_ptr<WebBackend> Open(const PageOptions& options, std::string& error);
    ~WebBackend() override;
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    // Handles the events that came since the last frame (and plays a frame of a network's
    // video, if one is on); true when a game frame should run now.
    bool Ready(World& world);
    // The ad networks' videos (VideoPlayer.h): HouseAds begins them, the page plays them.
    sdl::VideoPlayer& Videos() { return videos_; }
    bool NextFrame(World& world, double& realDeltaTime, PointerSample& pointer) override;
    void Present(World& world) override;

    void HandleEvent(const SDL_Event& event);
    bool PlayingVideo() const { return promotion_.has_value(); }
    bool Hidden() const { return hidden_; }
    render::Letterbox WindowBox() const { return screen_.WindowBox(); }
    render::Letterbox OutputBox() const { return screen_.OutputBox(); }

private:
    explicit WebBackend(const PageOptions& options);
    // One animation frame of the video on: the pointer's presses go to its close control.
    void VideoFrame(World& world, const std::vector<SDL_Event>& events);
    void EndVideo();

    PageOptions options_;
    sdl::Screen screen_;

    bool quit_ = false;
    bool hidden_ = false;
    bool resumed_ = false;  // the page was hidden since the last frame

    double lastFrameMs_ = 0;
    double frameBeganMs_ = 0;
    long framesRun_ = 0;
    bool presentedOnce_ = false;

    sdl::VideoPlayer videos_;
    std::optional<render::Promotion> promotion_;
    HouseVideo video_;
    double lastVideoMs_ = 0;
};

}  // namespace taxi::web
