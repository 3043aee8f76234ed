#pragma once

#include "engine/Component.h"
#include "engine/Descriptor.h"

namespace taxi {

// Sits in the splash scene and loads the game scene a set number of seconds after it starts.
class SceneSwitch : public Component {
    TAXI_COMPONENT(SceneSwitch)
public:
    // Whole seconds of game time from the start to the switch.
    int time = 0;

    // Loads the game scene; run as the timed call "Switch".
    void Switch();

protected:
    void Start() override;
};

}  // namespace taxi
