// Heap allocations frame by frame while the bundled game is played by the careful
// autoplayer: headless (the runner's fixed frame time) and, with --window, in a window with
// the software renderer; with --trace, a trace listens (written to /dev/null, as a file
// given to --trace would be written), and in the window a "frame" event comes every frame.
// Over FRAMES frames from the moment the autoplayer has tapped play (the steady part:
// driving, with the screens that come up on the way), it prints how many frames allocated,
// the allocations a frame (median, worst, total) and the frames that allocated most, and
// fails (status 1) when any frame of the steady part allocated.
//
// --watch sets bench::gWatchAllocations over the counted frames and prints each frame's
// number to standard error as it begins, so that a debugger with a breakpoint on
// bench::AllocationWatched shows which frame allocated and where.
//
//   frame_allocations [--window] [--trace] [--watch] [FRAMES]   (600 by default)

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "app/Autoplay.h"
#include "app/GameRun.h"
#include "app/GameTypes.h"
#include "app/Sim.h"
#include "app/WorldStore.h"
#include "engine/Descriptor.h"
#include "engine/Object.h"
#include "engine/SceneFile.h"
#include "engine/World.h"
#include "platform/adnet/HouseAds.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDownloader.h"
#include "platform/headless/HeadlessStoreOpener.h"
#include "platform/sdl/SdlBackend.h"

namespace taxi {
namespace {

// Counts the allocations of each frame (from one NextFrame to the next, so that the
// frame's drawing and presenting count) once the main menu has gone.
class CountingBackend : public Backend {
public:
    CountingBackend(Backend& inner, Autoplay& player, long frames, bool watch)
        : inner_(inner), player_(player), frames_(frames), watch_(watch) {
        perFrame_.reserve(static_cast<size_t>(frames));
    }
    bool NextFrame(World& world, double& dt, PointerSample& pointer) override {
        const long now = bench::gAllocations.load();
        bench::gWatchAllocations = false;
        if (counting_) perFrame_.push_back(now - last_);
        last_ = now;
        if (!counting_) {
            const Object* menu = world.Find("Canvas/MainMenu");
            counting_ = started_ && menu && !menu->ActiveSelf();
        }
        if (counting_ && static_cast<long>(perFrame_.size()) >= frames_) return false;
        if (!inner_.NextFrame(world, dt, pointer)) return false;
        started_ = true;
        player_.Drive(world, pointer_);
        pointer = pointer_;
        if (counting_ && watch_) {
            std::fprintf(stderr, "counted frame %zu begins\n", perFrame_.size());
            bench::gWatchAllocations = true;
        }
        last_ = bench::gAllocations.load();
        return true;
    }
    void Present(World& world) override { inner_.Present(world); }
    long FramesRun(const World& world) const override { return inner_.FramesRun(world); }
    const std::vector<long>& PerFrame() const { return perFrame_; }

private:
    Backend& inner_;
    Autoplay& player_;
    long frames_;
    bool watch_;
    PointerSample pointer_;
    bool started_ = false, counting_ = false;
    long last_ = 0;
    std::vector<long> perFrame_;
};

int Report(const char* what, std::vector<long> counts) {
    if (counts.empty()) {
        std::printf("%s: no steady frames were run\n", what);
        return 1;
    }
    std::vector<std::pair<long, size_t>> worst;
    long total = 0, allocating = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        total += counts[i];
        if (counts[i] > 0) ++allocating;
        worst.emplace_back(counts[i], i);
    }
    std::sort(worst.rbegin(), worst.rend());
    std::vector<long> sorted = counts;
    std::sort(sorted.begin(), sorted.end());
    std::printf(
        "%s: %zu steady frames, %ld of them allocated; allocations a frame: median %ld, "
        "worst %ld, %.2f on average, %ld in all\n",
        what, counts.size(), allocating, sorted[sorted.size() / 2], sorted.back(),
        static_cast<double>(total) / static_cast<double>(counts.size()), total);
    std::printf("  most: ");
    for (size_t i = 0; i < std::min<size_t>(5, worst.size()); ++i) {
        std::printf("frame %zu: %ld  ", worst[i].second, worst[i].first);
    }
    std::printf("\n");
    return allocating > 0 ? 1 : 0;
}

int Run(bool window, bool traced, bool watch, long frames) {
    TypeRegistry types;
    RegisterGameTypes(types);
    const std::filesystem::path content = TAXI_CONTENT_DIR;
    auto scenes = std::make_shared<SceneList>();
    std::string error;
    if (!SceneList::Load(content / "scenes.json", *scenes, error)) {
        std::cerr << error << "\n";
        return 2;
    }
    const auto prefs = std::filesystem::temp_directory_path() /
                       ("frame-allocations-" + std::to_string(::getpid()) + ".db");
    std::unique_ptr<WorldStore> store = WorldStore::Open(prefs, error);
    if (!store) {
        std::cerr << error << "\n";
        return 2;
    }
    std::string adsError;
    HouseAds ads(LoadAdConfig(content / "ads.json", adsError), adsError);
    HeadlessDownloader downloader;
    HeadlessStoreOpener storeOpener;
    std::ostringstream report;
    Autoplay player(AutoplayStyle::Careful, report, Autoplay::kKeepPlaying);

    std::unique_ptr<Backend> inner;
    if (window) {
        sdl::WindowOptions options;
        options.renderer = "software";
        options.vsync = false;
        options.sizeChosen = true;
        options.content = content;
        options.frameTimes = traced;
        int status = 0;
        inner = sdl::SdlBackend::Open(options, error, status);
        if (!inner) {
            std::cerr << error << "\n";
            return 2;
        }
    } else {
        auto headless =
            std::make_unique<HeadlessBackend>(1.0 / 60, 1L << 30, std::vector<ScriptAction>{});
        headless->SetAds(&ads);
        inner = std::move(headless);
    }
    CountingBackend counting(*inner, player, frames, watch);
    std::ofstream trace;
    if (traced) trace.open("/dev/null");

    GameRun run;
    run.types = &types;
    run.ads = &ads;
    run.scenes = scenes;
    run.firstScene = 1;
    run.seed = 1;
    run.downloader = &downloader;
    run.storeOpener = &storeOpener;
    if (traced) run.trace = &trace;
    std::ostringstream errors;
    const int status = RunGame(run, counting, *store, errors);
    store.reset();
    inner.reset();
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(prefs.string() + suffix, ec);
    }
    if (status != 0) {
        std::cerr << errors.str();
        return 2;
    }
    std::string what = window ? "window, software" : "headless";
    if (traced) what += ", traced";
    return Report(what.c_str(), counting.PerFrame());
}

}  // namespace
}  // namespace taxi

int main(int argc, char** argv) {
    bool window = false, traced = false, watch = false;
    long frames = 600;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0) {
            window = true;
        } else if (std::strcmp(argv[i], "--trace") == 0) {
            traced = true;
        } else if (std::strcmp(argv[i], "--watch") == 0) {
            watch = true;
        } else {
            frames = std::atol(argv[i]);
        }
    }
    return taxi::Run(window, traced, watch, std::max(frames, 1L));
}
