/*
 * Plays the part of two ad networks on a clock that moves only when Advance is called. A load
 * request just notes when its answer falls due; Advance later decides whether it is filled and
 * passes that on through LoadAnswered, as EndVideo does through VideoEnded. Outcomes and event
 * texts wait in an outbox until Advance delivers them. The first network answers through a
 * callback and reloads by itself, while the second sends texts to a named receiver and loads when
 * told. HouseAds owns both and must be attached to a world before they can trace or log.
 */
#include "platform/adnet/HouseAds.h"

#include "engine/Services.h"
#include "engine/World.h"

namespace taxi {

// ------------------------------------------------------------------ shared

void HouseNetwork::Trace(const char* what, Json fields) const {
    if (!services_) return;
    Json event = {{"network", name_}, {"what", what}};
    // Copied after the two fixed keys, so a field called "network" or "what" would replace them.
    for (auto it = fields.begin(); it != fields.end(); ++it) event[it.key()] = it.value();
    services_->Emit("ad", std::move(event));
}

void HouseNetwork::Log(const std::string& line) const {
    if (services_) services_->LogInfo(line);
}

bool HouseNetwork::Fills() {
    switch (config_.fill) {
        case FillRule::Always:
            return true;
        case FillRule::Never:
            return false;
        case FillRule::Alternate:
            // The count starts at 0, so answers run filled, empty, filled, and so on.
            return fillDraws_++ % 2 == 0;
        case FillRule::Chance:
            // Without services there is no random source, and the load comes back empty.
            return services_ && services_->random.Value() < config_.fillChance;
    }
    return false;
}

void HouseNetwork::RequestLoad() {
    // Counted and traced even when the request is dropped below, so the count is of requests and
    // not of loads begun.
    ++loadsRequested_;
    Trace("load");
    // One load at a time, and none while a video waits to be shown.
    if (loadAnswerAt_ || loaded_) return;
    // With the clock at 5 and loadSeconds at 2 the answer falls due at 7. A failing load is due at
    // once, but still waits for the next Advance.
    loadAnswerAt_ = clock_ + (config_.loadFails ? 0.0 : config_.loadSeconds);
}

void HouseNetwork::BeginVideo() {
    loaded_ = false;
    // Set before the screen is told, so a screen that ends the video from within Begin finds one
    // playing.
    playing_ = true;
    if (screen_) {
        // With no end time set, Advance leaves the ending to the screen.
        videoEndsAt_.reset();
        screen_->Begin({name_, config_.videoSeconds});
    } else {
        videoEndsAt_ = clock_ + config_.videoSeconds;
    }
}

bool HouseNetwork::EndVideo(ShowResult outcome) {
    if (!playing_) return false;
    // Cleared before VideoEnded runs, so one video reports one outcome and a second call returns
    // false.
    playing_ = false;
    videoEndsAt_.reset();
    VideoEnded(outcome);
    return true;
}

void HouseNetwork::Advance(World& world, double seconds) {
    clock_ += seconds;
    if (loadAnswerAt_ && clock_ >= *loadAnswerAt_) {
        // Cleared before LoadAnswered, which may then request another load without being turned
        // away.
        loadAnswerAt_.reset();
        // A failing load skips Fills, so it uses up neither a turn of the alternation nor a random
        // number.
        const bool filled = !config_.loadFails && Fills();
        loaded_ = filled;
        Trace("loaded", {{"filled", filled}});
        LoadAnswered(filled);
    }
    // Runs before the outbox is emptied, so the outcome of a video ending here goes out in this
    // same call. A load requested by that ending is answered at the next call at the earliest.
    if (playing_ && videoEndsAt_ && clock_ >= *videoEndsAt_) EndVideo(ShowResult::Finished);

    // Only what is waiting now: what these deliveries post goes out at the next call, so a
    // handler that asks again at once cannot keep the frame from ending.
    std::vector<std::function<void(World&)>> due;
    due.swap(outbox_);
    for (auto& delivery : due) delivery(world);
}

// ------------------------------------------------------------------ first network

void HouseFirstNetwork::Initialize(const std::string& gameId, bool testMode) {
    Trace("init", {{"id", gameId}, {"testMode", testMode}});
    Log("first ad network: house ads for game id \"" + gameId + "\"");
    initialized_ = true;
    RequestLoad();
}

bool HouseFirstNetwork::IsReady(const std::string& placement) {
    if (initialized_ && !Ready() && askAgain_ && !Playing()) {
        // One empty answer allows one new request, however often readiness is asked. The request
        // only schedules an answer, so it cannot turn this call's result into yes.
        askAgain_ = false;
        RequestLoad();
    }
    const bool ready = initialized_ && !Playing() && Ready();
    Trace("ready", {{"placement", placement}, {"value", ready}});
    return ready;
}

void HouseFirstNetwork::Show(const std::string& placement, ShowOptions options) {
    Trace("show", {{"placement", placement}});
    if (!initialized_ || Playing() || !Ready()) {
        // Nothing to show: the outcome still comes once, and between frames.
        Trace("result", {{"outcome", ShowResultName(ShowResult::Failed)}});
        if (options.resultCallback) {
            Post([callback = std::move(options.resultCallback)](World&) {
                callback(static_cast<int>(ShowResult::Failed));
            });
        }
        return;
    }
    // Stored before BeginVideo, because a screen may end the video at once and VideoEnded then
    // needs the callback.
    pendingResult_ = std::move(options.resultCallback);
    BeginVideo();
}

void HouseFirstNetwork::LoadAnswered(bool filled) {
    if (!filled) askAgain_ = true;
}

void HouseFirstNetwork::VideoEnded(ShowResult outcome) {
    Trace("result", {{"outcome", ShowResultName(outcome)}});
    if (pendingResult_) {
        Post([callback = std::move(pendingResult_), outcome](World&) {
            callback(static_cast<int>(outcome));
        });
        // A moved-from std::function is left in an unspecified state, so it is emptied explicitly
        // for the test above to hold next time.
        pendingResult_ = nullptr;
    }
    // The next video is fetched as soon as one has been used.
    RequestLoad();
}

// ------------------------------------------------------------------ second network

void HouseSecondNetwork::SetSdkKey(const std::string& key) {
    key_ = key;
    Trace("key", {{"key", key}});
}

void HouseSecondNetwork::InitializeSdk() {
    Trace("init", {{"key", key_}});
    Log("second ad network: house ads for sdk key \"" + key_ + "\"");
}

void HouseSecondNetwork::LoadRewardedVideo() {
    RequestLoad();
}

bool HouseSecondNetwork::IsRewardedVideoReady() {
    const bool ready = !Playing() && Ready();
    Trace("ready", {{"value", ready}});
    return ready;
}

void HouseSecondNetwork::ShowRewardedVideo() {
    Trace("show");
    // Unlike the first network, a refused show leaves only the trace and sends no event.
    if (Playing() || !Ready()) return;
    // Posted ahead of BeginVideo so that it precedes the events of a video that ends at once.
    SendEvent("VIDEOBEGAN");
    BeginVideo();
}

void HouseSecondNetwork::SetEventReceiver(const std::string& objectName) {
    receiver_ = objectName;
    Trace("receiver", {{"object", objectName}});
}

bool HouseSecondNetwork::SendEvent(std::string text) {
    if (receiver_.empty()) return false;
    // The receiver's name is read at delivery, so a text already waiting goes to whichever
    // receiver is registered by then.
    Post([this, text = std::move(text)](World& world) {
        Trace("event", {{"text", text}});
        world.SendMessage(receiver_, text);
    });
    return true;
}

void HouseSecondNetwork::LoadAnswered(bool filled) {
    if (!filled) SendEvent("LOADFAILED");
}

void HouseSecondNetwork::VideoEnded(ShowResult outcome) {
    Trace("result", {{"outcome", ShowResultName(outcome)}});
    // An amount of 5 in "coins" gives "REWARDAPPROVEDINFO|5|coins", queued ahead of VIDEOSTOPPED.
    // Other outcomes send VIDEOSTOPPED alone, and no new load is requested here.
    if (outcome == ShowResult::Finished) {
        SendEvent("REWARDAPPROVEDINFO|" + std::to_string(config_.rewardAmount) + "|" +
                  config_.currency);
    }
    SendEvent("VIDEOSTOPPED");
}

// ------------------------------------------------------------------ both

HouseAds::HouseAds(const AdConfig& config, std::string configError)
    : first_(config.first), second_(config.second), configError_(std::move(configError)) {}

void HouseAds::Attach(World& world) {
    Services& services = world.Services();
    first_.Attach(&services);
    second_.Attach(&services);
    // The services now hold plain pointers into this object, so it has to outlive the attachment.
    services.firstAdNetwork = &first_;
    services.secondAdNetwork = &second_;
    if (!configError_.empty()) services.LogError(configError_);
}

void HouseAds::Detach(World& world) {
    Services& services = world.Services();
    // Cleared only while it still points here, so networks that another owner has put in since
    // stay in place.
    if (services.firstAdNetwork == &first_) services.firstAdNetwork = nullptr;
    if (services.secondAdNetwork == &second_) services.secondAdNetwork = nullptr;
    first_.Attach(nullptr);
    second_.Attach(nullptr);
}

bool HouseAds::EndVideo(const std::string& network, ShowResult outcome) {
    if (network == first_.Name()) return first_.EndVideo(outcome);
    if (network == second_.Name()) return second_.EndVideo(outcome);
    return false;
}

void HouseAds::SetScreen(VideoScreen* screen) {
    first_.SetScreen(screen);
    second_.SetScreen(screen);
}

}  // namespace taxi
