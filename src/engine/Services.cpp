#include "engine/Services.h"

#include <algorithm>
#include <stdexcept>

namespace taxi {

Prefs& Services::Store() const {
    if (!prefs) throw std::logic_error("this world has no preferences store");
    return *prefs;
}

void Services::Emit(std::string_view event, Json fields) const {
    if (trace) trace->Emit(event, std::move(fields));
}

void Services::LogInfo(std::string_view line) const {
    if (trace) trace->Emit("log", {{"text", line}});
}

void Services::LogError(std::string_view line) const {
    if (trace) trace->Emit("error", {{"text", line}});
}

void Services::SetMasterVolume(float volume) {
    masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (Tracing()) Emit("volume", {{"value", masterVolume_}});
}

}  // namespace taxi
