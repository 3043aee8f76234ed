// The second network's event handler on any text, delivered the way the network delivers
// it: nothing crashes, the volume stays in [0, 1], a text pays no money with no game flow
// present, the store is marked exactly for texts holding the reward mark, a text asks for at
// most one load, and the amount rule agrees with the C library's reading of a number.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "ads/Lovin.h"
#include "ads/RewardEvent.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "platform/adnet/HouseAds.h"

namespace {

struct Game {
    Game() : world(taxi::fuzz::GameTypes()), ads(taxi::NeverFillingAdConfig()) {
        store = taxi::Prefs::Open(taxi::fuzz::ScratchFolder() / "ads-prefs.db");
        world.Services().prefs = store.get();
        ads.Attach(world);
        world.CreateObject("AdsReceiver")->AddComponent<taxi::Lovin>();
        world.Frame(1.0 / 60, {});
    }
    taxi::World world;
    std::unique_ptr<taxi::Prefs> store;
    taxi::HouseAds ads;
};

// A field of only the characters a decimal number uses, read by strtod.
bool CLibraryReadsWhole(const std::string& field) {
    if (field.empty() || field.find_first_not_of("0123456789+-.eE") != std::string::npos) {
        return false;
    }
    char* end = nullptr;
    std::strtod(field.c_str(), &end);
    return end == field.c_str() + field.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Game game;
    const std::string text(reinterpret_cast<const char*>(data), size);
    taxi::Services& services = game.world.Services();
    // The first byte says whether the device is online.
    services.platform.networkReachable = size == 0 || (data[0] & 1) == 0;
    game.store->DeleteAll();
    game.store->SetInt("TotalScore", 250);
    const long loadsBefore = game.ads.Second().LoadsRequested();

    if (!game.ads.Second().SendEvent(text)) abort();
    // A frame of no time: the text is delivered, and no load asked for earlier can answer in
    // it, so every load counted here is this text's.
    game.world.Frame(0, {});

    const float volume = services.MasterVolume();
    if (!(volume >= 0 && volume <= 1)) abort();
    if (game.store->GetInt("TotalScore") != 250) abort();
    const bool marked = game.store->GetString("a") == "rewarded ad is called";
    const bool shouldMark = services.platform.networkReachable &&
                            text.find(taxi::kRewardEventMark) != std::string::npos;
    if (marked != shouldMark) abort();
    if (game.ads.Second().LoadsRequested() - loadsBefore > 1) abort();

    if (text.size() < 200 && text.find('\0') == std::string::npos) {
        if (taxi::IsDecimalNumber(text) != CLibraryReadsWhole(text)) abort();
    }
    return 0;
}
