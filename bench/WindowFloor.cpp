// The platform's floor for bench/window_bench.sh: the least a program can do to show what
// the game shows, with none of the game. It opens the same window as the game (720 x 1280,
// resizable, the same renderer and hints), optionally the audio device the game opens,
// clears and presents FRAMES frames, and exits. Its trace has the game's "window" event
// (epoch_ms at the first frame on screen) and, a frame, the game's "frame" event (work_ms:
// clearing and presenting), so that bench/window_bench.sh reads both alike.
//
//   window_floor software|opengl FRAMES TRACE [--audio]

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double Milliseconds(Uint64 ticks) {
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
}

void SilentAudio(void*, Uint8* stream, int length) {
    std::memset(stream, 0, static_cast<size_t>(length));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: window_floor software|opengl FRAMES TRACE [--audio]\n");
        return 2;
    }
    const bool software = std::strcmp(argv[1], "software") == 0;
    const long frames = std::atol(argv[2]);
    const bool audio = argc > 4 && std::strcmp(argv[4], "--audio") == 0;
    std::FILE* trace = std::fopen(argv[3], "w");
    if (!trace || frames < 1) return 2;

    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window =
        SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 720, 1280,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return 1;
    SDL_Renderer* renderer = nullptr;
    if (software) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    } else {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    }
    if (!renderer) return 1;
    SDL_AudioDeviceID device = 0;
    if (audio && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{};
        want.freq = 44100;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = SilentAudio;
        SDL_AudioSpec have{};
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device) SDL_PauseAudioDevice(device, 0);
    }

    for (long frame = 0; frame < frames; ++frame) {
        const Uint64 began = SDL_GetPerformanceCounter();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        SDL_SetRenderDrawColor(renderer, 18, 18, 24, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        const Uint64 done = SDL_GetPerformanceCounter();
        if (frame == 0) {
            SDL_RendererInfo info;
            SDL_GetRendererInfo(renderer, &info);
            const auto epoch = std::chrono::system_clock::now().time_since_epoch();
            std::fprintf(trace, "{\"ev\":\"window\",\"renderer\":\"%s\",\"epoch_ms\":%.3f}\n",
                         info.name, std::chrono::duration<double, std::milli>(epoch).count());
        }
        std::fprintf(trace, "{\"ev\":\"frame\",\"work_ms\":%.4f}\n", Milliseconds(done - began));
    }
    if (device) SDL_CloseAudioDevice(device);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    std::fclose(trace);
    return 0;
}
