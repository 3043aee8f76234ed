#pragma once

// Limits of the frame loop that whoever sets its clock (the runners' options) must respect.

namespace taxi {

// A frame runs at most this many physics steps; a longer backlog is dropped. With the frame
// cap below and the default 0.02 s step it is never reached: it guards against a tiny fixed
// step turning one slow frame into thousands of steps.
inline constexpr int kMaxFixedStepsPerFrame = 50;
// Longest real frame time that counts by default; longer frames are clamped to it.
inline constexpr float kDefaultMaximumDeltaTime = 0.3333333f;

}  // namespace taxi
