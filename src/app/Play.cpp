#include "app/Play.h"

#include <SDL.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>

#include "app/Autoplay.h"
#include "app/GameRun.h"
#include "app/Sim.h"
#include "app/WorldStore.h"
#include "engine/ParseNumber.h"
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

}  // namespace

const char* const kPlayUsage =
    "usage: taxi [play] [--window WxH] [--prefs FILE] [--trace FILE]\n"
    "            [--screenshot FILE] [--frames N] [--content DIR] [--scene N] [--seed N]\n"
    "            [--renderer auto|software|opengl] [--no-vsync] [--frame-times] [--dump PATH]\n"
    "            [--autoplay]\n";

bool ParsePlayOptions(const std::vector<std::string>& args, PlayOptions& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        auto value = [&]() {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        if (a == "--window") {
            if (!value()) return false;
            size_t x = v.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) ||
                !ParseNumber(v.substr(x + 1), h) || w < 64 || h < 64 || w > 16384 || h > 16384) {
                error = "--window needs a size such as 720x1280 (64 to 16384 pixels a side)";
                return false;
            }
            o.width = w;
            o.height = h;
            o.windowChosen = true;
        } else if (a == "--prefs") {
            if (!value()) return false;
            o.prefs = v;
        } else if (a == "--trace") {
            if (!value()) return false;
            o.trace = v;
        } else if (a == "--screenshot") {
            if (!value()) return false;
            o.screenshot = v;
        } else if (a == "--content") {
            if (!value()) return false;
            o.content = v;
        } else if (a == "--dump") {
            if (!value()) return false;
            o.dumps.push_back(v);
        } else if (a == "--frames") {
            long n = 0;
            if (!value() || !ParseNumber(v, n) || n <= 0) {
                error = error.empty() ? "--frames needs a positive number of frames" : error;
                return false;
            }
            o.frames = n;
        } else if (a == "--scene") {
            int n = 0;
            if (!value() || !ParseNumber(v, n) || n < 0) {
                error = error.empty() ? "--scene needs a scene number" : error;
                return false;
            }
            o.scene = n;
        } else if (a == "--seed") {
            int n = 0;
            if (!value() || !ParseNumber(v, n)) {
                error = error.empty() ? "--seed needs an integer" : error;
                return false;
            }
            o.seed = n;
        } else if (a == "--renderer") {
            if (!value()) return false;
            if (v != "auto" && v != "software" && v != "opengl") {
                error = "--renderer is auto, software or opengl, not " + v;
                return false;
            }
            o.renderer = v;
        } else if (a == "--no-vsync") {
            o.vsync = false;
        } else if (a == "--frame-times") {
            o.frameTimes = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else {
            error = "unknown option " + a;
            return false;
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
    auto scenes = std::make_shared<SceneList>();
    std::string error;
    if (!SceneList::Load(options.content / "scenes.json", *scenes, error)) {
        errors << error << "\n";
        return 2;
    }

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
    int status = 0;
    std::unique_ptr<sdl::SdlBackend> backend = sdl::SdlBackend::Open(window, error, status);
    if (!backend) {
        errors << "taxi play: " << error << "\n";
        SDL_Quit();
        return status;
    }

    std::ofstream traceFile;
    if (options.trace) {
        traceFile.open(*options.trace, std::ios::trunc);
        if (!traceFile) {
            errors << options.trace->string() << ": cannot be written\n";
            return 2;
        }
    }

    std::unique_ptr<WorldStore> store =
        WorldStore::Open(options.prefs.value_or(DefaultPrefsPath()), error);
    if (!store) {
        errors << error << "\n";
        return 2;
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
    int result =
        RunGame(run, autoplayed ? static_cast<Backend&>(*autoplayed) : *backend, *store, errors);
    ads.SetScreen(nullptr);
    backend->Videos().OnEnded(nullptr);
    if (result == 0 && !backend->ScreenshotError().empty()) result = 1;
    backend.reset();
    SDL_Quit();
    return result;
}

}  // namespace taxi
