#include "remote/GetSplashLink.h"

#include <vector>

#include "engine/Prefs.h"
#include "engine/World.h"
#include "gameflow/SavedKeys.h"
#include "remote/SettingsFetch.h"

namespace taxi {

const TypeDescriptor& GetSplashLink::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<GetSplashLink>("GetSplashLink").Build();
    return d;
}

void GetSplashLink::Start() {
    // The editor shows the scene; it fetches nothing.
    if (!IsPlaying() || mainServerUrl.empty()) return;
    StartRoutine(GetUrl(mainServerUrl));
}

Routine GetSplashLink::GetUrl(std::string url) {
    return FetchSettingsList(GetWorld(), std::move(url), www, ratingDictionary,
                             [this] { StoreLinks(); });
}

void GetSplashLink::StoreLinks() {
    Services& services = GetWorld().Services();
    if (!services.HasStore()) return;
    // In this order, each looked up just before it is stored: the first missing entry ends
    // the copying. A list the parser refused has none.
    std::vector<std::string> names = {std::string(keys::kCanshowCustomPopup)};
    for (int n = 1; n <= keys::kLinkCount; ++n) {
        names.push_back(keys::GameUrl(n));
        names.push_back(keys::ImageUrl(n));
    }
    for (const std::string& name : names) {
        auto entry = ratingDictionary.find(name);
        if (entry == ratingDictionary.end()) return;
        services.Store().SetString(name, entry->second);
    }
}

}  // namespace taxi
