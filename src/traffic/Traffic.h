#pragma once

#include "engine/Component.h"
#include "engine/Descriptor.h"
#include "engine/Routine.h"

namespace taxi {

// A traffic car that drives straight ahead along its own forward axis until it is hit; then
// it stops for good and its body (child 0) spins away for a fixed number of frames.
class Traffic final : public Component {
    TAXI_COMPONENT(Traffic)
public:
    // Scene units per second along the car's own forward (local z) axis.
    float Speed = 0;
    // While set the car stands still. Only StartRotate sets it; nothing clears it, so a car
    // that was hit stays parked when its pool shows it again.
    bool StopCar = false;

    // The crash: stops the car and begins the spin.
    void StartRotate();

protected:
    void Update() override;

private:
    Routine die();
};

}  // namespace taxi
