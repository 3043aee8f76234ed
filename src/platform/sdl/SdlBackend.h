#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/Backend.h"
#include "platform/sdl/Screen.h"
#include "render/View.h"

struct SDL_Window;
union SDL_Event;

namespace taxi::sdl {

class VideoPlayer;

struct WindowOptions {
    int width = 720, height = 1280;  // the view, and the window's first size
    bool sizeChosen = false;         // else the window shrinks to fit a smaller screen
    std::string renderer = "auto";   // "auto", "software" or "opengl"
    bool vsync = true;
    std::filesystem::path content;  // looked in for fonts before the system's
    // Saved after frame `frames`, or of the last frame when the game ends without a count.
    std::optional<std::filesystem::path> screenshot;
    long frames = 0;          // stop after this many frames (0: when closed)
    bool frameTimes = false;  // a "frame" event in the trace for every frame
    std::string title = "Taxi Town";
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// The game in a window: SDL video, input, audio and a clock. Frames wait for the game's
// target frame rate (and the display's vertical sync where there is one); while the window
// is minimised, hidden or in the background no frames run and no sound plays, and the game
// carries on from where it was, without a jump in game time.
class SdlBackend : public Backend {
public:
    // Exit status for a machine without a display.
    static constexpr int kNoDisplay = 2;

    // Opens the window; null with `error` (one line) and `status` set when it cannot.
    static std::unique_ptr<SdlBackend> Open(const WindowOptions& options, std::string& error,
                                            int& status);
    // The backend with its window not open yet (no frame runs until OpenWindow(), but see
    // BeginBeforeWindow()).
    static std::unique_ptr<SdlBackend> Create(const WindowOptions& options);
    // Opens the window; false with `error` (one line) and `status` set when it cannot.
    bool OpenWindow(std::string& error, int& status);
    // The first frame may begin before the window opens: its NextFrame() reads no events,
    // keeps no pace and touches nothing OpenWindow() does, so that the world's first update
    // can run on another thread while OpenWindow() runs on this one. Present() it once the
    // window is open.
    void BeginBeforeWindow();
    // Paints the pictures the first frame of `world` takes, the town's and the screens', on a
    // thread of their own while the window opens (Screen::PaintAhead): the screens' for the
    // window's size asked for, drawn by the renderer asked for.
    void PaintAhead(World& world);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    bool NextFrame(World& world, double& realDeltaTime, PointerSample& pointer) override;
    void Present(World& world) override;

    // Handles one event as the frame loop would (tests push their own).
    void HandleEvent(const SDL_Event& event);
    bool Paused() const { return minimised_ || hidden_ || unfocused_; }
    // Set when a screenshot was asked for and could not be written.
    const std::string& ScreenshotError() const { return screenshotError_; }
    bool ScreenshotTaken() const { return screenshotTaken_; }
    // The view in the window's coordinates (where the pointer's positions come from).
    render::Letterbox WindowBox() const { return screen_.WindowBox(); }
    render::Letterbox OutputBox() const { return screen_.OutputBox(); }
    const char* RendererName() const { return screen_.RendererName(); }
    SDL_Window* Window() const { return screen_.Window(); }
    bool HasSound() const { return screen_.Audio() != nullptr; }
    // Plays the ad networks' videos over the game (VideoPlayer.h).
    VideoPlayer& Videos() { return *videos_; }
    // The pictures and texts made so far, for benchmarks that tell the frames that made one.
    const Art& Pictures() const { return screen_.Pictures(); }
    const TextCache& Texts() const { return screen_.Texts(); }

private:
    explicit SdlBackend(const WindowOptions& options);
    void Pump();
    void WaitWhilePaused();
    void SetAudioPaused(bool paused);
    bool SaveScreenshot();
    void ScreenshotAtEnd(World& world);
    // Plays the video a network began, then lets the game go on (VideoPlayer.cpp).
    void PlayVideo(World& world);

    WindowOptions options_;
    Screen screen_;
    std::unique_ptr<VideoPlayer> videos_;
    bool vsync_ = false;

    bool quit_ = false;
    bool minimised_ = false, hidden_ = false, unfocused_ = false;
    bool audioPaused_ = false;
    bool resumed_ = false;  // the window was away since the last frame

    uint64_t lastFrame_ = 0;  // performance counter at the start of the last frame
    uint64_t frameBegan_ = 0;
    uint64_t windowOpened_ = 0;  // performance counter as the window was ready
    bool firstFrameAhead_ = false;
    long framesRun_ = 0;
    bool presentedOnce_ = false;
    bool screenshotTaken_ = false;
    std::string screenshotError_;
};

// Whether OpenGL might be drawn by a graphics processor here: some graphics device under
// `dev` (dri/renderD*, dri/card*, nvidia0), and `alwaysSoftware` (LIBGL_ALWAYS_SOFTWARE) unset
// or "0". When not, `--renderer auto` draws in software without trying OpenGL at all.
bool MayDrawOnGraphicsProcessor(const std::filesystem::path& dev, const char* alwaysSoftware);

}  // namespace taxi::sdl
