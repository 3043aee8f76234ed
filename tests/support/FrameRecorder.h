#pragma once

// An event sink for tests of the game's components: keeps every event a world reports with
// the frame it came in, and answers the questions those tests ask of them.

#include <string>
#include <string_view>
#include <vector>

#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace taxi::testing {

class FrameRecorder : public EventSink {
public:
    struct Event {
        std::string name;
        Json fields;
        long frame;
    };

    explicit FrameRecorder(const World& world) : world_(world) {}
    void Emit(std::string_view event, Json fields) override {
        events.push_back({std::string(event), std::move(fields), world_.FrameCount()});
    }

    std::vector<Event> Named(std::string_view name) const {
        std::vector<Event> out;
        for (const Event& e : events) {
            if (e.name == name) out.push_back(e);
        }
        return out;
    }
    // The "text" field of every event of this name ("log" or "error" lines).
    std::vector<std::string> Lines(std::string_view name) const {
        std::vector<std::string> out;
        for (const Event& e : Named(name)) out.push_back(e.fields["text"].get<std::string>());
        return out;
    }
    // Error lines that mention `about`.
    std::vector<std::string> Errors(std::string_view about) const {
        std::vector<std::string> out;
        for (const Event& e : Named("error")) {
            std::string text = e.fields["text"].get<std::string>();
            if (text.find(about) != std::string::npos) out.push_back(text);
        }
        return out;
    }
    // "object action" of the sounds of one frame, in order.
    std::vector<std::string> Sounds(long frame) const {
        std::vector<std::string> out;
        for (const Event& e : Named("sound")) {
            if (e.frame == frame) {
                out.push_back(e.fields["object"].get<std::string>() + " " +
                              e.fields["action"].get<std::string>());
            }
        }
        return out;
    }
    // Frames in which the car began to touch a body with this tag.
    std::vector<long> ContactFrames(std::string_view tag) const {
        std::vector<long> out;
        for (const Event& e : Named("contact")) {
            if (e.fields["object"] == "Car" && e.fields["tag"] == tag) out.push_back(e.frame);
        }
        return out;
    }
    size_t Contacts(std::string_view tag) const { return ContactFrames(tag).size(); }
    // The last frame in which the car began to touch anything; -1 when it never did.
    long LastContactFrame() const {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->name == "contact" && it->fields["object"] == "Car") return it->frame;
        }
        return -1;
    }
    // Frames in which game time was stopped.
    std::vector<long> StopFrames() const {
        std::vector<long> out;
        for (const Event& e : Named("timescale")) {
            if (e.fields["value"] == 0.0) out.push_back(e.frame);
        }
        return out;
    }

    std::vector<Event> events;

private:
    const World& world_;
};

}  // namespace taxi::testing
