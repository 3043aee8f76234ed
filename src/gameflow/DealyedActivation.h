#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Descriptor.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace taxi {

class Object;

// How many children one batch shows: the number of starting frames that fit in `delay`,
// rounded to the nearest whole number (halves to the even one), times 200, and at least 1.
// So any delay longer than half a frame brings every child back in one batch, and a shorter
// one brings back one child per wait. `frameTime` of 0 (game time stopped at the start)
// makes the ratio endless for any delay but 0. The result is capped at the int range; a
// delay below minus half a frame gives a negative batch, which would never show a child.
int ActivationBatchSize(float delay, float frameTime);

// Hides all children of its object when it starts and shows them again, in random order,
// `delay` seconds later.
class DealyedActivation : public Component {
    TAXI_COMPONENT(DealyedActivation)
public:
    // Seconds of game time before each batch; also sets the batch size. A negative value is
    // refused and taken as 0.
    float delay = 0;

protected:
    void Start() override;

private:
    Routine Enable();

    // The children still to be shown, emptied as they are shown.
    std::vector<Ref<Object>> childs;
};

}  // namespace taxi
