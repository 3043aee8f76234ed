/*
 * Turns SDL mouse and touch events into one pointer's down, move and up calls on `tracker_`, in
 * window coordinates. The left button and a single finger feed the same tracker.
 */
#include "platform/sdl/SdlPointer.h"

#include <SDL.h>

namespace taxi::sdl {

void SdlPointer::Handle(const SDL_Event& e, SDL_Window* window) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // SDL also reports touches as mouse events under this id; taking them too would count
            // each touch twice.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                tracker_.Down({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                tracker_.Up({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID) {
                tracker_.Move({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            int w = 0, h = 0;
            if (window) SDL_GetWindowSize(window, &w, &h);
            // Finger positions are fractions of the window: 0.5 across a 720-wide one gives 360.
            // With no window, they become 0.
            const Vec2 at{e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h)};
            const long id = static_cast<long>(e.tfinger.fingerId);
            // The first finger down holds the pointer; others are ignored until it lifts.
            if (e.type == SDL_FINGERDOWN && fingerId_ < 0) {
                fingerId_ = id;
                tracker_.Down(at);
            } else if (id == fingerId_) {
                if (e.type == SDL_FINGERUP) {
                    tracker_.Up(at);
                    fingerId_ = -1;
                } else {
                    tracker_.Move(at);
                }
            }
            break;
        }
        default:
            break;
    }
}

void SdlPointer::Cancel() {
    tracker_.Cancel();
    // A finger still down is ignored until a new press.
    fingerId_ = -1;
}

}  // namespace taxi::sdl
