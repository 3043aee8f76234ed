#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "route/PassengerZones.h"

namespace taxi {

class Object;

// A drop zone beside the route, on an object tagged "drop" that also carries the zone's marker
// (a SpriteRenderer) and its sensor ContactBody. Drop counts the passenger in the game flow's
// StopCount, lets the passenger out with a compliment and lights the phase's drop marker;
// kLeavingTime later the passenger is gone and the cash effect bursts at the car. The level's
// first drop switches to phase 2 and gives control back; the second completes the level
// kCompleteDelay later and pays Reward into the saved money.
class DropPoint : public Component, public DropZone {
    TAXI_COMPONENT(DropPoint)
public:
    // Seconds from the drop to the passenger leaving.
    static constexpr double kLeavingTime = 0.8;
    // Seconds from the passenger leaving to the level-complete screen, after the second drop.
    static constexpr double kCompleteDelay = 1.5;
    // Seconds the cash effect stays.
    static constexpr double kCashEffectTime = 1;

    // The figure that gets out; hidden until the drop, it walks along its own -x axis.
    Ref<Object> Passenger;
    std::string Compliment;
    // The fare, paid by the drop that completes the level.
    int Reward = 0;

    void Drop() override;
    void GO();
    // Gives the player control back after a first drop.
    void GetAnotherPAssenger();
    void Complete();

private:
    Routine walking();
};

}  // namespace taxi
