#pragma once

// A world of the engine's own component types, filled from scene JSON, stepped a frame at a
// time as the window would.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Descriptor.h"
#include "engine/Json.h"
#include "engine/Media.h"
#include "engine/SceneFile.h"
#include "engine/World.h"

namespace taxi::testing {

class SceneWorld {
public:
    SceneWorld() {
        RegisterEngineTypes(types_);
        world_ = std::make_unique<World>(types_);
    }
    // `objects`: the scene's objects, comma separated.
    void Load(const std::string& objects) {
        std::string error;
        ASSERT_TRUE(
            LoadSceneJson(*world_, Json::parse("{\"objects\": [" + objects + "]}"), "test", error))
            << error;
    }
    void Frame(PointerSample pointer = {}, Vec2 screen = {200, 200}) {
        world_->SetScreenSize(screen);
        world_->Frame(1.0 / 60, pointer);
    }
    World& world() { return *world_; }

private:
    TypeRegistry types_;
    std::unique_ptr<World> world_;
};

}  // namespace taxi::testing
