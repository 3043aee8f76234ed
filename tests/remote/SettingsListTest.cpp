/*
 * Feeds property list texts to manipulateXMLString and compares the result with the expected map,
 * or with nothing where the parse must fail as a whole. Entry and List assemble a text from
 * pieces, Cases pairs such texts with their results, and ParseTest runs once for each pair. Some
 * cases write the markup by hand instead, to leave out or misplace tags that the helpers would put
 * right. Two separate tests cover size: very many keys, and one very long value in either
 * position.
 */
#include "remote/SettingsList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace taxi {
namespace {

// Leaves the dict open, so entries can be appended directly; kTail has to follow to close it.
const char* const kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\">\n"
    "<plist version=\"1.0\">\n<dict>\n";
const char* const kTail = "</dict>\n</plist>\n";

// Key and value go in unescaped, so a case can put "<c>" in a key or "&amp;" in a value and know
// exactly what text the parser sees.
std::string Entry(const std::string& key, const std::string& value,
                  const std::string& tag = "string") {
    return "  <key>" + key + "</key>\n  <" + tag + ">" + value + "</" + tag + ">\n";
}

// With no entries this is still a whole document around an empty dict, unlike the empty text that
// another case passes.
std::string List(const std::vector<std::string>& entries) {
    std::string out = kHead;
    for (const std::string& e : entries) out += e;
    return out + kTail;
}

// The fifteen entries of the settings list, as strings.
std::vector<std::string> FifteenEntries() {
    std::vector<std::string> entries = {Entry("CanshowCustomPopup", "YES")};
    // One popup entry and two entries for each n from 1 to 7 make 1 + 7 * 2 = 15.
    for (int n = 1; n <= 7; ++n) {
        entries.push_back(
            Entry("Game" + std::to_string(n) + "Url", "https://g/" + std::to_string(n)));
        entries.push_back(
            Entry("Image" + std::to_string(n) + "Url", "https://i/" + std::to_string(n)));
    }
    return entries;
}

struct ParseCase {
    const char* name;
    std::string text;
    // Nothing: the parse fails as a whole.
    std::optional<SettingsMap> expected;
};

// Has to stay in step with FifteenEntries: the same keys and values, but written directly as a map
// so that the expectation doesn't depend on any parsing.
SettingsMap FifteenMap() {
    SettingsMap m = {{"CanshowCustomPopup", "YES"}};
    for (int n = 1; n <= 7; ++n) {
        m["Game" + std::to_string(n) + "Url"] = "https://g/" + std::to_string(n);
        m["Image" + std::to_string(n) + "Url"] = "https://i/" + std::to_string(n);
    }
    return m;
}

std::vector<ParseCase> Cases() {
    std::vector<std::string> reversed = FifteenEntries();
    std::reverse(reversed.begin(), reversed.end());
    // Two pairs of cases mark where the rules differ. An empty value in the middle is kept as "",
    // but in last place it fails the parse. A value too many is dropped, but a key too many gives
    // no map at all, not even the pairs that were complete.
    return {
        {"AllFifteenAsStrings", List(FifteenEntries()), FifteenMap()},
        {"AnyOrder", List(reversed), FifteenMap()},
        {"KeyAndValueTrimmed", List({"<key>  A \t</key><string>\n v \n</string>", Entry("B", "w")}),
         SettingsMap{{"A", "v"}, {"B", "w"}}},
        {"BlankBeforeClosingTagOfLastValue", List({Entry("A", "x"), Entry("B", "w ")}),
         SettingsMap{{"A", "x"}, {"B", "w"}}},
        {"IntegerStaysText", List({Entry("Count", "3", "integer"), Entry("B", "w")}),
         SettingsMap{{"Count", "3"}, {"B", "w"}}},
        {"IntegerAsLastValue", List({Entry("B", "w"), Entry("Count", " 42 ", "integer")}),
         SettingsMap{{"B", "w"}, {"Count", "42"}}},
        {"EmptyMiddleValueIsEmptyText",
         List({Entry("A", "x"), Entry("Empty", ""), Entry("C", "z")}),
         SettingsMap{{"A", "x"}, {"Empty", ""}, {"C", "z"}}},
        {"EmptyLastValueFailsTheParse", List({Entry("A", "x"), Entry("Empty", "")}), std::nullopt},
        {"BooleanEntryFailsTheParse",
         List({Entry("A", "x"), "  <key>Flag</key>\n  <true/>\n", Entry("C", "z")}), std::nullopt},
        {"EscapedAmpersandKeptAsWritten", List({Entry("Link", "a?b=1&amp;c=2"), Entry("B", "w")}),
         SettingsMap{{"Link", "a?b=1&amp;c=2"}, {"B", "w"}}},
        {"RepeatedKeyFailsTheParse", List({Entry("A", "x"), Entry("A", "y")}), std::nullopt},
        {"ExtraValuesIgnored", List({Entry("A", "x"), "<string>spare</string>\n"}),
         SettingsMap{{"A", "x"}}},
        {"FewerValuesThanKeysFails", List({Entry("A", "x"), "<key>B</key>\n"}), std::nullopt},
        {"EmptyTextIsAnEmptyMap", "", SettingsMap{}},
        {"NoEntriesIsAnEmptyMap", List({}), SettingsMap{}},
        // Without "</dict>" every value is read as a middle one.
        {"NoDictEnd", "<dict><key>A</key><string>x</string><key>B</key><string> y </string>",
         SettingsMap{{"A", "x"}, {"B", "y"}}},
        // Pairing is by position: a key without its own value takes the next one written.
        {"ValueTagWithoutKeyShiftsPairs",
         "<key>A</key><key>B</key><string>1</string>"
         "<string>2</string></dict>",
         SettingsMap{{"A", "1"}, {"B", "2"}}},
        // The last value is what precedes the first "</" of its piece.
        {"LastValueCutAtFirstClosing", "<key>A</key><string>x</b></string></dict>",
         SettingsMap{{"A", "x"}}},
        {"KeysWithAngleBrackets", List({Entry("a<b", "1"), Entry("<c>", "2"), Entry("d", "3")}),
         SettingsMap{{"a<b", "1"}, {"<c>", "2"}, {"d", "3"}}},
        // A marker inside a key name cuts the key there: "x<string>y" is two pieces.
        {"MarkerInsideKeyCutsIt", "<key>x<string>y</key><string>v</string></dict>",
         SettingsMap{{"y", "v"}}},
    };
}

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, GivesTheMapOrNone) {
    const ParseCase& c = GetParam();
    const std::optional<SettingsMap> got = manipulateXMLString(c.text);
    // Stops the test on a mismatch, so that below a parsed map implies an expected one and
    // c.expected can be dereferenced.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
    if (got) {
        EXPECT_EQ(*got, *c.expected);
    }
}

