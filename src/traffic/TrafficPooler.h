#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Descriptor.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace taxi {

class Object;

// Feeds one lane of traffic from a fixed set of cars that already exist in the scene: shows
// one car at a time, drawn at random, at the start point, and swaps it for the next draw
// every StayTime seconds. Cars are only ever shown and hidden, never made or destroyed.
class TrafficPooler : public Component {
    TAXI_COMPONENT(TrafficPooler)
public:
    // Where each car is shown; only its position counts, a car keeps its own rotation.
    Ref<Object> StartPoint;
    // Seconds of game time each car stays shown.
    float StayTime = 5;
    // The cars of this lane, each with a Traffic component; the scene lets them start hidden.
    std::vector<Ref<Object>> Cars;

protected:
    void Start() override;

private:
    Routine GetNewCar();
    // Draws the next car among the entries that still name an object; -1 when none does.
    int DrawCar();

    // Index in Cars of the car shown now.
    int Temp = 0;
    bool reportedEmptyEntry_ = false;
    bool reportedNoStartPoint_ = false;
};

}  // namespace taxi
