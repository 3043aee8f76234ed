#include "platform/sdl/Screen.h"

#include <SDL.h>

#include <algorithm>
#include <condition_variable>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "art/Pictures.h"
#include "engine/MuteToggle.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "platform/sdl/Art.h"
#include "platform/sdl/AudioDevice.h"
#include "platform/sdl/Text.h"
#include "platform/sdl/VideoPlayer.h"
#include "render/Promotion.h"

namespace taxi::sdl {

namespace {

constexpr float kClickVolume = 0.5f;

bool Muted(World& world) {
    return world.Services().HasStore() && world.Services().Store().GetInt(kMutedKey) != 0;
}

// A press or release of the primary pointer in window coordinates: the left mouse button,
// or a finger (which comes in 0..1 of the window).
struct PointerEdge {
    bool down = false;
    Vec2 at;
};

std::optional<PointerEdge> PointerEdgeOf(const SDL_Event& e, SDL_Window* window) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            return PointerEdge{e.type == SDL_MOUSEBUTTONDOWN,
                               {static_cast<float>(e.button.x), static_cast<float>(e.button.y)}};
        case SDL_FINGERDOWN:
        case SDL_FINGERUP: {
            int w = 0, h = 0;
            if (window) SDL_GetWindowSize(window, &w, &h);
            return PointerEdge{
                e.type == SDL_FINGERDOWN,
                {e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h)}};
        }
        default:
            break;
    }
    return std::nullopt;
}

#if !defined(TAXI_NO_THREADS)
// A text of the screens as the text cache is asked for it.
TextRequest RequestOf(render::ScreenPictures::Laid t) {
    const Align align = t.align == TextAlign::Left    ? Align::Left
                        : t.align == TextAlign::Right ? Align::Right
                                                      : Align::Center;
    return {std::move(t.text),
            t.pixelSize,
            t.bold,
            t.maxWidth,
            t.maxHeight,
            align,
            {t.colour.r, t.colour.g, t.colour.b, t.colour.a}};
}
// A picture of the screens at its size as the screens ask the art for it.
SizedRequest RequestOf(render::ScreenPictures::Sized s) {
    return {std::move(s.name), 0, s.width, s.height, s.radius, s.margin, s.tint, true};
}
#endif

}  // namespace

Screen::Screen(int width, int height) : width_(width), height_(height) {}

