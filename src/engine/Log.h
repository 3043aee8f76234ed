#pragma once

#include <string_view>
#include "engine/Json.h"

namespace taxi {

// Receives what a world does that a person or a test could observe: log and error lines,
// store writes, objects shown and hidden, texts written, sounds, and so on. Each event has a
// name and its own fields; the sink adds the frame number and game time.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void Emit(std::string_view event, Json fields) = 0;
};

}  // namespace taxi
