/*
 * Puts the ad components' descriptors into the registry the caller passes in.
 */
#include "ads/AdsTypes.h"

#include "ads/AdsIds.h"
#include "ads/Lovin.h"
#include "engine/Descriptor.h"

namespace taxi {

void RegisterAdsTypes(TypeRegistry& registry) {
    registry.Add(AdsIds::Descriptor());
    registry.Add(Lovin::Descriptor());
}

}  // namespace taxi
