/*
 * Hands one registry to each part's own registration function in turn, the engine's first; a new
 * group of component types needs its call added here to reach the scenes.
 */
#include "app/GameTypes.h"

#include "ads/AdsTypes.h"
#include "engine/Descriptor.h"
#include "engine/Media.h"
#include "gameflow/GameflowTypes.h"
#include "passengers/PassengerTypes.h"
#include "remote/RemoteTypes.h"
#include "route/RouteTypes.h"
#include "traffic/TrafficTypes.h"

namespace taxi {

void RegisterGameTypes(TypeRegistry& registry) {
    RegisterEngineTypes(registry);
    RegisterRouteTypes(registry);
    RegisterTrafficTypes(registry);
    RegisterGameflowTypes(registry);
    RegisterPassengerTypes(registry);
    RegisterRemoteTypes(registry);
    RegisterAdsTypes(registry);
}

}  // namespace taxi
