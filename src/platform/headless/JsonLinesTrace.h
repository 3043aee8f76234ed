#pragma once

#include <ostream>
#include <string_view>

#include "engine/Log.h"
#include "engine/Prefs.h"

namespace taxi {

class World;

// Writes each event as one JSON object a line: {"ev": NAME, "f": FRAME, "t": TIME, ...}.
// Also listens to the preferences store, so that its writes show as "pref",
// "prefs-cleared" and "flush" events.
class JsonLinesTrace : public EventSink, public PrefsListener {
public:
    JsonLinesTrace(std::ostream& out, const World& world) : out_(out), world_(world) {}

    void Emit(std::string_view event, Json fields) override;

    void OnPrefInt(std::string_view key, int32_t value) override;
    void OnPrefString(std::string_view key, std::string_view value) override;
    void OnPrefsCleared() override;
    void OnPrefsFlushed() override;

private:
    std::ostream& out_;
    const World& world_;
};

}  // namespace taxi
