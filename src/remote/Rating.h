#pragma once

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Fetch.h"
#include "remote/SettingsList.h"

namespace taxi {

// Fetches the rating settings list from serverUrl when it starts and stores its "CanRate"
// entry. A failed fetch, a refused list or a list without the entry stores nothing.
class Rating : public Component {
    TAXI_COMPONENT(Rating)
public:
    // The rating settings list; a relative address names a file in the content folder.
    std::string serverUrl;
    // The fetch under way or done; destroying the component cancels it.
    std::unique_ptr<Fetch> www;
    // The entries of the last settings list parsed.
    SettingsMap ratingDictionary;

    Routine startRatting(std::string url);

protected:
    void Start() override;

private:
    // Stores the parsed list's CanRate entry.
    void StoreCanRate();
};

}  // namespace taxi
