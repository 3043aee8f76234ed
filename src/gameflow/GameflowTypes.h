#pragma once

namespace taxi {

class TypeRegistry;

// Adds the game-flow components: the scene helpers SceneSwitch, DealyedActivation, Gesture.
void RegisterGameflowTypes(TypeRegistry& registry);

}  // namespace taxi
