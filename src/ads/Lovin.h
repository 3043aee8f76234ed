#pragma once

#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Descriptor.h"

namespace taxi {

// Starts the second ad network and hears its event texts: silences the game while a video
// plays, hands reward events to the reward steps and asks for a new video after a failed
// load. Its object survives scene loads, so it hears the network in every scene.
class Lovin : public Component {
    TAXI_COMPONENT(Lovin)
public:
    // The second network's key, written by AdsIds when it is loaded.
    inline static std::string sdkKey;

    // The network event handler, for one event text.
    void NetworkEvent(std::string_view eventText);

protected:
    void Start() override;
    // The network's texts reach the object by its name.
    void OnMessage(std::string_view text) override { NetworkEvent(text); }
};

}  // namespace taxi
