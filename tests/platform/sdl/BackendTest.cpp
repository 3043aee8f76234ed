// The window backend on SDL's invisible drivers (SDL_VIDEODRIVER=offscreen,
// SDL_AUDIODRIVER=dummy, as the tests run): events are pushed as a window system would.

#include "platform/sdl/SdlBackend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/Descriptor.h"
#include "engine/Media.h"
#include "engine/SceneFile.h"
#include "engine/World.h"
#include "platform/sdl/Art.h"
#include "platform/sdl/OffscreenWindow.h"
#include "render/ScreenLayout.h"
#include "render/TownFrame.h"
#include "support/ScratchFolder.h"
#include "support/TestPng.h"

namespace taxi::sdl {
namespace {

// With frames at 0 there is no limit and the game runs until it is closed; otherwise NextFrame
// refuses once that many frames have run.
WindowOptions Window(int width, int height, long frames = 0) {
    WindowOptions o;
    o.width = width;
    o.height = height;
    o.frames = frames;
    return o;
}

// The fixture brings the World, the backend and the event sink, along with the helpers that open
// the window, push events and run the next frame.
class BackendTest : public OffscreenWindowTest {};

// Both events are queued before the first frame. Taken together they would leave the pointer up
// and the click unseen, so the backend has to hold the release back: the first frame sees the
// press, the second the release.
TEST_F(BackendTest, AQuickClickIsAPressOneFrameAndAReleaseTheNext) {
    OpenWindow(Window(360, 640));
    PushMouse(SDL_MOUSEBUTTONDOWN, 100, 200);
    PushMouse(SDL_MOUSEBUTTONUP, 100, 200);
    double dt = 0;
    PointerSample p;
    ASSERT_TRUE(Next(dt, p));
    EXPECT_TRUE(p.down);
    EXPECT_TRUE(world_->Pointer().pressed);
    EXPECT_FLOAT_EQ(p.position.x, 100);
    EXPECT_FLOAT_EQ(p.position.y, 200);
    ASSERT_TRUE(Next(dt, p));
    EXPECT_FALSE(p.down);
    EXPECT_TRUE(world_->Pointer().released);
    EXPECT_EQ(world_->ScreenSize().x, 360);
    EXPECT_EQ(world_->ScreenSize().y, 640);
}

TEST_F(BackendTest, PointerPositionsAreMappedIntoTheLetterboxedView) {
    OpenWindow(Window(360, 640));
    // Twice as wide as the view's shape allows: bars of 160 on each side, scale 1.
    SDL_SetWindowSize(backend_->Window(), 680, 640);
    int w = 0, h = 0;
    SDL_GetWindowSize(backend_->Window(), &w, &h);
    // The sums below hold only if the driver really took the new size, so the test stops here if
    // it did not.
    ASSERT_EQ(w, 680);
    render::Letterbox box = backend_->WindowBox();
    EXPECT_FLOAT_EQ(box.x, 160);
    PushMouse(SDL_MOUSEBUTTONDOWN, 160 + 90, 320);
    double dt = 0;
    PointerSample p;
    ASSERT_TRUE(Next(dt, p));
    EXPECT_NEAR(p.position.x, 90, 1e-3f);
    EXPECT_NEAR(p.position.y, 320, 1e-3f);
    // Fingers come in fractions of the window.
    PushMouse(SDL_MOUSEBUTTONUP, 250, 320);
    // The mouse is let go first, so that the press seen later can only come from the finger.
    ASSERT_TRUE(Next(dt, p));
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 5;
    // Half of 680 is 340, less the bar of 160 gives 180 in the view; a quarter of 640 is 160, with
    // no bar above.
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    SDL_PushEvent(&finger);
    ASSERT_TRUE(Next(dt, p));
    EXPECT_TRUE(p.down);
    EXPECT_NEAR(p.position.x, 180, 1e-2f);
    EXPECT_NEAR(p.position.y, 160, 1e-2f);
    // A second finger is not the pointer; the first one's lifting is.
    finger.tfinger.fingerId = 6;
    SDL_PushEvent(&finger);
    finger.type = SDL_FINGERUP;
    SDL_PushEvent(&finger);
    // Finger 6 came down and lifted since the last frame, yet the pointer stays down because
    // finger 5 still holds it.
    ASSERT_TRUE(Next(dt, p));
    EXPECT_TRUE(p.down);
    finger.tfinger.fingerId = 5;
    SDL_PushEvent(&finger);
    ASSERT_TRUE(Next(dt, p));
    EXPECT_FALSE(p.down);
}

TEST_F(BackendTest, MouseEventsMadeFromTouchesAreNotCountedTwice) {
    OpenWindow(Window(360, 640));
    // SDL marks the mouse events it makes from touches with this id. The finger event already
    // drives the pointer, so the copy has to be ignored.
    PushMouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID);
    double dt = 0;
    PointerSample p;
    ASSERT_TRUE(Next(dt, p));
    EXPECT_FALSE(p.down);
}

TEST_F(BackendTest, AwayFromTheWindowNoFramesRunAndNoTimeJumps) {
    OpenWindow(Window(360, 640));
    double dt = 0;
    PointerSample p;
    ASSERT_TRUE(Next(dt, p));
    EXPECT_NEAR(dt, 1.0 / 60, 1e-9);  // the first frame has nothing to measure from
    ASSERT_TRUE(Next(dt, p));
    double before = world_->Time();

    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
    // Next blocks while the window is without focus, so the focus has to come back from another
    // thread. That thread uses the fixture and is joined before the test goes on.
    std::thread back([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
    });
    // The clock starts after the thread does, so part of its 400 ms may already be gone; that is
    // why only 300 are asked for.
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Next(dt, p));
    auto waited = std::chrono::steady_clock::now() - start;
    back.join();
    EXPECT_GE(waited, std::chrono::milliseconds(300));  // no frame while away
    EXPECT_NEAR(dt, 1.0 / 60, 1e-9);                    // and none of that time counts
    EXPECT_NEAR(world_->Time() - before, 1.0 / 60, 1e-6);

