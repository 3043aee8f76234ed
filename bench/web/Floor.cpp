// The floor of the browser benchmark: the least a page does to show frames the way the game
// does (SDL, a WebGL canvas filling the page, one fill and a present at each animation frame),
// reporting the same `window` and `frame` trace lines on the console.

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>

namespace {

SDL_Renderer* renderer = nullptr;
bool presented = false;

void Frame() {
    const double began = emscripten_get_now();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    SDL_SetRenderDrawColor(renderer, 18, 18, 24, 255);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, 245, 197, 66, 255);
    const SDL_Rect view{w / 4, h / 4, w / 2, h / 2};
    SDL_RenderFillRect(renderer, &view);
    SDL_RenderPresent(renderer);
    const double done = emscripten_get_now();
    if (!presented) {
        presented = true;
        std::printf("{\"ev\":\"window\",\"startup_ms\":%.1f}\n", done);
    }
    std::printf("{\"ev\":\"frame\",\"work_ms\":%.3f}\n", done - began);
}

}  // namespace

int main() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          std::max(1, static_cast<int>(cssWidth)),
                                          std::max(1, static_cast<int>(cssHeight)),
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return 1;
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) return 1;
    emscripten_set_main_loop(Frame, 0, 0);
    return 0;
}
