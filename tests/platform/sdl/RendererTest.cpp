// The renderer drawing small scenes into memory with SDL's software renderer: pixels are
// checked where the camera puts things.

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Json.h"
#include "engine/Media.h"
#include "engine/Object.h"
#include "engine/SceneFile.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "platform/sdl/Art.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Text.h"
#include "render/FlatLayer.h"
#include "render/View.h"
#include "support/OpenGlWindow.h"

namespace taxi::sdl {
namespace {

struct Rgb {
    int r, g, b;
};

Rgb Unpack(uint32_t p) {
    return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
            static_cast<int>(p & 0xff)};
}

bool Near(Rgb a, uint32_t b, int tolerance = 6) {
    Rgb c = Unpack(b);
    return std::abs(a.r - c.r) <= tolerance && std::abs(a.g - c.g) <= tolerance &&
           std::abs(a.b - c.b) <= tolerance;
}

int Brightness(Rgb c) {
    return c.r + c.g + c.b;
}

// A camera 20 up looking straight down at a 200 x 200 view, 90 degrees: 40 x 40 units of
// ground, 5 pixels a unit, +z up the screen.
const char* kCamera = R"({ "name": "Camera", "position": [0, 20, 0], "rotation": [90, 0, 0],
    "components": [ { "type": "Camera", "FieldOfView": 90, "Background": [0, 0, 0] } ] })";

// A tilted camera over the flat layer's kinds of picture: ground, a road, a crossing, a car
// park and a zone.
const char* kFlatTown = R"({ "name": "Camera", "position": [1.5, 18, -10], "rotation": [60, 0, 0],
            "components": [ { "type": "Camera", "FieldOfView": 55,
                              "Background": [0.42, 0.66, 0.31] } ] },
        { "name": "Ground", "components": [ { "type": "SpriteRenderer", "Sprite": "ground-grass",
            "Size": [100, 100], "Tiling": [12, 12], "Order": -10 } ] },
        { "name": "Road", "position": [0, 0, 4], "components": [ { "type": "SpriteRenderer",
            "Sprite": "road", "Size": [4, 30] } ] },
        { "name": "Crossing", "position": [0, 0, 2], "components": [ { "type": "SpriteRenderer",
            "Sprite": "road-cross", "Size": [4, 4], "Order": 1 } ] },
        { "name": "Lot", "position": [6, 0, 6], "components": [ { "type": "SpriteRenderer",
            "Sprite": "ground-pavement", "Size": [6.4, 6.4], "Tiling": [0.8, 0.8], "Order": -6 } ] },
        { "name": "Zone", "position": [0, 0, 8], "components": [ { "type": "SpriteRenderer",
            "Sprite": "zone-pickup", "Size": [3.2, 3.2], "Order": 2 } ] })";

class RendererTest : public ::testing::Test {
protected:
    RendererTest() { RegisterEngineTypes(types_); }

    void SetUp() override {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface_, nullptr);
        sdl_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(sdl_, nullptr);
        art_ = std::make_unique<Art>(sdl_, false);
        text_ = std::make_unique<TextCache>(
            sdl_, std::vector<std::filesystem::path>{"/usr/share/fonts/truetype/dejavu"});
        renderer_ = std::make_unique<Renderer>(sdl_, *art_, *text_);
        world_ = std::make_unique<World>(types_);
    }
    void TearDown() override {
        renderer_.reset();
        text_.reset();
        art_.reset();
        world_.reset();
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (surface_) SDL_FreeSurface(surface_);
    }

    void Load(const std::string& objects) {
        std::string error;
        ASSERT_TRUE(
            LoadSceneJson(*world_, Json::parse("{\"objects\": [" + objects + "]}"), "test", error))
            << error;
    }
    // One frame of the world and its drawing; the view fills the surface unless told.
    void Frame(PointerSample pointer = {}, Vec2 view = {kWidth, kHeight}) {
        world_->SetScreenSize(view);
        world_->Frame(1.0 / 60, pointer);
        renderer_->Draw(*world_, render::FitView(view, {kWidth, kHeight}), world_->DeltaTime());
        SDL_RenderFlush(sdl_);
    }
    uint32_t At(int x, int y) const {
        return static_cast<const uint32_t*>(surface_->pixels)[y * (surface_->pitch / 4) + x];
    }
    // The view's pixels (rows `top` on, kWidth a row, 0xAARRGGBB) that differ in colour from
    // what the software renderer painted.
    int DifferingFromSoftware(const std::vector<uint32_t>& pixels, int top) const {
        int differing = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                differing += (pixels[static_cast<size_t>(y + top) * kWidth + x] & 0xffffffu) !=
                             (At(x, y) & 0xffffffu);
            }
        }
        return differing;
    }

    static constexpr int kWidth = 200, kHeight = 200;
    TypeRegistry types_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Art> art_;
    std::unique_ptr<TextCache> text_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<World> world_;
};

