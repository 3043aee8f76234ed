#include "platform/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "art/Pictures.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "platform/sdl/Art.h"
#include "platform/sdl/AudioDevice.h"
#include "platform/sdl/FrameClock.h"
#include "platform/sdl/VideoPlayer.h"
#include "render/Png.h"

namespace taxi::sdl {

namespace {

// The frame time of the very first frame, and of the first one after a pause.
constexpr double kNominalFrame = 1.0 / 60.0;
// With vertical sync the display paces frames; our own wait stops this short of the
// target, so that the two never add up to a skipped refresh.
constexpr double kVsyncSlack = 0.002;

bool IsInvisibleDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// The window's icon: the classic taxi.
void SetIcon(SDL_Window* window) {
    art::IconPixels icon = art::PaintWindowIcon();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        icon.argb.data(), icon.size, icon.size, 32, icon.size * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

// Where the game's faces are looked for, in turn.
std::vector<std::filesystem::path> FontFolders(const std::filesystem::path& content) {
    return {content / "fonts", "/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF",
            "/usr/local/share/fonts"};
}

}  // namespace

SdlBackend::SdlBackend(const WindowOptions& options)
    : options_(options),
      screen_(options.width, options.height),
      videos_(std::make_unique<VideoPlayer>()) {}

namespace {

// True when the renderer draws through an OpenGL that runs on the processor (Mesa's llvmpipe,
// softpipe or swrast), as on a machine with no graphics processor.
bool IsProcessorDrawnOpenGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString(kGlRenderer);
    if (!name) return false;
    std::string text(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (text.find(soft) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

bool MayDrawOnGraphicsProcessor(const std::filesystem::path& dev, const char* alwaysSoftware) {
    if (alwaysSoftware && *alwaysSoftware && std::string_view(alwaysSoftware) != "0") return false;
    std::error_code ec;
    if (std::filesystem::exists(dev / "nvidia0", ec)) return true;
    for (const auto& entry : std::filesystem::directory_iterator(dev / "dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("renderD") || name.starts_with("card")) return true;
    }
    return false;
}

std::unique_ptr<SdlBackend> SdlBackend::Open(const WindowOptions& options, std::string& error,
                                             int& status) {
    std::unique_ptr<SdlBackend> b = Create(options);
    if (!b->OpenWindow(error, status)) return nullptr;
    return b;
}

std::unique_ptr<SdlBackend> SdlBackend::Create(const WindowOptions& options) {
    return std::unique_ptr<SdlBackend>(new SdlBackend(options));
}

bool SdlBackend::OpenWindow(std::string& error, int& status) {
    const WindowOptions& options = options_;
    status = 1;
    if (screen_.Window()) return true;
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    bool driverChosen = chosen && *chosen;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display to open a window on (") + SDL_GetError() +
                "); to play without one, run: taxi sim --autoplay";
        status = kNoDisplay;
        return false;
    }
    // Without a display SDL quietly falls back to drivers that show nothing; only a
    // deliberate choice of one (tests, benchmarks) counts as a window.
    if (!driverChosen && IsInvisibleDriver(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = "no display to open a window on; to play without one, run: taxi sim --autoplay";
        status = kNoDisplay;
        return false;
    }

    int w = std::max(options.width, 1), h = std::max(options.height, 1);
    if (!options.sizeChosen) {
        // A phone-shaped window taller than the screen would be cut; shrink it, shape kept.
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && usable.w > 0) {
            float k = std::min({1.0f, usable.h * 0.94f / h, usable.w * 0.94f / w});
            w = std::max(1, static_cast<int>(std::lround(w * k)));
            h = std::max(1, static_cast<int>(std::lround(h * k)));
        }
    }
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                         h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return false;
    }
    screen_.SetWindow(window);

    Uint32 flags = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    // The software renderer draws into the window's own pixels; left to itself SDL would
    // show those through an OpenGL texture, which costs more than all of the drawing on a
    // machine without a graphics processor.
    auto software = [&] {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | flags);
    };
    SDL_Renderer* renderer = nullptr;
    // With no graphics device at all, OpenGL could only be drawn by the processor: "auto"
    // goes straight to software rather than making an OpenGL renderer to find that out.
    if (options.renderer == "software" ||
        (options.renderer == "auto" &&
         !MayDrawOnGraphicsProcessor("/dev", std::getenv("LIBGL_ALWAYS_SOFTWARE")))) {
        renderer = software();
    } else {
        if (options.renderer == "opengl") SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | flags);
        // An OpenGL that is itself drawn by the processor is slower than the software
        // renderer and holds far more memory: on such a machine "auto" draws in software.
        if (renderer && options.renderer == "auto" && IsProcessorDrawnOpenGl(renderer)) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
        if (!renderer && options.renderer == "auto") renderer = software();
    }
    if (!renderer) {
        error = std::string("cannot draw into the window (") + options.renderer +
                " renderer): " + SDL_GetError();
        return false;
    }
    screen_.SetRenderer(renderer);
    SDL_RendererInfo info;
    bool softwareDrawing = true;
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        softwareDrawing =
            (info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::strcmp(info.name, "software") == 0;
    }

    screen_.Prepare(!softwareDrawing, FontFolders(options.content), GroundPath::Rows);
    lastFrame_ = SDL_GetPerformanceCounter();
    windowOpened_ = lastFrame_;
    return true;
}

void SdlBackend::PaintAhead(World& world) {
    // The window is the view's size unless the display is too small for it, and the software
    // renderer draws unsmoothed: should either turn out otherwise, the screens' pictures
    // painted ahead are not those the frame asks for, and it paints its own.
    const Vec2 view{static_cast<float>(options_.width), static_cast<float>(options_.height)};
    const bool software =
        options_.renderer == "software" ||
        (options_.renderer == "auto" &&
         !MayDrawOnGraphicsProcessor("/dev", std::getenv("LIBGL_ALWAYS_SOFTWARE")));
    screen_.PaintAhead(
        render::PicturesOfTown(world),
        render::PicturesOfScreens(world, render::FitView(view, view), Art::kSizedPerFrame),
        !software, FontFolders(options_.content));
}

void SdlBackend::BeginBeforeWindow() {
    firstFrameAhead_ = true;
    // Read here, so that the frame's own thread calls nothing of SDL's.
    frameBegan_ = SDL_GetPerformanceCounter();
}

SdlBackend::~SdlBackend() = default;

void SdlBackend::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            quit_ = true;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            hidden_ = true;
            screen_.Pointer().Cancel();
            resumed_ = true;
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            hidden_ = false;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                    minimised_ = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    minimised_ = false;
                    break;
                case SDL_WINDOWEVENT_HIDDEN:
                    hidden_ = true;
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                    hidden_ = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    unfocused_ = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    unfocused_ = false;
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    quit_ = true;
                    break;
                default:
                    break;
            }
            // A pointer held as the game went away is let go, and the time away does not
            // count as game time.
            if (Paused()) {
                screen_.Pointer().Cancel();
                resumed_ = true;
            }
            break;
        default:
            screen_.Pointer().Handle(e, screen_.Window());
            break;
    }
}

