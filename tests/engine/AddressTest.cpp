/*
 * Pins down which addresses are accepted for the store and how addresses in content files turn
 * into full ones. Two tables drive the parameterised tests, one for store addresses and one for
 * addresses resolved against a scratch content folder that has a file and a link leading out of
 * it. The remaining tests cover scheme reading, the round trip between paths and file addresses,
 * and addresses that already carry a scheme.
 */
#include "engine/Address.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ScratchFolder.h"

namespace taxi {
namespace {

struct StoreAddressCase {
    // Becomes the suffix of the generated test's name, so it must be unique in its table and hold
    // only letters, digits and underscores, as GoogleTest requires.
    const char* name;
    std::string address;
    bool allowed;
};

class StoreAddressTest : public ::testing::TestWithParam<StoreAddressCase> {};

TEST_P(StoreAddressTest, AllowsOnlyPlainWebAddresses) {
    const StoreAddressCase& c = GetParam();
    // An empty problem text means the address is allowed; otherwise the text is the reason,
    // printed here when the outcome is not the expected one.
    const std::string problem = StoreAddressProblem(c.address);
    EXPECT_EQ(problem.empty(), c.allowed) << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Address, StoreAddressTest,
    ::testing::Values(
        StoreAddressCase{"Https", "https://apps.example.com/details?id=a.b", true},
        StoreAddressCase{"Http", "http://example.com/", true},
        StoreAddressCase{"SchemeInCapitals", "HTTPS://example.com/x", true},
        StoreAddressCase{"LongestAllowed", "https://e.com/" + std::string(2048 - 14, 'a'), true},
        StoreAddressCase{"OneByteTooLong", "https://e.com/" + std::string(2048 - 13, 'a'), false},
        StoreAddressCase{"Empty", "", false},
        StoreAddressCase{"Space", "https://example.com/a b", false},
        StoreAddressCase{"Newline", "https://example.com/a\nb", false},
        StoreAddressCase{"Tab", "https://example.com/\tb", false},
        StoreAddressCase{"Nul", std::string("https://example.com/\0x", 21), false},
        StoreAddressCase{"Delete", "https://example.com/\x7f", false},
        StoreAddressCase{"LeadingDash", "-https://example.com/", false},
        StoreAddressCase{"OptionLike", "--help", false},
        StoreAddressCase{"File", "file:///etc/passwd", false},
        StoreAddressCase{"Script", "javascript:alert(1)", false},
        StoreAddressCase{"NoScheme", "example.com/x", false},
        StoreAddressCase{"NoHost", "https:///x", false},
        StoreAddressCase{"NoSlashes", "https:example.com", false},
        StoreAddressCase{"SchemeOnly", "https://", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AddressTest, SchemeIsLowerCasedAndRelativeHasNone) {
    EXPECT_EQ(AddressScheme("HTTPS://x"), "https");
    EXPECT_EQ(AddressScheme("file:///x"), "file");
    EXPECT_EQ(AddressScheme("settings.plist"), "");
    EXPECT_EQ(AddressScheme("lists/rating.plist"), "");
    // A space cannot be part of a scheme, so the colon after it does not make one.
    EXPECT_EQ(AddressScheme("a b:c"), "");
}

TEST(AddressTest, FileAddressRoundTrips) {
    const std::filesystem::path path = "/tmp/a folder/ü%#?.plist";
    const std::string address = FileAddress(path);
    // rfind with position 0 matches only at the start, so this is a prefix check. The name also
    // holds a percent sign, which must be encoded itself or decoding would not give the same path
    // back.
    EXPECT_EQ(address.rfind("file:///tmp/a%20folder/", 0), 0u) << address;
    EXPECT_EQ(address.find(' '), std::string::npos);
    EXPECT_EQ(address.find('#'), std::string::npos);
    EXPECT_EQ(FileAddressPath(address), path);
    // An address naming localhost means this machine. Another host, an encoded NUL and a scheme
    // other than file give no path.
    EXPECT_EQ(FileAddressPath("file://localhost/x/y"), std::filesystem::path("/x/y"));
    EXPECT_FALSE(FileAddressPath("file://elsewhere/x"));
    EXPECT_FALSE(FileAddressPath("file:///x%00y"));
    EXPECT_FALSE(FileAddressPath("https://example.com/x"));
}

struct ResolveCase {
    const char* name;
    std::string address;
    // The file inside the content folder it names, or nothing when it is refused.
    std::optional<std::string> inside;
};

class ResolveTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, RelativeAddressesStayInTheContentFolder) {
    const ResolveCase& c = GetParam();
    testing::ScratchFolder scratch;
    const auto content = scratch.Path() / "content";
    scratch.Write("content/lists/rating.plist", "x");
    scratch.Write("content/settings.plist", "x");
    // This file really exists beside the content folder, so the cases that reach for it are
    // refused for where it lies and not because it is missing.
    scratch.Write("secret.plist", "x");
    // The link makes "out/secret.plist" look like a path inside the folder while it leads to the
    // parent. Only following links reveals that, not tidying the text of the path.
    std::filesystem::create_directory_symlink(scratch.Path(), content / "out");
    std::string error;
    const auto resolved = ResolveContentAddress(c.address, content, error);
    // The message shows the address that was wrongly accepted or, if there is none, the error.
    ASSERT_EQ(resolved.has_value(), c.inside.has_value()) << resolved.value_or(error);
    if (!c.inside) {
        EXPECT_FALSE(error.empty());
        return;
    }
    // The temporary folder may itself be reached through a link, so the expected address is built
    // from the real path. Only the folder is made canonical, since canonical fails on a missing
    // file and "later.plist" does not exist.
    const auto canonical = std::filesystem::canonical(content);
    EXPECT_EQ(*resolved, FileAddress(canonical / *c.inside));
}

INSTANTIATE_TEST_SUITE_P(
    Address, ResolveTest,
    ::testing::Values(ResolveCase{"File", "settings.plist", "settings.plist"},
                      ResolveCase{"InAFolder", "lists/rating.plist", "lists/rating.plist"},
                      ResolveCase{"DotsThatStayInside", "lists/../settings.plist",
                                  "settings.plist"},
                      ResolveCase{"NotYetThere", "later.plist", "later.plist"},
                      ResolveCase{"Parent", "../secret.plist", std::nullopt},
                      ResolveCase{"DeepParent", "lists/../../secret.plist", std::nullopt},
                      ResolveCase{"Absolute", "/etc/passwd", std::nullopt},
                      ResolveCase{"ThroughALinkOut", "out/secret.plist", std::nullopt},
                      ResolveCase{"TheFolderItself", ".", std::nullopt},
                      ResolveCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AddressTest, AddressWithASchemeIsKeptAsWritten) {
    std::string error;
    // The content folder given here plays no part in the result: an address with a scheme comes
    // back unchanged.
    EXPECT_EQ(ResolveContentAddress("https://example.com/a.plist", "/nowhere", error),
              "https://example.com/a.plist");
    EXPECT_EQ(ResolveContentAddress("file:///tmp/x", "/nowhere", error), "file:///tmp/x");
}

}  // namespace
}  // namespace taxi
