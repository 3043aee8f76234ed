// A settings list of any bytes: the parser never crashes, a map it gives holds trimmed keys,
// and the settings copy of a whole scene stores exactly the entries of that map, in order,
// up to the first missing one, and nothing after it.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "engine/Prefs.h"
#include "engine/SceneFile.h"
#include "engine/World.h"
#include "platform/headless/HeadlessDownloader.h"
#include "remote/GetSplashLink.h"
#include "remote/SettingsList.h"

namespace {

// Takes a plain char and compares it directly, so bytes from 0x80 up, negative where char is
// signed, simply count as not blank.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The order matters, since the final check stops expecting entries at the first missing key:
// CanshowCustomPopup, Game1Url, Image1Url, Game2Url and so on to Image7Url, 15 keys.
std::vector<std::string> StoredKeys() {
    std::vector<std::string> keys = {"CanshowCustomPopup"};
    for (int n = 1; n <= 7; ++n) {
        keys.push_back("Game" + std::to_string(n) + "Url");
        keys.push_back("Image" + std::to_string(n) + "Url");
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto map = taxi::manipulateXMLString(text);
    if (map) {
        for (const auto& [key, value] : *map) {
            if (!key.empty() && (IsBlank(key.front()) || IsBlank(key.back()))) abort();
            if (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()))) abort();
        }
    }

    static const std::filesystem::path folder = taxi::fuzz::ScratchFolder() / "settings";
    // Runs once per process; later inputs reuse the scene files and the open store, and rewrite
    // only settings.plist.
    static std::unique_ptr<taxi::Prefs> store = [] {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "scenes.json") << R"(["scene.json"])";
        std::ofstream(folder / "scene.json")
            << R"({ "objects": [ { "name": "Splash", "components": [ { "type": "GetSplashLink" } ] } ] })";
        return taxi::Prefs::Open(folder / "prefs.db");
    }();
    {
        // The inner scope closes the stream, so the bytes are flushed before the scene is loaded.
        std::ofstream out(folder / "settings.plist", std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    // The store outlives each input, and a key left by an earlier one would trip the HasKey check
    // below.
    store->DeleteAll();

    // Declared before the world, which keeps a pointer to it, so it is destroyed after the world.
    taxi::HeadlessDownloader downloader;
    taxi::World world(taxi::fuzz::GameTypes());
    world.Services().prefs = store.get();
    world.Services().downloader = &downloader;
    auto scenes = std::make_shared<taxi::SceneList>();
    std::string error;
    if (!taxi::SceneList::Load(folder / "scenes.json", *scenes, error)) abort();
    world.SetSceneList(scenes);
    taxi::GetSplashLink::mainServerUrl = "settings.plist";
    if (!world.LoadSceneNow(0)) abort();
    for (int frame = 0; frame < 3; ++frame) world.Frame(1.0 / 60.0, {});

    // Once set, this stays set: with CanshowCustomPopup and Image1Url in the map but no Game1Url,
    // only the first may be stored.
    bool missing = !map;
    for (const std::string& key : StoredKeys()) {
        auto entry = map ? map->find(key) : taxi::SettingsMap::const_iterator{};
        // With no map, missing is already true, so the short circuit keeps map->end() from being
        // evaluated.
        missing = missing || entry == map->end();
        if (missing) {
            if (store->HasKey(key)) abort();
        } else if (store->GetString(key) != entry->second) {
            abort();
        }
    }
    world.Services().prefs = nullptr;
    // A static member, so its value would otherwise carry over past this call.
    taxi::GetSplashLink::mainServerUrl.clear();
    return 0;
}
