/*
 * Turns events, stamped with the world's frame count and time, into lines of JSON on a stream.
 * They arrive in two ways: Emit builds a whole Json object and lets the library print it, while
 * EmitFields writes the text straight into line_, where AppendText and AppendNumber follow the
 * library's format. The preference callbacks take the second way. line_ and path_ are scratch
 * buffers that belong to the object, so one event has to be finished before the next begins.
 */
#include "platform/headless/JsonLinesTrace.h"

#include <charconv>
#include <cmath>

#include "engine/Object.h"
#include "engine/World.h"

namespace taxi {

namespace {

// Game time is summed from single-precision frame times; microseconds are all it holds.
double TraceTime(const World& world) {
    // A time of 1.2000000477 becomes 1200000.0477, is rounded to 1200000 and comes out as 1.2.
    return std::round(world.Time() * 1e6) / 1e6;
}

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF), which the JSON library writes byte for byte but for its escapes.
bool IsUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        unsigned char low = 0x80, high = 0xBF;
        // The lead byte tells how many bytes follow and, for some leads, narrows the range of the
        // first of them. 0xC0 and 0xC1 could begin only overlong forms, so they end in the last
        // branch together with stray continuation bytes.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            // E0 80 80 would be an overlong form, so after E0 the next byte starts at A0. ED A0 80
            // would be the surrogate U+D800, so after ED it stops at 9F.
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // Catches a sequence cut off by the end before its bytes are read: with 2 bytes left and a
        // lead that needs 2 more, 2 <= 2 fails.
        if (end - p <= extra) return false;
        if (p[1] < low || p[1] > high) return false;
        for (int i = 2; i <= extra; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        }
        p += extra + 1;
    }
    return true;
}

}  // namespace

void JsonLinesTrace::Emit(std::string_view event, Json fields) {
    Json line;
    line["ev"] = event;
    line["f"] = world_.FrameCount();
    line["t"] = TraceTime(world_);
    for (auto& [key, value] : fields.items()) line[key] = std::move(value);
    out_ << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

void JsonLinesTrace::EmitFields(std::string_view event, std::span<const EventField> fields) {
    line_.clear();
    line_ += "{\"ev\":";
    AppendText(event);
    line_ += ",\"f\":";
    char digits[24];
    // The longest 64-bit integer takes 20 characters, so 24 are enough and the error code of
    // to_chars needs no check.
    line_.append(digits, std::to_chars(digits, digits + sizeof digits, world_.FrameCount()).ptr);
    line_ += ",\"t\":";
    AppendNumber(TraceTime(world_));
    for (const EventField& field : fields) {
        line_ += ',';
        AppendText(field.Key());
        line_ += ':';
        switch (field.GetKind()) {
            case EventField::Kind::Text:
                AppendText(field.Text());
                break;
            case EventField::Kind::Integer:
                line_.append(digits,
                             std::to_chars(digits, digits + sizeof digits, field.Integer()).ptr);
                break;
            case EventField::Kind::Unsigned:
                line_.append(digits,
                             std::to_chars(digits, digits + sizeof digits, field.Unsigned()).ptr);
                break;
            case EventField::Kind::Number:
                AppendNumber(field.Number());
                break;
            case EventField::Kind::Flag:
                line_ += field.Flag() ? "true" : "false";
                break;
            case EventField::Kind::Path:
                // Emptied first because the path is appended; the string keeps its capacity for
                // the next one.
                path_.clear();
                field.PathOf().AppendPath(path_);
                AppendText(path_);
                break;
            case EventField::Kind::Value:
                line_ += field.Value().dump(-1, ' ', false, Json::error_handler_t::replace);
                break;
        }
    }
    line_ += "}\n";
    // The stream gets the finished line, newline included, in a single write.
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

void JsonLinesTrace::AppendText(std::string_view text) {
    if (!IsUtf8(text)) {
        // Rare enough to leave to the library, which replaces what it cannot read.
        line_ += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    line_ += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                line_ += "\\\"";
                break;
            case '\\':
                line_ += "\\\\";
                break;
            case '\b':
                line_ += "\\b";
                break;
            case '\f':
                line_ += "\\f";
                break;
            case '\n':
                line_ += "\\n";
                break;
            case '\r':
                line_ += "\\r";
                break;
            case '\t':
                line_ += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    const char escape[] = {'\\',         'u', '0', '0', kHex[(c >> 4) & 0xF],
                                           kHex[c & 0xF]};
                    line_.append(escape, sizeof escape);
                } else {
                    line_ += c;
                }
        }
    }
    line_ += '"';
}

void JsonLinesTrace::AppendNumber(double number) {
    // JSON has no text for infinity or NaN, and the library's to_chars accepts finite numbers
    // only.
    if (!std::isfinite(number)) {
        line_ += "null";
        return;
    }
    // The library's own shortest form, so that a number reads as it always has.
    char digits[64];
    // Whole numbers keep a decimal part in this form: 2 is written as 2.0.
    line_.append(digits, nlohmann::detail::to_chars(digits, digits + sizeof digits, number));
}

void JsonLinesTrace::OnPrefInt(std::string_view key, int32_t value) {
    // The second key, int or str, tells a reader of the trace which type was stored. The list's
    // array lives until the call returns, as the span over it requires.
    EmitFields("pref",
               std::initializer_list<EventField>{EventField("key", key), EventField("int", value)});
}

void JsonLinesTrace::OnPrefString(std::string_view key, std::string_view value) {
    EmitFields("pref",
               std::initializer_list<EventField>{EventField("key", key), EventField("str", value)});
}

void JsonLinesTrace::OnPrefsCleared() {
    EmitFields("prefs-cleared", {});
}

void JsonLinesTrace::OnPrefsFlushed() {
    EmitFields("flush", {});
}

}  // namespace taxi
