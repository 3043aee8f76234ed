#pragma once

// The test game scene (tests/gameflow/scenes/game.json, scene 1 of its list) loaded into a
// world with a store of its own, in a scratch folder. Loading runs the loaded hooks; the start-up
// runs in the first frame, so a test may change the store or the scene in between.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "engine/Descriptor.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/SceneFile.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "gameflow/GameManager.h"
#include "support/FrameRecorder.h"
#include "support/GameTypes.h"
#include "support/ScratchFolder.h"

namespace taxi::testing {

inline const std::filesystem::path kGameScenes = TAXI_TEST_DIR "/gameflow/scenes";

class GameScene {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    GameScene() : world(AllGameTypes()), log(world) {
        store = Prefs::Open(folder_ / "prefs.db");
        world.Services().prefs = store.get();
        world.Services().trace = &log;
        auto scenes = std::make_shared<SceneList>();
        std::string error;
        EXPECT_TRUE(SceneList::Load(kGameScenes / "scenes.json", *scenes, error)) << error;
        world.SetSceneList(scenes);
    }
    ~GameScene() {
        world.Services().trace = nullptr;
        world.Services().prefs = nullptr;
        store.reset();
    }

    // Loads the game scene; its start-up runs in the next frame.
    void Load() { ASSERT_TRUE(world.LoadSceneNow(GameManager::kGameScene)); }
    // Loads the game scene and runs its first frame.
    void Start() {
        Load();
        Frame();
    }
    void Frame() { world.Frame(kFrame, {}); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }

    GameManager& Game() const {
        GameManager* game = GameManager::In(world);
        EXPECT_NE(game, nullptr);
        return *game;
    }
    Object* At(std::string_view path) const {
        Object* o = world.Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    std::string TextAt(std::string_view path) const {
        return At(path)->GetComponent<Text>()->Value;
    }
    // Runs an operation as a control or a script line would: through the descriptor.
    void Call(std::string_view operation, int argument = 0) {
        const OpInfo* op = GameManager::Descriptor().FindOp(operation);
        ASSERT_NE(op, nullptr) << operation;
        op->call(Game(), argument);
    }
    // A tap on a control of the scene, as the player's release over it would fire it.
    void Click(std::string_view path) { At(path)->GetComponent<Button>()->Click(); }

private:
    ScratchFolder folder_;

public:
    World world;
    FrameRecorder log;
    std::unique_ptr<Prefs> store;
};

}  // namespace taxi::testing
