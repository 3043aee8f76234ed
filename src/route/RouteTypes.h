#pragma once

namespace taxi {

class TypeRegistry;

// Adds the route's component types (NodeScript, CarPath) and the game-flow singleton that the
// route takes its level's nodes from (GameManager).
void RegisterRouteTypes(TypeRegistry& registry);

}  // namespace taxi
