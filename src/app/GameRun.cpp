/*
 * Carries one game from its settings to an exit status. Start wires the trace, store and services
 * into the world, runs the hooks and loads the first scene; then Update takes a time step and
 * pointer from the backend and hands them to the world, and Show presents the result. Finish
 * undoes the wiring and fixes the status. started_ and status_ tie these together: Update refuses
 * to run before a successful Start or after Finish.
 */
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
        // Comes last, because the move may empty the fields that the echo above reads.
        if (trace_) trace_->Emit(event, std::move(fields));
    }
    void EmitFields(std::string_view event, std::span<const EventField> fields) override {
        if (event == "error") {
            for (const EventField& field : fields) {
                if (field.Key() == "text" && field.GetKind() == EventField::Kind::Text) {
                    errors_ << "taxi: " << field.Text() << "\n";
                }
            }
        }
        if (trace_) trace_->EmitFields(event, fields);
    }

private:
    JsonLinesTrace* trace_;
    std::ostream& errors_;
};

}  // namespace

struct GameSession::Tracing {
    // The trace stamps each event with the world's frame and time, so it comes with the world.
    std::optional<JsonLinesTrace> trace;
    // Holds a pointer to the trace above, so it is declared after it and destroyed first.
    std::optional<EchoingSink> echo;
};

GameSession::GameSession(const GameRun& run, Backend& backend, WorldStore& store,
                         std::ostream& errors)
    : run_(run),
      backend_(backend),
      store_(store),
      errors_(errors),
      world_(std::make_unique<World>(*run.types)),
      tracing_(std::make_unique<Tracing>()) {}

// A session dropped early still gives back the store and the ads here, while the world and the
// sinks exist; after an explicit Finish this only gets the stored status.
GameSession::~GameSession() {
    Finish();
}

bool GameSession::Start() {
    World& world = *world_;
    if (run_.trace) tracing_->trace.emplace(*run_.trace, world);
    auto* trace = tracing_->trace ? &*tracing_->trace : nullptr;
    if (run_.echoErrors) tracing_->echo.emplace(trace, errors_);
    // The cast gives both branches one pointer type. With neither echo nor trace the world gets
    // null.
    world.Services().trace = tracing_->echo ? static_cast<EventSink*>(&*tracing_->echo) : trace;
    store_.Attach(world, run_.storeListener ? run_.storeListener(trace) : trace);
    world.SetSceneList(run_.scenes);
    world.Services().random.SetSeed(run_.seed);
    if (run_.fixedDeltaTime) world.SetFixedDeltaTime(*run_.fixedDeltaTime);
    world.Services().platform.networkReachable = run_.networkReachable;
    world.Services().platform.packageId = TAXI_APP_ID;
    world.Services().downloader = run_.downloader;
    world.Services().storeOpener = run_.storeOpener;
    if (run_.ads) run_.ads->Attach(world);
    if (run_.beforeFirstScene) run_.beforeFirstScene(world);

    // On failure started_ stays false, so Update refuses to run and Finish skips atStartAndEnd.
    if (world.FatalError() || !world.LoadSceneNow(run_.firstScene)) return false;
    started_ = true;
    if (run_.atStartAndEnd) run_.atStartAndEnd(world);
    return true;
}

bool GameSession::Update() {
    if (!started_ || status_) return false;
    World& world = *world_;
    double dt = 0;
    PointerSample pointer;
    if (!backend_.NextFrame(world, dt, pointer)) return false;
    world.Frame(dt, pointer);
    // A fatal error makes Step skip Show, so the failed frame is not presented.
    return !world.FatalError();
}

bool GameSession::Show() {
    World& world = *world_;
    backend_.Present(world);
    // Between frames: store writes that had to wait for the file.
    store_.RetryWaiting();
    return !run_.afterFrame || run_.afterFrame(world);
}

int GameSession::Finish() {
    if (status_) return *status_;
    World& world = *world_;
    int status = 0;
    if (started_ && !world.FatalError() && run_.atStartAndEnd) run_.atStartAndEnd(world);
    if (world.FatalError()) {
        errors_ << *world.FatalError() << "\n";
        status = 2;
    }
    store_.Detach();
    if (run_.ads) run_.ads->Detach(world);
    EmitEnd(world, backend_.FramesRun(world));
    // Cleared only after the end event has been emitted. The sinks live in tracing_, which is
    // destroyed before world_, so a world that emitted while being destroyed would otherwise reach
    // a dead sink.
    world.Services().trace = nullptr;
    if (run_.trace) run_.trace->flush();
    status_ = status;
    return status;
}

int RunGame(const GameRun& run, Backend& backend, WorldStore& store, std::ostream& errors) {
    GameSession session(run, backend, store, errors);
    if (session.Start()) {
        while (session.Step()) {
        }
    }
    return session.Finish();
}

}  // namespace taxi
