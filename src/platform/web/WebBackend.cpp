#include "platform/web/WebBackend.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/World.h"
#include "platform/sdl/AudioDevice.h"

// runtime.js: what SDL2's script needs of the page's runtime.
extern "C" void taxi_page_runtime();

// clang-format off
// The page's side of sound: the audio starts at the first gesture (browsers refuse it
// before one) and stops while the page is hidden, when no frame runs to stop it.
EM_JS(void, taxi_page_sound, (), {
    const context = () => (Module.SDL2 && Module.SDL2.audioContext) || null;
    const start = () => {
        const c = context();
        if (c && c.state === "suspended" && document.visibilityState !== "hidden") c.resume();
    };
    for (const name of ["touchend", "pointerup", "mousedown", "keydown"]) {
        document.addEventListener(name, start, true);
    }
    document.addEventListener("visibilitychange", () => {
        const c = context();
        if (!c) return;
        if (document.visibilityState === "hidden") {
            if (c.state === "running") c.suspend();
        } else if (navigator.userActivation === undefined || navigator.userActivation.hasBeenActive) {
            c.resume();
        }
    });
});

EM_JS(int, taxi_page_hidden, (), {
    return document.visibilityState === "hidden" ? 1 : 0;
});
// clang-format on

namespace taxi::web {

namespace {

constexpr double kNominalFrame = 1.0 / 60.0;

}  // namespace

WebBackend::WebBackend(const PageOptions& options)
    : options_(options), screen_(options.width, options.height) {}

std::unique_ptr<WebBackend> WebBackend::Open(const PageOptions& options, std::string& error) {
    taxi_page_runtime();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot draw in this page: ") + SDL_GetError();
        return nullptr;
    }
    // Touch is the pointer; SDL's mouse copies of touches are not wanted.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    std::unique_ptr<WebBackend> b(new WebBackend(options));
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
    int w = std::max(1, static_cast<int>(cssWidth)), h = std::max(1, static_cast<int>(cssHeight));
    // Resizable: the canvas follows its size in the page (the whole page), at the screen's
    // own pixel density.
    SDL_Window* window =
        SDL_CreateWindow("Taxi Town", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        error = std::string("cannot open the canvas: ") + SDL_GetError();
        return nullptr;
    }
    b->screen_.SetWindow(window);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) {
        error = std::string("cannot draw with WebGL: ") + SDL_GetError();
        return nullptr;
    }
    b->screen_.SetRenderer(renderer);
    // One thread and a graphics processor: the ground is drawn as polygons.
    b->screen_.Prepare(true, {options.content / "fonts", "/fonts"},
                       options.groundInRows ? sdl::GroundPath::Rows : sdl::GroundPath::Polygons);
    taxi_page_sound();
    b->lastFrameMs_ = emscripten_get_now();
    return b;
}

WebBackend::~WebBackend() = default;

void WebBackend::HandleEvent(const SDL_Event& e) {
    if (e.type == SDL_QUIT) {
        quit_ = true;
    } else {
        screen_.Pointer().Handle(e, screen_.Window());
    }
}

bool WebBackend::Ready(World& world) {
    std::vector<SDL_Event> events;
    SDL_Event e;
    while (SDL_PollEvent(&e)) events.push_back(e);
    bool hidden = taxi_page_hidden() != 0;
    if (hidden && !hidden_) {
        // A finger held as the page went away is let go, and the time away is not game time.
        screen_.Pointer().Cancel();
        resumed_ = true;
    }
    hidden_ = hidden;
    if (sdl::AudioDevice* audio = screen_.Audio()) audio->SetPaused(hidden_);
    // A video begun in the last frame plays now, before the game's next frame.
    if (!promotion_ && videos_.Waiting()) {
        video_ = videos_.Take();
        promotion_.emplace(video_.seconds);
        screen_.BeginVideo(world);
        lastVideoMs_ = emscripten_get_now();
    }
    if (promotion_) {
        VideoFrame(world, events);
        return false;
    }
    for (const SDL_Event& event : events) HandleEvent(event);
    return !hidden_ && !quit_;
}

void WebBackend::VideoFrame(World& world, const std::vector<SDL_Event>& events) {
    for (const SDL_Event& e : events) {
        if (!screen_.VideoPointer(e, *promotion_) && e.type == SDL_QUIT) quit_ = true;
    }
    const double now = emscripten_get_now();
    if (hidden_ || quit_) {
        // Away: the video waits where it was, silent.
        lastVideoMs_ = now;
        if (quit_) EndVideo();
        return;
    }
    if (!promotion_->Outcome()) promotion_->Advance((now - lastVideoMs_) / 1000.0);
    lastVideoMs_ = now;
    if (promotion_->Outcome()) {
        EndVideo();
        return;
    }
    screen_.DrawVideoFrame(*promotion_);
    if (options_.frameTimes) {
        world.Services().Emit("frame", {{"work_ms", emscripten_get_now() - now}, {"video", true}});
    }
}

void WebBackend::EndVideo() {
    // A page closed during the video closes the video too, unwatched.
    const ShowResult outcome = promotion_->Outcome().value_or(ShowResult::Skipped);
    promotion_.reset();
    screen_.EndVideo();
    // The game carries on with an ordinary frame, as after a time away.
    resumed_ = true;
    videos_.End(video_, outcome);
}

bool WebBackend::NextFrame(World& world, double& realDeltaTime, PointerSample& pointer) {
    if (quit_) return false;
    double now = emscripten_get_now();
    realDeltaTime = (now - lastFrameMs_) / 1000.0;
    if (framesRun_ == 0 || resumed_ || realDeltaTime <= 0) realDeltaTime = kNominalFrame;
    resumed_ = false;
    lastFrameMs_ = now;
    frameBeganMs_ = now;

    screen_.BeginGameFrame(world, pointer);
    ++framesRun_;
    return true;
}

void WebBackend::Present(World& world) {
    screen_.DrawGame(world);
    SDL_RenderPresent(screen_.SdlRenderer());

    double done = emscripten_get_now();
    if (!presentedOnce_) {
        presentedOnce_ = true;
        render::Letterbox window = WindowBox();
        world.Services().Emit(
            "window", {{"renderer", screen_.RendererName()},
                       {"sound", screen_.Audio() != nullptr},
                       {"view", Json::array({options_.width, options_.height})},
                       {"box", Json::array({window.x, window.y, window.width, window.height})},
                       {"startup_ms", done - options_.startedMs}});
    }
    if (options_.frameTimes) {
        world.Services().Emit("frame", {{"work_ms", done - frameBeganMs_},
                                        {"triangles", screen_.Game().TriangleCount()}});
    }
}

}  // namespace taxi::web
