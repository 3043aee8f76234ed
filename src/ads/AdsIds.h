#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Descriptor.h"

namespace taxi {

// The advertising identifiers of the build. Sits in the first scene; when it is loaded,
// before any component of its scene starts, it starts the first network and hands the
// second network's key to Lovin and the settings list's address to GetSplashLink.
class AdsIds : public Component {
    TAXI_COMPONENT(AdsIds)
public:
    std::string secondNetworkSdkKey;
    std::string mainPlistUrl;
    std::string firstNetworkId;

protected:
    void OnLoaded() override;
};

}  // namespace taxi