TEST_F(RendererTest, TheGroundAndRoadsLieWhereTheCameraSeesThem) {
    Load(std::string(kCamera) + R"(,
        { "name": "Ground", "components": [ { "type": "SpriteRenderer", "Sprite": "ground-grass",
            "Size": [100, 100], "Tiling": [10, 10], "Order": -10 } ] },
        { "name": "Road", "position": [-10, 0, 0], "components": [ { "type": "SpriteRenderer",
            "Sprite": "road", "Size": [8, 60] } ] })");
    Frame();
    // The road runs up the screen 10 units left of the middle: x from 30 to 70.
    EXPECT_TRUE(Near(Unpack(render::kAsphalt), At(60, 100)));
    EXPECT_TRUE(Near(Unpack(render::kSidewalk), At(32, 100)));
    // Grass elsewhere: green above all.
    Rgb grass = Unpack(At(150, 100));
    EXPECT_GT(grass.g, grass.r + 40);
    EXPECT_GT(grass.g, grass.b + 40);
}

TEST_F(RendererTest, WithoutACameraOnlyTheBackgroundAndScreensShow) {
    Load(R"({ "name": "Panel", "components": [
        { "type": "UiRect", "Position": [0, 0], "Size": [100, 100] },
        { "type": "Image", "Tint": [1, 0, 0, 1] } ] })");
    // A 200 x 200 view: the canvas is 200 / 720 of the reference layout.
    Frame();
    EXPECT_TRUE(Near({255, 0, 0}, At(100, 100), 2));
    EXPECT_FALSE(Near({255, 0, 0}, At(5, 5), 2));
}

TEST_F(RendererTest, BuildingsShowTheirRoofAndShadowAndHideWhatIsBehind) {
    // A house left of the camera: its roof, 14 units below the camera, spreads further out
    // than its footprint, so its right wall and the shadow beyond it show.
    Load(std::string(kCamera) + R"(,
        { "name": "Ground", "components": [ { "type": "SpriteRenderer", "Sprite": "ground-pavement",
            "Size": [100, 100], "Tiling": [10, 10], "Order": -10 } ] },
        { "name": "House", "position": [-12, 0, 0], "components": [ { "type": "Block",
            "Kind": "building", "Size": [10, 10], "Height": 6, "Color": [0.9, 0.8, 0.7],
            "RoofColor": [0.8, 0.2, 0.2] } ] },
        { "name": "Hidden", "position": [-12, 0, 0], "components": [ { "type": "SpriteRenderer",
            "Sprite": "car0", "Size": [2, 4] } ] })");
    Frame();
    Rgb roof = Unpack(At(14, 100));
    EXPECT_GT(roof.r, 150);
    EXPECT_LT(roof.g, 90);  // the roof, not the yellow car under the building
    // The shadow falls towards +x and +z: just right of the wall's foot (x = -7 is pixel 65).
    Rgb shadowed = Unpack(At(72, 100)), open = Unpack(At(72, 160));
    EXPECT_LT(Brightness(shadowed), Brightness(open) - 60);
    // Between the roof's edge (pixel 50) and the foot of the wall: the wall's warm paint,
    // where the grey pavement would be neutral.
    Rgb wall = Unpack(At(58, 100));
    EXPECT_GT(wall.r, wall.b + 20);
    EXPECT_LT(open.r, open.b + 15);
}