// The case name becomes part of the test name, so names must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(SettingsList, ParseTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsListTest, HundredThousandKeys) {
    std::string text = kHead;
    constexpr int kKeys = 100000;
    // Each value is seven times its key's number, so a pairing that slips by one shows up: k54321
    // must hold 380247, not a neighbour's 380240 or 380254.
    for (int i = 0; i < kKeys; ++i) text += Entry("k" + std::to_string(i), std::to_string(i * 7));
    text += kTail;
    const auto got = manipulateXMLString(text);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), static_cast<size_t>(kKeys));
    EXPECT_EQ(got->at("k0"), "0");
    EXPECT_EQ(got->at("k54321"), std::to_string(54321 * 7));
    EXPECT_EQ(got->at("k99999"), std::to_string(99999 * 7));
}

TEST(SettingsListTest, OneMebibyteValue) {
    // 1 << 20 is 1048576 characters. The ends differ from the filling, so a value cut or shifted
    // at either end can't pass for the whole.
    std::string big(1 << 20, 'v');
    big[0] = 'a';
    big.back() = 'z';
    // The last value ends by a rule of its own, as the cases above show, so the long value is
    // tried both before another entry and as the last one.
    for (bool last : {false, true}) {
        std::vector<std::string> entries = {Entry("Big", big)};
        if (!last) entries.push_back(Entry("After", "x"));
        const auto got = manipulateXMLString(List(entries));
        ASSERT_TRUE(got) << "last " << last;
        EXPECT_EQ(got->at("Big"), big) << "last " << last;
    }
}

}  // namespace
}  // namespace taxi
