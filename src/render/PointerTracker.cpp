/*
 * Down() and Up() keep the live state and note each change, and Next() turns these into one state
 * a frame. Next() uses up what it reports, so it must run just once a frame.
 */
#include "render/PointerTracker.h"

namespace taxi::render {

void PointerTracker::Down(Vec2 position) {
    position_ = position;
    if (down_) return;
    down_ = true;
    pressedSince_ = true;
    pressedAt_ = position;
}

void PointerTracker::Up(Vec2 position) {
    position_ = position;
    if (!down_) return;
    down_ = false;
    releasedSince_ = true;
    releasedAt_ = position;
}

void PointerTracker::Move(Vec2 position) {
    position_ = position;
}

PointerTracker::Sample PointerTracker::Next() {
    Sample s;
    if (!reported_ && pressedSince_) {
        // A press this frame, even if it was already let go again.
        s.down = true;
        s.position = down_ ? position_ : pressedAt_;
        pressedSince_ = false;
        // Still held, so the release came before the latest press; kept, it would report a false
        // up next frame. After a quick tap it stays, giving that up.
        if (down_) releasedSince_ = false;
    } else if (reported_ && releasedSince_) {
        s.down = false;
        s.position = down_ ? releasedAt_ : position_;
        releasedSince_ = false;
        if (!down_) pressedSince_ = false;
    } else {
        s.down = down_;
        s.position = position_;
        pressedSince_ = releasedSince_ = false;
    }
    reported_ = s.down;
    return s;
}

}  // namespace taxi::render
