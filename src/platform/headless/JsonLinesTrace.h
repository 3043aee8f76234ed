#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "engine/Log.h"
#include "engine/Prefs.h"

namespace taxi {

class World;

// Writes each event as one JSON object a line: {"ev": NAME, "f": FRAME, "t": TIME, ...}.
// Also listens to the preferences store, so that its writes show as "pref",
// "prefs-cleared" and "flush" events.
//
// Events given field by field are written as they come into a line kept between events, so
// that once the line has grown to the longest event, writing one makes nothing on the heap.
// The text is the same as the JSON library's: texts escaped alike (invalid UTF-8 replaced),
// numbers in its shortest form.
class JsonLinesTrace : public EventSink, public PrefsListener {
public:
    JsonLinesTrace(std::ostream& out, const World& world) : out_(out), world_(world) {}

    void Emit(std::string_view event, Json fields) override;
    void EmitFields(std::string_view event, std::span<const EventField> fields) override;

    void OnPrefInt(std::string_view key, int32_t value) override;
    void OnPrefString(std::string_view key, std::string_view value) override;
    void OnPrefsCleared() override;
    void OnPrefsFlushed() override;

private:
    void AppendText(std::string_view text);
    void AppendNumber(double number);

    std::ostream& out_;
    const World& world_;
    std::string line_;
    std::string path_;
};

}  // namespace taxi
