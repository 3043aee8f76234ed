/*
 * Hands the descriptors of the four remote-settings and rating components to the registry; each
 * Descriptor call builds its static table on first use.
 */
#include "remote/RemoteTypes.h"

#include "engine/Descriptor.h"
#include "remote/CheckRating.h"
#include "remote/GetSplashLink.h"
#include "remote/IncentiveRate.h"
#include "remote/Rating.h"

namespace taxi {

void RegisterRemoteTypes(TypeRegistry& registry) {
    registry.Add(GetSplashLink::Descriptor());
    registry.Add(Rating::Descriptor());
    registry.Add(CheckRating::Descriptor());
    registry.Add(IncentiveRate::Descriptor());
}

}  // namespace taxi
