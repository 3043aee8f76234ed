// Heap allocations over 600 frames of `taxi sim --autoplay` (seed 1) while the player drives
// the first level, counted frame by frame with the replaced operator new of
// AllocationCounter.cpp. A steady frame is one in which nothing happens that the trace
// reports (no object shown or hidden, no contact, no sound, no scene load), and that follows
// such a frame (a car shown in one frame gets its physics body in the next step): those
// frames must allocate nothing. Frames with events are counted and printed beside them; each
// event allocates the JSON object the trace writes.
//
//   build/release/bench/steady_allocations [CONTENT_DIR]
// Exits 1 when a steady frame allocated, 2 when the run could not be made.

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "app/GameTypes.h"
#include "app/Sim.h"
#include "engine/Descriptor.h"
#include "engine/World.h"

namespace {

// The menu and the tap on Play are over by then; the car is on its way to the first passenger.
constexpr long kFirstCounted = 181;
constexpr long kCountedFrames = 600;

struct FrameCount {
    long allocations = 0;
    bool events = false;
};

}  // namespace

int main(int argc, char** argv) {
    taxi::TypeRegistry types;
    taxi::RegisterGameTypes(types);
    taxi::SimOptions options;
    options.content = argc > 1 ? argv[1] : TAXI_CONTENT_DIR;
    std::string error;
    const std::string lastFrame = std::to_string(kFirstCounted + kCountedFrames - 1);
    if (!taxi::ParseSimOptions({"--autoplay", "--seed", "1", "--frames", lastFrame}, options,
                               error)) {
        std::fprintf(stderr, "steady_allocations: %s\n", error.c_str());
        return 2;
    }
    std::ostringstream trace, errors;
    std::vector<FrameCount> frames;
    frames.reserve(static_cast<size_t>(kFirstCounted + kCountedFrames));
    long allocationsBefore = 0;
    std::streamoff traceBefore = 0;
    options.afterEachFrame = [&](const taxi::World&) {
        // Read first, so that the bookkeeping below is not counted against the next frame.
        const long allocations = taxi::bench::gAllocations.load();
        const std::streamoff traceNow = trace.tellp();
        frames.push_back({allocations - allocationsBefore, traceNow != traceBefore});
        traceBefore = traceNow;
        allocationsBefore = taxi::bench::gAllocations.load();
    };
    if (taxi::RunSim(options, types, trace, errors) != 0) {
        std::fprintf(stderr, "steady_allocations: the run failed: %s", errors.str().c_str());
        return 2;
    }
    if (frames.size() < static_cast<size_t>(kFirstCounted + kCountedFrames - 1)) {
        std::fprintf(stderr, "steady_allocations: the run ended after %zu frames\n", frames.size());
        return 2;
    }

    long total = 0, eventFrames = 0, eventAllocations = 0, steadyFrames = 0;
    long steadyAllocations = 0, worstSteady = 0;
    for (size_t i = kFirstCounted - 1; i < frames.size(); ++i) {
        total += frames[i].allocations;
        const bool steady = !frames[i].events && !frames[i - 1].events;
        if (frames[i].events) {
            ++eventFrames;
            eventAllocations += frames[i].allocations;
        }
        if (!steady) continue;
        ++steadyFrames;
        steadyAllocations += frames[i].allocations;
        if (frames[i].allocations > 0) {
            std::printf("frame %zu: %ld allocations in a steady frame\n", i + 1,
                        frames[i].allocations);
        }
        if (frames[i].allocations > worstSteady) worstSteady = frames[i].allocations;
    }
    const long counted = static_cast<long>(frames.size()) - (kFirstCounted - 1);
    std::printf("frames %ld to %zu of autoplay: %ld allocations, %.2f a frame\n", kFirstCounted,
                frames.size(), total, static_cast<double>(total) / static_cast<double>(counted));
    std::printf("frames with trace events: %ld, %ld allocations\n", eventFrames, eventAllocations);
    std::printf("steady frames: %ld, %ld allocations (most in one frame: %ld)\n", steadyFrames,
                steadyAllocations, worstSteady);
    return steadyAllocations == 0 ? 0 : 1;
}
