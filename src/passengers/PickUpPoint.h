#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "route/PassengerZones.h"

namespace taxi {

class Object;

// A pickup zone beside the route, on an object tagged "pick" that also carries the zone's
// marker (a SpriteRenderer) and its sensor ContactBody. When the player's car touches it the
// car halts and Pick runs: the passenger walks toward the car and gets in after kBoardingTime,
// the phase's pickup marker lights up, the message panel shows where the passenger is going
// and the zone removes itself.
class PickUpPoint : public Component, public PickUpZone {
    TAXI_COMPONENT(PickUpPoint)
public:
    // Seconds from the pickup to the passenger sitting in the car.
    static constexpr double kBoardingTime = 0.8;

    // The waiting figure; it walks along its own -x axis, so the scene points that at the car.
    Ref<Object> Passenger;
    // The destination, shown once the passenger sits.
    std::string Location;

    void Pick() override;
    void Sit();

private:
    Routine walking();
};

}  // namespace taxi
