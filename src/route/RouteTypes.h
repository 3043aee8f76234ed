#pragma once

namespace taxi {

class TypeRegistry;

// Adds the route driving's component types: NodeScript, CarPath, PlayerController and
// CameraFollow.
void RegisterRouteTypes(TypeRegistry& registry);

}  // namespace taxi
