#pragma once

// The two ad networks as the game ships them: both serve the game's own promotion videos
// from the build (house ads), so every path of the rewarded videos can be tried without an
// outside service. How often they fill, how long a load and a video take and whether loads
// fail come from AdConfig (ads.json). Each network keeps its own clock, moved on by the
// frame loop's delivery point, and hands over results and event texts only there.
//
// Without a screen (the headless runner) a video plays for its configured length of the
// network's clock and finishes; a screen (the window) plays it and says how it ended.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/AdNetworks.h"
#include "engine/Json.h"
#include "platform/adnet/AdConfig.h"

namespace taxi {

struct Services;

// A video the window is asked to play.
struct HouseVideo {
    std::string network;  // "first" or "second"
    double seconds = 8;
};

// Plays videos over the game; told once per video, when it begins. It ends the video with
// HouseNetwork::EndVideo.
class VideoScreen {
public:
    virtual ~VideoScreen() = default;
    virtual void Begin(const HouseVideo& video) = 0;
};

// What both house networks share: the clock, the load in flight, the video being shown and
// the deliveries waiting for the loop.
class HouseNetwork {
public:
    HouseNetwork(std::string name, AdNetworkConfig config)
        : name_(std::move(name)), config_(std::move(config)) {}
    virtual ~HouseNetwork() = default;

    const std::string& Name() const { return name_; }
    void Attach(Services* services) { services_ = services; }
    void SetScreen(VideoScreen* screen) { screen_ = screen; }

    // A readiness that holds, whatever loads do, until set again; nothing: loads decide.
    void ForceReady(std::optional<bool> ready) { forcedReady_ = ready; }
    bool Playing() const { return playing_; }
    // Ends the video being shown with that outcome; false when none is being shown.
    bool EndVideo(ShowResult outcome);

    long LoadsRequested() const { return loadsRequested_; }

protected:
    bool Ready() const { return forcedReady_ ? *forcedReady_ : loaded_; }
    void RequestLoad();
    // Begins showing the loaded video: the screen plays it, or the clock does.
    void BeginVideo();
    // Moves the clock on and runs what has come due, then the deliveries that were waiting
    // when it began.
    void Advance(World& world, double seconds);
    void Post(std::function<void(World&)> delivery) { outbox_.push_back(std::move(delivery)); }
    void Trace(const char* what, Json fields = Json::object()) const;
    void Log(const std::string& line) const;

    // What a load that came back filled or empty, or a video that ended, leads to.
    virtual void LoadAnswered(bool filled) = 0;
    virtual void VideoEnded(ShowResult outcome) = 0;

    std::string name_;
    AdNetworkConfig config_;
    Services* services_ = nullptr;

private:
    bool Fills();

    VideoScreen* screen_ = nullptr;
    double clock_ = 0;
    std::optional<double> loadAnswerAt_;
    bool loaded_ = false;
    std::optional<bool> forcedReady_;
    bool playing_ = false;
    std::optional<double> videoEndsAt_;
    long loadsRequested_ = 0;
    long fillDraws_ = 0;
    std::vector<std::function<void(World&)>> outbox_;
};

class HouseFirstNetwork : public FirstAdNetwork, public HouseNetwork {
public:
    explicit HouseFirstNetwork(AdNetworkConfig config) : HouseNetwork("first", config) {}

    void Initialize(const std::string& gameId, bool testMode) override;
    bool IsReady(const std::string& placement) override;
    void Show(const std::string& placement, ShowOptions options) override;
    void Deliver(World& world, double seconds) override { Advance(world, seconds); }

protected:
    void LoadAnswered(bool filled) override;
    void VideoEnded(ShowResult outcome) override;

private:
    bool initialized_ = false;
    // After an empty answer the next readiness question asks again, as a real network
    // retries when the game looks for a video.
    bool askAgain_ = false;
    std::function<void(int)> pendingResult_;
};

class HouseSecondNetwork : public SecondAdNetwork, public HouseNetwork {
public:
    explicit HouseSecondNetwork(AdNetworkConfig config) : HouseNetwork("second", config) {}

    void SetSdkKey(const std::string& key) override;
    void InitializeSdk() override;
    void LoadRewardedVideo() override;
    bool IsRewardedVideoReady() override;
    void ShowRewardedVideo() override;
    void SetEventReceiver(const std::string& objectName) override;
    void Deliver(World& world, double seconds) override { Advance(world, seconds); }

    const std::string& Receiver() const { return receiver_; }
    // Sends a text to the receiver at the next delivery point, as if the network had;
    // false when no receiver has been registered.
    bool SendEvent(std::string text);

protected:
    void LoadAnswered(bool filled) override;
    void VideoEnded(ShowResult outcome) override;

private:
    std::string key_;
    std::string receiver_;
};

// Both networks with their configuration, as the app hands them to a world.
class HouseAds {
public:
    // `configError` is the line a bad ads.json left (empty when it was good); the world's
    // log gets it once it is attached.
    HouseAds(const AdConfig& config, std::string configError = "");

    // Puts both networks into the world's services; Detach takes them out again.
    void Attach(World& world);
    void Detach(World& world);

    HouseFirstNetwork& First() { return first_; }
    HouseSecondNetwork& Second() { return second_; }
    void SetScreen(VideoScreen* screen);
    // Ends the video a screen was playing for the network of that name (HouseVideo::network);
    // false for another name or when that network shows none.
    bool EndVideo(const std::string& network, ShowResult outcome);

private:
    HouseFirstNetwork first_;
    HouseSecondNetwork second_;
    std::string configError_;
};

}  // namespace taxi
