#pragma once

// Small components that the engine tests build their scenes from. Recorder reports every hook
// it gets as a "hook" event through its world's trace, so a test reads what happened, and in
// which order, from one TraceLog.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/Component.h"
#include "engine/Descriptor.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/World.h"
#include "support/ScratchFolder.h"

namespace taxi::test {

// Keeps every event a world emits, in order.
class TraceLog : public EventSink {
public:
    struct Event {
        std::string name;
        Json fields;
    };

    void Emit(std::string_view event, Json fields) override {
        events_.push_back({std::string(event), std::move(fields)});
    }
    const std::vector<Event>& Events() const { return events_; }
    std::vector<Event> Named(std::string_view name) const;
    // The hook events as "Label.Hook", in order; only those of `hook` when it is given.
    std::vector<std::string> Hooks(std::string_view hook = {}) const;
    // The fields of the hook events of one label and hook.
    std::vector<Json> HookEvents(std::string_view label, std::string_view hook) const;
    std::vector<std::string> Errors() const;
    void Clear() { events_.clear(); }

private:
    std::vector<Event> events_;
};

// Reports each hook as {"label", "hook", "value", "frame", "dt", "time", "watched"} (the
// path of Watched, or null); the operations Ping and Take report themselves the same way,
// Take with its argument as the value. The optional actions run inside the hook, after it
// was reported, so that a test can make a hook do something.
class Recorder : public Component {
    TAXI_COMPONENT(Recorder)
public:
    std::string Label;
    Ref<Object> Watched;

    int pings = 0;
    std::vector<int> taken;
    std::function<void(Recorder&)> onLoaded, onStart, onUpdate, onFixedUpdate, onDestroyed, onPing;

    void Ping();
    void Take(int value);

protected:
    void OnLoaded() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroyed() override;

private:
    void Report(const char* hook, Json value = nullptr);
};

enum class Gear { Low, High, Reverse };
constexpr std::array<const char*, 3> EnumNames(Gear) {
    return {"low", "high", "reverse"};
}

// A stop of a route: a record inside a list field.
struct Stop {
    Vec3 Position;
    float Wait = 0;
    Ref<Object> Node;

    static constexpr auto kFields = std::tuple{RecordField<Stop, Vec3>{"Position", &Stop::Position},
                                               RecordField<Stop, float>{"Wait", &Stop::Wait},
                                               RecordField<Stop, Ref<Object>>{"Node", &Stop::Node}};
};

// One field of every kind a scene file can hold.
class Mover : public Component {
    TAXI_COMPONENT(Mover)
public:
    float Speed = 1;
    int Lanes = 2;
    bool Loop = false;
    std::string Label;
    Vec3 Offset;
    Color Paint{1, 1, 1, 1};
    Gear Mode = Gear::Low;
    Ref<Object> Target;
    Ref<Recorder> Listener;
    std::vector<Ref<Object>> Nodes;
    std::vector<Stop> Stops;
};

// Numbers of several C++ types, each read within its type's range.
class Gauges : public Component {
    TAXI_COMPONENT(Gauges)
public:
    std::int16_t Small = 0;
    unsigned Count = 0;
    long long Big = 0;
    std::uint64_t Huge = 0;
    double Precise = 0;
};

// A folder of its own for one test (the shared scratch folder).
using TempDir = testing::ScratchFolder;

// A registry with the engine's types and the test components.
std::unique_ptr<TypeRegistry> MakeTestTypes();

// A world with its own registry and trace, for one test.
struct TestWorld {
    std::unique_ptr<TypeRegistry> types = MakeTestTypes();
    TraceLog trace;
    std::unique_ptr<World> world;

    TestWorld() : world(std::make_unique<World>(*types)) { world->Services().trace = &trace; }
    // Drops the Recorders' actions first: they may point at a test's locals, which are gone
    // by the time the world's objects are destroyed.
    ~TestWorld();

    // An object with a Recorder of that label (the object is named after it too).
    Recorder* AddRecorder(const std::string& label, Object* parent = nullptr);
    // Runs `count` frames of `dt` seconds with the pointer up.
    void Run(int count, double dt = 1.0 / 60.0);
};

}  // namespace taxi::test
