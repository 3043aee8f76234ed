/*
 * Checks that a trace writes the same bytes whether it is given typed fields or a ready JSON
 * value. Each case pairs a function that makes a field with the equal JSON; the fixture builds a
 * small world, and two traces over that one world write to two string streams that are then
 * compared. Sharing the world gives both lines the same frame and time, so a difference comes from
 * how the value is written. A last test repeats this with several fields and with two lines in a
 * row.
 */
#include "platform/headless/JsonLinesTrace.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "engine/Descriptor.h"
#include "engine/Object.h"
#include "engine/World.h"

namespace taxi {
namespace {

// A value given to the trace both ways: as a field, which the trace writes itself, and as
// the JSON value the library writes. The two lines must be the same bytes.
struct FieldCase {
    const char* name;
    // A function rather than a stored field, since the object path case needs the fixture's
    // object, which does not exist yet when the table is built.
    std::function<EventField(const Object&)> field;
    Json json;
};

// The size is passed because a string made from a bare pointer ends at the first zero byte: "a\0b"
// would become "a".
std::string Text(const char* bytes, size_t size) {
    return std::string(bytes, size);
}

const std::string kNul = Text("a\0b", 3);
// JSON requires bytes below 0x20 to be escaped: 0x01 and 0x1f lie inside that range, 0x7f outside
// it.
const std::string kControls = Text("\x01\x1f\x7f", 3);
const std::string kBadByte = "bad \xff byte";
// The first two bytes of the three-byte euro sign, e2 82 ac, with the last one missing.
const std::string kCutShort = "cut \xe2\x82";
// c0 af would decode to 0x2f, a slash, which UTF-8 allows as a single byte only.
const std::string kOverlong = "overlong \xc0\xaf";
// ed a0 80 would decode to U+D800, the first surrogate, which UTF-8 does not allow.
const std::string kSurrogate = "surrogate \xed\xa0\x80";
// f4 90 80 80 would decode to 0x110000, one past the last code point.
const std::string kPastUnicode = "past \xf4\x90\x80\x80";
const std::string kUnicode = "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x95";
const Json kArray = Json::array({1, "two", 3.5, nullptr});
const Json kNested = {{"inner", {{"x", 1}, {"y", "z"}}}};

// Must stay below the constants above: globals in one file are built in order, and the rows copy
// those strings and JSON values as they are made. The object path row spells out the names given
// in the fixture's constructor, so the two change together.
const FieldCase kFieldCases[] = {
    {"plain text", [](const Object&) { return EventField("v", "plain"); }, "plain"},
    {"empty text", [](const Object&) { return EventField("v", ""); }, ""},
    {"quotes and slashes", [](const Object&) { return EventField("v", "say \"hi\" \\ / end"); },
     "say \"hi\" \\ / end"},
    {"short escapes", [](const Object&) { return EventField("v", "\b\f\n\r\t"); }, "\b\f\n\r\t"},
    {"nul", [](const Object&) { return EventField("v", kNul); }, kNul},
    {"control bytes", [](const Object&) { return EventField("v", kControls); }, kControls},
    {"unicode", [](const Object&) { return EventField("v", kUnicode); }, kUnicode},
    {"invalid byte", [](const Object&) { return EventField("v", kBadByte); }, kBadByte},
    {"sequence cut short", [](const Object&) { return EventField("v", kCutShort); }, kCutShort},
    {"overlong form", [](const Object&) { return EventField("v", kOverlong); }, kOverlong},
    {"surrogate", [](const Object&) { return EventField("v", kSurrogate); }, kSurrogate},
    {"past U+10FFFF", [](const Object&) { return EventField("v", kPastUnicode); }, kPastUnicode},
    {"true", [](const Object&) { return EventField("v", true); }, true},
    {"false", [](const Object&) { return EventField("v", false); }, false},
    {"int", [](const Object&) { return EventField("v", -42); }, -42},
    {"int32", [](const Object&) { return EventField("v", int32_t{7}); }, int32_t{7}},
    {"long min", [](const Object&) { return EventField("v", std::numeric_limits<long>::min()); },
     std::numeric_limits<long>::min()},
    {"size", [](const Object&) { return EventField("v", size_t{123456}); }, size_t{123456}},
    {"unsigned max",
     [](const Object&) { return EventField("v", std::numeric_limits<uint64_t>::max()); },
     std::numeric_limits<uint64_t>::max()},
    {"zero", [](const Object&) { return EventField("v", 0.0); }, 0.0},
    {"negative zero", [](const Object&) { return EventField("v", -0.0); }, -0.0},
    {"whole double", [](const Object&) { return EventField("v", 3.0); }, 3.0},
    {"tenth", [](const Object&) { return EventField("v", 0.1); }, 0.1},
    {"float tenth", [](const Object&) { return EventField("v", 0.1f); }, 0.1f},
    {"a third", [](const Object&) { return EventField("v", 1.0 / 3); }, 1.0 / 3},
    {"tiny", [](const Object&) { return EventField("v", 1e-7); }, 1e-7},
    {"huge", [](const Object&) { return EventField("v", 1e21); }, 1e21},
    {"largest", [](const Object&) { return EventField("v", std::numeric_limits<double>::max()); },
     std::numeric_limits<double>::max()},
    {"not a number", [](const Object&) { return EventField("v", std::nan("")); }, std::nan("")},
    {"infinity",
     [](const Object&) { return EventField("v", -std::numeric_limits<double>::infinity()); },
     -std::numeric_limits<double>::infinity()},
    {"object path", [](const Object& o) { return EventField("v", o); },
     "Canvas/Main \"Menu\"/Play \xc3\xa9"},
    {"JSON array", [](const Object&) { return EventField("v", kArray); }, kArray},
    {"JSON object", [](const Object&) { return EventField("v", kNested); }, kNested},
};

class JsonLinesTraceTest : public ::testing::TestWithParam<FieldCase> {
protected:
    JsonLinesTraceTest() : world_(types_) {
        Object* canvas = world_.CreateObject("Canvas");
        Object* menu = world_.CreateObject("Main \"Menu\"", canvas);
        object_ = world_.CreateObject("Play \xc3\xa9", menu);
        // Frames and game time that are not round numbers.
        for (int i = 0; i < 7; ++i) world_.Frame(1.0 / 60, PointerSample{});
    }

