// The work of a screen's first showing in the window: the pictures it paints at their size
// (Art::Sized, as the screens ask for them, three new ones a frame) and the texts it lays out
// (TextCache, its faces already open, as after the first frame), on the software renderer.
// Three screens of the game at 720 x 1280: a dialog during the drive, a level's end, and the
// menu shown again before the next level. Beside each, its floor: the same pictures' textures
// made at their size and filled with one colour, SDL's share of any painting of them.
//
//   first_showing_bench [--benchmark_repetitions=N]

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/sdl/Art.h"
#include "platform/sdl/Text.h"

namespace {

using taxi::sdl::Align;
using taxi::sdl::Art;
using taxi::sdl::PaintSized;
using taxi::sdl::SizedPixels;
using taxi::sdl::SizedRequest;
using taxi::sdl::TextCache;

struct Picture {
    const char* name;
    int width, height;
    float radius, margin;
};
struct Words {
    const char* text;
    int pixelSize;
    bool bold;
    int width, height;
};
struct Showing {
    std::vector<Picture> pictures;
    std::vector<Words> texts;
};

// The sizes the game's screens ask for in a 720 x 1280 window.
const Showing kShowings[] = {
    // A dialog during the drive.
    {{{"panel-shadow", 660, 290, 40, 12},
      {"panel", 640, 270, 40, -1},
      {"button", 240, 100, 30, -1}},
     {{"Stop at the blue circle to pick up your passenger", 36, false, 580, 94},
      {"OK", 40, true, 79, 56}}},
    // A level's end.
    {{{"panel-shadow", 660, 940, 40, 12},
      {"panel", 640, 920, 40, -1},
      {"coin", 96, 96, -1, -1},
      {"panel-shadow", 620, 130, 30, 8},
      {"button", 600, 110, 30, -1},
      {"video", 84, 84, -1, -1},
      {"panel-shadow", 460, 160, 30, 8},
      {"button", 440, 140, 30, -1},
      {"arrow-right", 84, 84, -1, -1}},
     {{"LEVEL 1 COMPLETE", 56, true, 594, 80},
      {"FARE", 34, false, 200, 60},
      {"40", 64, true, 200, 90},
      {"MONEY", 34, false, 200, 60},
      {"$40", 64, true, 200, 90},
      {"DOUBLE YOUR MONEY", 28, true, 434, 60},
      {"NEXT", 56, true, 241, 80}}},
    // The menu, shown again before the next level.
    {{{"title", 560, 280, -1, -1},
      {"panel-shadow", 460, 170, 30, 8},
      {"button", 440, 150, 40, -1},
      {"play", 84, 84, -1, -1},
      {"panel-shadow", 380, 132, 30, 8},
      {"button", 360, 112, 34, -1},
      {"sound-on", 112, 112, -1, -1},
      {"panel-shadow", 320, 116, 30, 8},
      {"button", 300, 96, 30, -1}},
     {{"TAXI TOWN", 80, true, 475, 100},
      {"Pick them up. Drop them off. Mind the traffic!", 28, false, 640, 40},
      {"PLAY", 64, true, 266, 90},
      {"GARAGE", 50, true, 241, 70},
      {"RATE US", 34, true, 172, 50},
      {"MORE GAMES", 34, true, 275, 50}}},
};
const char* const kNames[] = {"dialog", "level_end", "menu"};

// A software renderer drawing into memory, as the window's does.
struct Target {
    Target() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    }
    ~Target() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
};

// The target and its text cache, or null after the benchmark is skipped for want of them.
std::unique_ptr<TextCache> TextOf(benchmark::State& state, const Target& target) {
    if (!target.renderer) {
        state.SkipWithError("no software renderer");
        return nullptr;
    }
    auto text = std::make_unique<TextCache>(
        target.renderer, std::vector<std::filesystem::path>{"/usr/share/fonts/truetype/dejavu"});
    if (!text->Error().empty()) {
        state.SkipWithError("no fonts");
        return nullptr;
    }
    return text;
}

// The showing's pictures asked of `art` at their size, three new ones a frame, and its texts
// of `text` in colour `shade`, as the screens ask for them.
void Show(const Showing& showing, Art& art, TextCache& text, uint8_t shade) {
    art.BeginFrame();
    int asked = 0;
    for (const Picture& p : showing.pictures) {
        if (asked == 3) {
            art.BeginFrame();
            asked = 0;
        }
        benchmark::DoNotOptimize(
            art.Sized(p.name, 0, p.width, p.height, p.radius, p.margin, 0xffffffffu, true));
        ++asked;
    }
    for (const Words& w : showing.texts) {
        benchmark::DoNotOptimize(text.Layout(w.text, w.pixelSize, w.bold, w.width, w.height,
                                             Align::Center, SDL_Color{shade, 255, 255, 255}));
    }
    text.EndFrame();
}

void BM_FirstShowing(benchmark::State& state) {
    const Showing& showing = kShowings[state.range(0)];
    state.SetLabel(kNames[state.range(0)]);
    Target target;
    std::unique_ptr<TextCache> text = TextOf(state, target);
    if (!text) return;
    // The faces opened, as they are once the game has shown its first frame.
    text->Layout("0", 20, true, 0, 0, Align::Center);
    text->Layout("0", 20, false, 0, 0, Align::Center);
    uint8_t shade = 0;
    for (auto _ : state) {
        Art art(target.renderer, false);
        // Another colour each time, so that every text is laid out anew.
        Show(showing, art, *text, ++shade);
    }
}
BENCHMARK(BM_FirstShowing)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The same showing with its pictures painted and its texts laid out ahead (as while the game
// plays, before the screen shows): the frames only take them, making their textures.
void BM_FirstShowingAhead(benchmark::State& state) {
    const Showing& showing = kShowings[state.range(0)];
    state.SetLabel(kNames[state.range(0)]);
    Target target;
    std::unique_ptr<TextCache> text = TextOf(state, target);
    if (!text) return;
    std::vector<SizedRequest> requests;
    std::vector<SizedPixels> painted;
    for (const Picture& p : showing.pictures) {
        requests.push_back({p.name, 0, p.width, p.height, p.radius, p.margin, 0xffffffffu, true});
        painted.push_back(PaintSized(requests.back(), false));
    }
    uint8_t shade = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto art = std::make_unique<Art>(target.renderer, false);
        for (size_t i = 0; i < requests.size(); ++i) art->OfferSized(requests[i], painted[i], 1000);
        ++shade;
        for (const Words& w : showing.texts) {
            text->LayOutAhead({w.text, w.pixelSize, w.bold, w.width, w.height, Align::Center,
                               SDL_Color{shade, 255, 255, 255}},
                              1000);
        }
        state.ResumeTiming();
        Show(showing, *art, *text, shade);
        state.PauseTiming();
        art.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstShowingAhead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_FirstShowingFloor(benchmark::State& state) {
    const Showing& showing = kShowings[state.range(0)];
    state.SetLabel(kNames[state.range(0)]);
    Target target;
    if (!target.renderer) {
        state.SkipWithError("no software renderer");
        return;
    }
    std::vector<uint32_t> pixels;
    for (auto _ : state) {
        for (const Picture& p : showing.pictures) {
            pixels.assign(static_cast<size_t>(p.width) * p.height, 0x80ffffffu);
            SDL_Texture* t = SDL_CreateTexture(target.renderer, SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_STATIC, p.width, p.height);
            SDL_UpdateTexture(t, nullptr, pixels.data(), p.width * 4);
            SDL_DestroyTexture(t);
        }
    }
}
BENCHMARK(BM_FirstShowingFloor)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
