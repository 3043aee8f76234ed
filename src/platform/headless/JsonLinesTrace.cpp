#include "platform/headless/JsonLinesTrace.h"

#include <cmath>

#include "engine/World.h"

namespace taxi {

void JsonLinesTrace::Emit(std::string_view event, Json fields) {
    Json line;
    line["ev"] = event;
    line["f"] = world_.FrameCount();
    // Game time is summed from single-precision frame times; microseconds are all it holds.
    line["t"] = std::round(world_.Time() * 1e6) / 1e6;
    for (auto& [key, value] : fields.items()) line[key] = std::move(value);
    out_ << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

void JsonLinesTrace::OnPrefInt(std::string_view key, int32_t value) {
    Emit("pref", {{"key", key}, {"int", value}});
}

void JsonLinesTrace::OnPrefString(std::string_view key, std::string_view value) {
    Emit("pref", {{"key", key}, {"str", value}});
}

void JsonLinesTrace::OnPrefsCleared() {
    Emit("prefs-cleared", Json::object());
}

void JsonLinesTrace::OnPrefsFlushed() {
    Emit("flush", Json::object());
}

}  // namespace taxi