void SdlBackend::Pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
}

void SdlBackend::SetAudioPaused(bool paused) {
    if (!screen_.Audio() || paused == audioPaused_) return;
    screen_.Audio()->SetPaused(paused);
    audioPaused_ = paused;
}

void SdlBackend::WaitWhilePaused() {
    if (!Paused() || quit_) return;
    SetAudioPaused(true);
    while (Paused() && !quit_) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 250)) {
            HandleEvent(e);
            Pump();
        }
    }
    SetAudioPaused(false);
}

void SdlBackend::ScreenshotAtEnd(World& world) {
    // Without a frame count the picture is of the last frame: drawn once more, as it was.
    if (!options_.screenshot || screenshotTaken_ || options_.frames > 0 || !presentedOnce_) return;
    screen_.Game().Draw(world, OutputBox(), 0);
    screenshotTaken_ = true;
    if (!SaveScreenshot()) world.Services().LogError(screenshotError_);
}

bool SdlBackend::NextFrame(World& world, double& realDeltaTime, PointerSample& pointer) {
    if (options_.frames > 0 && framesRun_ >= options_.frames) return false;
    if (firstFrameAhead_ && framesRun_ == 0) {
        // The first frame begun before the window opens: there are no events to read yet and
        // no frame before it to keep pace with, and nothing OpenWindow() touches is touched.
        firstFrameAhead_ = false;
        realDeltaTime = kNominalFrame;
        screen_.BeginGameFrame(world, pointer, true);
        ++framesRun_;
        return true;
    }
    if (!screen_.Window()) return false;
    // A video begun in the last frame plays now, before the game's next frame.
    if (!quit_ && videos_->Waiting()) PlayVideo(world);
    if (!quit_) {
        Pump();
        WaitWhilePaused();
    }
    if (quit_) {
        ScreenshotAtEnd(world);
        return false;
    }

    int target = world.TargetFrameRate();
    if (target > 0) {
        double interval = 1.0 / target - (vsync_ ? kVsyncSlack : 0.0);
        double due = Seconds(lastFrame_) + interval;
        WaitUntil(due);
        Pump();
        WaitWhilePaused();
        if (quit_) {
            ScreenshotAtEnd(world);
            return false;
        }
    }
    uint64_t now = SDL_GetPerformanceCounter();
    realDeltaTime = Seconds(now - lastFrame_);
    if (framesRun_ == 0 || resumed_) realDeltaTime = kNominalFrame;
    resumed_ = false;
    lastFrame_ = now;
    frameBegan_ = now;

    screen_.BeginGameFrame(world, pointer);
    ++framesRun_;
    return true;
}