    // Declared before world_, whose constructor is handed it: members are built in this order and
    // destroyed in reverse.
    TypeRegistry types_;
    World world_;
    Object* object_ = nullptr;
};

TEST_P(JsonLinesTraceTest, WritesAFieldAsTheJsonLibraryWritesItsValue) {
    const FieldCase& c = GetParam();
    std::ostringstream byFields, byJson;
    JsonLinesTrace fieldsTrace(byFields, world_), jsonTrace(byJson, world_);
    // A named local, because the next call receives a view of one element that points at it.
    const EventField field = c.field(*object_);
    fieldsTrace.EmitFields("text", {&field, 1});
    jsonTrace.Emit("text", {{"v", c.json}});
    EXPECT_EQ(byFields.str(), byJson.str());
}

INSTANTIATE_TEST_SUITE_P(Values, JsonLinesTraceTest, ::testing::ValuesIn(kFieldCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.name)) {
                                 // Test names may hold letters, digits and underscores, so "past
                                 // U+10FFFF" becomes "past_U_10FFFF". Case names must still differ
                                 // after this. The cast matters because isalnum is undefined for a
                                 // negative char.
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

// Borrows the fixture without a parameter, so GetParam must not be called here.
TEST_F(JsonLinesTraceTest, WritesManyFieldsInOrderAndReusesItsLine) {
    std::ostringstream byFields, byJson;
    JsonLinesTrace fieldsTrace(byFields, world_), jsonTrace(byJson, world_);
    // A long line then a short one: nothing of the first may be left in the second.
    const std::string longText(300, 'x');
    fieldsTrace.EmitFields(
        "contact", std::initializer_list<EventField>{
                       EventField("object", *object_), EventField("other", longText),
                       EventField("tag", "Car"), EventField("speed", 2.5f), EventField("n", 3)});
    fieldsTrace.EmitFields("flush", {});
    jsonTrace.Emit("contact", {{"object", object_->Path()},
                               {"other", longText},
                               {"tag", "Car"},
                               {"speed", 2.5f},
                               {"n", 3}});
    // An empty object is named outright because a default Json is null, not {}.
    jsonTrace.Emit("flush", Json::object());
    EXPECT_EQ(byFields.str(), byJson.str());
    // Pins the start of the line itself, which comparing two traces cannot do. The 7 is the count
    // of frames run in the constructor, and 26 characters end just before the digits of the time.
    EXPECT_EQ(byFields.str().substr(0, 26), "{\"ev\":\"contact\",\"f\":7,\"t\":");
}

}  // namespace
}  // namespace taxi
