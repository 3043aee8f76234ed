// Replacing a file's contents: the old text or the new one, never half; links, permissions
// and files the user may not write are respected.

#include "engine/SafeWrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/ScratchFolder.h"

namespace taxi {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

mode_t ModeOf(const fs::path& file) {
    // Zeroed first, because a failed stat only records a failure here and the function still
    // returns, giving mode 0.
    struct stat s {};
    EXPECT_EQ(::stat(file.c_str(), &s), 0) << file;
    // The mask drops the file type bits, so a regular file with mode 0100640 compares equal to
    // 0640.
    return s.st_mode & 07777;
}

// Nothing but the file itself is left in the folder: no temporary beside it.
size_t EntriesIn(const fs::path& folder) {
    size_t n = 0;
    // The iterator skips "." and ".." and does not descend, so a subfolder counts as one entry
    // whatever it holds.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
    return n;
}

TEST(SafeWriteTest, MakesANewFileAndReplacesAnOldOneKeepingItsPermissions) {
    ScratchFolder folder;
    std::string error;
    const fs::path file = folder / "scene.json";
    ASSERT_TRUE(WriteFileReplacing(file, "first\n", error)) << error;
    EXPECT_EQ(ScratchFolder::Read(file), "first\n");

    // Set explicitly to a mode that a newly created file would not get under the common umask 022
    // (0644), so losing the old permissions shows.
    fs::permissions(file, fs::perms(0640));
    ASSERT_TRUE(WriteFileReplacing(file, "second\n", error)) << error;
    EXPECT_EQ(ScratchFolder::Read(file), "second\n");
    EXPECT_EQ(ModeOf(file), 0640u);
    EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

TEST(SafeWriteTest, ALinkStaysALinkAndTheFileItNamesIsReplaced) {
    ScratchFolder folder;
    const fs::path real = folder.Write("levels/real.json", "old");
    const fs::path link = folder / "link.json";
    // The link's text is relative, so it resolves from the folder holding the link, not from the
    // working directory.
    fs::create_symlink("levels/real.json", link);
    std::string error;
    ASSERT_TRUE(WriteFileReplacing(link, "new", error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    // Read through the real path: had the link itself been replaced by a plain file, this would
    // still be "old".
    EXPECT_EQ(ScratchFolder::Read(real), "new");
    EXPECT_EQ(EntriesIn(folder / "levels"), 1u);
}

struct RefusedCase {
    const char* name;
    const char* expected;  // part of the error line
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusedCase.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedWriteTest : public ::testing::TestWithParam<RefusedCase> {};

// Each is refused with one line naming the file, and nothing on the disk changes.
TEST_P(RefusedWriteTest, LeavesEverythingAsItWas) {
    const RefusedCase& c = GetParam();
    ScratchFolder folder;
    fs::path target = folder / "scene.json";
    const std::string name = c.name;
    if (name == "read_only_file") {
        folder.Write("scene.json", "kept");
        // Renaming over a file needs write permission on its folder, not on the file, so mode 0444
        // alone would not stop a replacement by rename.
        fs::permissions(target, fs::perms(0444));
    } else if (name == "folder") {
        fs::create_directory(target);
    } else if (name == "missing_folder") {
        // "nowhere" is never created, and the final count of 0 checks that the write did not
        // create it either.
        target = folder / "nowhere" / "scene.json";
    }
    std::string error;
    EXPECT_FALSE(WriteFileReplacing(target, "new", error));
    EXPECT_NE(error.find(target.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    if (name == "read_only_file") {
        EXPECT_EQ(ScratchFolder::Read(target), "kept");
        EXPECT_EQ(ModeOf(target), 0444u);
    }
    EXPECT_EQ(EntriesIn(folder.Path()), name == "missing_folder" ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Targets, RefusedWriteTest,
                         ::testing::Values(RefusedCase{"read_only_file", "is read-only"},
                                           RefusedCase{"folder", "is a folder"},
                                           RefusedCase{"missing_folder", "cannot be written"}));

}  // namespace
}  // namespace taxi
