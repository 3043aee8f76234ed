/*
 * Drives a world from a list of timed actions instead of a window. The constructor sorts the list
 * by start time, ApplyStartupPrefs writes the time 0 store values, and each NextFrame call then
 * runs the actions that have come due before handing out the fixed frame time and the pointer.
 * NextFrame walks the list with one index and does not go back, so it relies on that sort. An
 * action that cannot be carried out sets the world's fatal error and stops the run through the
 * same flag as a scripted quit.
 */
#include "platform/headless/HeadlessBackend.h"

#include <algorithm>

#include "engine/Prefs.h"
#include "engine/SceneFile.h"
#include "engine/Ui.h"
#include "platform/adnet/HouseAds.h"

namespace taxi {

namespace {

// Both ApplyStartupPrefs and NextFrame ask this, the one to run the action and the other to skip
// it, so the value is written once. A pref given by frame, even frame 1, has no time and runs in
// its frame.
bool IsStartupPref(const ScriptAction& a) {
    return a.kind == ScriptActionKind::Pref && a.time && *a.time == 0.0;
}

Json VecJson(const Vec3& v) {
    return Json::array({v.x, v.y, v.z});
}

}  // namespace

Json DumpObject(const Object& object) {
    Json components = Json::object();
    for (const auto& c : object.Components()) {
        // Skipped before a name is chosen, so a destroyed component takes up no number.
        if (c->IsDestroyed()) continue;
        std::string name = c->Type().name;
        // A second component of the same type on one object gets a numbered name.
        for (int n = 2; components.contains(name); ++n)
            name = c->Type().name + "#" + std::to_string(n);
        components[name] = ComponentFieldsJson(*c);
    }
    return Json{{"object", object.Path()},
                {"active", object.ActiveSelf()},
                {"position", VecJson(object.Position())},
                {"rotation", VecJson(object.EulerAngles())},
                {"localPosition", VecJson(object.LocalPosition())},
                {"localRotation", VecJson(object.LocalEulerAngles())},
                {"components", components}};
}

HeadlessBackend::HeadlessBackend(double frameTime, long frameCount,
                                 std::vector<ScriptAction> script)
    : frameTime_(frameTime), frameCount_(frameCount), script_(std::move(script)) {
    // Actions run in time order; a stable sort keeps the file's order among equal times.
    auto startOf = [this](const ScriptAction& a) {
        // Frame 3 at 0.02 seconds a frame starts at 0.04, the same sum NextFrame uses. An action
        // without a frame must have a time, as the parser ensures.
        return a.frame ? static_cast<double>(*a.frame - 1) * frameTime_ : *a.time;
    };
    std::stable_sort(script_.begin(), script_.end(),
                     [&](const auto& a, const auto& b) { return startOf(a) < startOf(b); });
}

void HeadlessBackend::ApplyStartupPrefs(World& world) {
    for (const ScriptAction& a : script_) {
        // If this fails for want of a store, quit_ is set and the first NextFrame returns false.
        if (IsStartupPref(a)) Run(world, a);
    }
}

bool HeadlessBackend::NextFrame(World& world, double& realDeltaTime, PointerSample& pointer) {
    if (quit_ || world.FrameCount() >= frameCount_) return false;
    world.BeginFrame();
    long frame = world.FrameCount();
    // Frames count from 1, so the first one starts at time 0.
    double frameStart = static_cast<double>(frame - 1) * frameTime_;

    // A click holds the pointer down for one frame. Letting go comes before this frame's actions,
    // so a press or another click due now still takes effect.
    if (releaseClick_) {
        pointer_.down = false;
        releaseClick_ = false;
    }
    while (next_ < script_.size()) {
        const ScriptAction& a = script_[next_];
        // A time between two frames waits for the later one: at 0.02 seconds a frame, 0.05 runs in
        // frame 4, which starts at 0.06. The small allowance covers a multiplied frame start that
        // rounds to just below the written time.
        bool due = a.frame ? *a.frame <= frame : *a.time <= frameStart + 1e-9;
        if (!due) break;
        // Moved on before the action runs, so it counts as used whatever comes of it.
        ++next_;
        if (IsStartupPref(a)) continue;  // written before the first scene loaded
        Run(world, a);
        if (quit_) return false;
    }
    // The driver gets the stored pointer itself, so what it changes carries over to later frames.
    if (driver_) driver_(world, pointer_);

    realDeltaTime = frameTime_;
    pointer = pointer_;
    ++framesRun_;
    return true;
}

void HeadlessBackend::Run(World& world, const ScriptAction& a) {
    // A script that cannot do what it says has not tested what it meant to: the run ends
    // with the line as its fatal error.
    auto lineError = [&](const std::string& what) {
        const std::string line = "input line " + std::to_string(a.line) + ": " + what;
        world.Services().LogError(line);
        world.SetFatalError(line);
        quit_ = true;
    };
    switch (a.kind) {
        case ScriptActionKind::Press:
            pointer_.down = true;
            break;
        case ScriptActionKind::Release:
            pointer_.down = false;
            break;
        case ScriptActionKind::Click: {
            Object* o = world.Find(a.path);
            if (!o) return lineError("no object " + a.path);
            // The position stays here after the click, and a later press lands on the same spot
            // unless something moves the pointer.
            pointer_.position = ComputeScreenRect(*o, world.ScreenSize()).Center();
            pointer_.down = true;
            releaseClick_ = true;
            break;
        }
        case ScriptActionKind::Call: {
            Object* o = world.Find(a.path);
            if (!o) return lineError("no object " + a.path);
            // The parser makes these checks only when it is given a type registry, and whether the
            // object exists is known only now, so they are all made here.
            const TypeDescriptor* type = world.Types().Find(a.component);
            Component* c = type ? FindComponentOfType(*o, *type) : nullptr;
            if (!c) return lineError(a.path + " has no " + a.component);
            const OpInfo* op = type->FindOp(a.operation);
            if (!op) return lineError(a.component + " has no operation " + a.operation);
            if (op->takesInt != a.argument.has_value()) {
                return lineError(a.component + "." + a.operation +
                                 (op->takesInt ? " needs an integer" : " takes no argument"));
            }
            // The 0 reaches only operations that take no integer, since a missing argument was
            // refused above.
            op->call(*c, a.argument.value_or(0));
            break;
        }
        case ScriptActionKind::Pref:
            if (!world.Services().HasStore()) return lineError("no store to write");
            if (a.prefIsInt) {
                world.Services().Store().SetInt(a.key, a.prefInt);
            } else {
                world.Services().Store().SetString(a.key, a.prefText);
            }
            break;
        case ScriptActionKind::Dump: {
            Object* o = world.Find(a.path);
            if (!o) return lineError("no object " + a.path);
            Json d = DumpObject(*o);
            world.Services().Emit("dump", std::move(d));
            break;
        }
        case ScriptActionKind::Quit:
            quit_ = true;
            break;
        case ScriptActionKind::AdReady: {
            if (!ads_) return lineError("no ad networks");
            // The casts give both branches one common type, which the conditional needs to yield a
            // reference.
            HouseNetwork& network = a.adSecond ? static_cast<HouseNetwork&>(ads_->Second())
                                               : static_cast<HouseNetwork&>(ads_->First());
            network.ForceReady(a.flag);
            break;
        }
        case ScriptActionKind::AdResult:
            if (!ads_) return lineError("no ad networks");
            // The parser stores 0, 1 or 2 for failed, skipped and finished, and the cast relies on
            // ShowResult using the same numbers.
            if (!ads_->First().EndVideo(static_cast<ShowResult>(a.adOutcome))) {
                return lineError("the first ad network is showing no video");
            }
            break;
        case ScriptActionKind::AdEvent:
            if (!ads_) return lineError("no ad networks");
            // Success means the text was queued; the receiver gets it at the network's next
            // delivery.
            if (!ads_->Second().SendEvent(a.eventText)) {
                return lineError("the second ad network has no receiver for its events");
            }
            break;
        case ScriptActionKind::Network:
            // The house ad networks do not look at this flag, so their loads fill as before.
            world.Services().platform.networkReachable = a.flag;
            world.Services().Emit("network", {{"value", a.flag}});
            break;
    }
}

}  // namespace taxi
