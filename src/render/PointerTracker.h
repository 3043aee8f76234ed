#pragma once

#include "engine/Math.h"

namespace taxi::render {

// The primary pointer (mouse button or first finger) between frames. The game samples it
// once a frame, so a press and release that both arrive between two frames (a quick tap)
// count as down in the next frame and up in the one after; likewise a release and a new
// press in between count as up, then down. Positions are those of the input, in window
// coordinates.
class PointerTracker {
public:
    void Down(Vec2 position);
    void Up(Vec2 position);
    void Move(Vec2 position);
    // Lets go without a place, as when the window loses the pointer.
    void Cancel() { Up(position_); }

    struct Sample {
        bool down = false;
        Vec2 position;
    };
    // The state for the frame about to run.
    Sample Next();
    bool IsDown() const { return down_; }

private:
    bool down_ = false;          // the input as it is now
    bool reported_ = false;      // what the last frame was told
    bool pressedSince_ = false;  // went down since the last frame
    bool releasedSince_ = false;
    Vec2 position_;
    Vec2 pressedAt_, releasedAt_;
};

}  // namespace taxi::render
