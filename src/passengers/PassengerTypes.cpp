/*
 * Hands the registry the descriptors of both passenger zones; a further zone type needs its line
 * here.
 */
#include "passengers/PassengerTypes.h"

#include "engine/Descriptor.h"
#include "passengers/DropPoint.h"
#include "passengers/PickUpPoint.h"

namespace taxi {

void RegisterPassengerTypes(TypeRegistry& registry) {
    registry.Add(PickUpPoint::Descriptor());
    registry.Add(DropPoint::Descriptor());
}

}  // namespace taxi
