#pragma once

// How the one-touch throttle moves the car's speed, shared by the player's car control and
// by whatever forecasts its moves (the autoplayer).

namespace taxi {

// Holding the pointer closes this fraction of the gap to the top speed per second of frame
// time.
inline constexpr float kThrottleRate = 5;
// The slow-down after a release blends toward the lowest speed by a factor that grows by this
// much a frame, summed in single precision; it ends once the factor passes 1: 101 steps, the
// last just under 1.
inline constexpr float kSlowDownStep = 0.01f;

}  // namespace taxi
