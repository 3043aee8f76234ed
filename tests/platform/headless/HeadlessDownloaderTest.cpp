/*
 * Checks that fetches and store links end in a definite result without a working network. File
 * fetches go through HeadlessDownloader, which must finish inside Begin, so the first Poll is
 * already true. A network address is passed on to a downloader made by an optional factory, or
 * fails at once when there is none. Fetch sits on top of this and must return a finished object
 * with an error even when it could not begin.
 */
#include "platform/headless/HeadlessDownloader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "engine/Address.h"
#include "engine/Fetch.h"
#include "engine/World.h"
#include "platform/store/SdlStoreOpener.h"
#include "support/FrameRecorder.h"
#include "support/ScratchFolder.h"

namespace taxi {
namespace {

// A size of 0 stands for failure, so a file that is really empty cannot be expressed as a case
// here.
struct FileCase {
    const char* name;
    std::string file;  // in the scratch folder
    size_t maxBytes;
    size_t size;  // of the body read, 0 on failure
};

class HeadlessDownloaderTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(HeadlessDownloaderTest, ReadsRegularFilesWithinTheCapAtOnce) {
    const FileCase& c = GetParam();
    testing::ScratchFolder folder;
    folder.Write("list.plist", std::string(100, 'x'));
    // Longer than the pieces a file is read in.
    folder.Write("long.plist", std::string(40000, 'y'));
    folder.Write("folder/inner.plist", "x");
    ::mkfifo((folder / "pipe").c_str(), 0600);
    // The pipe has no writer, and a plain blocking open for reading would wait for one forever.
    // The downloader has to turn it down for not being a regular file, or this test would hang.
    HeadlessDownloader downloader;
    FetchLimits limits;
    limits.maxBytes = c.maxBytes;
    auto download = downloader.Begin(FileAddress(folder / c.file), limits);
    // Known at once: the runner's fetch of a file is the same every run.
    ASSERT_TRUE(download->Poll());
    // Exactly one of the two holds: an empty error with the full body, or an error with an empty
    // body. A file over the cap therefore leaves no partial data.
    EXPECT_EQ(download->Error().empty(), c.size > 0) << download->Error();
    EXPECT_EQ(download->Body().size(), c.size);
}

// The cap is inclusive: 100 bytes pass with a cap of 100 and fail with 99. The 40000 byte file
// repeats this where the limit is crossed only after earlier pieces were read.
INSTANTIATE_TEST_SUITE_P(Headless, HeadlessDownloaderTest,
                         ::testing::Values(FileCase{"File", "list.plist", 1 << 20, 100},
                                           FileCase{"ExactlyTheCap", "list.plist", 100, 100},
                                           FileCase{"OneByteOverTheCap", "list.plist", 99, 0},
                                           FileCase{"LongFile", "long.plist", 1 << 20, 40000},
                                           FileCase{"LongFileAtTheCap", "long.plist", 40000, 40000},
                                           FileCase{"LongFileOverTheCap", "long.plist", 39999, 0},
                                           FileCase{"Missing", "absent.plist", 1 << 20, 0},
                                           FileCase{"Folder", "folder", 1 << 20, 0},
                                           FileCase{"Pipe", "pipe", 1 << 20, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeadlessDownloaderNetworkTest, OtherAddressesFailWithoutANetwork) {
    // Made without a factory, so there is nothing to pass a network address on to.
    HeadlessDownloader downloader;
    auto download = downloader.Begin("http://127.0.0.1:9/x", {});
    ASSERT_TRUE(download->Poll());
    EXPECT_NE(download->Error(), "");
}

TEST(HeadlessDownloaderNetworkTest, NetworkDownloaderMadeAtTheFirstNetworkFetchOnly) {
    testing::ScratchFolder folder;
    folder.Write("list.plist", "x");
    int made = 0;
    HeadlessDownloader downloader([&made]() -> std::unique_ptr<Downloader> {
        ++made;
        // A downloader that has no network either.
        return std::make_unique<HeadlessDownloader>();
    });
    // A file address is served directly, so the factory has not been called yet.
    auto file = downloader.Begin(FileAddress(folder / "list.plist"), {});
    EXPECT_EQ(made, 0);
    auto first = downloader.Begin("http://127.0.0.1:9/a", {});
    auto second = downloader.Begin("https://127.0.0.1:9/b", {});
    // The http and the https fetch share the one downloader that the first of them caused to be
    // made.
    EXPECT_EQ(made, 1);
    ASSERT_TRUE(first->Poll());
    EXPECT_NE(first->Error(), "");
}

TEST(FetchTest, FetchesThatCannotBeginEndWithAnErrorAndATrace) {
    TypeRegistry types;
    World world(types);
    testing::FrameRecorder log(world);
    world.Services().trace = &log;
    HeadlessDownloader downloader;

    // A relative address in a world without a content folder.
    world.Services().downloader = &downloader;
    auto relative = Fetch::Begin(world, "settings.plist");
    // No download facility at all.
    world.Services().downloader = nullptr;
    auto none = Fetch::Begin(world, "file:///etc/hostname");
    // Begin returns an object in both cases, so callers can go through the usual IsDone and Error
    // path without a null check.
    for (Fetch* f : {relative.get(), none.get()}) {
        ASSERT_TRUE(f->IsDone());
        EXPECT_NE(f->Error(), "");
        EXPECT_EQ(f->Text(), "");
    }
    ASSERT_EQ(log.Named("fetch").size(), 2u);
    // Each failed fetch leaves a "fetch" and a "fetched" event, the latter carrying the address as
    // it was given and the error.
    const auto fetched = log.Named("fetched");
    ASSERT_EQ(fetched.size(), 2u);
    EXPECT_EQ(fetched[0].fields["url"], "settings.plist");
    EXPECT_TRUE(fetched[0].fields.contains("error"));
    // Looking again reports nothing more.
    EXPECT_TRUE(relative->IsDone());
    EXPECT_EQ(log.Named("fetched").size(), 2u);
    // The recorder was declared after the world and is destroyed first, so the world must not keep
    // pointing to it.
    world.Services().trace = nullptr;
}

TEST(SdlStoreOpenerTest, RefusesWhatTheCheckRefusesWithoutOpening) {
    store::SdlStoreOpener opener;
    for (const char* address : {"-help", "file:///etc/passwd", "https://e.com/a b", ""}) {
        // A fresh string in each round, so a message left by the previous address cannot satisfy
        // the check.
        std::string error;
        EXPECT_FALSE(opener.Open(address, error)) << address;
        EXPECT_NE(error, "") << address;
    }
}

}  // namespace
}  // namespace taxi
