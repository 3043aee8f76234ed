// Autoplay benchmarks. Targets: the five levels played at least 2,000 times faster than real
// time on one core ("x_realtime": game seconds per wall second), and the game scene loaded in
// under 20 ms.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "app/GameTypes.h"
#include "app/Sim.h"
#include "engine/Json.h"
#include "engine/SceneFile.h"
#include "engine/World.h"

namespace taxi {
namespace {

// The bundled content, or the folder named by TAXI_BENCH_CONTENT.
std::filesystem::path Content() {
    const char* chosen = std::getenv("TAXI_BENCH_CONTENT");
    return chosen ? std::filesystem::path(chosen) : std::filesystem::path(TAXI_CONTENT_DIR);
}

const TypeRegistry& Types() {
    static const TypeRegistry types = [] {
        TypeRegistry r;
        RegisterGameTypes(r);
        return r;
    }();
    return types;
}

// `taxi sim --autoplay` from scene 0 with a fresh store, until the five levels are played.
void BM_AutoplayFiveLevels(benchmark::State& state) {
    double gameSeconds = 0;
    long frames = 0;
    for (auto _ : state) {
        SimOptions options;
        options.content = Content();
        std::string error;
        if (!ParseSimOptions({"--autoplay", "--seed", "1"}, options, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::ostringstream trace, errors;
        if (RunSim(options, Types(), trace, errors) != 0) {
            state.SkipWithError(errors.str().c_str());
            return;
        }
        // The last line of the trace is the "end" event with the game time.
        std::string text = trace.str();
        size_t lastLine = text.rfind('\n', text.size() - 2);
        Json end = Json::parse(text.substr(lastLine == std::string::npos ? 0 : lastLine + 1));
        gameSeconds += end["time"].get<double>();
        frames += end["frames"].get<long>();
        if (errors.str().find("level 4 done") == std::string::npos) {
            state.SkipWithError("the autoplay did not finish the five levels");
            return;
        }
    }
    state.counters["x_realtime"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
    state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
    state.counters["frames"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AutoplayFiveLevels)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loading the game scene (scene 1) into a world, replacing the previous load.
void BM_GameSceneLoad(benchmark::State& state) {
    auto scenes = std::make_shared<SceneList>();
    std::string error;
    if (!SceneList::Load(Content() / "scenes.json", *scenes, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    World world(Types());
    world.SetSceneList(scenes);
    for (auto _ : state) {
        if (!world.LoadSceneNow(1)) {
            state.SkipWithError(world.FatalError()->c_str());
            return;
        }
    }
    state.counters["components"] = static_cast<double>(world.ComponentsInOrder().size());
}
BENCHMARK(BM_GameSceneLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace taxi

BENCHMARK_MAIN();
