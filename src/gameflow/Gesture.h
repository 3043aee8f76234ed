#pragma once

#include "engine/Component.h"
#include "engine/Descriptor.h"

namespace taxi {

// Lets a control or an animation event hide the object that carries it.
class Gesture : public Component {
    TAXI_COMPONENT(Gesture)
public:
    void DisableGesture();
};

}  // namespace taxi
