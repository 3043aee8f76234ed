#pragma once

#include <functional>
#include <vector>

#include "engine/Backend.h"
#include "platform/headless/InputScript.h"

namespace taxi {

class HouseAds;

// Runs a world with a fixed frame time and scripted input, drawing nothing. Script actions
// run at the start of their frame, before its physics steps, so a dump shows the state the
// previous frame left.
class HeadlessBackend : public Backend {
public:
    HeadlessBackend(double frameTime, long frameCount, std::vector<ScriptAction> script);

    // Writes the script's store actions at time 0, before anything loads.
    void ApplyStartupPrefs(World& world);

    // A driver that may move the pointer itself each frame (after the script's actions).
    using Driver = std::function<void(World&, PointerSample&)>;
    void SetDriver(Driver driver) { driver_ = std::move(driver); }
    // The ad networks that the script's ad actions drive (none when null).
    void SetAds(HouseAds* ads) { ads_ = ads; }

    bool NextFrame(World& world, double& realDeltaTime, PointerSample& pointer) override;
    void Present(World&) override {}

    // A scripted quit opens the frame it stops in; that frame never runs.
    long FramesRun(const World&) const override { return framesRun_; }

private:
    void Run(World& world, const ScriptAction& action);

    double frameTime_;
    long frameCount_;
    std::vector<ScriptAction> script_;
    size_t next_ = 0;
    PointerSample pointer_;
    bool releaseClick_ = false;
    bool quit_ = false;
    long framesRun_ = 0;
    Driver driver_;
    HouseAds* ads_ = nullptr;
};

// The state of an object as a "dump" event shows it.
Json DumpObject(const Object& object);

}  // namespace taxi
