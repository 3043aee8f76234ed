/*
 * Turns event fields into JSON, and gives sinks a default that gathers them into one object for
 * Emit.
 */
#include "engine/Log.h"

#include "engine/Object.h"

namespace taxi {

Json EventField::ToJson() const {
    // The kind names the one union member the constructor set; no other may be read.
    switch (kind_) {
        case Kind::Text:
            return Json(text_);
        case Kind::Integer:
            return Json(integer_);
        case Kind::Unsigned:
            return Json(unsigned_);
        case Kind::Number:
            return Json(number_);
        case Kind::Flag:
            return Json(flag_);
        case Kind::Path:
            return Json(object_->Path());
        case Kind::Value:
            return *value_;
    }
    return Json();
}

void EventSink::EmitFields(std::string_view event, std::span<const EventField> fields) {
    Json object = Json::object();
    // Fields keep their order; a repeated name would overwrite the earlier value.
    for (const EventField& field : fields) object[std::string(field.Key())] = field.ToJson();
    Emit(event, std::move(object));
}

}  // namespace taxi
