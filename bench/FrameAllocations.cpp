// Heap allocations frame by frame while the bundled game is played by the careful
// autoplayer: headless (the runner's fixed frame time) and, with --window, in a window with
// the software renderer; with --trace, a trace listens (written to /dev/null, as a file
// given to --trace would be written), and in the window a "frame" event comes every frame.
// Over FRAMES frames from the moment the autoplayer has tapped play (driving, with the
// screens that come up on the way, a level's end and the next level), it prints how many
// frames allocated and the allocations a frame (median, worst, total), then the frames by
// kind: building frames (components loaded: a scene, a copy of a template, an object shown
// for the first time; the frame after, which starts them; and the frame whose physics step
// gives them their bodies), frames of first drawing (the window painted a picture at a size it had
// not, or laid out a text it had not), and the steady rest. It fails (status 1) when a steady frame
// allocated.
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
#include "engine/Physics.h"
#include "engine/SceneFile.h"
#include "engine/World.h"
#include "platform/adnet/HouseAds.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDownloader.h"
#include "platform/headless/HeadlessStoreOpener.h"
#include "platform/sdl/Art.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/Text.h"

namespace taxi {
namespace {

// What one counted frame did.
struct FrameCount {
    long allocations = 0;
    // Components ran their loaded hook in this frame or the one before (a scene was loaded,
    // a template copied or an object shown for the first time; their start hooks run in the
    // next frame), or the physics made bodies for such objects (at its next step, which may
    // come a frame or two later).
    bool building = false;
    // The window painted a picture at a size not seen before or laid out a new text.
    bool madeDrawing = false;
    bool Steady() const { return !building && !madeDrawing; }
};

// Counts the allocations of each frame (from one NextFrame to the next, so that the
// frame's drawing and presenting count) once the main menu has gone.
class CountingBackend : public Backend {
public:
    CountingBackend(Backend& inner, const sdl::SdlBackend* window, Autoplay& player, long frames,
                    bool watch)
        : inner_(inner), window_(window), player_(player), frames_(frames), watch_(watch) {
        perFrame_.reserve(static_cast<size_t>(frames));
    }
    bool NextFrame(World& world, double& dt, PointerSample& pointer) override {
        const long now = bench::gAllocations.load();
        bench::gWatchAllocations = false;
        const bool loaded = world.ComponentsLoaded() != loadedBefore_;
        const size_t bodies = world.Physics().BodyCount();
        const size_t made = DrawingsMade();
        if (counting_) {
            perFrame_.push_back({now - last_, loaded || loadedLastFrame_ || bodies > bodiesBefore_,
                                 made > madeBefore_});
        }
        loadedLastFrame_ = loaded;
        loadedBefore_ = world.ComponentsLoaded();
        bodiesBefore_ = bodies;
        madeBefore_ = made;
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
    const std::vector<FrameCount>& PerFrame() const { return perFrame_; }

private:
    // Pictures and texts the window keeps, those made ahead of their first drawing too; a
    // frame that made one makes this grow (one that also let one go may not, and then counts
    // as steady: the count errs towards strict).
    size_t DrawingsMade() const {
        if (!window_) return 0;
        return window_->Pictures().TextureCount() + window_->Pictures().SizedCount() +
               window_->Pictures().OfferedCount() + window_->Texts().CachedCount() +
               window_->Texts().OfferedCount();
    }

    Backend& inner_;
    const sdl::SdlBackend* window_;
    Autoplay& player_;
    long frames_;
    bool watch_;
    PointerSample pointer_;
    bool started_ = false, counting_ = false;
    long last_ = 0;
    long loadedBefore_ = 0;
    bool loadedLastFrame_ = false;
    size_t madeBefore_ = 0;
    size_t bodiesBefore_ = 0;
    std::vector<FrameCount> perFrame_;
};

// One line for the frames of a kind: how many, their allocations, and the frames that
// allocated (the first few).
void ReportKind(const char* kind, const std::vector<FrameCount>& counts,
                bool (*of)(const FrameCount&)) {
    long frames = 0, allocating = 0, total = 0;
    std::string listed;
    for (size_t i = 0; i < counts.size(); ++i) {
        if (!of(counts[i])) continue;
        ++frames;
        total += counts[i].allocations;
        if (counts[i].allocations == 0) continue;
        if (++allocating <= 12) {
            listed += " " + std::to_string(i) + " (" + std::to_string(counts[i].allocations) + ")";
        }
    }
    std::printf("  %s: %ld frames, %ld of them allocated, %ld allocations%s%s\n", kind, frames,
                allocating, total, listed.empty() ? "" : "; frames:", listed.c_str());
}

int Report(const char* what, const std::vector<FrameCount>& counts) {
    if (counts.empty()) {
        std::printf("%s: no frames were run\n", what);
        return 1;
    }
    std::vector<long> sorted;
    long total = 0, allocating = 0, steadyAllocating = 0;
    for (const FrameCount& c : counts) {
        sorted.push_back(c.allocations);
        total += c.allocations;
        if (c.allocations > 0) ++allocating;
        if (c.allocations > 0 && c.Steady()) ++steadyAllocating;
    }
    std::sort(sorted.begin(), sorted.end());
    std::printf(
        "%s: %zu frames from the tap on play, %ld of them allocated; allocations a frame: "
        "median %ld, worst %ld, %ld in all\n",
        what, counts.size(), allocating, sorted[sorted.size() / 2], sorted.back(), total);
    ReportKind("steady", counts, [](const FrameCount& c) { return c.Steady(); });
    ReportKind(
        "building (a scene loaded, a template copied, an object shown for the first time; "
        "the frame after; new physics bodies)",
        counts, [](const FrameCount& c) { return c.building; });
    ReportKind("first drawing (a picture painted at a new size, a new text laid out)", counts,
               [](const FrameCount& c) { return !c.building && c.madeDrawing; });
    return steadyAllocating > 0 ? 1 : 0;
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
    const sdl::SdlBackend* windowBackend = nullptr;
    if (window) {
        sdl::WindowOptions options;
        options.renderer = "software";
        options.vsync = false;
        options.sizeChosen = true;
        options.content = content;
        options.frameTimes = traced;
        int status = 0;
        std::unique_ptr<sdl::SdlBackend> opened = sdl::SdlBackend::Open(options, error, status);
        if (!opened) {
            std::cerr << error << "\n";
            return 2;
        }
        windowBackend = opened.get();
        inner = std::move(opened);
    } else {
        auto headless =
            std::make_unique<HeadlessBackend>(1.0 / 60, 1L << 30, std::vector<ScriptAction>{});
        headless->SetAds(&ads);
        inner = std::move(headless);
    }
    CountingBackend counting(*inner, windowBackend, player, frames, watch);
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