    // Minimised and back between two frames: the time away does not count either.
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED);
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED);
    // Both events are already queued, so this time passes outside Next. Going away must still
    // restart the measuring of time, or dt would take in these 200 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(Next(dt, p));
    EXPECT_NEAR(dt, 1.0 / 60, 1e-9);
}

TEST_F(BackendTest, APointerHeldAsTheWindowGoesAwayIsLetGo) {
    OpenWindow(Window(360, 640));
    PushMouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    double dt = 0;
    PointerSample p;
    ASSERT_TRUE(Next(dt, p));
    ASSERT_TRUE(p.down);
    // Gone and back are queued together, since a window that stayed hidden would keep Next
    // waiting. No button release is pushed: the backend has to let go of the pointer by itself.
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_HIDDEN);
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN);
    ASSERT_TRUE(Next(dt, p));
    EXPECT_FALSE(p.down);

    // So is a finger, whose lift never comes: the next finger down is the pointer.
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 5;
    SDL_PushEvent(&finger);
    ASSERT_TRUE(Next(dt, p));
    ASSERT_TRUE(p.down);
    Push(SDL_APP_WILLENTERBACKGROUND);
    Push(SDL_APP_DIDENTERFOREGROUND);
    ASSERT_TRUE(Next(dt, p));
    EXPECT_FALSE(p.down);
    // Finger 7 can become the pointer only if finger 5 was forgotten; otherwise it would count as
    // a second finger and be ignored.
    finger.tfinger.fingerId = 7;
    SDL_PushEvent(&finger);
    ASSERT_TRUE(Next(dt, p));
    EXPECT_TRUE(p.down);
}

TEST_F(BackendTest, ClosingTheWindowOrRunningOutOfFramesEndsTheGame) {
    OpenWindow(Window(360, 640));
    double dt = 0;
    PointerSample p;
    ASSERT_TRUE(Next(dt, p));
    Push(SDL_QUIT);
    EXPECT_FALSE(Next(dt, p));

    // The first backend goes before the next window opens. With a count of 3, Next agrees three
    // times and refuses the fourth call.
    backend_.reset();
    OpenWindow(Window(360, 640, 3));
    int frames = 0;
    while (Next(dt, p)) ++frames;
    EXPECT_EQ(frames, 3);
}

TEST_F(BackendTest, FramesWaitForTheTargetFrameRate) {
    OpenWindow(Window(360, 640));
    world_->SetTargetFrameRate(20);
    double dt = 0;
    PointerSample p;
    // The first frame has none before it to be spaced from and reports a fixed 1/60, so measuring
    // starts after it.
    ASSERT_TRUE(Next(dt, p));
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Next(dt, p));
        // At 20 frames a second each lasts 50 ms; 45 leaves room for rounding, and the three
        // together, 150 ms, must take at least 140. There is no upper limit, as a busy machine may
        // be slower.
        EXPECT_GE(dt, 0.045);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
}

