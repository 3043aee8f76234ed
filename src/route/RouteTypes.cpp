#include "route/RouteTypes.h"

#include "engine/Descriptor.h"
#include "gameflow/GameManager.h"
#include "route/CarPath.h"
#include "route/NodeScript.h"

namespace taxi {

void RegisterRouteTypes(TypeRegistry& registry) {
    registry.Add(NodeScript::Descriptor());
    registry.Add(CarPath::Descriptor());
    registry.Add(GameManager::Descriptor());
}

}  // namespace taxi
