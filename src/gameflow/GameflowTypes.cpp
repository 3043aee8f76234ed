/*
 * Adds five component descriptors to the caller's registry, GameManager and GarageChoice along
 * with the three scene helpers, so a further game-flow component needs its own line here.
 */
#include "gameflow/GameflowTypes.h"

#include "engine/Descriptor.h"
#include "gameflow/DealyedActivation.h"
#include "gameflow/GameManager.h"
#include "gameflow/GarageChoice.h"
#include "gameflow/Gesture.h"
#include "gameflow/SceneSwitch.h"

namespace taxi {

void RegisterGameflowTypes(TypeRegistry& registry) {
    registry.Add(SceneSwitch::Descriptor());
    registry.Add(DealyedActivation::Descriptor());
    registry.Add(Gesture::Descriptor());
    registry.Add(GameManager::Descriptor());
    registry.Add(GarageChoice::Descriptor());
}

}  // namespace taxi