TEST_F(BackendTest, TheScreenshotIsTheFrameAfterTheLastOne) {
    testing::ScratchFolder folder;
    const auto file = folder / "shot.png";
    WindowOptions options = Window(90, 160, 2);
    options.screenshot = file;
    OpenWindow(options);
    std::string error;
    // Anchored from 0 to 0.5 down the screen with no size of its own, the red image covers rows 0
    // to 79 of 160. Row 20 is then red and row 140 is not.
    ASSERT_TRUE(LoadSceneJson(*world_, Json::parse(R"({ "objects": [ { "name": "Back",
        "components": [ { "type": "UiRect", "AnchorMin": [0, 0], "AnchorMax": [1, 0.5],
        "Size": [0, 0] }, { "type": "Image", "Tint": [1, 0, 0, 1] } ] } ] })"),
                              "test", error))
        << error;
    double dt = 0;
    PointerSample p;
    int frames = 0;
    while (Next(dt, p)) {
        backend_->Present(*world_);
        ++frames;
        // The file has to be there as soon as the second Present returns, before Next has said
        // that the game is over.
        EXPECT_EQ(std::filesystem::exists(file), frames >= 2);
    }
    testing::Picture shot;
    ASSERT_TRUE(testing::ReadPng(file.string(), shot));
    EXPECT_EQ(shot.width, 90);
    EXPECT_EQ(shot.height, 160);
    EXPECT_EQ(shot.At(45, 20), 0xff0000u);   // the red top half
    EXPECT_NE(shot.At(45, 140), 0xff0000u);  // not the rest

    // The first frame shown is reported with what it took to get there.
    bool reported = false;
    for (const Json& e : sink_.events) {
        if (e["ev"] == "window") {
            reported = true;
            EXPECT_EQ(e["renderer"], "software");
            EXPECT_GT(e["startup_ms"].get<double>(), 0);
        }
    }
    // Without this, a run that never sent the event would pass, as the checks in the loop would
    // not be reached.
    EXPECT_TRUE(reported);
}