TEST_F(RendererTest, CarsTurnWithTheirObjects) {
    // A long thin picture: straight, it reaches up and down the screen; turned a quarter, it
    // reaches left and right.
    Load(std::string(kCamera) + R"(,
        { "name": "Bus", "position": [0, 0, 0], "components": [ { "type": "SpriteRenderer",
            "Sprite": "bus", "Size": [2, 20] } ] })");
    Frame();
    auto lit = [this](int x, int y) { return Brightness(Unpack(At(x, y))) > 150; };
    EXPECT_TRUE(lit(100, 60));
    EXPECT_FALSE(lit(60, 100));
    world_->Find("Bus")->SetEulerAngles({0, 90, 0});
    Frame();
    EXPECT_FALSE(lit(100, 60));
    EXPECT_TRUE(lit(60, 100));
}

TEST_F(RendererTest, ScreensSitInTheLetterboxAndBarsStayDark) {
    // A portrait view in the square surface: 112 pixels wide in the middle.
    Load(R"({ "name": "Back", "components": [
        { "type": "UiRect", "AnchorMin": [0, 0], "AnchorMax": [1, 1], "Size": [0, 0] },
        { "type": "Image", "Tint": [0, 0, 1, 1] } ] })");
    Frame({}, {720, 1280});
    EXPECT_TRUE(Near({0, 0, 255}, At(100, 100), 2));
    EXPECT_TRUE(Near({0, 0, 255}, At(45, 10), 2));
    EXPECT_FALSE(Near({0, 0, 255}, At(40, 100), 40));  // the bar left of the view
    EXPECT_FALSE(Near({0, 0, 255}, At(160, 100), 40));
}

TEST_F(RendererTest, APressedControlSinksAndDarkens) {
    Load(R"({ "name": "Target", "components": [ { "type": "SoundSource", "Clip": "click" } ] },
        { "name": "Play", "components": [
        { "type": "UiRect", "Position": [0, 0], "Size": [400, 200] },
        { "type": "Image", "Sprite": "button", "Tint": [0.2, 0.8, 0.3, 1] },
        { "type": "Button", "Target": { "ref": "Target" }, "ComponentType": "SoundSource",
          "Operation": "Play" } ] })");
    Frame();
    Rgb up = Unpack(At(100, 100));
    EXPECT_GT(up.g, 150);
    PointerSample press{true, {100, 100}};
    Frame(press);
    ASSERT_NE(world_->PressedControl(), nullptr);
    Rgb down = Unpack(At(100, 100));
    EXPECT_LT(down.g, up.g - 15);
    // Let go elsewhere: the control does not fire, and it is up again.
    Frame({false, {5, 5}});
    Frame();
    EXPECT_TRUE(Near(up, At(100, 100), 2));
    EXPECT_FALSE(world_->Find("Target")->GetComponent<SoundSource>()->IsPlaying());
}

TEST_F(RendererTest, AScreenShownLaterFadesIn) {
    Load(R"({ "name": "Panel", "active": false, "components": [
        { "type": "UiRect", "AnchorMin": [0, 0], "AnchorMax": [1, 1], "Size": [0, 0] },
        { "type": "Image", "Tint": [1, 1, 1, 1] } ] })");
    Frame();
    Rgb before = Unpack(At(100, 100));
    world_->Find("Panel")->SetActive(true);
    Frame();
    Rgb fading = Unpack(At(100, 100));
    EXPECT_LT(Brightness(fading), 3 * 255 - 60);  // not yet the panel's white
    SDL_Delay(250);
    Frame();
    EXPECT_TRUE(Near({255, 255, 255}, At(100, 100), 2));
    // Hidden and shown again, it fades in again.
    world_->Find("Panel")->SetActive(false);
    Frame();
    EXPECT_TRUE(Near(before, At(100, 100), 2));
    world_->Find("Panel")->SetActive(true);
    Frame();
    EXPECT_LT(Brightness(Unpack(At(100, 100))), 3 * 255 - 60);
}