Screen::~Screen() {
    ahead_.reset();
    lookingAhead_.reset();
    audio_.reset();
    renderer_.reset();
    text_.reset();
    art_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Screen::Prepare(bool smooth, const std::vector<std::filesystem::path>& fontFolders,
                     GroundPath ground) {
    smooth_ = smooth;
    fontFolders_ = fontFolders;
    art_ = std::make_unique<Art>(sdlRenderer_, smooth);
    text_ = std::make_unique<TextCache>(sdlRenderer_, fontFolders);
    renderer_ = std::make_unique<Renderer>(sdlRenderer_, *art_, *text_, ground);
    audio_ = AudioDevice::Open(audioError_);
}

// Pictures painted by name ahead of the first frame: the thread paints them in turn, and
// the first frame, when it comes, paints itself those the thread has not begun and waits for
// the one it is painting.
struct Screen::PaintingAhead {
    struct Picture {
        enum class Kind {
            Flat,     // the flat layer's texels
            Plane,    // a texture of the art
            Offered,  // offered to the art by name
            Sized,    // offered to the art at a size
            Text,     // offered to the texts, laid out by the thread alone
        } kind = Kind::Flat;
        std::string name;
        SizedRequest sized;
        enum class State { Waiting, Painting, Painted } state = State::Waiting;
        art::Canvas canvas{0, 0};
        render::Texels texels;
        SizedPixels pixels;
        TextRequest text;
        LaidPixels laid;
        bool laidOut = false;
    };
    bool smooth = false;
    bool trim = false;  // give the heap's free pages back once done
    std::vector<std::filesystem::path> fontFolders;
    // The thread's faces closed (or never opened): after this, only the frame's thread uses
    // the font library.
    bool fontsClosed = false;
    std::mutex mutex;
    std::condition_variable painted;
    std::vector<Picture> pictures;
    std::thread thread;

    // The next picture nobody has begun, now this caller's to paint; null when none is left.
    // Texts only with `texts`: the thread's, with fonts of its own.
    Picture* Claim(bool texts) {
        std::lock_guard lock(mutex);
        for (Picture& p : pictures) {
            if (p.state == Picture::State::Waiting && (texts || p.kind != Picture::Kind::Text)) {
                p.state = Picture::State::Painting;
                return &p;
            }
        }
        return nullptr;
    }
    void Paint(Picture& p, std::optional<TextFaces>& faces) {
        art::Canvas canvas{0, 0};
        render::Texels texels;
        SizedPixels pixels;
        LaidPixels laid;
        bool laidOut = false;
        if (p.kind == Picture::Kind::Text) {
            if (!faces) faces.emplace(fontFolders);
            laidOut = faces->LayOut(p.text, laid);
        } else if (p.kind == Picture::Kind::Sized) {
            pixels = PaintSized(p.sized, smooth);
        } else {
            canvas = art::PaintPicture(p.name);
            if (p.kind == Picture::Kind::Flat) {
                texels = render::MakeTexels(canvas.Argb(), canvas.Width(), canvas.Height());
            }
        }
        std::lock_guard lock(mutex);
        if (p.kind == Picture::Kind::Text) {
            p.laid = std::move(laid);
            p.laidOut = laidOut;
        } else if (p.kind == Picture::Kind::Flat) {
            p.texels = std::move(texels);
        } else if (p.kind == Picture::Kind::Sized) {
            p.pixels = std::move(pixels);
        } else {
            p.canvas = std::move(canvas);
        }
        p.state = Picture::State::Painted;
        painted.notify_all();
    }
    // The thread's work: the texts first, with faces of its own closed as soon as they are
    // done, then the pictures.
    void Work() {
        std::optional<TextFaces> faces;
        while (Picture* p = Claim(true)) {
            if (p->kind != Picture::Kind::Text) CloseFonts(faces);
            Paint(*p, faces);
        }
        CloseFonts(faces);
#if defined(__GLIBC__)
        // What the painting took on this thread's heap goes back to the system: a thread's
        // heap of its own keeps the pages it freed otherwise.
        if (trim) malloc_trim(0);
#endif
    }
    void CloseFonts(std::optional<TextFaces>& faces) {
        faces.reset();
        std::lock_guard lock(mutex);
        if (fontsClosed) return;
        fontsClosed = true;
        painted.notify_all();
    }
    // Every picture painted, by the thread or by the caller, and the thread's faces closed;
    // texts the thread has not begun are left for the frame to lay out.
    void Finish() {
        std::optional<TextFaces> none;
        while (Picture* p = Claim(false)) Paint(*p, none);
        std::unique_lock lock(mutex);
        for (Picture& p : pictures) {
            if (p.state == Picture::State::Waiting) p.state = Picture::State::Painted;
        }
        painted.wait(lock, [this] {
            return fontsClosed &&
                   std::all_of(pictures.begin(), pictures.end(),
                               [](const Picture& p) { return p.state == Picture::State::Painted; });
        });
    }
    // Whether the thread is done with every picture, without waiting for it.
    bool Done() {
        std::lock_guard lock(mutex);
        return fontsClosed && std::all_of(pictures.begin(), pictures.end(), [](const Picture& p) {
                   return p.state == Picture::State::Painted;
               });
    }
    ~PaintingAhead() {
        if (thread.joinable()) {
            // The thread stops at the next picture nobody has begun.
            {
                std::lock_guard lock(mutex);
                for (Picture& p : pictures) {
                    if (p.state == Picture::State::Waiting) p.state = Picture::State::Painted;
                }
            }
            thread.join();
        }
    }
};

void Screen::PaintAhead(render::TownPictures town, render::ScreenPictures screens, bool smooth,
                        std::vector<std::filesystem::path> fontFolders) {
#if defined(TAXI_NO_THREADS)
    // Built without threads (the browser): each is painted as it is first drawn.
    (void)town;
    (void)screens;
    (void)smooth;
    (void)fontFolders;
#else
    using Kind = PaintingAhead::Picture::Kind;
    auto ahead = std::make_unique<PaintingAhead>();
    ahead->smooth = smooth;
    ahead->fontFolders = std::move(fontFolders);
    auto add = [&](std::string& name, Kind kind) {
        PaintingAhead::Picture& p = ahead->pictures.emplace_back();
        p.name = std::move(name);
        p.kind = kind;
    };
    // The texts first: the thread alone lays them out, and they are soon done.
    if (!ahead->fontFolders.empty()) {
        for (render::ScreenPictures::Laid& t : screens.texts) {
            PaintingAhead::Picture& p = ahead->pictures.emplace_back();
            p.kind = Kind::Text;
            p.text = RequestOf(std::move(t));
        }
    }
    // Then the largest (the screens' sign), so that the frame, when it comes, is left the
    // least to wait for.
    for (render::ScreenPictures::Sized& s : screens.sized) {
        PaintingAhead::Picture& p = ahead->pictures.emplace_back();
        p.kind = Kind::Sized;
        p.sized = RequestOf(std::move(s));
    }
    for (std::string& name : town.flat) add(name, Kind::Flat);
    for (std::string& name : town.planes) add(name, Kind::Plane);
    for (std::string& name : screens.byName) {
        // A car on a screen is the town's picture already.
        const bool plane =
            std::any_of(ahead->pictures.begin(), ahead->pictures.end(),
                        [&](const auto& p) { return p.kind == Kind::Plane && p.name == name; });
        if (!plane) add(name, Kind::Offered);
    }
    if (ahead->pictures.empty()) return;
    try {
        PaintingAhead* work = ahead.get();
        ahead->thread = std::thread([work] { work->Work(); });
    } catch (const std::system_error&) {
        // No thread to be had: each is painted as it is first drawn.
        return;
    }
    ahead_ = std::move(ahead);
#endif
}

void Screen::TakePaintedAhead() {
    if (!ahead_) return;
    ahead_->Finish();
    using Kind = PaintingAhead::Picture::Kind;
    for (PaintingAhead::Picture& p : ahead_->pictures) {
        switch (p.kind) {
            case Kind::Flat:
                renderer_->Texels().Put(p.name, std::move(p.texels));
                break;
            case Kind::Plane:
                art_->Put(p.name, 0, p.canvas);
                break;
            case Kind::Offered:
                art_->Offer(p.name, 0, std::move(p.canvas));
                break;
            case Kind::Sized:
                art_->OfferSized(p.sized, std::move(p.pixels));
                break;
            case Kind::Text:
                if (p.laidOut) text_->Offer(p.text, std::move(p.laid));
                break;
        }
    }
    ahead_.reset();
}

void Screen::LookAhead(World& world) {
#if defined(TAXI_NO_THREADS)
    (void)world;
#else
    using Kind = PaintingAhead::Picture::Kind;
    if (lookingAhead_) {
        if (!lookingAhead_->Done()) return;
        lookingAhead_->thread.join();
        for (PaintingAhead::Picture& p : lookingAhead_->pictures) {
            // Kept until the list no longer has it.
            if (std::find(wantedSized_.begin(), wantedSized_.end(), p.sized) !=
                wantedSized_.end()) {
                art_->OfferSized(p.sized, std::move(p.pixels),
                                 std::numeric_limits<long>::max() / 2);
            }
        }
        lookingAhead_.reset();
    }
    if (!textsToLay_.empty()) {
        // One text a frame, in the order listed.
        const TextRequest r = std::move(textsToLay_.back());
        textsToLay_.pop_back();
        if (!text_->Holds(r)) text_->LayOutAhead(r, std::numeric_limits<long>::max() / 2);
    }
    // Listed again only for screens not listed since the scene was loaded: the frame that
    // first shows them builds them anyway, and a steady frame lists (and allocates) nothing.
    if (world.ScenesLoaded() != listedScene_) {
        listedScene_ = world.ScenesLoaded();
        listedKeys_ = 0;
    }
    const uint64_t key = render::ScreensShownKey(world, OutputBox());
    const uint64_t* keys = listedKey_.data();
    if (std::find(keys, keys + listedKeys_, key) != keys + listedKeys_) return;
    // (More sets than are kept: they are listed once more each, from the first again.)
    if (listedKeys_ == static_cast<int>(listedKey_.size())) listedKeys_ = 0;
    listedKey_[static_cast<size_t>(listedKeys_++)] = key;

    render::ScreenPictures listed = render::PicturesOfScreensAhead(world, OutputBox());
    wantedSized_.clear();
    wantedTexts_.clear();
    textsToLay_.clear();
    auto ahead = std::make_unique<PaintingAhead>();
    ahead->smooth = smooth_;
    ahead->trim = true;
    for (render::ScreenPictures::Laid& t : listed.texts) {
        TextRequest r = RequestOf(std::move(t));
        if (!text_->Holds(r)) textsToLay_.push_back(r);
        wantedTexts_.push_back(std::move(r));
    }
    std::reverse(textsToLay_.begin(), textsToLay_.end());
    for (render::ScreenPictures::Sized& s : listed.sized) {
        SizedRequest r = RequestOf(std::move(s));
        if (!art_->HoldsSized(r)) {
            PaintingAhead::Picture& p = ahead->pictures.emplace_back();
            p.kind = Kind::Sized;
            p.sized = r;
        }
        wantedSized_.push_back(std::move(r));
    }
    art_->KeepOffered(wantedSized_);
    text_->KeepOffered(wantedTexts_);
    if (ahead->pictures.empty()) return;
    try {
        PaintingAhead* work = ahead.get();
        ahead->thread = std::thread([work] { work->Work(); });
    } catch (const std::system_error&) {
        return;  // painted as they are first drawn
    }
    lookingAhead_ = std::move(ahead);
#endif
}

const char* Screen::RendererName() const {
    static SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sdlRenderer_, &info) != 0) return "unknown";
    return info.name;
}

