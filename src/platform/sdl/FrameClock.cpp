#include "platform/sdl/FrameClock.h"

#include <SDL.h>

#include <chrono>
#include <thread>

namespace taxi::sdl {

namespace {

// How long before the time it is due a frame stops sleeping and watches the clock instead:
// a few times the scheduler's usual lateness in waking a thread.
constexpr double kSpinTail = 0.0003;

}  // namespace

double Seconds(uint64_t ticks) {
    return static_cast<double>(ticks) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void WaitUntil(double due) {
    for (;;) {
        const double left = due - Seconds(SDL_GetPerformanceCounter());
        if (left <= 0.0) return;
        if (left > kSpinTail) {
            std::this_thread::sleep_for(std::chrono::duration<double>(left - kSpinTail));
        }
    }
}

}  // namespace taxi::sdl
