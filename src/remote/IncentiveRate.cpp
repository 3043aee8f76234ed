/*
 * Handles the two ways out of a popup: one opens a page and writes a rating mark and a coin credit
 * to the store, the other only hides it. Both end by deactivating the object this component sits
 * on.
 */
#include "remote/IncentiveRate.h"

#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/StoreOpener.h"
#include "engine/World.h"
#include "gameflow/Money.h"
#include "gameflow/SavedKeys.h"

namespace taxi {

const TypeDescriptor& IncentiveRate::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<IncentiveRate>("IncentiveRate")
                                        .Field("ProductPageUrl", &IncentiveRate::ProductPageUrl,
                                               {.help = "Store page opened by the rate control"})
                                        .Op("Clicked", &IncentiveRate::Clicked)
                                        .Op("Close", &IncentiveRate::Close)
                                        .Build();
    return d;
}

void IncentiveRate::Clicked() {
    World& world = GetWorld();
    // Whether the desktop could open it or not, the rating counts.
    OpenStorePage(world, ProductPageUrl);
    Services& services = world.Services();
    // Without a store nothing is recorded or credited, yet the popup still closes.
    if (services.HasStore()) {
        Prefs& store = services.Store();
        store.SetInt(keys::kAlreadyRated, 1);
        // Flushed before the coins are touched, so a stop between the two writes leaves the rating
        // recorded and the coin count as it was.
        store.Flush();
        // Held at the largest count rather than wrapping.
        store.SetInt(keys::kCoinCollected,
                     SaturatingAdd(store.GetInt(keys::kCoinCollected), kCoinsForRating));
        store.Flush();
    }
    GetObject().SetActive(false);
}

void IncentiveRate::Close() {
    GetObject().SetActive(false);
}

}  // namespace taxi
