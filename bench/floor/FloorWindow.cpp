// The floor for the window's frame times: the least a program can do to show frames the way
// the game does (a 720 x 1280 window, SDL's software renderer drawing into the window's own
// pixels, sixty frames a second), clearing and presenting each frame and nothing more.
//
//   floor_window FRAMES TRACE
//
// Writes a "frame" line for every frame to TRACE, with `work_ms` measured as the game
// measures its own: from the start of the frame's work to the end of its present.

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

double Seconds(Uint64 ticks) {
    return static_cast<double>(ticks) / static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: floor_window FRAMES TRACE\n");
        return 2;
    }
    const long frames = std::strtol(argv[1], nullptr, 10);
    std::ofstream trace(argv[2], std::ios::trunc);
    if (frames <= 0 || !trace) {
        std::fprintf(stderr, "floor_window: a positive number of frames and a writable trace\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "floor_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("Floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          720, 1280, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "floor_window: %s\n", SDL_GetError());
        return 1;
    }
    for (long i = 0; i < frames; ++i) {
        const Uint64 began = SDL_GetPerformanceCounter();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        SDL_SetRenderDrawColor(renderer, 20, 22, 34, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        const double work = Seconds(SDL_GetPerformanceCounter() - began);
        trace << "{\"ev\":\"frame\",\"work_ms\":" << work * 1000.0 << "}\n";
        const double rest = 1.0 / 60.0 - work;
        if (rest > 0.002) SDL_Delay(static_cast<Uint32>((rest - 0.001) * 1000));
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
