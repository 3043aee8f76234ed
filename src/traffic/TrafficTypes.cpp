/*
 * Hands the caller's registry the descriptor of each traffic component, built on its first use.
 */
#include "traffic/TrafficTypes.h"

#include "engine/Descriptor.h"
#include "traffic/Traffic.h"
#include "traffic/TrafficPooler.h"

namespace taxi {

void RegisterTrafficTypes(TypeRegistry& registry) {
    registry.Add(Traffic::Descriptor());
    registry.Add(TrafficPooler::Descriptor());
}

}  // namespace taxi
