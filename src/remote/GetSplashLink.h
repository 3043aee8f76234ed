#pragma once

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Fetch.h"
#include "remote/SettingsList.h"

namespace taxi {

// Fetches the remote settings list when it starts and copies its popup switch and its seven
// link and picture addresses into the store, under the same names. A failed fetch, a list the
// parser refuses, or no address at all changes nothing; an entry missing from the list ends
// the copying there, the keys before it updated and the rest as they were.
class GetSplashLink : public Component {
    TAXI_COMPONENT(GetSplashLink)
public:
    // The settings list's address, set by the identifiers component of the first scene before
    // this starts. Kept across scene loads. Relative addresses name a file in the content
    // folder.
    inline static std::string mainServerUrl;

    // The fetch under way or done; destroying the component cancels it.
    std::unique_ptr<Fetch> www;
    // The entries of the last settings list parsed.
    SettingsMap ratingDictionary;

    // Fetches `url` (looking once per frame until it ends) and stores the entries.
    Routine GetUrl(std::string url);

protected:
    void Start() override;

private:
    // Copies the parsed list's entries into the store.
    void StoreLinks();
};

}  // namespace taxi
