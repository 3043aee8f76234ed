#pragma once

// The two advertising networks as the game sees them, shaped like the mobile libraries they
// stand for. The platform implements them; game code reaches them through the world's
// services, where either may be null (the platform has none), and then behaves as if no
// video were ever ready.
//
// Nothing a network reports arrives inside the call that caused it: result callbacks and
// event texts wait in the network until the frame loop asks it to deliver them, once a frame
// at a fixed point (Loop.cpp), on the main thread, one at a time.

#include <functional>
#include <string>
#include <string_view>

namespace taxi {

class World;

// How a video of the first network ended, with the values the network reports.
enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };

std::string_view ShowResultName(ShowResult result);

struct ShowOptions {
    // Called once per shown video, after it has closed, with the value of its outcome.
    std::function<void(int outcome)> resultCallback;
};

// Both networks run their clocks and hand over what has come due when the loop asks.
class AdNetworkDelivery {
public:
    virtual ~AdNetworkDelivery() = default;
    // Moves the network on by `seconds` of real time (the frame's capped real time), then
    // delivers what was waiting when the call began; what those deliveries cause waits for
    // the next call.
    virtual void Deliver(World& world, double seconds) = 0;
};

// Rewarded videos by placement name, with a result callback per show.
class FirstAdNetwork : public AdNetworkDelivery {
public:
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool IsReady(const std::string& placement) = 0;
    // Shows the placement's video; options.resultCallback hears the outcome once it closes.
    // A show while nothing is ready ends as failed.
    virtual void Show(const std::string& placement, ShowOptions options) = 0;
};

// Rewarded videos that report what happens as event texts sent by name to a receiver object
// of the scene (Component::OnMessage of each component on the first object of that name).
class SecondAdNetwork : public AdNetworkDelivery {
public:
    virtual void SetSdkKey(const std::string& key) = 0;
    virtual void InitializeSdk() = 0;
    // Completes later: the readiness question turns yes, or the event "LOADFAILED" comes.
    virtual void LoadRewardedVideo() = 0;
    virtual bool IsRewardedVideoReady() = 0;
    virtual void ShowRewardedVideo() = 0;
    virtual void SetEventReceiver(const std::string& objectName) = 0;
};

}  // namespace taxi
