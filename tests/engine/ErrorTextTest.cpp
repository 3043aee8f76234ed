/*
 * Checks how outside text is made fit for error messages: quoted, escaped and cut to a bounded
 * length. The same treatment is checked for the steps of a JSON pointer, and then for whole
 * pointers, which lose their middle when they have too many steps.
 */
#include "engine/ErrorText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taxi {
namespace {

struct QuoteCase {
    const char* name;
    std::string input;
    std::string quoted;  // what QuoteInput makes of it
};

TEST(ErrorTextTest, QuotedInputIsEscapedAndCut) {
    const std::string a79(79, 'a'), a80(80, 'a');
    // The limit counts characters of the input, not bytes of the output. After 79 letters the
    // two-byte é is the 80th character and stays whole, giving 81 bytes; a line break in that
    // place becomes two output characters and is also kept whole.
    const QuoteCase cases[] = {
        {"plain", "fast", R"("fast")"},
        {"quotes and backslashes as in JSON", R"(say "hi"\)", R"("say \"hi\"\\")"},
        {"line breaks and tabs", "a\nb\tc\rd", R"("a\nb\tc\rd")"},
        {"NUL, escape and delete", std::string("x\0y", 3) + "\x1b[2J\x7f",
         R"("x\u0000y\u001b[2J\u007f")"},
        {"80 characters are kept whole", a80, "\"" + a80 + "\""},
        {"81 are cut", a80 + "b", "\"" + a80 + "...\""},
        {"a cut never splits a UTF-8 sequence", a79 + "\xc3\xa9\xc3\xa9",
         "\"" + a79 + "\xc3\xa9...\""},
        {"nor an escape", a79 + "\n\n", "\"" + a79 + "\\n...\""},
        {"a megabyte", std::string(1 << 20, 'z'), "\"" + std::string(80, 'z') + "...\""},
    };
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuoteInput(c.input), c.quoted);
    }
}

TEST(ErrorTextTest, EscapingKeepsEverythingButControlCharacters) {
    const std::string longText(5000, 'q');
    EXPECT_EQ(EscapeControl(longText), longText);
    EXPECT_EQ(EscapeControl("caf\xc3\xa9 \"x\" \\ /"), "caf\xc3\xa9 \"x\" \\ /");
    // The explicit length of 5 carries the text past its embedded NUL.
    EXPECT_EQ(EscapeControl(std::string("a\0b\x01\n", 5)), R"(a\u0000b\u0001\n)");
    EXPECT_EQ(CutInput(longText, 10), "qqqqqqqqqq...");
}

TEST(ErrorTextTest, PointerStepsEscapeTildeAndSlashAndAreCut) {
    // In a pointer a slash separates steps and a tilde starts an escape, so inside a step they
    // become ~1 and ~0.
    EXPECT_EQ(PointerStep("a/b~c"), "a~1b~0c");
    EXPECT_EQ(PointerStep("new\nline"), R"(new\nline)");
    EXPECT_EQ(PointerStep(std::string(200, 'k')), std::string(80, 'k') + "...");
}

TEST(ErrorTextTest, LongPointersKeepTheirEnds) {
    EXPECT_EQ(JoinPointer({}), "/");
    EXPECT_EQ(JoinPointer({"objects", "3", "name"}), "/objects/3/name");
    std::vector<std::string> steps;
    for (int i = 0; i < 64; ++i) steps.push_back(std::to_string(i));
    std::string whole;
    for (const std::string& s : steps) whole += "/" + s;
    EXPECT_EQ(JoinPointer(steps), whole);  // 64 steps: all shown
    steps.push_back("64");
    std::string shortened;
    // With 65 steps the first 32 (0 to 31) and the last 32 (33 to 64) stay, and the dots stand for
    // step 32 alone.
    for (int i = 0; i < 32; ++i) shortened += "/" + std::to_string(i);
    shortened += "/...";
    for (int i = 33; i <= 64; ++i) shortened += "/" + std::to_string(i);
    EXPECT_EQ(JoinPointer(steps), shortened);
}

}  // namespace
}  // namespace taxi
