#pragma once

// What the pickup and drop zones share: the passenger's walk and switching a zone off.

#include "engine/Math.h"

namespace taxi {

class Object;

// Passengers walk along their own -x axis, in scene units per second.
inline constexpr float kPassengerWalkSpeed = 3;

// One frame's walk in the passenger's own axes.
inline Vec3 WalkStep(float frameTime) {
    return {-kPassengerWalkSpeed * frameTime, 0, 0};
}

// Hides the zone's marker and switches off every contact body of the zone, so that the zone
// cannot be touched again.
void CloseZone(Object& zone);

// Switches the passenger's walk animation on or off, when it has one.
void SetPassengerWalking(Object& passenger, bool walking);

}  // namespace taxi