// The game's first frame is worked out before the window opens and the pictures it shows, the
// town's and the screens', are painted on a second thread meanwhile: what the frame shows, and
// the textures it made, are those of a frame that painted everything itself, and it took every
// picture painted ahead.
TEST_F(BackendTest, AFirstFrameWithItsPicturesPaintedAheadIsTheSame) {
    // Holds pictures of both kinds: ground sprites and blocks for the town, images and texts for
    // the screens. Two buttons share one sprite, and the image named Dark has no sprite, so it
    // adds no picture to the lists checked below.
    const Json scene = Json::parse(R"({ "objects": [
        { "name": "Camera", "position": [1.5, 18, -10], "rotation": [60, 0, 0],
          "components": [ { "type": "Camera", "FieldOfView": 55 } ] },
        { "name": "Ground", "components": [ { "type": "SpriteRenderer", "Sprite": "ground-grass",
          "Size": [100, 100], "Tiling": [12, 12], "Order": -10 } ] },
        { "name": "Lot", "position": [6, 0, 6], "components": [ { "type": "SpriteRenderer",
          "Sprite": "ground-pavement", "Size": [6.4, 6.4], "Order": -6 } ] },
        { "name": "Road", "position": [0, 0, 4], "components": [ { "type": "SpriteRenderer",
          "Sprite": "road", "Size": [4, 30] } ] },
        { "name": "Zone", "position": [0, 0, 8], "components": [ { "type": "SpriteRenderer",
          "Sprite": "zone-pickup", "Size": [3.2, 3.2], "Order": 2 } ] },
        { "name": "Taxi", "position": [1, 0, 5], "components": [ { "type": "SpriteRenderer",
          "Sprite": "car0", "Size": [1, 2], "Order": 5 } ] },
        { "name": "Parked", "position": [-3, 0, 6], "components": [ { "type": "Block",
          "Kind": "car", "Sprite": "van", "Size": [1, 2], "Height": 1.2 } ] },
        { "name": "House", "position": [-7, 0, 8], "components": [ { "type": "Block",
          "Kind": "building", "Size": [5, 5], "Height": 6 } ] },
        { "name": "Canvas", "components": [
            { "type": "UiRect", "AnchorMin": [0, 0], "AnchorMax": [1, 1], "Size": [0, 0] } ],
          "children": [
            { "name": "Sign", "components": [ { "type": "UiRect", "Position": [0, -400],
                "Size": [560, 280] }, { "type": "Image", "Sprite": "title" } ] },
            { "name": "Play", "components": [ { "type": "UiRect", "Position": [0, 100],
                "Size": [440, 150] }, { "type": "Image", "Sprite": "button",
                "Tint": [1, 0.8, 0.2, 1] }, { "type": "Button" } ],
              "children": [ { "name": "Icon", "components": [ { "type": "UiRect",
                "Position": [-140, 0], "Size": [84, 84] },
                { "type": "Image", "Sprite": "play" } ] },
                { "name": "Label", "components": [ { "type": "UiRect", "Position": [40, 0],
                "Size": [300, 100] }, { "type": "Text", "Value": "PLAY", "FontSize": 60,
                "TextColor": [0.1, 0.1, 0.1, 1] } ] } ] },
            { "name": "Line", "components": [ { "type": "UiRect", "Position": [0, -200],
                "Size": [640, 60] }, { "type": "Text",
                "Value": "Pick them up. Drop them off." } ] },
            { "name": "Garage", "components": [ { "type": "UiRect", "Position": [0, 300],
                "Size": [440, 150] }, { "type": "Image", "Sprite": "button",
                "Tint": [0.2, 0.5, 0.9, 1] }, { "type": "Button" } ] },
            { "name": "Dark", "components": [ { "type": "UiRect", "Position": [0, 500],
                "Size": [300, 100] }, { "type": "Image", "Tint": [0, 0, 0, 0.5] } ] } ] } ] })");
    // What a first frame leaves behind: its pixels and how full the caches are. The offered count
    // is of pictures painted ahead that no drawing has taken yet, so 0 after Present means none
    // was painted in vain.
    struct Shown {
        std::vector<uint32_t> pixels;
        size_t textures = 0, sized = 0, offered = 0, texts = 0;
    };
    constexpr int kW = 360, kH = 640;
    // Runs one frame by either route, with a World and a backend of its own so that no cached
    // picture passes from one run to the other. The plain route opens the window first; the other
    // works out the frame first and opens the window last.
    auto firstFrame = [&](bool ahead) {
        Shown shown;
        World world(types_);
        std::string error;
        EXPECT_TRUE(LoadSceneJson(world, scene, "test", error)) << error;
        WindowOptions options = Window(kW, kH, 1);
        // Both routes use the same size and the software renderer, so their pixels can be compared
        // one for one.
        options.sizeChosen = true;
        options.renderer = "software";
        std::unique_ptr<SdlBackend> backend = SdlBackend::Create(options);
        double dt = 0;
        PointerSample p;
        int status = 0;
        if (ahead) {
            // The order counts: this call lets NextFrame run without a window, Frame settles what
            // will be shown, and only then can the pictures be listed and painted.
            backend->BeginBeforeWindow();
            EXPECT_TRUE(backend->NextFrame(world, dt, p));
            world.Frame(dt, p);
            render::TownPictures town = render::PicturesOfTown(world);
            EXPECT_FALSE(town.flat.empty());
            EXPECT_FALSE(town.planes.empty());
            // The sign and the first button's shadow and itself at their size, the rest by
            // name.
            render::ScreenPictures screens = render::PicturesOfScreens(
                world, render::FitView({kW, kH}, {kW, kH}), Art::kSizedPerFrame);
            // The limit per frame is used up by the sign, the first button and its shadow. The
            // play icon and the second button come later in drawing order, so they are listed by
            // name.
            EXPECT_EQ(screens.sized.size(), 3u);
            EXPECT_EQ(screens.byName, (std::vector<std::string>{"play", "button"}));
            EXPECT_EQ(screens.texts.size(), 3u);  // the light line has a shadow
            backend->PaintAhead(world);
            EXPECT_TRUE(backend->OpenWindow(error, status)) << error;
        } else {
            EXPECT_TRUE(backend->OpenWindow(error, status)) << error;
            EXPECT_TRUE(backend->NextFrame(world, dt, p));
            world.Frame(dt, p);
        }
        backend->Present(world);
        SDL_Renderer* renderer = SDL_GetRenderer(backend->Window());
        // One 32-bit value per pixel, so a row is 360 * 4 = 1440 bytes, the pitch given to SDL
        // below.
        shown.pixels.resize(kW * kH);
        EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                       shown.pixels.data(), kW * 4),
                  0)
            << SDL_GetError();
        shown.textures = backend->Pictures().TextureCount();
        shown.sized = backend->Pictures().SizedCount();
        shown.offered = backend->Pictures().OfferedCount() + backend->Texts().OfferedCount();
        shown.texts = backend->Texts().CachedCount();
        return shown;
    };
    const Shown painted = firstFrame(false);
    const Shown ahead = firstFrame(true);
    // Two frames that drew nothing would match as well, so the plain one must have made textures
    // before the comparison means anything.
    EXPECT_GT(painted.textures, 0u);
    EXPECT_EQ(painted.sized, static_cast<size_t>(Art::kSizedPerFrame));
    EXPECT_EQ(ahead.textures, painted.textures);
    EXPECT_EQ(ahead.sized, painted.sized);
    EXPECT_EQ(painted.texts, 3u);
    EXPECT_EQ(ahead.texts, painted.texts);
    EXPECT_EQ(ahead.offered, 0u);
    // Counted rather than checked one by one, so a mismatch gives a single number and not up to
    // 230400 failures.
    size_t differing = 0;
    for (size_t i = 0; i < painted.pixels.size(); ++i)
        differing += painted.pixels[i] != ahead.pixels[i];
    EXPECT_EQ(differing, 0u);
}

