/*
 * Turns what a world does into a log that tests can query, and supplies the components that fill
 * it. A Recorder hook goes through Report, which emits a "hook" event to the world's services; the
 * trace plugged in there stores it, and the TraceLog queries copy matching entries out of that one
 * list in their original order. The descriptors name the fields and operations that can be reached
 * by text, and MakeTestTypes registers them next to the engine's own types. TestWorld ties a
 * registry, a trace and a world together and takes the world down first.
 */
#include "TestComponents.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "engine/Media.h"
#include "engine/Object.h"
#include "engine/World.h"

namespace taxi::test {

std::vector<TraceLog::Event> TraceLog::Named(std::string_view name) const {
    std::vector<Event> out;
    for (const Event& e : events_) {
        if (e.name == name) out.push_back(e);
    }
    return out;
}

std::vector<std::string> TraceLog::Hooks(std::string_view hook) const {
    std::vector<std::string> out;
    for (const Event& e : events_) {
        if (e.name != "hook") continue;
        std::string name = e.fields["hook"].get<std::string>();
        if (!hook.empty() && name != hook) continue;
        // Both fields are read as strings, so a test that emits a "hook" event of its own must
        // give it a label and a hook, as the routine in TimedCallTest does.
        out.push_back(e.fields["label"].get<std::string>() + "." + name);
    }
    return out;
}

std::vector<Json> TraceLog::HookEvents(std::string_view label, std::string_view hook) const {
    std::vector<Json> out;
    for (const Event& e : events_) {
        if (e.name == "hook" && e.fields["label"] == label && e.fields["hook"] == hook) {
            out.push_back(e.fields);
        }
    }
    return out;
}

std::vector<std::string> TraceLog::Errors() const {
    std::vector<std::string> out;
    for (const Event& e : events_) {
        if (e.name == "error") out.push_back(e.fields["text"].get<std::string>());
    }
    return out;
}

const TypeDescriptor& Recorder::Descriptor() {
    // Built on the first call and the same object from then on. Timed calls and buttons ask for
    // Ping and Take by these names, so renaming one here breaks them.
    static const TypeDescriptor d = DescriptorBuilder<Recorder>("Recorder")
                                        .Field("Label", &Recorder::Label)
                                        .Field("Watched", &Recorder::Watched)
                                        .Op("Ping", &Recorder::Ping)
                                        .Op("Take", &Recorder::Take)
                                        .Build();
    return d;
}

// Frame, step length and time are read at the moment of the report, so the event tells when the
// hook ran. Watched tests false when it is unset or its object is gone; it is then written as null
// instead of being asked for a path.
void Recorder::Report(const char* hook, Json value) {
    World& world = GetWorld();
    world.Services().Emit("hook", {{"label", Label},
                                   {"value", std::move(value)},
                                   {"hook", hook},
                                   {"frame", world.FrameCount()},
                                   {"dt", DeltaTime()},
                                   {"time", world.Time()},
                                   {"watched", Watched ? Json(Watched->Path()) : Json()}});
}

void Recorder::Ping() {
    // Counted before the action runs, so onPing already finds this call in pings.
    ++pings;
    Report("Ping");
    if (onPing) onPing(*this);
}

void Recorder::Take(int value) {
    taken.push_back(value);
    Report("Take", value);
}

void Recorder::OnLoaded() {
    Report("OnLoaded");
    if (onLoaded) onLoaded(*this);
}

void Recorder::Start() {
    Report("Start");
    if (onStart) onStart(*this);
}

void Recorder::Update() {
    Report("Update");
    if (onUpdate) onUpdate(*this);
}

void Recorder::FixedUpdate() {
    Report("FixedUpdate");
    if (onFixedUpdate) onFixedUpdate(*this);
}

void Recorder::OnDestroyed() {
    Report("OnDestroyed");
    if (onDestroyed) onDestroyed(*this);
}

const TypeDescriptor& Mover::Descriptor() {
    // Speed alone carries a range. A field added to Mover stays unknown to the descriptor until it
    // gets a line here.
    static const TypeDescriptor d = DescriptorBuilder<Mover>("Mover")
                                        .Field("Speed", &Mover::Speed, Range(0, 50))
                                        .Field("Lanes", &Mover::Lanes)
                                        .Field("Loop", &Mover::Loop)
                                        .Field("Label", &Mover::Label)
                                        .Field("Offset", &Mover::Offset)
                                        .Field("Paint", &Mover::Paint)
                                        .Field("Mode", &Mover::Mode)
                                        .Field("Target", &Mover::Target)
                                        .Field("Listener", &Mover::Listener)
                                        .Field("Nodes", &Mover::Nodes)
                                        .Field("Stops", &Mover::Stops)
                                        .Build();
    return d;
}

const TypeDescriptor& Gauges::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<Gauges>("Gauges")
                                        .Field("Small", &Gauges::Small)
                                        .Field("Count", &Gauges::Count)
                                        .Field("Big", &Gauges::Big)
                                        .Field("Huge", &Gauges::Huge)
                                        .Field("Precise", &Gauges::Precise)
                                        .Build();
    return d;
}

std::unique_ptr<TypeRegistry> MakeTestTypes() {
    auto types = std::make_unique<TypeRegistry>();
    RegisterEngineTypes(*types);
    types->Add(Recorder::Descriptor());
    types->Add(Mover::Descriptor());
    types->Add(Gauges::Descriptor());
    return types;
}

TestWorld::~TestWorld() {
    // A lambda cannot call itself by name, so it is handed itself as an argument to walk down the
    // children. The active state is not looked at, so hidden children are cleared as well.
    auto clearActions = [](auto& self, Object& object) -> void {
        for (const auto& c : object.Components()) {
            if (auto* r = dynamic_cast<Recorder*>(c.get())) {
                r->onLoaded = r->onStart = r->onUpdate = r->onFixedUpdate = r->onDestroyed =
                    r->onPing = {};
            }
        }
        for (size_t i = 0; i < object.ChildCount(); ++i) self(self, *object.Child(i));
    };
    // When the world was already reset there are no actions left to clear.
    if (!world) return;
    for (const auto& root : world->Roots()) clearActions(clearActions, *root);
    // Tearing the world down runs the OnDestroyed hooks, which still report, so it has to happen
    // while the trace is alive.
    world.reset();
}

// The recorder belongs to its object, so the returned pointer is good only until that object goes.
Recorder* TestWorld::AddRecorder(const std::string& label, Object* parent) {
    // Building holds the loaded hook back until the label is set.
    world->BeginBuilding();
    Object* object = world->CreateObject(label, parent);
    auto* recorder = object->AddComponent<Recorder>();
    recorder->Label = label;
    world->EndBuilding();
    return recorder;
}

void TestWorld::Run(int count, double dt) {
    // A count of zero or less runs no frame; TimedCallTest relies on this for calls due in frame
    // 2.
    for (int i = 0; i < count; ++i) world->Frame(dt, PointerSample{});
}

}  // namespace taxi::test
