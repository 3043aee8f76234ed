/*
 * Passes on identifiers authored in a scene: the descriptor binds the three fields to their names,
 * and loading hands out the values. Two of them go into static members, so Lovin can read its key
 * later without a reference to this component.
 */
#include "ads/AdsIds.h"

#include "ads/Lovin.h"
#include "engine/AdNetworks.h"
#include "engine/World.h"
#include "remote/GetSplashLink.h"

namespace taxi {

const TypeDescriptor& AdsIds::Descriptor() {
    static const TypeDescriptor d =
        DescriptorBuilder<AdsIds>("AdsIds")
            .Field("secondNetworkSdkKey", &AdsIds::secondNetworkSdkKey,
                   {.help = "SDK key of the second ad network, handed to Lovin"})
            .Field("mainPlistUrl", &AdsIds::mainPlistUrl,
                   {.help = "Address of the remote settings list"})
            .Field("firstNetworkId", &AdsIds::firstNetworkId,
                   {.help = "Game identifier of the first ad network"})
            .Build();
    return d;
}

void AdsIds::OnLoaded() {
    // In the editor the scene is being authored: nothing is started.
    if (!IsPlaying()) return;
    constexpr bool kTestMode = false;
    if (FirstAdNetwork* first = GetWorld().Services().firstAdNetwork) {
        first->Initialize(firstNetworkId, kTestMode);
    }
    // Has to be set before Lovin::Start runs, which reads the key once and not again.
    Lovin::sdkKey = secondNetworkSdkKey;
    GetSplashLink::mainServerUrl = mainPlistUrl;
}

}  // namespace taxi