TEST_F(RendererTest, TextsAreDrawnInTheirColour) {
    Load(R"({ "name": "Title", "components": [
        { "type": "UiRect", "Position": [0, 0], "Size": [700, 400] },
        { "type": "Text", "Value": "TAXI", "FontSize": 300, "TextColor": [1, 0.8, 0, 1] } ] })");
    Frame();
    int coloured = 0;
    for (int y = 50; y < 150; ++y) {
        for (int x = 10; x < 190; ++x) coloured += Near({255, 204, 0}, At(x, y), 12);
    }
    EXPECT_GT(coloured, 500);
    world_->Find("Title")->GetComponent<Text>()->SetText("");
    Frame();
    EXPECT_FALSE(Near({255, 204, 0}, At(100, 100), 12));
}

TEST_F(RendererTest, SkidMarksFollowTheWheelAndFade) {
    Load(std::string(kCamera) + R"(,
        { "name": "Ground", "components": [ { "type": "SpriteRenderer", "Sprite": "ground-pavement",
            "Size": [100, 100], "Order": -10, "Tint": [1, 1, 1, 1] } ] },
        { "name": "Wheel", "position": [-10, 0, -10], "components": [
            { "type": "Trail", "Shown": true, "Width": 1, "Lifetime": 0.5,
              "Tint": [0, 0, 0, 1] } ] })");
    Frame();
    Rgb before = Unpack(At(50, 100));  // on the wheel's way, at x = -10, z = 0
    Object* wheel = world_->Find("Wheel");
    for (int i = 1; i <= 20; ++i) {
        wheel->SetPosition({-10, 0, static_cast<float>(i - 10)});
        Frame();
    }
    EXPECT_LT(Brightness(Unpack(At(50, 100))), Brightness(before) - 100);
    // Hidden, the trail stops growing and what it left fades out.
    world_->Find("Wheel")->GetComponent<Trail>()->SetShown(false);
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_NEAR(Brightness(Unpack(At(50, 100))), Brightness(before), 30);
}

TEST_F(RendererTest, ABurstOfCashGoesOffWhenTheEffectPlays) {
    Load(R"({ "name": "Camera", "position": [0, 8, 0], "rotation": [90, 0, 0],
            "components": [ { "type": "Camera", "FieldOfView": 90, "Background": [0, 0, 0] } ] },
        { "name": "Cash", "components": [
            { "type": "ParticleEffect", "Kind": "cash", "BurstCount": 30, "Lifetime": 2 } ] })");
    auto cash = [this] {
        int n = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                Rgb c = Unpack(At(x, y));
                n += (c.g > c.r + 30 && c.g > c.b + 30) || (c.r > 200 && c.g > 140 && c.b < 90);
            }
        }
        return n;
    };
    Frame();
    EXPECT_EQ(cash(), 0);
    world_->Find("Cash")->GetComponent<ParticleEffect>()->Play();
    Frame();
    Frame();
    EXPECT_GT(cash(), 50);
}

// With the software renderer of a window the flat layer's rows are painted straight into the
// window's pixels; drawn into a surface of its own, the renderer paints them into a texture
// and copies it. A tilted camera over ground, a road, a crossing, a car park, a zone, a
// building with its shadow and a car: both ways give the same pixels.
TEST_F(RendererTest, RowsPaintedIntoTheWindowAreThoseOfTheCopiedTexture) {
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    if (!driver || std::string(driver) != "offscreen") {
        GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen, as ctest sets";
    }
    Load(std::string(kFlatTown) + R"(,
        { "name": "House", "position": [-7, 0, 8], "components": [ { "type": "Block",
            "Kind": "building", "Size": [5, 5], "Height": 6, "Color": [0.9, 0.8, 0.7],
            "RoofColor": [0.8, 0.2, 0.2] } ] },
        { "name": "Car", "position": [1, 0, 5], "components": [ { "type": "SpriteRenderer",
            "Sprite": "car0", "Size": [1, 2], "Order": 5 } ] })");
    Frame();

    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("rows", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // As the game opens it: the window's pixels shown as they are, not through OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* windowed = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(windowed, nullptr) << SDL_GetError();
    {
        Art art(windowed, false);
        TextCache text(windowed,
                       std::vector<std::filesystem::path>{"/usr/share/fonts/truetype/dejavu"});
        Renderer renderer(windowed, art, text);
        renderer.Draw(*world_, render::FitView({kWidth, kHeight}, {kWidth, kHeight}),
                      world_->DeltaTime());
        SDL_RenderFlush(windowed);
        SDL_Surface* pixels = SDL_GetWindowSurface(window);
        ASSERT_NE(pixels, nullptr);
        int differing = 0, grass = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t a = At(x, y) & 0xffffffu;
                const uint32_t b =
                    static_cast<const uint32_t*>(pixels->pixels)[y * (pixels->pitch / 4) + x] &
                    0xffffffu;
                differing += a != b;
                Rgb c = Unpack(a);
                grass += c.g > c.r + 30 && c.g > c.b + 30;
            }
        }
        EXPECT_EQ(differing, 0);
        // Something of the town was drawn: grass around the rest.
        EXPECT_GT(grass, kWidth * kHeight / 10);
    }
    SDL_DestroyRenderer(windowed);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Drawn into a window whose pixels still hold an earlier frame, every pixel comes out as on a
