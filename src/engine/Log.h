#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "engine/Json.h"

namespace taxi {

class Object;

// One field of an event: its name and a text, a whole number, a number, a flag, an object
// (reported by its path) or any JSON value. A field refers to what it was made from, so it
// lives only as long as the call it is handed to. The constructors are explicit so that a
// braced list of pairs stays a JSON object.
class EventField {
public:
    enum class Kind { Text, Integer, Unsigned, Number, Flag, Path, Value };

    explicit EventField(std::string_view key, std::string_view text)
        : key_(key), kind_(Kind::Text), text_(text) {}
    explicit EventField(std::string_view key, const char* text)
        : EventField(key, std::string_view(text)) {}
    explicit EventField(std::string_view key, const std::string& text)
        : EventField(key, std::string_view(text)) {}
    explicit EventField(std::string_view key, bool flag)
        : key_(key), kind_(Kind::Flag), flag_(flag) {}
    template <std::signed_integral T>
    explicit EventField(std::string_view key, T number)
        : key_(key), kind_(Kind::Integer), integer_(number) {}
    template <std::unsigned_integral T>
    explicit EventField(std::string_view key, T number)
        : key_(key), kind_(Kind::Unsigned), unsigned_(number) {}
    // A float is reported as the double it converts to, as a JSON value holds it.
    explicit EventField(std::string_view key, double number)
        : key_(key), kind_(Kind::Number), number_(number) {}
    explicit EventField(std::string_view key, float number)
        : EventField(key, static_cast<double>(number)) {}
    explicit EventField(std::string_view key, const Object& object)
        : key_(key), kind_(Kind::Path), object_(&object) {}
    explicit EventField(std::string_view key, const Json& value)
        : key_(key), kind_(Kind::Value), value_(&value) {}

    std::string_view Key() const { return key_; }
    Kind GetKind() const { return kind_; }
    std::string_view Text() const { return text_; }
    int64_t Integer() const { return integer_; }
    uint64_t Unsigned() const { return unsigned_; }
    double Number() const { return number_; }
    bool Flag() const { return flag_; }
    const Object& PathOf() const { return *object_; }
    const Json& Value() const { return *value_; }

    // The field's value as JSON (an object's path as a text).
    Json ToJson() const;

private:
    std::string_view key_;
    Kind kind_;
    union {
        std::string_view text_;
        int64_t integer_;
        uint64_t unsigned_;
        double number_;
        bool flag_;
        const Object* object_;
        const Json* value_;
    };
};

// Receives what a world does that a person or a test could observe: log and error lines,
// store writes, objects shown and hidden, texts written, sounds, and so on. Each event has a
// name and its own fields; the sink adds the frame number and game time.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void Emit(std::string_view event, Json fields) = 0;
    // The same, field by field, the names distinct. The events of a frame come this way, so
    // that a sink that writes fields as they come (the trace) makes nothing on the heap; by
    // default the fields are made into a JSON object for Emit.
    virtual void EmitFields(std::string_view event, std::span<const EventField> fields);
};

}  // namespace taxi
