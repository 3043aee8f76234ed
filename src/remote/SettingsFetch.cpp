/*
 * Carries a settings list from fetch through parsing to the callback in one coroutine.
 */
#include "remote/SettingsFetch.h"

namespace taxi {

Routine FetchSettingsList(World& world, std::string url, std::unique_ptr<Fetch>& www,
                          SettingsMap& list, std::function<void()> parsed) {
    www = Fetch::Begin(world, url);
    // Waits at least one frame, even for a fetch that is done at once.
    do {
        co_await NextFrame{};
    } while (!www->IsDone());
    if (!www->Error().empty()) co_return;

    list = manipulateXMLString(www->Text()).value_or(SettingsMap{});
    parsed();
}

}  // namespace taxi
