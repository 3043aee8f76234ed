// Engine benchmarks: a busy frame, routine resumes, timed calls, a physics step, and a whole
// headless run of the bundled content. "allocs/frame" counters must read 0 in steady state.

#include <benchmark/benchmark.h>

#include <sstream>

#include "AllocationCounter.h"
#include "app/GameTypes.h"
#include "app/Sim.h"
#include "engine/Media.h"
#include "engine/Physics.h"
#include "engine/World.h"

namespace taxi {
namespace {

// Turns its object a little every frame: a typical per-frame step.
class Spinner : public Component {
    TAXI_COMPONENT(Spinner)
public:
    float DegreesPerSecond = 90;

protected:
    void Update() override {
        GetObject().RotateAboutOwnAxis(kVecUp, DegreesPerSecond * DeltaTime());
    }
};

const TypeDescriptor& Spinner::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<Spinner>("Spinner")
                                        .Field("DegreesPerSecond", &Spinner::DegreesPerSecond)
                                        .Build();
    return d;
}

// Runs routines that wait one frame at a time, forever.
class Ticker : public Component {
    TAXI_COMPONENT(Ticker)
public:
    long ticks = 0;
    void Begin(int count) {
        for (int i = 0; i < count; ++i) StartRoutine(Tick());
    }
    void Ping() { ++ticks; }

private:
    Routine Tick() {
        for (;;) {
            ++ticks;
            co_await NextFrame{};
        }
    }
};

const TypeDescriptor& Ticker::Descriptor() {
    static const TypeDescriptor d =
        DescriptorBuilder<Ticker>("Ticker").Op("Ping", &Ticker::Ping).Build();
    return d;
}

TypeRegistry& Types() {
    static TypeRegistry types = [] {
        TypeRegistry t;
        RegisterEngineTypes(t);
        t.Add(Spinner::Descriptor());
        t.Add(Ticker::Descriptor());
        return t;
    }();
    return types;
}

void ReportAllocations(benchmark::State& state, long before) {
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(bench::gAllocations.load() - before) /
                           static_cast<double>(state.iterations()));
}

// One frame of a scene of 1,000 objects, each with a per-frame step, and 100 routines.
void BM_FrameOf1000Objects(benchmark::State& state) {
    World world(Types());
    Object* root = world.CreateObject("Town");
    for (int i = 0; i < 1000; ++i) {
        Object* o = world.CreateObject("Thing" + std::to_string(i), root);
        o->SetLocalPosition({static_cast<float>(i % 40), 0, static_cast<float>(i / 40)});
        o->AddComponent<Spinner>();
    }
    world.CreateObject("Clock")->AddComponent<Ticker>()->Begin(100);
    PointerSample pointer;
    for (int i = 0; i < 10; ++i) world.Frame(1.0 / 60, pointer);  // reach the steady state
    long before = bench::gAllocations.load();
    for (auto _ : state) world.Frame(1.0 / 60, pointer);
    ReportAllocations(state, before);
}
BENCHMARK(BM_FrameOf1000Objects)->Unit(benchmark::kMicrosecond);

// The cost of resuming one routine: a frame of 10,000 routines waiting one frame.
void BM_RoutineResume(benchmark::State& state) {
    World world(Types());
    world.CreateObject("Clock")->AddComponent<Ticker>()->Begin(10000);
    PointerSample pointer;
    world.Frame(1.0 / 60, pointer);
    long before = bench::gAllocations.load();
    for (auto _ : state) world.Frame(1.0 / 60, pointer);
    state.SetItemsProcessed(state.iterations() * 10000);
    ReportAllocations(state, before);
}
BENCHMARK(BM_RoutineResume)->Unit(benchmark::kMicrosecond);

// Scheduling a named timed call among 50 pending ones, then cancelling it.
void BM_TimedCallScheduling(benchmark::State& state) {
    World world(Types());
    Ticker* ticker = world.CreateObject("Clock")->AddComponent<Ticker>();
    Ticker* other = world.CreateObject("Other")->AddComponent<Ticker>();
    for (int i = 0; i < 50; ++i) other->Invoke("Ping", 1.0 + i * 0.1);
    for (auto _ : state) {
        ticker->Invoke("Ping", 2.55);
        ticker->CancelInvoke("Ping");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimedCallScheduling);

// One physics step of 50 dynamic bodies in a walled yard.
void BM_PhysicsStep50Bodies(benchmark::State& state) {
    World world(Types());
    for (int i = 0; i < 50; ++i) {
        Object* o = world.CreateObject("Box" + std::to_string(i));
        o->SetPosition({static_cast<float>(i % 10) * 2.5f, 0, static_cast<float>(i / 10) * 2.5f});
        auto* body = o->AddComponent<RigidBody>();
        body->LinearDamping = 0.1f;
        o->AddComponent<ContactBody>()->Size = {1, 1, 2};
        body->SetVelocity(
            {static_cast<float>((i * 7) % 5) - 2.0f, 0, static_cast<float>((i * 3) % 5) - 2.0f});
    }
    PointerSample pointer;
    for (int i = 0; i < 5; ++i) world.Frame(0.02, pointer);
    long before = bench::gAllocations.load();
    // A frame of exactly one fixed step.
    for (auto _ : state) world.Frame(0.02, pointer);
    ReportAllocations(state, before);
}
BENCHMARK(BM_PhysicsStep50Bodies)->Unit(benchmark::kMicrosecond);

// A whole headless run of the bundled content: 10 s of game at 60 frames per second.
void BM_SimTenSecondsOfBundledContent(benchmark::State& state) {
    TypeRegistry types;
    RegisterGameTypes(types);
    for (auto _ : state) {
        SimOptions options;
        options.content = TAXI_CONTENT_DIR;
        std::ostringstream out, errors;
        int status = RunSim(options, types, out, errors);
        if (status != 0) state.SkipWithError(errors.str().c_str());
    }
}
BENCHMARK(BM_SimTenSecondsOfBundledContent)->Unit(benchmark::kMillisecond);

// Making and destroying a whole scene of `n` roots, each with a child, a per-frame step and a
// running routine: the time a scene load and the end of a game spend on objects. Twice the
// objects should take about twice the time.
void BM_MakeAndDestroyScene(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        World world(Types());
        for (int i = 0; i < n; ++i) {
            Object* root = world.CreateObject("Root");
            world.CreateObject("Body", root)->AddComponent<Spinner>();
            root->AddComponent<Ticker>()->Begin(1);
        }
        world.Frame(1.0 / 60.0, {});
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MakeAndDestroyScene)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace taxi

BENCHMARK_MAIN();
