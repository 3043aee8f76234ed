// Scene loading benchmarks: a scene file of N root objects (each a lamp with a sprite) read,
// parsed and built into a fresh world, and the building alone from JSON already parsed. The
// figures grow with N in a straight line.
//
// Only the load is timed: each iteration's world is made and torn down with the timer
// stopped (engine_bench's BM_MakeAndDestroyScene times the tearing down).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/JsonFile.h"
#include "engine/Media.h"
#include "engine/SceneFile.h"
#include "engine/World.h"

namespace taxi {
namespace {

const TypeRegistry& Types() {
    static const TypeRegistry types = [] {
        TypeRegistry t;
        RegisterEngineTypes(t);
        return t;
    }();
    return types;
}

// A scene of `count` root objects in a grid, each with a tinted sprite.
std::string SceneText(int count) {
    std::string text = "{\"objects\": [\n";
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ",\n";
        text += R"({"name": "Lamp)" + std::to_string(i) + R"(", "position": [)" +
                std::to_string(i % 300) + ", 0, " + std::to_string(i / 300) +
                R"(], "components": [{"type": "SpriteRenderer", "Sprite": "lamp", )" +
                R"("Tint": [1, 0.9, 0.7], "Size": [0.5, 2]}]})";
    }
    return text + "\n]}\n";
}

// The scene file of `count` objects, written once into the temporary folder.
std::filesystem::path SceneFile(int count) {
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("taxi-scene-bench-" + std::to_string(count) + ".json");
    std::ofstream(file, std::ios::trunc) << SceneText(count);
    return file;
}

// Reading, parsing and building a scene file of N root objects.
void BM_SceneFileLoad(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::filesystem::path file = SceneFile(count);
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>(Types());
        state.ResumeTiming();
        std::string error;
        if (!LoadSceneFile(*world, file, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove(file);
    state.SetComplexityN(count);
    state.counters["objects/s"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SceneFileLoad)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

// Building the objects of a scene of N root objects from JSON already parsed.
void BM_SceneBuild(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Json scene;
    std::string error;
    if (!ParseJsonText(SceneText(count), scene, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>(Types());
        state.ResumeTiming();
        if (!LoadSceneJson(*world, scene, "lamps.json", error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(count);
    state.counters["objects/s"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SceneBuild)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace taxi

BENCHMARK_MAIN();
