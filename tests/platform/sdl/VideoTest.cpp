// A house network's rewarded video in the window, on SDL's invisible drivers
// (SDL_VIDEODRIVER=offscreen, SDL_AUDIODRIVER=dummy, as the tests run): the video plays
// between two game frames, the game's clock and pointer wait for it, and its outcome reaches
// the game at the network's next delivery point. Input is pushed from another thread while
// the video plays, as a window system would send it.

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/Descriptor.h"
#include "engine/Media.h"
#include "engine/World.h"
#include "platform/adnet/HouseAds.h"
#include "platform/sdl/OffscreenWindow.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/VideoPlayer.h"
#include "render/Promotion.h"

namespace taxi::sdl {
namespace {

using Clock = std::chrono::steady_clock;

class VideoTest : public OffscreenWindowTest {
protected:
    void TearDown() override {
        stopTapping_ = true;
        if (pusher_.joinable()) pusher_.join();
        if (ads_) {
            ads_->SetScreen(nullptr);
            ads_->Detach(*world_);
        }
        OffscreenWindowTest::TearDown();
    }

    // A window with the first network attached to the world, its videos `seconds` long
    // and always ready.
    void Open(double seconds) {
        WindowOptions options;
        options.width = 360;
        options.height = 640;
        OpenWindow(options);
        if (!backend_) return;

        AdConfig config = DefaultAdConfig();
        config.first.videoSeconds = seconds;
        config.second.videoSeconds = seconds;
        ads_ = std::make_unique<HouseAds>(config);
        ads_->Attach(*world_);
        ads_->SetScreen(&backend_->Videos());
        backend_->Videos().OnEnded([this](const std::string& network, ShowResult outcome) {
            EXPECT_TRUE(ads_->EndVideo(network, outcome)) << network;
        });
        ads_->First().Initialize("test", false);
        ads_->First().ForceReady(true);
        ads_->Second().SetEventReceiver("Lovin");
        ads_->Second().ForceReady(true);
    }

    // The texts the second network handed to its receiver so far.
    std::vector<std::string> SecondNetworkTexts() const {
        std::vector<std::string> texts;
        for (const Json& e : sink_.events) {
            if (e["ev"] == "ad" && e["network"] == "second" && e["what"] == "event") {
                texts.push_back(e["text"].get<std::string>());
            }
        }
        return texts;
    }

    bool Next() { return OffscreenWindowTest::Next(dt_, pointer_); }

    // Shows a video from inside a game frame, as the game does, and runs that frame.
    void ShowDuringAFrame() {
        ASSERT_TRUE(Next());
        ShowOptions options;
        options.resultCallback = [this](int outcome) { results_.push_back(outcome); };
        ads_->First().Show("rewardedVideo", std::move(options));
        ASSERT_TRUE(ads_->First().Playing());
        ASSERT_TRUE(backend_->Videos().Waiting());
    }

    // The pointer pressed and released at a point of the promotion, in window coordinates.
    void PushTap(Vec2 promotionPoint) {
        const Vec2 at =
            render::FromView(render::Promotion::Fit(backend_->WindowBox()), promotionPoint);
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            PushMouse(type, static_cast<int>(at.x), static_cast<int>(at.y));
        }
    }

