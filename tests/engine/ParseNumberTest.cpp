#include "engine/ParseNumber.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

namespace taxi {
namespace {

// The stream reading that stands in for floating-point std::from_chars where the standard
// library lacks it (the browser build) must take and refuse the same finite numbers as
// ParseNumber does with from_chars, with the same values. Here both exist, so each text is
// read both ways.
template <class T>
void ExpectSameAsFromChars(const std::string& text) {
    T byStream = -7, byChars = -7;
    bool streamOk = detail::ParseFloatInStream(text, byStream);
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), byChars);
    // ParseNumber refuses what is not finite either way ("inf", "nan"), which from_chars reads.
    bool charsOk = ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(byChars);
    EXPECT_EQ(streamOk, charsOk) << '"' << text << '"';
    if (streamOk && charsOk) {
        EXPECT_EQ(byStream, byChars) << '"' << text << '"';
    }
}

TEST(ParseNumberTest, StreamReadingOfFloatsMatchesFromChars) {
    for (const char* text :
         {"0",   "1.5",        "-2.25",        ".5",   "5.",    "1e3",    "1E-3", "1e+3", "-0",
          "0.1", "123456.789", "3.4028235e38", "1e39", "1e400", "-1e400", "+1",   " 1",   "1 ",
          "",    "nan",        "inf",          "-inf", "0x10",  "1.2.3",  "--1",  "-+1",  "-",
          ".",   "e5",         "1e",           "1e+",  "1,5",   "12abc"}) {
        ExpectSameAsFromChars<double>(text);
        ExpectSameAsFromChars<float>(text);
    }
}

TEST(ParseNumberTest, WholeTextFiniteNumbersOnly) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    for (const Case& c : {Case{"2.5", true, 2.5}, Case{"-1e2", true, -100}, Case{"1e400", false, 0},
                          Case{"nan", false, 0}, Case{"inf", false, 0}, Case{"2.5x", false, 0},
                          Case{"", false, 0}}) {
        double out = 42;
        EXPECT_EQ(ParseNumber(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : 42) << c.text;
    }
    int n = 0;
    EXPECT_FALSE(ParseNumber("2147483648", n));
    EXPECT_TRUE(ParseNumber("-2147483648", n));
    EXPECT_EQ(n, -2147483647 - 1);
}

}  // namespace
}  // namespace taxi
