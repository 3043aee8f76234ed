// The house-ads networks on a tiny world: a receiver object that records the texts it is
// sent, and the frame loop's delivery point.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/Descriptor.h"
#include "engine/World.h"
#include "platform/adnet/AdConfig.h"
#include "platform/adnet/HouseAds.h"
#include "support/FrameRecorder.h"
#include "support/ScratchFolder.h"

namespace taxi {
namespace {

// Sixty frames make a second, so the tests turn configured seconds into frames directly: 0.5 s is
// 30 frames.
constexpr double kFrame = 1.0 / 60.0;

// Keeps the event texts it hears, and asks for a new video after each failed load, as the
// game's receiver does.
class Receiver : public Component {
    TAXI_COMPONENT(Receiver)
public:
    std::vector<std::string> texts;
    std::vector<long> frames;
    // Not owned. When null, a failed load is recorded but not followed by another request.
    SecondAdNetwork* network = nullptr;

protected:
    void OnMessage(std::string_view text) override {
        // The view is copied into a string, since it need not stay valid after this call.
        texts.emplace_back(text);
        frames.push_back(GetWorld().FrameCount());
        // The new request is made from inside the delivery of the failure. A network that answered
        // within the call would recurse here without end, so its answer has to wait for a later
        // frame.
        if (text == "LOADFAILED" && network) network->LoadRewardedVideo();
    }
};

const TypeDescriptor& Receiver::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<Receiver>("Receiver").Build();
    return d;
}

// Only the receiver needs a type here, because the networks live outside the world's objects. The
// static registry outlives every world that refers to it.
const TypeRegistry& Types() {
    static const TypeRegistry types = [] {
        TypeRegistry r;
        r.Add(Receiver::Descriptor());
        return r;
    }();
    return types;
}

// A world with a recorder and both networks attached. The order of the members matters: log is
// built from world, and on the way out ads and log are destroyed before world.
struct Net {
    explicit Net(const AdConfig& config) : world(Types()), log(world), ads(config) {
        // Set before Attach, so anything traced from that point on reaches the recorder.
        world.Services().trace = &log;
        ads.Attach(world);
        receiver = world.CreateObject("Receiver")->AddComponent<Receiver>();
        // Points the receiver at the second network, so retries after a failed load are on unless
        // a test sets this to null.
        receiver->network = &ads.Second();
    }
    ~Net() {
        // Detaching comes first, while world and networks are both alive. The trace pointer is
        // cleared as well, because log is destroyed before the world that points to it.
        ads.Detach(world);
        world.Services().trace = nullptr;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame, {});
    }

    World world;
    testing::FrameRecorder log;
    HouseAds ads;
    Receiver* receiver = nullptr;
};

// Gives both networks the same rule and times, so a test can use either one; whatever differs from
// the defaults, such as loadFails, is set afterwards on the result.
AdConfig Config(FillRule fill, double loadSeconds = 1, double videoSeconds = 2) {
    AdConfig c;
    c.first.fill = c.second.fill = fill;
    c.first.loadSeconds = c.second.loadSeconds = loadSeconds;
    c.first.videoSeconds = c.second.videoSeconds = videoSeconds;
    return c;
}

TEST(HouseAdsTest, LoadsThatAlwaysFailCostOneLoadAFrameAndNeverHang) {
    AdConfig config = Config(FillRule::Always);
    // This overrides the fill rule. The failure is heard in the very next frame although
    // loadSeconds is 1, so a forced failure does not wait for the load time.
    config.second.loadFails = true;
    Net net(config);
    net.ads.Second().SetEventReceiver("Receiver");
    net.ads.Second().LoadRewardedVideo();
    EXPECT_TRUE(net.receiver->texts.empty()) << "never inside the call that caused it";
    for (int frame = 1; frame <= 100; ++frame) {
        // Each frame delivers one failure, and the receiver answers it with one request. After
        // frame 1 there are 2 requests and 1 text; after frame 100 there are 101 and 100.
        net.Frames(1);
        // The first request, then one more for each failure heard so far.
        ASSERT_EQ(net.ads.Second().LoadsRequested(), frame + 1);
        ASSERT_EQ(net.receiver->texts.size(), static_cast<size_t>(frame));
    }
    EXPECT_EQ(net.receiver->texts.back(), "LOADFAILED");
    EXPECT_FALSE(net.ads.Second().IsRewardedVideoReady());
}