render::Letterbox Screen::WindowBox() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return render::FitView({static_cast<float>(width_), static_cast<float>(height_)},
                           {static_cast<float>(w), static_cast<float>(h)});
}

render::Letterbox Screen::OutputBox() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    return render::FitView({static_cast<float>(width_), static_cast<float>(height_)},
                           {static_cast<float>(w), static_cast<float>(h)});
}

void Screen::BeginGameFrame(World& world, PointerSample& pointer, bool beforeWindow) {
    world.BeginFrame();
    world.SetScreenSize({static_cast<float>(width_), static_cast<float>(height_)});
    render::PointerTracker::Sample s = pointer_.Next();
    pointer.down = s.down;
    // Before the window opens the pointer has not moved, and the window is the view.
    pointer.position = beforeWindow ? s.position : render::ToView(WindowBox(), s.position);
}

void Screen::DrawGame(World& world) {
    if (!drawnOnce_) {
        drawnOnce_ = true;
        TakePaintedAhead();
        if (!audioError_.empty()) world.Services().LogInfo("no sound: " + audioError_);
        textErrorToSay_ = true;
    }

    if (world.CurrentScene() != drawnScene_) {
        // A new scene: what the old one left in flight goes with it.
        renderer_->Reset();
        drawnScene_ = world.CurrentScene();
    }
    renderer_->Draw(world, OutputBox(), world.DeltaTime());
    LookAhead(world);
    // Said once the first frame has laid out its texts (the font library starts with them).
    if (textErrorToSay_) {
        textErrorToSay_ = false;
        if (!text_->Error().empty()) world.Services().LogError(text_->Error());
    }

    // A tick as a control goes down, so that a tap is heard before it does anything.
    bool controlPressed = world.Pointer().held && world.PressedControl() != nullptr;
    if (audio_) {
        if (controlPressed && !wasControlPressed_) audio_->PlayOnce("click", kClickVolume);
        audio_->Sync(world, Muted(world));
    }
    wasControlPressed_ = controlPressed;
}

