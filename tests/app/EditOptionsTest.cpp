/*
 * Checks how ParseEditOptions turns an argument list into EditOptions. Good input must fill the
 * fields and leave defaults where nothing was given; bad input must return false and put one exact
 * message in the error string. The messages are compared whole, so rewording one in the parser
 * means changing it here too.
 */
#include "app/EditOptions.h"

#include <gtest/gtest.h>

namespace taxi::editor {
namespace {

TEST(EditOptionsTest, ReadsEveryOptionAndTheSceneFile) {
    EditOptions o;
    std::string error;
    ASSERT_TRUE(
        ParseEditOptions({"level.json", "--content", "c", "--scene", "0", "--window", "320x240",
                          "--frames", "5", "--screenshot", "s.png", "--renderer", "opengl"},
                         o, error))
        << error;
    EXPECT_EQ(o.file, std::filesystem::path("level.json"));
    EXPECT_EQ(o.content, std::filesystem::path("c"));
    EXPECT_EQ(o.scene, 0);
    EXPECT_EQ(o.width, 320);
    EXPECT_EQ(o.height, 240);
    EXPECT_EQ(o.frames, 5);
    EXPECT_EQ(o.screenshot, std::filesystem::path("s.png"));
    EXPECT_EQ(o.renderer, "opengl");

    // With no arguments parsing still succeeds, and file tests false, which tells "no scene named"
    // apart from a given path.
    EditOptions defaults;
    ASSERT_TRUE(ParseEditOptions({}, defaults, error));
    EXPECT_FALSE(defaults.file);
    EXPECT_EQ(defaults.scene, 1);
    EXPECT_EQ(defaults.width, 1280);
    EXPECT_EQ(defaults.height, 800);
    EXPECT_EQ(defaults.frames, 0);
    EXPECT_EQ(defaults.renderer, "auto");
}

// The whole line of each fault: the faults `taxi play` shares are worded as there.
TEST(EditOptionsTest, RefusesBadOnesWithTheirLine) {
    // Shared by the faults in a given size: a missing height, text that is not a number, and sides
    // out of range. The limits are inclusive, so the cases sit one pixel outside them: 319 wide,
    // 239 high and 16385 wide. A missing value has its own message.
    const char* const kWindow =
        "--window needs a size such as 1280x800 (320x240 to 16384 pixels a side)";
    const struct {
        // Must not be empty, because args[0] labels a failed case in the loop below.
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--window", "1280"}, kWindow},
        {{"--window", "319x800"}, kWindow},
        {{"--window", "1280x239"}, kWindow},
        {{"--window", "16385x800"}, kWindow},
        {{"--window", "axb"}, kWindow},
        {{"--window"}, "--window needs a value"},
        {{"--content"}, "--content needs a value"},
        {{"a.json", "--screenshot"}, "--screenshot needs a value"},
        {{"--frames", "0"}, "--frames needs a positive number of frames"},
        {{"--frames", "ten"}, "--frames needs a positive number of frames"},
        {{"--frames"}, "--frames needs a value"},
        {{"--scene", "-1"}, "--scene needs a scene number"},
        {{"--scene", "1.5"}, "--scene needs a scene number"},
        {{"--renderer", "vulkan"}, "--renderer is auto, software or opengl, not vulkan"},
        {{"--fullscreen"}, "unknown option --fullscreen"},
        {{"a.json", "b.json"}, "name one scene file, not a.json and b.json"},
    };
    for (const auto& c : cases) {
        // Options and error start fresh for each case, so nothing left by an earlier one can make
        // a later one pass.
        EditOptions o;
        std::string error;
        EXPECT_FALSE(ParseEditOptions(c.args, o, error)) << c.args[0];
        EXPECT_EQ(error, c.error) << c.args[0];
    }
}

}  // namespace
}  // namespace taxi::editor
