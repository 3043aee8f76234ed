#pragma once

// A hidden window drawn by SDL's OpenGL renderer, for the tests that compare what OpenGL
// shows with what the software renderer paints: on SDL's offscreen driver (as ctest sets it)
// with whatever OpenGL the machine has. Not `ready` where there is none; the test then skips
// with `why`.

#include <SDL.h>

#include <string>

namespace taxi::testing {

class OpenGlWindow {
public:
    OpenGlWindow(int w, int h) {
        const char* driver = SDL_getenv("SDL_VIDEODRIVER");
        if (!driver || std::string(driver) != "offscreen") {
            why = "needs SDL_VIDEODRIVER=offscreen, as ctest sets";
            return;
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = std::string("no video: ") + SDL_GetError();
            return;
        }
        video_ = true;
        window = SDL_CreateWindow("gl", 0, 0, w, h, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        for (int i = 0; window && i < SDL_GetNumRenderDrivers() && !renderer; ++i) {
            SDL_RendererInfo info;
            if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string(info.name) == "opengl") {
                renderer = SDL_CreateRenderer(window, i, SDL_RENDERER_ACCELERATED);
            }
        }
        if (!renderer) why = std::string("no OpenGL here: ") + SDL_GetError();
    }
    ~OpenGlWindow() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    OpenGlWindow(const OpenGlWindow&) = delete;
    OpenGlWindow& operator=(const OpenGlWindow&) = delete;

    bool Ready() const { return renderer != nullptr; }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string why;

private:
    bool video_ = false;
};

}  // namespace taxi::testing