TEST_F(BackendTest, BeforeTheWindowOpensOnlyTheFirstFrameRuns) {
    WindowOptions options = Window(90, 160);
    options.sizeChosen = true;
    options.renderer = "software";
    std::unique_ptr<SdlBackend> backend = SdlBackend::Create(options);
    double dt = 0;
    PointerSample p;
    EXPECT_FALSE(backend->NextFrame(*world_, dt, p));  // not unless asked for
    backend->BeginBeforeWindow();
    ASSERT_TRUE(backend->NextFrame(*world_, dt, p));
    // With no window there is no clock or pointer to go by: the step is exactly 1/60, the pointer
    // is up, and the screen size comes from the options.
    EXPECT_DOUBLE_EQ(dt, 1.0 / 60);
    EXPECT_FALSE(p.down);
    EXPECT_EQ(world_->ScreenSize().x, 90);
    EXPECT_EQ(world_->ScreenSize().y, 160);
    world_->Frame(dt, p);
    // Only one frame may run ahead. The next is granted once the window is open and the first has
    // been shown.
    EXPECT_FALSE(backend->NextFrame(*world_, dt, p));
    std::string error;
    int status = 0;
    ASSERT_TRUE(backend->OpenWindow(error, status)) << error;
    backend->Present(*world_);
    EXPECT_TRUE(backend->NextFrame(*world_, dt, p));
}

TEST_F(BackendTest, WithoutAFrameCountTheScreenshotIsTakenAsTheGameEnds) {
    testing::ScratchFolder folder;
    const auto file = folder / "last.png";
    WindowOptions options = Window(90, 160);
    options.screenshot = file;
    OpenWindow(options);
    double dt = 0;
    PointerSample p;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Next(dt, p));
        backend_->Present(*world_);
    }
    // Without a count the backend can't know which frame is the last, so nothing is written during
    // play. The Next that sees the quit and returns false writes the picture.
    EXPECT_FALSE(std::filesystem::exists(file));
    Push(SDL_QUIT);
    EXPECT_FALSE(Next(dt, p));
    testing::Picture shot;
    ASSERT_TRUE(testing::ReadPng(file.string(), shot));
    EXPECT_EQ(shot.width, 90);
}

// `--renderer auto` tries OpenGL only where a graphics device could draw it.
TEST(MayDrawOnGraphicsProcessorTest, NeedsAGraphicsDeviceAndNoSoftwareOverride) {
    // Names ending in a slash become folders, the others empty files. A dri folder isn't enough by
    // itself: a card or render node must be in it. The override is given as text: null stands for
    // unset, and "0" or an empty value leaves it off too, while "1" wins over a device that is
    // present.
    const struct {
        const char* name;
        std::vector<std::string> devices;  // under the scratch /dev
        const char* alwaysSoftware;
        bool expected;
    } cases[] = {
        {"no devices", {}, nullptr, false},
        {"an empty dri folder", {"dri/"}, nullptr, false},
        {"a render node", {"dri/renderD128"}, nullptr, true},
        {"a card", {"dri/card0"}, nullptr, true},
        {"nvidia", {"nvidia0"}, nullptr, true},
        {"other devices only", {"null", "dri/by-path/"}, nullptr, false},
        {"forced software", {"dri/renderD128"}, "1", false},
        {"software override off", {"dri/renderD128"}, "0", true},
        {"software override empty", {"dri/renderD128"}, "", true},
    };
    for (const auto& c : cases) {
        // A new folder for each case, or a device from an earlier one would still be found.
        testing::ScratchFolder dev;
        for (const std::string& device : c.devices) {
            if (device.ends_with("/")) {
                std::filesystem::create_directories(dev / device);
            } else {
                dev.Write(device, "");
            }
        }
        EXPECT_EQ(MayDrawOnGraphicsProcessor(dev.Path(), c.alwaysSoftware), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace taxi::sdl
