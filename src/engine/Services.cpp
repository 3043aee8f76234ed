/*
 * Reports log lines, errors and volume changes as trace events through EmitFields, which drops
 * them when no trace is set; a missing preferences store throws instead.
 */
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

void Services::EmitFields(std::string_view event, std::initializer_list<EventField> fields) const {
    if (trace) trace->EmitFields(event, fields);
}

void Services::LogInfo(std::string_view line) const {
    EmitFields("log", {EventField("text", line)});
}

void Services::LogError(std::string_view line) const {
    EmitFields("error", {EventField("text", line)});
}

void Services::SetMasterVolume(float volume) {
    // Clamped before the event goes out, so a request for 1.5 is both kept and reported as 1.
    masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
    EmitFields("volume", {EventField("value", masterVolume_)});
}

}  // namespace taxi