// surface of its own, where the whole is cleared first: with a view filling the window
// (nothing left to clear) and a letterboxed one (the bars cleared); buildings seen from a
// tilted camera, the walls and roofs of which are filled into the window's pixels.
TEST_F(RendererTest, AWindowDrawnOverAnEarlierFrameShowsNothingOfIt) {
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    if (!driver || std::string(driver) != "offscreen") {
        GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen, as ctest sets";
    }
    Load(R"({ "name": "Camera", "position": [1.5, 14, -12], "rotation": [50, 20, 0],
            "components": [ { "type": "Camera", "FieldOfView": 60,
                              "Background": [0.42, 0.66, 0.31] } ] },
        { "name": "House", "position": [-5, 0, 6], "components": [ { "type": "Block",
            "Kind": "building", "Size": [5, 5], "Height": 6, "Color": [0.9, 0.8, 0.7],
            "RoofColor": [0.8, 0.2, 0.2] } ] },
        { "name": "Tower", "position": [4, 0, 9], "components": [ { "type": "Block",
            "Kind": "building", "Size": [4, 6], "Height": 12, "Color": [0.5, 0.6, 0.9],
            "RoofColor": [0.3, 0.3, 0.3] } ] })");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("over", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* windowed = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(windowed, nullptr) << SDL_GetError();
    {
        Art art(windowed, false);
        TextCache text(windowed,
                       std::vector<std::filesystem::path>{"/usr/share/fonts/truetype/dejavu"});
        Renderer renderer(windowed, art, text);
        const struct {
            const char* what;
            Vec2 view;
        } cases[] = {{"the whole window", {kWidth, kHeight}}, {"letterboxed", {720, 1280}}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            Frame({}, c.view);
            SDL_Surface* pixels = SDL_GetWindowSurface(window);
            ASSERT_NE(pixels, nullptr);
            uint32_t seed = 99;
            for (int y = 0; y < kHeight; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels->pixels) +
                                                        y * pixels->pitch);
                for (int x = 0; x < kWidth; ++x) row[x] = seed = seed * 1664525u + 1013904223u;
            }
            renderer.Draw(*world_, render::FitView(c.view, {kWidth, kHeight}), world_->DeltaTime());
            SDL_RenderFlush(windowed);
            int differing = 0, walls = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const uint32_t a = At(x, y) & 0xffffffu;
                    const uint32_t b =
                        static_cast<const uint32_t*>(pixels->pixels)[y * (pixels->pitch / 4) + x] &
                        0xffffffu;
                    differing += a != b;
                    Rgb k = Unpack(a);
                    walls += k.b > k.r + 40 || k.r > k.g + 60;
                }
            }
            EXPECT_EQ(differing, 0);
            // The buildings were drawn: their blue walls and red roof show.
            EXPECT_GT(walls, 200);
        }
    }
    SDL_DestroyRenderer(windowed);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// With OpenGL the rows of the flat layer that are as the frame before are neither painted nor
