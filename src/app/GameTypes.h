#pragma once

namespace taxi {
class TypeRegistry;
// Every component type the game's scenes may hold: the engine's and the game's.
void RegisterGameTypes(TypeRegistry& registry);
}  // namespace taxi