    // Taps a point of the promotion every tenth of a second, from another thread, until the
    // test says stop: a tap before the close control shows does nothing, so the first one
    // after it closes the video however slowly the machine plays it.
    void KeepTapping(Vec2 promotionPoint) {
        pusher_ = std::thread([this, promotionPoint] {
            while (!stopTapping_) {
                PushTap(promotionPoint);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }

    std::unique_ptr<HouseAds> ads_;
    std::vector<int> results_;
    std::thread pusher_;
    std::atomic<bool> stopTapping_ = false;
    double dt_ = 0;
    PointerSample pointer_;
};

TEST_F(VideoTest, AVideoPlaysBetweenTwoFramesAndTheGameCarriesOnWithoutAJump) {
    Open(1);
    ShowDuringAFrame();
    const double timeBefore = world_->Time();
    const long framesBefore = world_->FrameCount();
    // A press in the middle of the video is the video's, not the game's.
    PushTap({360, 640});
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 180;
    down.button.y = 320;
    SDL_PushEvent(&down);

    const auto start = Clock::now();
    ASSERT_TRUE(Next());
    const auto played = Clock::now() - start;
    EXPECT_GE(played, std::chrono::milliseconds(950));  // the whole second of the video
    EXPECT_FALSE(ads_->First().Playing());
    EXPECT_FALSE(backend_->Videos().Waiting());
    // One game frame, of ordinary length: none of the video's second counts as game time.
    EXPECT_EQ(world_->FrameCount(), framesBefore + 1);
    EXPECT_NEAR(dt_, 1.0 / 60, 1e-9);
    EXPECT_NEAR(world_->Time() - timeBefore, 1.0 / 60, 1e-6);
    EXPECT_FALSE(pointer_.down);
    // The outcome came at that frame's delivery point, once: finished.
    EXPECT_EQ(results_, std::vector<int>{static_cast<int>(ShowResult::Finished)});
    ASSERT_TRUE(Next());
    EXPECT_EQ(results_.size(), 1u);
}

TEST_F(VideoTest, TheCloseControlSkipsTheVideoOnceItShows) {
    Open(8);
    ShowDuringAFrame();
    // Taps where the close control will be: those before it shows do nothing (the video's
    // clock never runs ahead of the wall clock, so not before three seconds), the first
    // after it closes the video.
    const render::PixelRect close = render::Promotion::CloseDrawn();
    KeepTapping({close.x + close.w / 2, close.y + close.h / 2});
    const auto start = Clock::now();
    ASSERT_TRUE(Next());
    stopTapping_ = true;
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_EQ(results_, std::vector<int>{static_cast<int>(ShowResult::Skipped)});
    EXPECT_NEAR(dt_, 1.0 / 60, 1e-9);
}

TEST_F(VideoTest, TheSecondNetworksTextsFollowTheVideoInOrder) {
    // Played to the end: the video's beginning, its reward and its close, all at the frame
    // after it, in that order.
    Open(1);
    ASSERT_TRUE(Next());
    ads_->Second().ShowRewardedVideo();
    ASSERT_TRUE(backend_->Videos().Waiting());
    ASSERT_TRUE(Next());
    EXPECT_FALSE(ads_->Second().Playing());
    EXPECT_EQ(
        SecondNetworkTexts(),
        (std::vector<std::string>{"VIDEOBEGAN", "REWARDAPPROVEDINFO|10|coins", "VIDEOSTOPPED"}));

    // Closed with the close control: no reward.
    sink_.events.clear();
    backend_.reset();
    ads_->SetScreen(nullptr);
    ads_->Detach(*world_);
    Open(8);
    ASSERT_TRUE(Next());
    ads_->Second().ShowRewardedVideo();
    const render::PixelRect close = render::Promotion::CloseDrawn();
    KeepTapping({close.x + close.w / 2, close.y + close.h / 2});
    ASSERT_TRUE(Next());
    stopTapping_ = true;
    EXPECT_EQ(SecondNetworkTexts(), (std::vector<std::string>{"VIDEOBEGAN", "VIDEOSTOPPED"}));
}

TEST_F(VideoTest, AwayFromTheWindowTheVideoWaitsWhereItWas) {
    Open(1);
    ShowDuringAFrame();
    pusher_ = std::thread([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
    });
    const auto start = Clock::now();
    ASSERT_TRUE(Next());
    // The second of video and the time away, one after the other.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(2100));
    EXPECT_EQ(results_, std::vector<int>{static_cast<int>(ShowResult::Finished)});
    EXPECT_NEAR(dt_, 1.0 / 60, 1e-9);
}

TEST_F(VideoTest, ClosingTheWindowDuringAVideoEndsItAndTheGame) {
    Open(8);
    ShowDuringAFrame();
    pusher_ = std::thread([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Push(SDL_QUIT);
    });
    const auto start = Clock::now();
    EXPECT_FALSE(Next());
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(5000));
    EXPECT_FALSE(ads_->First().Playing());
    // The network has its outcome waiting; no further frame comes to deliver it.
    EXPECT_TRUE(results_.empty());
}

}  // namespace
}  // namespace taxi::sdl
