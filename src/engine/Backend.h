#pragma once

#include "engine/World.h"

namespace taxi {

// What runs a world frame after frame: a window with a clock, a pointer, drawing and
// sound, or the headless runner with a fixed frame time and scripted input.
class Backend {
public:
    virtual ~Backend() = default;
    // Waits for the next frame; gives its real time and the pointer. False ends the game.
    virtual bool NextFrame(World& world, double& realDeltaTime, PointerSample& pointer) = 0;
    // Shows (or records) the world as the frame left it.
    virtual void Present(World& world) = 0;
    // The frames run so far, as the end of a run reports them.
    virtual long FramesRun(const World& world) const { return world.FrameCount(); }
};

}  // namespace taxi
