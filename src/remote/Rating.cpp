/*
 * Brings one entry of a remote list into the store. Start launches the routine, FetchSettingsList
 * fills www and ratingDictionary, and StoreCanRate runs as its callback once a list has been
 * parsed.
 */
#include "remote/Rating.h"

#include "engine/Prefs.h"
#include "engine/World.h"
#include "gameflow/SavedKeys.h"
#include "remote/SettingsFetch.h"

namespace taxi {

const TypeDescriptor& Rating::Descriptor() {
    static const TypeDescriptor d =
        DescriptorBuilder<Rating>("Rating")
            .Field("serverUrl", &Rating::serverUrl,
                   {.help = "Address of the settings list with the CanRate entry; relative to "
                            "the content folder unless it has a scheme"})
            .Build();
    return d;
}

void Rating::Start() {
    if (!IsPlaying()) return;
    StartRoutine(startRatting(serverUrl));
}

// The routine is handed references to this component's members and a callback holding `this`, so
// it must not outlive the component.
Routine Rating::startRatting(std::string url) {
    return FetchSettingsList(GetWorld(), std::move(url), www, ratingDictionary,
                             [this] { StoreCanRate(); });
}

void Rating::StoreCanRate() {
    auto entry = ratingDictionary.find(keys::kCanRate);
    Services& services = GetWorld().Services();
    // Without the entry, the value stored by an earlier run stays.
    if (entry != ratingDictionary.end() && services.HasStore()) {
        services.Store().SetString(keys::kCanRate, entry->second);
    }
}

}  // namespace taxi
