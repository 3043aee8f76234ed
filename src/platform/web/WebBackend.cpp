#include "platform/web/WebBackend.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/MuteToggle.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "platform/sdl/Art.h"
#include "platform/sdl/AudioDevice.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Text.h"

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
constexpr float kClickVolume = 0.5f;

}  // namespace

WebBackend::WebBackend(const PageOptions& options) : options_(options) {}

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
    b->window_ = SDL_CreateWindow("Taxi Town", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w,
                                  h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!b->window_) {
        error = std::string("cannot open the canvas: ") + SDL_GetError();
        return nullptr;
    }
    b->sdlRenderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_ACCELERATED);
    if (!b->sdlRenderer_) {
        error = std::string("cannot draw with WebGL: ") + SDL_GetError();
        return nullptr;
    }
    b->art_ = std::make_unique<sdl::Art>(b->sdlRenderer_, true);
    b->text_ = std::make_unique<sdl::TextCache>(
        b->sdlRenderer_, std::vector<std::filesystem::path>{options.content / "fonts", "/fonts"});
    // One thread and a graphics processor: the ground is drawn as polygons.
    b->renderer_ = std::make_unique<sdl::Renderer>(
        b->sdlRenderer_, *b->art_, *b->text_,
        options.groundInRows ? sdl::GroundPath::Rows : sdl::GroundPath::Polygons);
    b->audio_ = sdl::AudioDevice::Open(b->audioError_);
    taxi_page_sound();
    b->lastFrameMs_ = emscripten_get_now();
    return b;
}

WebBackend::~WebBackend() {
    audio_.reset();
    renderer_.reset();
    text_.reset();
    art_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

render::Letterbox WebBackend::WindowBox() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return render::FitView(
        {static_cast<float>(options_.width), static_cast<float>(options_.height)},
        {static_cast<float>(w), static_cast<float>(h)});
}

render::Letterbox WebBackend::OutputBox() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    return render::FitView(
        {static_cast<float>(options_.width), static_cast<float>(options_.height)},
        {static_cast<float>(w), static_cast<float>(h)});
}

void WebBackend::HandleEvent(const SDL_Event& e) {
    if (e.type == SDL_QUIT) {
        quit_ = true;
    } else {
        pointer_.Handle(e, window_);
    }
}

bool WebBackend::Ready(World& world) {
    std::vector<SDL_Event> events;
    SDL_Event e;
    while (SDL_PollEvent(&e)) events.push_back(e);
    bool hidden = taxi_page_hidden() != 0;
    if (hidden && !hidden_) {
        // A finger held as the page went away is let go, and the time away is not game time.
        pointer_.Cancel();
        resumed_ = true;
    }
    hidden_ = hidden;
    if (audio_) audio_->SetPaused(hidden_);
    // A video begun in the last frame plays now, before the game's next frame.
    if (!promotion_ && videos_.Waiting()) {
        video_ = videos_.Take();
        promotion_.emplace(video_.seconds);
        const bool muted =
            world.Services().HasStore() && world.Services().Store().GetInt(kMutedKey) != 0;
        if (audio_) audio_->BeginVideoSound(muted);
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
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    for (const SDL_Event& e : events) {
        std::optional<std::pair<bool, Vec2>> edge;
        if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) &&
            e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
            edge = {e.type == SDL_MOUSEBUTTONDOWN,
                    {static_cast<float>(e.button.x), static_cast<float>(e.button.y)}};
        } else if (e.type == SDL_FINGERDOWN || e.type == SDL_FINGERUP) {
            edge = {e.type == SDL_FINGERDOWN,
                    {e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h)}};
        } else if (e.type == SDL_QUIT) {
            quit_ = true;
        }
        if (!edge) continue;
        const Vec2 at = render::Promotion::ToPromotion(WindowBox(), edge->second);
        if (edge->first) {
            promotion_->PointerDown(at);
        } else {
            promotion_->PointerUp(at);
        }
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
    if (audio_) {
        for (const render::PromoSound& sound : promotion_->TakeSounds()) {
            audio_->PlayVideoSound(sound.clip, sound.loop, sound.gain, sound.rate);
        }
    }
    art_->BeginFrame();
    SDL_SetRenderDrawColor(sdlRenderer_, 0, 0, 0, 255);
    SDL_RenderClear(sdlRenderer_);
    sdl::DrawPromotion(sdlRenderer_, *art_, *text_, promotion_->Lay(OutputBox()));
    text_->EndFrame();
    SDL_RenderPresent(sdlRenderer_);
    if (options_.frameTimes) {
        world.Services().Emit("frame", {{"work_ms", emscripten_get_now() - now}, {"video", true}});
    }
}

void WebBackend::EndVideo() {
    // A page closed during the video closes the video too, unwatched.
    const ShowResult outcome = promotion_->Outcome().value_or(ShowResult::Skipped);
    promotion_.reset();
    if (audio_) audio_->EndVideoSound();
    pointer_.Cancel();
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

    world.BeginFrame();
    world.SetScreenSize({static_cast<float>(options_.width), static_cast<float>(options_.height)});
    render::PointerTracker::Sample s = pointer_.Next();
    pointer.down = s.down;
    pointer.position = render::ToView(WindowBox(), s.position);
    ++framesRun_;
    return true;
}

void WebBackend::Present(World& world) {
    if (!presentedOnce_ && !audioError_.empty())
        world.Services().LogInfo("no sound: " + audioError_);
    if (!presentedOnce_ && !text_->Error().empty()) world.Services().LogError(text_->Error());

    if (world.CurrentScene() != drawnScene_) {
        renderer_->Reset();
        drawnScene_ = world.CurrentScene();
    }
    renderer_->Draw(world, OutputBox(), world.DeltaTime());

    bool controlPressed = world.Pointer().held && world.PressedControl() != nullptr;
    if (audio_) {
        if (controlPressed && !wasControlPressed_) audio_->PlayOnce("click", kClickVolume);
        bool muted = world.Services().HasStore() && world.Services().Store().GetInt(kMutedKey) != 0;
        audio_->Sync(world, muted);
    }
    wasControlPressed_ = controlPressed;
    SDL_RenderPresent(sdlRenderer_);

    double done = emscripten_get_now();
    if (!presentedOnce_) {
        presentedOnce_ = true;
        SDL_RendererInfo info;
        const char* name = SDL_GetRendererInfo(sdlRenderer_, &info) == 0 ? info.name : "unknown";
        render::Letterbox window = WindowBox();
        world.Services().Emit(
            "window", {{"renderer", name},
                       {"sound", audio_ != nullptr},
                       {"view", Json::array({options_.width, options_.height})},
                       {"box", Json::array({window.x, window.y, window.width, window.height})},
                       {"startup_ms", done - options_.startedMs}});
    }
    if (options_.frameTimes) {
        world.Services().Emit("frame", {{"work_ms", done - frameBeganMs_},
                                        {"triangles", renderer_->TriangleCount()}});
    }
}

}  // namespace taxi::web
