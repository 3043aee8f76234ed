#pragma once

// The test game scene with the house networks attached, as the app wires them, and the
// event receiver of the second network in the scene.

#include <string>
#include <vector>

#include "ads/Lovin.h"
#include "platform/adnet/HouseAds.h"
#include "support/GameScene.h"

namespace taxi::testing {

inline AdConfig QuietAds() {
    // Nothing fills by itself: each test says what is ready.
    return NeverFillingAdConfig();
}

class AdsScene : public GameScene {
public:
    explicit AdsScene(const AdConfig& config = QuietAds()) : ads(config) { ads.Attach(world); }
    ~AdsScene() { ads.Detach(world); }

    // The game scene, plus the receiver object as the splash scene would leave it, started,
    // with the first network initialised as the splash scene's AdsIds does.
    void StartWithReceiver() {
        ads.First().Initialize("test-game", false);
        Load();
        Object* receiver = world.CreateObject("AdsReceiver");
        lovin = receiver->AddComponent<Lovin>();
        Frame();
    }

    // The log and error lines, in the order they came, from `from` on.
    std::vector<std::string> LinesSince(size_t from) const {
        std::vector<std::string> out;
        for (size_t i = from; i < log.events.size(); ++i) {
            const auto& e = log.events[i];
            if (e.name == "log" || e.name == "error") {
                out.push_back(e.fields["text"].get<std::string>());
            }
        }
        return out;
    }
    // The ad events of one network and kind ("show", "load"...), from `from` on.
    size_t AdCalls(const std::string& network, const std::string& what, size_t from = 0) const {
        size_t n = 0;
        for (size_t i = from; i < log.events.size(); ++i) {
            const auto& e = log.events[i];
            if (e.name == "ad" && e.fields["network"] == network && e.fields["what"] == what) ++n;
        }
        return n;
    }
    int32_t Money() const { return store->GetInt("TotalScore"); }

    HouseAds ads;
    Lovin* lovin = nullptr;
};

}  // namespace taxi::testing
