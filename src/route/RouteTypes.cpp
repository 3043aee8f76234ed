/*
 * Registers the route's component types by passing each class's Descriptor() result to the given
 * registry, NodeScript first and CameraFollow last.
 */
#include "route/RouteTypes.h"

#include "engine/Descriptor.h"
#include "route/CameraFollow.h"
#include "route/CarPath.h"
#include "route/NodeScript.h"
#include "route/PlayerController.h"

namespace taxi {

void RegisterRouteTypes(TypeRegistry& registry) {
    registry.Add(NodeScript::Descriptor());
    registry.Add(CarPath::Descriptor());
    registry.Add(PlayerController::Descriptor());
    registry.Add(CameraFollow::Descriptor());
}

}  // namespace taxi
