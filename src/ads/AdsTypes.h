#pragma once

namespace taxi {

class TypeRegistry;

// Adds the ad components: AdsIds and Lovin.
void RegisterAdsTypes(TypeRegistry& registry);

}  // namespace taxi