TEST(HouseAdsTest, AFirstNetworkVideoEndsOnceAfterItClosesOnTheLoopsPoint) {
    // The outcome arrives as a plain int: 2 for a video that ran its length, 1 for a skipped one,
    // 0 for a failed one or when nothing was ready. The frame is the world's count at the time of
    // the callback.
    struct Case {
        const char* name;
        bool ready;
        std::optional<ShowResult> ended;  // by the screen; none: the video runs its length
        int expected;
        long deliveredAtFrame;
    };
    // Show is called after frame 61. A video of 2 s adds 120 frames and reports at 181, while one
    // ended by hand, or never begun, reports in the next frame, 62.
    const Case cases[] = {
        {"runs its length", true, std::nullopt, 2, 1 + 60 + 120},
        {"skipped", true, ShowResult::Skipped, 1, 62},
        {"failed by the screen", true, ShowResult::Failed, 0, 62},
        {"nothing ready", false, std::nullopt, 0, 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Net net(Config(c.ready ? FillRule::Always : FillRule::Never));
        // Initialize is the only request the test makes, so the first network begins loading by
        // itself.
        net.ads.First().Initialize("game", false);
        net.Frames(61);  // the first load answers at 1 s
        ASSERT_EQ(net.ads.First().IsReady("rewardedVideo"), c.ready);
        std::vector<int> outcomes;
        std::vector<long> frames;
        ShowOptions options;
        // The callback writes to locals of this round by reference, so it has to be delivered
        // before the round ends; the 200 frames below see to that.
        options.resultCallback = [&](int outcome) {
            outcomes.push_back(outcome);
            frames.push_back(net.world.FrameCount());
        };
        net.ads.First().Show("rewardedVideo", std::move(options));
        if (c.ended) {
            // The first call ends the video and the second is refused at once, even though the
            // callback has not been delivered yet.
            ASSERT_TRUE(net.ads.First().EndVideo(*c.ended));
            EXPECT_FALSE(net.ads.First().EndVideo(*c.ended)) << "one end per video";
        }
        EXPECT_TRUE(outcomes.empty());
        // The longest case needs 120 frames. The remaining 80 would reveal a second callback,
        // which the one-element lists below rule out.
        net.Frames(200);
        EXPECT_EQ(outcomes, std::vector<int>{c.expected});
        EXPECT_EQ(frames, std::vector<long>{c.deliveredAtFrame});
    }
}

TEST(HouseAdsTest, TheFirstNetworkFillsEveryOtherRequest) {
    Net net(Config(FillRule::Alternate, 0.5, 1));
    net.ads.First().Initialize("game", false);
    std::vector<bool> readiness;
    for (int round = 0; round < 4; ++round) {
        // Forty frames are about 0.67 s, enough for a load of 0.5 s to be answered within every
        // round.
        net.Frames(40);
        const bool ready = net.ads.First().IsReady("rewardedVideo");
        readiness.push_back(ready);
        if (ready) {
            net.ads.First().Show("rewardedVideo", {});
            // Left alone, the video would run for 60 frames, longer than a round, so it is ended
            // by hand.
            net.ads.First().EndVideo(ShowResult::Finished);
        }
    }
    // Filled; then empty (the question asks again); filled; empty.
    EXPECT_EQ(readiness, (std::vector<bool>{true, false, true, false}));
}

TEST(HouseAdsTest, TheSecondNetworkSendsItsEventsToTheReceiverByName) {
    // The texts are compared as a whole list, so their order counts, and so does the absence of a
    // reward text when the video is closed early.
    struct Case {
        const char* name;
        std::optional<ShowResult> ended;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"watched", std::nullopt, {"VIDEOBEGAN", "REWARDAPPROVEDINFO|7|gems", "VIDEOSTOPPED"}},
        {"closed early", ShowResult::Skipped, {"VIDEOBEGAN", "VIDEOSTOPPED"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdConfig config = Config(FillRule::Always, 0.5, 1);
        // The amount and the currency travel inside the reward text, separated by bars: 7 and gems
        // become "REWARDAPPROVEDINFO|7|gems".
        config.second.rewardAmount = 7;
        config.second.currency = "gems";
        Net net(config);
        // An object of the same name that is hidden does not hear the texts.
        Object* hidden = net.world.CreateObject("Receiver");
        auto* hiddenReceiver = hidden->AddComponent<Receiver>();
        hidden->SetActive(false);
        net.ads.Second().SetSdkKey("k");
        net.ads.Second().InitializeSdk();
        net.ads.Second().SetEventReceiver("Receiver");
        net.ads.Second().LoadRewardedVideo();
        EXPECT_FALSE(net.ads.Second().IsRewardedVideoReady());
        // A load of 0.5 s takes 30 frames; one more lets the answer arrive.
        net.Frames(31);
        ASSERT_TRUE(net.ads.Second().IsRewardedVideoReady());
        net.ads.Second().ShowRewardedVideo();
        EXPECT_FALSE(net.ads.Second().IsRewardedVideoReady()) << "the video is used";
        if (c.ended) {
            // A frame passes between showing and closing, so the video is already under way when
            // it ends.
            net.Frames(1);
            net.ads.Second().EndVideo(*c.ended);
        }
        // More than the 60 frames of a full video, so the watched case comes to its end without
        // help.
        net.Frames(90);
        EXPECT_EQ(net.receiver->texts, c.texts);
        EXPECT_TRUE(hiddenReceiver->texts.empty());
        // The game asks for the next video itself.
        EXPECT_EQ(net.ads.Second().LoadsRequested(), 1);
    }
}

TEST(HouseAdsTest, AnEmptyLoadOfTheSecondNetworkReportsLoadFailedAfterTheLoadTime) {
    // Here the fill rule leaves the load empty, and such a load takes its full second, unlike one
    // that loadFails makes fail.
    AdConfig config = Config(FillRule::Never, 1, 1);
    Net net(config);
    net.receiver->network = nullptr;  // no retry
    net.ads.Second().SetEventReceiver("Receiver");
    net.ads.Second().LoadRewardedVideo();
    // One frame short of the second, so nothing may be heard yet; the two frames after it go just
    // past the mark.
    net.Frames(59);
    EXPECT_TRUE(net.receiver->texts.empty());
    net.Frames(2);
    EXPECT_EQ(net.receiver->texts, std::vector<std::string>{"LOADFAILED"});
}

TEST(HouseAdsTest, AChanceOfFillIsDrawnFromTheWorldsRandomGenerator) {
    // The two ends of the range need no luck: 0 never fills and 1 fills on the first draw. With a
    // load time of 0, one frame is enough for the answer.
    for (double chance : {0.0, 1.0}) {
        AdConfig config = Config(FillRule::Chance, 0, 1);
        config.second.fillChance = chance;
        Net net(config);
        net.ads.Second().LoadRewardedVideo();
        net.Frames(1);
        EXPECT_EQ(net.ads.Second().IsRewardedVideoReady(), chance == 1.0) << chance;
    }
    // With an even chance the same seed gives the same fills.
    auto fills = [](int seed) {
        AdConfig config = Config(FillRule::Chance, 0, 1);
        config.second.fillChance = 0.5;
        Net net(config);
        // Seeded before the first load, so all sixteen draws come from a known start.
        net.world.Services().random.SetSeed(seed);
        std::vector<bool> out;
        for (int i = 0; i < 16; ++i) {
            net.ads.Second().LoadRewardedVideo();
            net.Frames(1);
            out.push_back(net.ads.Second().IsRewardedVideoReady());
            // A ready video is shown and closed before the next round, so each round starts
            // without one and its readiness reflects a new draw.
            if (out.back()) {
                net.ads.Second().ShowRewardedVideo();
                net.ads.Second().EndVideo(ShowResult::Skipped);
            }
        }
        return out;
    };
    // Each call builds its own world, so equal lists mean that the draws depend on the seed alone
    // and not on anything left over between worlds.
    EXPECT_EQ(fills(5), fills(5));
    const auto some = fills(5);
    // Guards against a draw that is stuck on one answer, which the comparison above would not
    // notice.
    EXPECT_NE(std::count(some.begin(), some.end(), true), 0);
    EXPECT_NE(std::count(some.begin(), some.end(), false), 0);
}

TEST(HouseAdsTest, EachNetworkSaysWhichIdentifierItWasGiven) {
    Net net(DefaultAdConfig());
    net.ads.First().Initialize("any id at all", true);
    net.ads.Second().SetSdkKey("");
    net.ads.Second().InitializeSdk();
    // Comparing the whole list also fixes the order of the two lines and allows no further log
    // line. The identifiers must appear between the quotes just as they were given.
    EXPECT_EQ(net.log.Lines("log"),
              (std::vector<std::string>{"first ad network: house ads for game id \"any id at all\"",
                                        "second ad network: house ads for sdk key \"\""}));
}

TEST(AdConfigTest, AGoodFileIsReadAndABadOneNamesWhatIsWrong) {
    struct Case {
        const char* text;
        // Only the start of the message is compared, so the wording after "expected" is free to
        // change, but the file name and the path to the bad value are not.
        const char* error;  // "" for a good file
    };
    // The cases mark the limits: a load time of 0 is accepted and -1 is not, while a video time of
    // 0 or 601 is refused. A bar in the currency is refused, as the reward text uses bars between
    // its parts. Unknown names are errors for networks and for fields.
    const Case cases[] = {
        {R"({})", ""},
        {R"({"first": {"fill": 0.25, "loadSeconds": 0, "videoSeconds": 5}})", ""},
        {R"({"second": {"fill": "never", "loadFails": true, "currency": "gold"}})", ""},
        {R"(not json)", "ads.json: not JSON"},
        {R"([1])", "ads.json: expected an object"},
        {R"({"third": {}})", "ads.json: /third: not a network"},
        {R"({"first": 3})", "ads.json: /first: expected an object, got 3"},
        {R"({"first": {"fill": "sometimes"}})", "ads.json: /first/fill: expected"},
        {R"({"first": {"fill": 1.5}})", "ads.json: /first/fill: expected"},
        {R"({"second": {"loadSeconds": -1}})", "ads.json: /second/loadSeconds: expected"},
        {R"({"second": {"videoSeconds": 0}})", "ads.json: /second/videoSeconds: expected"},
        {R"({"second": {"videoSeconds": 601}})", "ads.json: /second/videoSeconds: expected"},
        {R"({"second": {"loadFails": "yes"}})", "ads.json: /second/loadFails: expected"},
        {R"({"second": {"currency": "a|b"}})", "ads.json: /second/currency: expected"},
        {R"({"second": {"rewardAmount": 1.5}})", "ads.json: /second/rewardAmount: expected"},
        {R"({"second": {"speed": 1}})", "ads.json: /second/speed: not a field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto config = ParseAdConfig(c.text, "ads.json", error);
        if (*c.error == '\0') {
            EXPECT_TRUE(config.has_value()) << error;
        } else {
            EXPECT_FALSE(config.has_value());
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a test for a prefix.
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos);
        }
    }
    std::string error;
    auto config = ParseAdConfig(R"({"first": {"fill": 0.25, "videoSeconds": 5}})", "x", error);
    ASSERT_TRUE(config);
    // A number as the fill selects the Chance rule and becomes its chance, so 0.25 sets two
    // fields.
    EXPECT_EQ(config->first.fill, FillRule::Chance);
    EXPECT_EQ(config->first.fillChance, 0.25);
    EXPECT_EQ(config->first.videoSeconds, 5);
    EXPECT_EQ(config->second.fill, DefaultAdConfig().second.fill) << "left out: the default";
}

TEST(AdConfigTest, ABadFileLeavesNetworksThatNeverFillAndOneLine) {
    testing::ScratchFolder folder;
    folder.Write("ads.json", R"({"first": {"fill": "maybe"}})");
    std::string error;
    AdConfig config = LoadAdConfig(folder / "ads.json", error);
    EXPECT_NE(error.find("ads.json: /first/fill"), std::string::npos) << error;
    // One bad value in the first network's part turns off both networks, not just the one it
    // belongs to.
    EXPECT_EQ(config.first.fill, FillRule::Never);
    EXPECT_EQ(config.second.fill, FillRule::Never);

    Net net(config);
    net.ads.Second().LoadRewardedVideo();
    net.Frames(200);
    EXPECT_FALSE(net.ads.Second().IsRewardedVideoReady());

    // Emptied so that the check below sees what the second call leaves and not the earlier
    // message. An absent file is no error and gives the defaults, unlike a bad one.
    error.clear();
    config = LoadAdConfig(folder / "missing.json", error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(config.first.fill, FillRule::Alternate);
}

// The expected rules are written out here rather than taken from DefaultAdConfig(), so a change to
// the fill rules in the content file needs the same change in this test. Both limits on the video
// time are inclusive.
TEST(AdConfigTest, TheBundledFileIsGoodAndMatchesTheDefaults) {
    std::string error;
    AdConfig config = LoadAdConfig(std::filesystem::path(TAXI_CONTENT_DIR) / "ads.json", error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(config.first.fill, FillRule::Alternate);
    EXPECT_EQ(config.second.fill, FillRule::Always);
    EXPECT_GE(config.first.videoSeconds, 5);
    EXPECT_LE(config.first.videoSeconds, 15);
}

}  // namespace
}  // namespace taxi
