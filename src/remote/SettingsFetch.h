#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/Fetch.h"
#include "engine/Routine.h"
#include "remote/SettingsList.h"

namespace taxi {

class World;

// Fetches a settings list: begins the fetch into `www`, looks at it once per frame until it
// ends, then parses its text into `list` (empty for a list the parser refuses) and calls
// `parsed`. A failed fetch leaves `list` as it was and calls nothing. The routine keeps
// references to `www` and `list`: they belong to the component that runs it, and the
// routine ends with it.
Routine FetchSettingsList(World& world, std::string url, std::unique_ptr<Fetch>& www,
                          SettingsMap& list, std::function<void()> parsed);

}  // namespace taxi
