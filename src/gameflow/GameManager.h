#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"

namespace taxi {

class Object;

// The game-flow singleton of the game scene. `Instance` is set when the component is loaded,
// before any component of the scene starts, and cleared when it is destroyed with its scene.
class GameManager : public Component {
    TAXI_COMPONENT(GameManager)
public:
    inline static GameManager* Instance = nullptr;

    // The active level's node parent, whose children are the route the car drives.
    Ref<Object> NodeParent;

protected:
    void OnLoaded() override;
    void OnDestroyed() override;
};

}  // namespace taxi
