#include "remote/GetSplashLink.h"

#include <vector>

#include "engine/Prefs.h"
#include "engine/World.h"
#include "gameflow/SavedKeys.h"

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
    www = Fetch::Begin(GetWorld(), url);
    do {
        co_await NextFrame{};
    } while (!www->IsDone());
    if (!www->Error().empty()) co_return;

    ratingDictionary = manipulateXMLString(www->Text()).value_or(SettingsMap{});
    Services& services = GetWorld().Services();
    if (!services.HasStore()) co_return;
    // In this order, each looked up just before it is stored: the first missing entry ends
    // the copying. A list the parser refused has none.
    std::vector<std::string> names = {std::string(keys::kCanshowCustomPopup)};
    for (int n = 1; n <= keys::kLinkCount; ++n) {
        names.push_back(keys::GameUrl(n));
        names.push_back(keys::ImageUrl(n));
    }
    for (const std::string& name : names) {
        auto entry = ratingDictionary.find(name);
        if (entry == ratingDictionary.end()) co_return;
        services.Store().SetString(name, entry->second);
    }
}

}  // namespace taxi
