// Route benchmarks. Targets: a 1,000-node build under 2 ms, an approach step under 200 ns
// with no heap allocation ("allocs/step" must read 0).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "engine/World.h"
#include "route/CarPath.h"
#include "route/NodeScript.h"
#include "route/RouteTypes.h"

namespace taxi {
namespace {

const TypeRegistry& Types() {
    static const TypeRegistry types = [] {
        TypeRegistry r;
        RegisterRouteTypes(r);
        return r;
    }();
    return types;
}

// A car at the scene root and `count` nodes under a node parent, zigzagging 10 units apart;
// every `curveEvery`-th node (0: none) is a curve node with its curve points derived.
struct Track {
    explicit Track(int count, int curveEvery, Vec3 step = {10, 0, 0}) : world(Types()) {
        car = world.CreateObject("Car");
        path = car->AddComponent<CarPath>();
        path->Repeat = false;
        Object* parent = world.CreateObject("Route");
        path->NodeParent = parent;
        for (int i = 0; i < count; ++i) {
            Object* node = world.CreateObject("Node" + std::to_string(i), parent);
            node->SetPosition(step * static_cast<float>(i) + Vec3{0, 0, (i % 2) * 10.0f});
            auto* script = node->AddComponent<NodeScript>();
            script->Car = car;
            script->CurvePoint = curveEvery > 0 && i % curveEvery == curveEvery - 1;
            path->Nodes.emplace_back(node);
        }
        for (int i = 0; i < count; ++i) {
            Object* node = path->Nodes[static_cast<size_t>(i)].Get();
            NodeScript* script = NodeOf(node);
            Vec3 here = node->Position();
            Vec3 before = i > 0 ? path->Nodes[static_cast<size_t>(i - 1)]->Position() : here - step;
            Vec3 after =
                i + 1 < count ? path->Nodes[static_cast<size_t>(i + 1)]->Position() : here + step;
            script->CurveStartPoint = MoveTowards(here, before, script->EntryDistance);
            script->CurveEndPoint = MoveTowards(here, after, script->ExitDistance);
        }
        car->SetPosition(path->Nodes.front()->Position());
    }

    World world;
    Object* car;
    CarPath* path;
};

void BM_BuildRoute(benchmark::State& state) {
    Track track(1000, static_cast<int>(state.range(0)));
    track.world.Frame(0.02, {});  // start-up: the first build
    for (auto _ : state) {
        track.path->RecalculatePath();
        benchmark::DoNotOptimize(track.path->points.data());
        state.PauseTiming();
        // Lets the world retire the following routine each rebuild stops.
        track.world.Frame(0, {});
        state.ResumeTiming();
    }
    state.counters["points"] = static_cast<double>(track.path->points.size());
}
// Every second node a curve (50,500 points), and every node a curve (100,000 points).
BENCHMARK(BM_BuildRoute)->Arg(2)->Arg(1)->Unit(benchmark::kMicrosecond);

// One approach step: move, turn, ramp (with a smooth-stop target when the argument is 1) and
// the wait for the next physics step, stepped by hand as the editor preview does.
void BM_ApproachStep(benchmark::State& state) {
    Track track(2, 0, {0, 0, 100000});
    NodeScript* target = NodeOf(track.path->Nodes[1]);
    target->StopPoint = state.range(0) == 1;
    target->SmoothStopping = state.range(0) == 1;
    track.path->StartCar = true;
    track.path->Speed = 5;
    track.world.Frame(0.02, {});  // starts the route and sets the step length
    track.path->StopAllRoutines();
    const Vec3 start = track.car->Position();
    Routine walk = track.path->Following();
    walk.Step();
    long steps = 0;
    long allocationsBefore = bench::gAllocations.load();
    for (auto _ : state) {
        walk.Step();
        // Far from the target, but not for ever: start again every 65,536 steps.
        if ((++steps & 0xffff) == 0) track.car->SetPosition(start);
    }
    long allocations = bench::gAllocations.load() - allocationsBefore;
    state.counters["allocs/step"] = static_cast<double>(allocations) / static_cast<double>(steps);
    if (walk.Done()) state.SkipWithError("the walk ended during the benchmark");
}
BENCHMARK(BM_ApproachStep)->Arg(0)->Arg(1);

// A whole walk of a 50-node route (every fifth node a curve) through the frame loop at the
// default step of 0.02 s, one physics step per frame.
void BM_Lap50(benchmark::State& state) {
    long frames = 0;
    long laps = 0;
    size_t points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto track = std::make_unique<Track>(50, 5);
        track->path->StartCar = true;
        track->path->Speed = 15;
        track->world.Frame(0.02, {});
        state.ResumeTiming();
        while (track->world.Scheduler().RunningRoutineCount() > 0) {
            track->world.Frame(0.02, {});
            ++frames;
        }
        state.PauseTiming();
        points = track->path->points.size();
        track.reset();
        ++laps;
        state.ResumeTiming();
    }
    state.counters["frames/lap"] = static_cast<double>(frames) / static_cast<double>(laps);
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_Lap50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace taxi

BENCHMARK_MAIN();
