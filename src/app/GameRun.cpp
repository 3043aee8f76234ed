#include "app/GameRun.h"

#include <optional>
#include <string>

#include "app/WorldStore.h"
#include "engine/Backend.h"
#include "engine/SceneFile.h"
#include "engine/World.h"
#include "platform/adnet/HouseAds.h"
#include "platform/headless/JsonLinesTrace.h"

// The application id of the build (CMakeLists.txt, TAXI_APP_ID): the package identifier the
// game reports and the name of its desktop entry.
#ifndef TAXI_APP_ID
#error "TAXI_APP_ID names the application; the build defines it"
#endif

namespace taxi {

namespace {

// Sends every event to the trace (when there is one) and error lines to the terminal too.
class EchoingSink : public EventSink {
public:
    EchoingSink(JsonLinesTrace* trace, std::ostream& errors) : trace_(trace), errors_(errors) {}
    void Emit(std::string_view event, Json fields) override {
        if (event == "error" && fields.contains("text") && fields["text"].is_string()) {
            errors_ << "taxi: " << fields["text"].get<std::string>() << "\n";
        }
        if (trace_) trace_->Emit(event, std::move(fields));
    }

private:
    JsonLinesTrace* trace_;
    std::ostream& errors_;
};

}  // namespace

int RunGame(const GameRun& run, Backend& backend, WorldStore& store, std::ostream& errors) {
    int status = 0;
    World world(*run.types);
    // The trace stamps each event with the world's frame and time, so it comes with the world.
    std::optional<JsonLinesTrace> trace;
    if (run.trace) trace.emplace(*run.trace, world);
    std::optional<EchoingSink> echo;
    if (run.echoErrors) echo.emplace(trace ? &*trace : nullptr, errors);
    world.Services().trace = echo ? static_cast<EventSink*>(&*echo) : trace ? &*trace : nullptr;
    store.Attach(world, trace ? &*trace : nullptr);
    world.SetSceneList(run.scenes);
    world.Services().random.SetSeed(run.seed);
    if (run.fixedDeltaTime) world.SetFixedDeltaTime(*run.fixedDeltaTime);
    world.Services().platform.networkReachable = run.networkReachable;
    world.Services().platform.packageId = TAXI_APP_ID;
    world.Services().downloader = run.downloader;
    world.Services().storeOpener = run.storeOpener;
    if (run.ads) run.ads->Attach(world);
    if (run.beforeFirstScene) run.beforeFirstScene(world);

    if (!world.FatalError() && world.LoadSceneNow(run.firstScene)) {
        if (run.atStartAndEnd) run.atStartAndEnd(world);
        double dt = 0;
        PointerSample pointer;
        while (backend.NextFrame(world, dt, pointer)) {
            world.Frame(dt, pointer);
            if (world.FatalError()) break;
            backend.Present(world);
            // Between frames: store writes that had to wait for the file.
            store.RetryWaiting();
            if (run.afterFrame && !run.afterFrame(world)) break;
        }
        if (!world.FatalError() && run.atStartAndEnd) run.atStartAndEnd(world);
    }
    if (world.FatalError()) {
        errors << *world.FatalError() << "\n";
        status = 2;
    }
    store.Detach();
    if (run.ads) run.ads->Detach(world);
    EmitEnd(world, backend.FramesRun(world));
    world.Services().trace = nullptr;
    if (run.trace) run.trace->flush();
    return status;
}

}  // namespace taxi
