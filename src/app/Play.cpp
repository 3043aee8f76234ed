#include "app/Play.h"

#include <SDL.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <random>
#include <system_error>

#include "app/Autoplay.h"
#include "app/GameRun.h"
#include "app/OptionReader.h"
#include "app/Sim.h"
#include "app/WorldStore.h"
#include "engine/SceneFile.h"
#include "engine/World.h"
#include "platform/adnet/HouseAds.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDownloader.h"
#include "platform/http/CurlDownloader.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/VideoPlayer.h"
#include "platform/store/SdlStoreOpener.h"

namespace taxi {

namespace {

// The window's frames, clock and drawing, with the autoplayer's pointer instead of the
// player's (which it keeps from frame to frame, as it does headless).
class AutoplayedWindow : public Backend {
public:
    AutoplayedWindow(Backend& window, Autoplay& player) : window_(window), player_(player) {}
    bool NextFrame(World& world, double& realDeltaTime, PointerSample& pointer) override {
        if (!window_.NextFrame(world, realDeltaTime, pointer)) return false;
        player_.Drive(world, pointer_);
        pointer = pointer_;
        return true;
    }
    void Present(World& world) override { window_.Present(world); }
    long FramesRun(const World& world) const override { return window_.FramesRun(world); }

private:
    Backend& window_;
    Autoplay& player_;
    PointerSample pointer_;
};

// Whether the environment names a display for SDL to open the window on (or a driver chosen
// for it).
bool NamesADisplay() {
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace

const char* const kPlayUsage =
    "usage: taxi [play] [--window WxH] [--prefs FILE] [--trace FILE]\n"
    "            [--screenshot FILE] [--frames N] [--content DIR] [--scene N] [--seed N]\n"
    "            [--renderer auto|software|opengl] [--no-vsync] [--frame-times] [--dump PATH]\n"
    "            [--autoplay]\n";

bool ParsePlayOptions(const std::vector<std::string>& args, PlayOptions& o, std::string& error) {
    OptionReader r(args, error);
    while (r.Next()) {
        const std::string& a = r.Arg();
        if (a == "--window") {
            if (!r.WindowSize(o.width, o.height, 64, 64, "720x1280")) return false;
            o.windowChosen = true;
        } else if (a == "--prefs") {
            if (!r.Value(o.prefs)) return false;
        } else if (a == "--trace") {
            if (!r.Value(o.trace)) return false;
        } else if (a == "--screenshot") {
            if (!r.Value(o.screenshot)) return false;
        } else if (a == "--content") {
            if (!r.Value(o.content)) return false;
        } else if (a == "--dump") {
            std::string path;
            if (!r.Value(path)) return false;
            o.dumps.push_back(path);
        } else if (a == "--frames") {
            long n = 0;
            if (!r.Frames(n)) return false;
            o.frames = n;
        } else if (a == "--scene") {
            if (!r.Scene(o.scene)) return false;
        } else if (a == "--seed") {
            int n = 0;
            if (!r.Number(
                    n, [](int) { return true; }, "--seed needs an integer"))
                return false;
            o.seed = n;
        } else if (a == "--renderer") {
            if (!r.Renderer(o.renderer)) return false;
        } else if (a == "--no-vsync") {
            o.vsync = false;
        } else if (a == "--frame-times") {
            o.frameTimes = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else {
            return r.Unknown();
        }
    }
    return true;
}

int RunPlay(const std::vector<std::string>& args, const TypeRegistry& types, std::ostream& errors) {
    PlayOptions options;
    options.content = BundledContentDir();
    std::string error;
    if (!ParsePlayOptions(args, options, error)) {
        errors << "taxi play: " << error << " (see taxi --help)\n";
        return 2;
    }
    return RunPlay(options, types, errors);
}

int RunPlay(const PlayOptions& options, const TypeRegistry& types, std::ostream& errors) {
    const auto started = std::chrono::steady_clock::now();
#ifdef __GLIBC__
    // Large blocks (pictures' pixels and their painting, textures) are mapped on their own
    // and go back to the system when let go: left to itself the allocator raises this
    // threshold to the largest block freed so far, and keeps the room of every later one.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    auto scenes = std::make_shared<SceneList>();
    std::string error;
    if (!SceneList::Load(options.content / "scenes.json", *scenes, error)) {
        errors << error << "\n";
        return 2;
    }
    // The first scene is read and parsed on a thread of its own while the store (or the
    // window) opens; nothing else touches the list until it is done (a bad file is reported
    // as the game loads it). A return before then waits for it.
    std::future<void> firstSceneParsed =
        std::async(std::launch::async, [scenes, first = options.scene] {
            std::string ignored;
            scenes->Parsed(first, ignored);
        });

    sdl::WindowOptions window;
    window.width = options.width;
    window.height = options.height;
    window.sizeChosen = options.windowChosen;
    window.renderer = options.renderer;
    window.vsync = options.vsync;
    window.content = options.content;
    window.screenshot = options.screenshot;
    window.frames = options.frames.value_or(0);
    window.frameTimes = options.frameTimes;
    window.started = started;
    std::unique_ptr<sdl::SdlBackend> backend = sdl::SdlBackend::Create(window);
    // Where the environment names a display the window opens once the game's first frame
    // has been worked out (below); without one it is tried first, so that a machine with no
    // display hears so before any store is touched.
    const bool windowFirst = !NamesADisplay();
    if (windowFirst) {
        int status = 0;
        if (!backend->OpenWindow(error, status)) {
            errors << "taxi play: " << error << "\n";
            backend.reset();
            SDL_Quit();
            return status;
        }
    }

    std::ofstream traceFile;
    if (options.trace) {
        traceFile.open(*options.trace, std::ios::trunc);
        if (!traceFile) {
            errors << options.trace->string() << ": cannot be written\n";
            return 2;
        }
    }

    std::string adsError;
    const AdConfig adConfig = LoadAdConfig(options.content / "ads.json", adsError);
    HouseAds ads(adConfig, adsError);
    // The networks' videos play in the window, which says how each ended.
    backend->Videos().OnEnded(
        [&ads](const std::string& network, ShowResult outcome) { ads.EndVideo(network, outcome); });
    ads.SetScreen(&backend->Videos());
    // File addresses (the bundled lists) are read at once; libcurl is loaded only for the
    // first network address.
    HeadlessDownloader downloader(http::MakeCurlDownloader);
    store::SdlStoreOpener storeOpener;

    GameRun run;
    run.types = &types;
    run.ads = &ads;
    run.scenes = scenes;
    run.firstScene = options.scene;
    run.downloader = &downloader;
    run.storeOpener = &storeOpener;
    run.seed = options.seed.value_or(static_cast<int>(std::random_device{}()));
    run.trace = options.trace ? &traceFile : nullptr;
    run.echoErrors = true;
    run.atStartAndEnd = [&](World& world) {
        for (const std::string& path : options.dumps) {
            if (Object* o = world.Find(path)) {
                world.Services().Emit("dump", DumpObject(*o));
            } else {
                world.Services().LogError("--dump: no object " + path);
            }
        }
    };
    run.afterFrame = [&](World&) {
        // Whoever watches the trace (a test driving the window) sees each frame's events as
        // it ends.
        if (options.trace) traceFile.flush();
        return true;
    };
    std::optional<Autoplay> autoplay;
    std::optional<AutoplayedWindow> autoplayed;
    if (options.autoplay) {
        autoplay.emplace(AutoplayStyle::Careful, errors, kLastOrderedLevel);
        autoplayed.emplace(*backend, *autoplay);
        // Without a number of frames, the game ends once the levels are played.
        if (!options.frames) {
            run.afterFrame = [&, flushEachFrame = run.afterFrame](World& world) {
                return flushEachFrame(world) && !autoplay->Finished();
            };
        }
    }
    Backend& game = autoplayed ? static_cast<Backend&>(*autoplayed) : *backend;

    // The store, the world and its first frame's update. Where the window opens after them,
    // they run on a thread of their own while SDL opens the window on this one, and the
    // town's pictures that frame shows are painted on another meanwhile (with the window open
    // already, they are painted by both threads as the frame is drawn). Nothing else touches
    // them until the thread is done.
    std::unique_ptr<WorldStore> store;
    std::optional<GameSession> session;
    std::string storeError;
    auto begin = [&] {
        store = WorldStore::Open(options.prefs.value_or(DefaultPrefsPath()), storeError);
        if (!store) return false;
        firstSceneParsed.wait();
        session.emplace(run, game, *store, errors);
        if (!session->Start() || !session->Update()) return false;
        backend->PaintAhead(session->GetWorld());
        return true;
    };
    bool going = false;
    if (windowFirst) {
        going = begin();
    } else {
        backend->BeginBeforeWindow();
        std::future<bool> begun;
        try {
            begun = std::async(std::launch::async, begin);
        } catch (const std::system_error&) {
            begun = std::async(std::launch::deferred, begin);
        }
        int status = 0;
        const bool opened = backend->OpenWindow(error, status);
        going = begun.get();
        if (!opened) {
            errors << "taxi play: " << error << "\n";
            session.reset();
            store.reset();
            ads.SetScreen(nullptr);
            backend->Videos().OnEnded(nullptr);
            backend.reset();
            SDL_Quit();
            return status;
        }
    }
    if (!store) {
        errors << storeError << "\n";
        return 2;
    }
    // A scene that could not be loaded ends the game before its first frame is shown.
    if (going) going = session->Show();
    while (going && session->Step()) {
    }
    int result = session->Finish();
    session.reset();
    ads.SetScreen(nullptr);
    backend->Videos().OnEnded(nullptr);
    if (result == 0 && !backend->ScreenshotError().empty()) result = 1;
    backend.reset();
    SDL_Quit();
    return result;
}

}  // namespace taxi