// uploaded again: frame after frame, with a still camera, a picture moved and put back, and
// the camera moved, the window shows what the software renderer paints.
TEST_F(RendererTest, WithOpenGlRowsKeptFromTheFrameBeforeShowAsPainted) {
    Load(kFlatTown);
    taxi::testing::OpenGlWindow window(kWidth, kHeight);
    if (!window.Ready()) GTEST_SKIP() << window.why;
    SDL_Renderer* gl = window.renderer;
    {
        Art art(gl, true);
        TextCache text(gl, std::vector<std::filesystem::path>{"/usr/share/fonts/truetype/dejavu"});
        Renderer renderer(gl, art, text);
        Object* zone = world_->Find("Zone");
        Object* camera = world_->Find("Camera");
        ASSERT_NE(zone, nullptr);
        ASSERT_NE(camera, nullptr);
        const Vec3 zoneAt = zone->Position(), cameraAt = camera->Position();
        struct Step {
            const char* what;
            Vec3 zone, camera;
        };
        const Step steps[] = {{"first", zoneAt, cameraAt},
                              {"nothing moved", zoneAt, cameraAt},
                              {"zone moved", zoneAt + Vec3{2.5f, 0, -1.5f}, cameraAt},
                              {"zone back", zoneAt, cameraAt},
                              {"camera moved", zoneAt, cameraAt + Vec3{0.3f, 0, 0.7f}},
                              {"nothing moved again", zoneAt, cameraAt + Vec3{0.3f, 0, 0.7f}}};
        std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            zone->SetPosition(step.zone);
            camera->SetPosition(step.camera);
            Frame();
            renderer.Draw(*world_, render::FitView({kWidth, kHeight}, {kWidth, kHeight}),
                          world_->DeltaTime());
            ASSERT_EQ(SDL_RenderReadPixels(gl, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                           kWidth * 4),
                      0)
                << SDL_GetError();
            SDL_RenderPresent(gl);
            EXPECT_EQ(DifferingFromSoftware(pixels, 0), 0);
        }
    }
}

// With OpenGL the flat layer's rows reach the window by a copy of their texture: the view shows
// the same pixels as the software renderer paints, whether the view is the whole window (no
// clear then: nothing drawn before may show through) or sits between bars (cleared dark).
TEST_F(RendererTest, WithOpenGlTheFlatLayerShowsAsPainted) {
    Load(kFlatTown);
    Frame();

    struct Case {
        int windowH;  // the window is kWidth wide; the view is kWidth x kHeight
    };
    for (const Case& c : {Case{kHeight}, Case{kHeight + 40}}) {
        SCOPED_TRACE("window height " + std::to_string(c.windowH));
        taxi::testing::OpenGlWindow window(kWidth, c.windowH);
        if (!window.Ready()) GTEST_SKIP() << window.why;
        SDL_Renderer* gl = window.renderer;
        std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * c.windowH);
        {
            Art art(gl, true);
            TextCache text(gl,
                           std::vector<std::filesystem::path>{"/usr/share/fonts/truetype/dejavu"});
            Renderer renderer(gl, art, text);
            // What an earlier frame left: it must not show.
            SDL_SetRenderDrawColor(gl, 255, 0, 255, 255);
            SDL_RenderClear(gl);
            const render::Letterbox box =
                render::FitView({kWidth, kHeight}, {kWidth, static_cast<float>(c.windowH)});
            renderer.Draw(*world_, box, world_->DeltaTime());
            ASSERT_EQ(SDL_RenderReadPixels(gl, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                           kWidth * 4),
                      0)
                << SDL_GetError();
        }
        const int top = (c.windowH - kHeight) / 2;
        int bars = 0;
        for (int y = 0; y < c.windowH; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t shown = pixels[static_cast<size_t>(y) * kWidth + x] & 0xffffffu;
                if (y < top || y >= top + kHeight) bars += shown != 0x121218u;
            }
        }
        EXPECT_EQ(DifferingFromSoftware(pixels, top), 0);
        EXPECT_EQ(bars, 0);
    }
}

}  // namespace
}  // namespace taxi::sdl