void SdlBackend::Present(World& world) {
    screen_.DrawGame(world);

    if (options_.screenshot && !screenshotTaken_ && options_.frames > 0 &&
        framesRun_ >= options_.frames) {
        screenshotTaken_ = true;
        if (!SaveScreenshot()) world.Services().LogError(screenshotError_);
    }
    SDL_RenderPresent(screen_.SdlRenderer());

    uint64_t done = SDL_GetPerformanceCounter();
    // A frame begun before the window opened counts its work from the opening.
    if (!presentedOnce_) frameBegan_ = std::max(frameBegan_, windowOpened_);
    if (!presentedOnce_) {
        presentedOnce_ = true;
        auto since = std::chrono::steady_clock::now() - options_.started;
        auto epoch = std::chrono::system_clock::now().time_since_epoch();
        render::Letterbox window = WindowBox();
        world.Services().Emit(
            "window", {{"renderer", RendererName()},
                       {"vsync", vsync_},
                       {"sound", HasSound()},
                       {"view", Json::array({options_.width, options_.height})},
                       {"box", Json::array({window.x, window.y, window.width, window.height})},
                       {"startup_ms", std::chrono::duration<double, std::milli>(since).count()},
                       {"epoch_ms", std::chrono::duration<double, std::milli>(epoch).count()}});
        // The icon is not in the frame: it is painted once the frame is shown.
        SetIcon(screen_.Window());
    }
    if (options_.frameTimes) {
        world.Services().EmitFields("frame",
                                    {EventField("work_ms", Seconds(done - frameBegan_) * 1000.0),
                                     EventField("triangles", screen_.Game().TriangleCount())});
    }
}

bool SdlBackend::SaveScreenshot() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(screen_.SdlRenderer(), &w, &h);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    if (w <= 0 || h <= 0 ||
        SDL_RenderReadPixels(screen_.SdlRenderer(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                             pixels.data(), w * 4) != 0) {
        screenshotError_ = std::string("screenshot: ") + SDL_GetError();
        return false;
    }
    return render::WritePng(*options_.screenshot, w, h, pixels.data(), w, screenshotError_);
}

}  // namespace taxi::sdl
