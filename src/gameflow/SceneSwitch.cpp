#include "gameflow/SceneSwitch.h"

#include "engine/World.h"

namespace taxi {

namespace {
// The game scene's place in the build's scene list.
constexpr int kGameScene = 1;
}  // namespace

const TypeDescriptor& SceneSwitch::Descriptor() {
    static const TypeDescriptor d =
        DescriptorBuilder<SceneSwitch>("SceneSwitch")
            .Field("time", &SceneSwitch::time,
                   {.help = "Seconds of game time from the start to loading the game scene"})
            .Op("Switch", &SceneSwitch::Switch)
            .Build();
    return d;
}

void SceneSwitch::Start() {
    // A time of 0 still waits for the next frame: a call never runs in the frame it was made.
    Invoke("Switch", static_cast<double>(time));
}

void SceneSwitch::Switch() {
    GetWorld().LoadScene(kGameScene);
}

}  // namespace taxi
