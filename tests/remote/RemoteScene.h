/*
 * Builds a small world from a built-in scene description, so that tests can drive the remote
 * components frame by frame without a window. The constructor writes the scene files to a scratch
 * folder, opens a store there and hands the store, trace, downloader and opener to the world's
 * services. Tests seed these parts, call Load, run frames and then read the recorders. The order
 * of the members matters, since some hold pointers or references to others.
 */
#pragma once

// A tiny scene for the remote settings, the rating switch and the popup, in a scratch
// content folder of its own (so that relative addresses name files there), with a store, the
// runner's downloader and store opener, and a recording trace.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Descriptor.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/SceneFile.h"
#include "engine/World.h"
#include "platform/headless/HeadlessDownloader.h"
#include "platform/headless/HeadlessStoreOpener.h"
#include "remote/GetSplashLink.h"
#include "support/FrameRecorder.h"
#include "support/GameTypes.h"
#include "support/ScratchFolder.h"

namespace taxi::testing {

// The popup and the game manager start inactive: the popup waits for the rating switch to show it,
// and the manager's methods are called directly by the tests.
inline const char* const kRemoteScene = R"({ "objects": [
  { "name": "Splash", "components": [ { "type": "GetSplashLink" } ] },
  { "name": "Rating", "components": [ { "type": "Rating", "serverUrl": "rating.plist" } ] },
  { "name": "Menu", "components": [
      { "type": "CheckRating", "incentiveRating": { "ref": "Menu/Popup" } } ],
    "children": [
      { "name": "Popup", "active": false, "components": [
          { "type": "IncentiveRate", "ProductPageUrl": "https://apps.example.com/details?id=x.y" } ] } ] },
  { "name": "GameManager", "active": false, "components": [
      { "type": "GameManager", "DetailsPageUrl": "https://apps.example.com/details?id=",
        "DeveloperPageUrl": "https://apps.example.com/developer?id=Maker" } ] }
] })";

// The store keys written, in the order they were committed.
struct KeyRecorder : PrefsListener {
    std::vector<std::string> keys;
    int flushes = 0;
    // Integer and text writes share one list, so their order relative to each other is kept; the
    // values are dropped and read from the store instead.
    void OnPrefInt(std::string_view key, int32_t) override { keys.emplace_back(key); }
    void OnPrefString(std::string_view key, std::string_view) override { keys.emplace_back(key); }
    void OnPrefsCleared() override {}
    void OnPrefsFlushed() override { ++flushes; }
};

class RemoteScene {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    explicit RemoteScene(std::unique_ptr<Downloader> network = nullptr)
        : downloader(std::move(network)), world(testing::AllGameTypes()), log(world) {
        content.Write("scenes.json", R"(["scene.json"])");
        content.Write("scene.json", kRemoteScene);
        store = Prefs::Open(content / "prefs.db");
        // Listening begins with the store still untouched, so a test's own seeding is recorded too
        // and has to be cleared where it would disturb the count.
        store->SetListener(&written);
        world.Services().prefs = store.get();
        world.Services().trace = &log;
        world.Services().downloader = &downloader;
        world.Services().storeOpener = &opener;
        world.Services().platform.packageId = "town.taxi.test";
        auto scenes = std::make_shared<SceneList>();
        std::string error;
        EXPECT_TRUE(SceneList::Load(content / "scenes.json", *scenes, error)) << error;
        // The list holds a single scene, which Load asks for by index 0.
        world.SetSceneList(scenes);
    }
    // The settings address is static and would carry over into the next test. The log and the key
    // recorder are destroyed before the world and the store that point to them, so those pointers
    // are taken back first.
    ~RemoteScene() {
        GetSplashLink::mainServerUrl.clear();
        world.Services().trace = nullptr;
        world.Services().prefs = nullptr;
        store->SetListener(nullptr);
    }

    // Loads the scene; its components start in the next frame.
    void Load() { ASSERT_TRUE(world.LoadSceneNow(0)); }
    void Frame() { world.Frame(kFrame, {}); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    template <class T>
    T& Component(const std::string& path) {
        // The path must name an object that has a T, active or not. A failed lookup is reported
        // with its path.
        Object* o = world.Find(path);
        EXPECT_NE(o, nullptr) << path;
        T* c = o ? o->GetComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << path;
        return *c;
    }

    // Declared first and so destroyed last, after the store whose database file lies in this
    // folder.
    ScratchFolder content;
    std::unique_ptr<Prefs> store;
    KeyRecorder written;
    HeadlessDownloader downloader;
    HeadlessStoreOpener opener;
    World world;
    // Built from the world, so it has to be declared after it.
    FrameRecorder log;
};

}  // namespace taxi::testing