void Screen::BeginVideo(World& world) {
    const bool muted = Muted(world);
    if (audio_) audio_->BeginVideoSound(muted);
}

bool Screen::VideoPointer(const SDL_Event& e, render::Promotion& promotion) const {
    std::optional<PointerEdge> edge = PointerEdgeOf(e, window_);
    if (!edge) return false;
    const Vec2 at = render::Promotion::ToPromotion(WindowBox(), edge->at);
    if (edge->down) {
        promotion.PointerDown(at);
    } else {
        promotion.PointerUp(at);
    }
    return true;
}

void Screen::DrawVideoFrame(render::Promotion& promotion) {
    if (audio_) {
        for (const render::PromoSound& sound : promotion.TakeSounds()) {
            audio_->PlayVideoSound(sound.clip, sound.loop, sound.gain, sound.rate);
        }
    }
    art_->BeginFrame();
    SDL_SetRenderDrawColor(sdlRenderer_, 0, 0, 0, 255);
    SDL_RenderClear(sdlRenderer_);
    DrawPromotion(sdlRenderer_, *art_, *text_, promotion.Lay(OutputBox()));
    text_->EndFrame();
    SDL_RenderPresent(sdlRenderer_);
}

void Screen::EndVideo() {
    if (audio_) audio_->EndVideoSound();
    pointer_.Cancel();
}

}  // namespace taxi::sdl
