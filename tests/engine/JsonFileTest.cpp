#include "engine/JsonFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace taxi {
namespace {

// Whether two documents are the same value by value and by kind: an unsigned 5 and a signed
// 5 compare equal as JSON, but a field reading one as the other would differ.
bool Same(const Json& a, const Json& b) {
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        auto i = a.begin();
        auto j = b.begin();
        for (; i != a.end(); ++i, ++j) {
            if (i.key() != j.key() || !Same(*i, *j)) return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t k = 0; k < a.size(); ++k) {
            if (!Same(a[k], b[k])) return false;
        }
        return true;
    }
    if (a.is_number_float()) {
        const double x = a.get<double>(), y = b.get<double>();
        return std::memcmp(&x, &y, sizeof x) == 0;  // -0.0 is not 0.0
    }
    return a == b;
}

// Every text reads as the general parser reads it, whichever way it is read: game files take
// a quicker way for what they are made of, and anything else goes the general way.
TEST(JsonFileTest, TextsReadAsTheGeneralParserReadsThem) {
    const std::vector<std::string> texts = {
        R"({"objects": [{"name": "Car", "position": [0, -1.5, 2e3], "active": true}]})",
        R"( [ ] )",
        "{}",
        "\t{ \"a\" :\r\n{ \"b\" : [ [ ], { } ] } }\n",
        R"({"a": 1, "b": [2], "c": {"d": 3}, "e": "x", "f": null, "g": true, "h": -1.5})",
        "0",
        "-0",
        "-0.0",
        "123456789012345678",    // the longest integer read the quick way
        "1234567890123456789",   // longer: read the general way
        "18446744073709551615",  // the largest unsigned
        "18446744073709551616",  // past it: a double
        "-9223372036854775808",  // the smallest signed
        "-9223372036854775809",  // past it: a double
        "[0.1, 1E5, 1e-5, 2.5e+3, -7.25, 123.456e-7, 1.7976931348623157e308]",
        "[4.9e-324, 2.2250738585072014e-308]",  // the smallest double, the smallest normal one
        "1.00000000000000011102230246251565404236316680908203125",       // halfway: to the even one
        "1.00000000000000011102230246251565404236316680908203126",       // just past halfway
        "[0.30000000000000004, 2.2250738585072011e-308, 7.038531e-26]",  // hard to round
        "3.14159265358979323846264338327950288419716939937510",  // more digits than a double's
        "[true, false, null, \"\", \"plain text\"]",
        R"(["escaped \" quote", "tab\tin", "\u00e9", "caf\u00c3\u00a9"])",
        "\"caf\xc3\xa9\"",           // UTF-8 in a string
        "\xef\xbb\xbf{\"bom\": 1}",  // a byte order mark before the value
    };
    for (const std::string& text : texts) {
        Json read;
        std::string error;
        ASSERT_TRUE(ParseJsonText(text, read, error)) << text << ": " << error;
        const Json general = Json::parse(text);
        EXPECT_TRUE(Same(read, general))
            << text << "\nread: " << read.dump() << "\ngeneral: " << general.dump();
    }
}

// Bad text is refused with the general parser's words, whatever the quick way made of it.
TEST(JsonFileTest, BadTextIsRefusedAsTheGeneralParserRefusesIt) {
    const std::vector<std::string> texts = {
        "",         "   ",       "[1,]",    "{\"a\":1,}", "[1 2]",      "01",    "1.",
        ".5",       "+1",        "1e",      "-",          "tru",        "truex", "nul",
        "[1] 2",    "{\"a\" 1}", "{1: 2}",  "[\"a\nb\"]", "\"unclosed", "[[[]]", "{\"a\":1}}",
        "\"\x01\"", "[1x]",      "[1e400]", "[-1e400]",
    };
    for (const std::string& text : texts) {
        Json read;
        std::string error;
        EXPECT_FALSE(ParseJsonText(text, read, error)) << text;
        EXPECT_TRUE(error.starts_with("/")) << text << ": " << error;
        EXPECT_FALSE(Json::accept(text)) << text;
    }
    // Nested past the limit: refused at the level that passes it, the quick way or not.
    std::string deep(kMaxJsonDepth + 1, '[');
    deep += std::string(kMaxJsonDepth + 1, ']');
    Json read;
    std::string error;
    EXPECT_FALSE(ParseJsonText(deep, read, error));
    EXPECT_NE(error.find("nested deeper than 1024 levels"), std::string::npos) << error;
    // A key written twice, the quick way and (with an escape in the text) the general way; the
    // keys before it are kept apart from it, however many there are.
    const std::string duplicates[] = {
        R"({"objects": [{"name": "a", "name": "b"}]})",
        R"({"objects": [{"name": "a\u0062", "name": "b"}]})",
        R"({"objects": [{"a": 1, "b": 2, "c": 3, "d": 4, "e": 5, "name": "a", "name": "b"}]})",
    };
    for (const std::string& text : duplicates) {
        std::string duplicate;
        EXPECT_FALSE(ParseJsonText(text, read, duplicate)) << text;
        EXPECT_EQ(duplicate, "/objects/0: duplicate key \"name\"") << text;
    }
}

}  // namespace
}  // namespace taxi
