#pragma once

#include "render/PointerTracker.h"

union SDL_Event;
struct SDL_Window;

namespace taxi::sdl {

// The game's one pointer, read from SDL's events: the left mouse button, or the first finger
// down until it lifts. The mouse events SDL makes up from touches are left out, so that a
// finger is not seen twice.
class SdlPointer {
public:
    // Takes the pointer's part of an event (any other event is left alone); the window's size
    // turns a finger's 0..1 coordinates into the window's.
    void Handle(const SDL_Event& e, SDL_Window* window);
    // Lets go without a place, as when the window or the page goes away, and forgets the
    // finger, whose lift may never come.
    void Cancel();
    // The state for the frame about to run.
    render::PointerTracker::Sample Next() { return tracker_.Next(); }

private:
    render::PointerTracker tracker_;
    long fingerId_ = -1;  // the finger that is the pointer, while one is down
};

}  // namespace taxi::sdl
