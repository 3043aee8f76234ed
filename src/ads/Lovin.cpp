/*
 * Connects the second ad network to the game in both directions: Start configures it and requests
 * the first video, then its event texts come back through NetworkEvent, which sets the volume,
 * requests another video or passes rewards to RunRewardSteps.
 */
#include "ads/Lovin.h"

#include "ads/RewardEvent.h"
#include "engine/AdNetworks.h"
#include "engine/World.h"

namespace taxi {

const TypeDescriptor& Lovin::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<Lovin>("Lovin").Build();
    return d;
}

void Lovin::Start() {
    if (!IsPlaying()) return;
    World& world = GetWorld();
    // Comes before the null check, so the object outlives scene loads even without a network.
    world.SurviveSceneLoads(&GetObject());
    SecondAdNetwork* network = world.Services().secondAdNetwork;
    if (!network) return;
    network->SetSdkKey(sdkKey);
    network->InitializeSdk();
    network->LoadRewardedVideo();
    network->SetEventReceiver(GetObject().Name());
}

void Lovin::NetworkEvent(std::string_view eventText) {
    Services& services = GetWorld().Services();
    if (!services.platform.networkReachable) return;
    // Reward texts are matched by a part, since they carry further fields; the others must match
    // whole.
    if (eventText.find(kRewardEventMark) != std::string_view::npos) {
        RunRewardSteps(GetWorld(), eventText);
    } else if (eventText == "DISPLAYEDINTER" || eventText == "VIDEOBEGAN") {
        services.SetMasterVolume(0);
    } else if (eventText == "HIDDENINTER" || eventText == "VIDEOSTOPPED") {
        services.SetMasterVolume(1);
    } else if (eventText == "LOADFAILED") {
        if (services.secondAdNetwork) services.secondAdNetwork->LoadRewardedVideo();
    }
    // Any other text, "LOADEDINTER" among them, changes nothing.
}

}  // namespace taxi
