/*
 * Runs real transfers from a local test server and from files, and checks how each one ends: with
 * a body, with an error, or by being dropped. The download tests call Begin, poll the handle until
 * it finishes, then read its error and body. The settings tests drive a whole scene frame by frame
 * and look at its event log and its store. Those set the static GetSplashLink::mainServerUrl
 * before loading the scene; it outlasts a test, so each must set its own. Most checks carry a time
 * bound, since hanging is one of the failures looked for.
 */
#include "platform/http/CurlDownloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "LocalServer.h"
#include "engine/Address.h"
#include "remote/GetSplashLink.h"
#include "remote/RemoteScene.h"
#include "support/ScratchFolder.h"

namespace taxi {
namespace {

using Clock = std::chrono::steady_clock;
using testing::LocalServer;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Polls, as a frame would, until the download ends or `deadline` seconds pass.
bool WaitFor(Download& download, double deadline) {
    const auto start = Clock::now();
    // Polls before looking at the clock, so a download that has already ended counts even if the
    // deadline has passed.
    while (!download.Poll()) {
        // The download is still running at this point; the caller must not go on to read its
        // result.
        if (SecondsSince(start) > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct DownloadCase {
    const char* name;
    std::string path;  // on the test server; "closed" for a port nothing listens on
    // Edits a default FetchLimits, so a case states just the limits it changes.
    std::function<void(FetchLimits&)> limits;
    bool succeeds;
    // The failure comes no sooner than this (a timeout) and no later than that.
    double earliest, latest;
};

const auto kDefaults = [](FetchLimits&) {};

class CurlDownloaderTest : public ::testing::TestWithParam<DownloadCase> {};

TEST_P(CurlDownloaderTest, EndsWithABodyOrAnErrorInTime) {
    const DownloadCase& c = GetParam();
    LocalServer server;
    http::CurlDownloader downloader;
    FetchLimits limits;
    c.limits(limits);
    const std::string url =
        c.path == "closed" ? "http://127.0.0.1:" + std::to_string(LocalServer::ClosedPort()) + "/"
                           : server.Url(c.path);
    const auto start = Clock::now();
    auto download = downloader.Begin(url, limits);
    // Begin hands the work to the worker and returns at once.
    EXPECT_LT(SecondsSince(start), 0.1);
    // Waits 5 s beyond the latest allowed end, so a download that is merely late still finishes
    // and fails below with its time shown. A case with a latest of 4 is given up after 9 s.
    ASSERT_TRUE(WaitFor(*download, c.latest + 5)) << "still running";
    const double took = SecondsSince(start);
    EXPECT_LE(took, c.latest);
    // For a limit of 1 s the bound is 0.9: an earlier end would mean that something other than the
    // limit stopped the transfer.
    EXPECT_GE(took, c.earliest);
    if (c.succeeds) {
        EXPECT_EQ(download->Error(), "");
        EXPECT_NE(download->Body().find("served-Image7Url"), std::string::npos);
    } else {
        EXPECT_NE(download->Error(), "");
        // Holds also for /cut and /endless, where part of a body may have arrived: a failed
        // download hands out none of it.
        EXPECT_EQ(download->Body(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Http, CurlDownloaderTest,
    ::testing::Values(DownloadCase{"FullList", "/full", kDefaults, true, 0, 5},
                      DownloadCase{"RedirectToTheList", "/to-full", kDefaults, true, 0, 5},
                      DownloadCase{"TrickleEndsByTheTotalTimeout", "/trickle",
                                   [](FetchLimits& l) { l.totalSeconds = 1; }, false, 0.9, 4},
                      DownloadCase{"TrickleEndsByTheLowSpeedLimit", "/trickle",
                                   [](FetchLimits& l) {
                                       // The row above sets the total time and this one the
                                       // low-speed pair, so the same slow path tries each limit
                                       // separately.
                                       l.lowSpeedBytes = 100;
                                       l.lowSpeedSeconds = 1;
                                   },
                                   false, 0.9, 5},
                      DownloadCase{"CutOffBody", "/cut", kDefaults, false, 0, 5},
                      DownloadCase{"EndlessBodyHitsTheCap", "/endless",
                                   [](FetchLimits& l) { l.maxBytes = 64 * 1024; }, false, 0, 5},
                      DownloadCase{"EndlessBodyHitsTheDefaultCap", "/endless", kDefaults, false, 0,
                                   10},
                      DownloadCase{"Status500", "/status500", kDefaults, false, 0, 5},
                      DownloadCase{"RedirectLoop", "/loop", kDefaults, false, 0, 5},
                      DownloadCase{"RedirectToAFile", "/to-file", kDefaults, false, 0, 5},
                      DownloadCase{"ClosedPort", "closed", kDefaults, false, 0, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CurlDownloaderFileTest, ReadsAFileAddressAndRefusesOtherSchemes) {
    testing::ScratchFolder folder;
    const auto file = folder.Write("list.plist", "<key>a</key><string>b</string></dict>");
    http::CurlDownloader downloader;
    auto good = downloader.Begin(FileAddress(file), {});
    // A refused scheme still yields a handle, and the refusal is read from it like any other
    // error.
    auto ftp = downloader.Begin("ftp://127.0.0.1/x", {});
    auto gopher = downloader.Begin("gopher://127.0.0.1/x", {});
    ASSERT_TRUE(WaitFor(*good, 5));
    EXPECT_EQ(good->Error(), "");
    EXPECT_EQ(good->Body(), "<key>a</key><string>b</string></dict>");
    // Raw pointers let one loop visit both handles while ftp and gopher keep ownership.
    for (Download* refused : {ftp.get(), gopher.get()}) {
        ASSERT_TRUE(WaitFor(*refused, 5));
        EXPECT_NE(refused->Error(), "");
    }
}

TEST(CurlDownloaderFileTest, FileLongerThanTheCapFails) {
    testing::ScratchFolder folder;
    const auto file = folder.Write("big.plist", std::string(5000, 'x'));
    http::CurlDownloader downloader;
    FetchLimits limits;
    // The file's 5000 bytes run 904 past this cap.
    limits.maxBytes = 4096;
    auto download = downloader.Begin(FileAddress(file), limits);
    ASSERT_TRUE(WaitFor(*download, 5));
    EXPECT_NE(download->Error(), "");
}

TEST(CurlDownloaderLifetimeTest, DroppingFetchesAndTheDownloaderNeverWaitsForTheServer) {
    LocalServer server;
    // Held by pointer so that it can be destroyed in mid-test while a handle from it lives on.
    auto downloader = std::make_unique<http::CurlDownloader>();
    auto first = downloader->Begin(server.Url("/trickle"), {});
    auto second = downloader->Begin(server.Url("/endless"), {});
    auto third = downloader->Begin(server.Url("/trickle"), {});
    // Gives the transfers time to get under way, so that what is dropped below is running work and
    // not just queued requests.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto start = Clock::now();
    first.reset();
    second.reset();
    EXPECT_LT(SecondsSince(start), 0.1);
    // The worker ends with the downloader, a transfer still under way.
    start = Clock::now();
    // The third handle is still held here, which sets up the check on it below.
    downloader.reset();
    EXPECT_LT(SecondsSince(start), 2.0);
    // A handle that outlives its downloader reads as not finished and is dropped quietly.
    EXPECT_FALSE(third->Poll());
    third.reset();
}

// ------------------------------------------------------------------ the settings copy

struct FlowCase {
    const char* name;
    std::string path;
    // 15 selects the checks for a stored list, any other value those for an untouched store.
    size_t storedKeys;
};

class SettingsOverHttpTest : public ::testing::TestWithParam<FlowCase> {};

TEST_P(SettingsOverHttpTest, FailuresLeaveTheStoreAsItWas) {
    const FlowCase& c = GetParam();
    LocalServer server;
    testing::RemoteScene scene(std::make_unique<http::CurlDownloader>());
    // Short enough for /trickle to end well within the 10 s wait below; the byte cap does the same
    // for /endless.
    scene.world.Services().fetchLimits.totalSeconds = 3;
    scene.world.Services().fetchLimits.maxBytes = 64 * 1024;
    // Known old values let the checks tell a key that was overwritten from one left alone.
    scene.store->SetString("CanshowCustomPopup", "old");
    scene.store->SetString("Image7Url", "old");
    GetSplashLink::mainServerUrl =
        c.path == "closed" ? "http://127.0.0.1:" + std::to_string(LocalServer::ClosedPort())
                           : server.Url(c.path);
    scene.Load();
    const auto start = Clock::now();
    // Finds the end of the splash fetch by its address, as the log may hold other fetches too.
    // Gives null until that event appears.
    auto splashFetched = [&] {
        for (const auto& e : scene.log.Named("fetched")) {
            if (e.fields["url"] == GetSplashLink::mainServerUrl) return e.fields;
        }
        return Json();
    };
    // The scene advances only through these frames, so the loop must keep running them while it
    // waits.
    while (splashFetched().is_null() && SecondsSince(start) < 10) {
        scene.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const Json fetched = splashFetched();
    ASSERT_FALSE(fetched.is_null()) << "no end in 10 s";
    // One more frame after the event lets the component act on the result before the store is
    // checked.
    scene.Frame();
    // The malformed list arrives whole, so its fetch succeeds with a byte count, yet the store
    // must stay as it was. The other failures have no bytes to report.
    EXPECT_EQ(fetched.contains("bytes"), c.path == "/full" || c.path == "/malformed");
    if (c.storedKeys == 15) {
        EXPECT_EQ(scene.store->GetString("CanshowCustomPopup"), "served-CanshowCustomPopup");
        EXPECT_EQ(scene.store->GetString("Image7Url"), "served-Image7Url");
    } else {
        EXPECT_EQ(scene.store->GetString("CanshowCustomPopup"), "old");
        EXPECT_EQ(scene.store->GetString("Image7Url"), "old");
        // This key was not set beforehand, so its absence shows that nothing was added either.
        EXPECT_FALSE(scene.store->HasKey("Game1Url"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Http, SettingsOverHttpTest,
    ::testing::Values(FlowCase{"FullList", "/full", 15}, FlowCase{"MalformedList", "/malformed", 0},
                      FlowCase{"Status500", "/status500", 0}, FlowCase{"RedirectLoop", "/loop", 0},
                      FlowCase{"RedirectToAFile", "/to-file", 0}, FlowCase{"CutOffBody", "/cut", 0},
                      FlowCase{"EndlessBody", "/endless", 0},
                      FlowCase{"SlowTrickle", "/trickle", 0}, FlowCase{"ClosedPort", "closed", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsOverHttpLifetimeTest, SceneLoadCancelsTheFetchOfTheDiscardedComponent) {
    LocalServer server;
    auto scene = std::make_unique<testing::RemoteScene>(std::make_unique<http::CurlDownloader>());
    // A slow body keeps the first fetch running when the scene is loaded again.
    GetSplashLink::mainServerUrl = server.Url("/trickle");
    scene->Load();
    scene->Frames(3);
    // Proves that a fetch is in progress; otherwise the reload would have nothing to cancel.
    ASSERT_NE(scene->Component<GetSplashLink>("Splash").www, nullptr);
    // The same scene again: the old component goes with its fetch, a new one begins its own.
    const auto start = Clock::now();
    scene->Load();
    scene->Frames(3);
    EXPECT_LT(SecondsSince(start), 0.5);
    // Counts the fetches begun over both loads; the next check allows at most two of the four to
    // have ended.
    EXPECT_EQ(scene->log.Named("fetch").size(), 4u);
    EXPECT_TRUE(scene->log.Named("fetched").size() <= 2u);
    const auto end = Clock::now();
    // The downloader was handed to the scene, so this also covers ending it with the second slow
    // fetch open.
    scene.reset();
    EXPECT_LT(SecondsSince(end), 2.0);
}

}  // namespace
}  // namespace taxi
