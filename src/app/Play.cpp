#include "app/Play.h"

#include <SDL.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>

#include "app/GameRun.h"
#include "app/WorldStore.h"
#include "engine/ParseNumber.h"
#include "engine/SceneFile.h"
#include "engine/World.h"
#include "platform/adnet/HouseAds.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDownloader.h"
#include "platform/http/CurlDownloader.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/store/SdlStoreOpener.h"

namespace taxi {

const char* const kPlayUsage =
    "usage: taxi [play] [--window WxH] [--prefs FILE] [--trace FILE]\n"
    "            [--screenshot FILE] [--frames N] [--content DIR] [--scene N] [--seed N]\n"
    "            [--renderer auto|software|opengl] [--no-vsync] [--frame-times] [--dump PATH]\n";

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
    int result = RunGame(run, *backend, *store, errors);
    if (result == 0 && !backend->ScreenshotError().empty()) result = 1;
    backend.reset();
    SDL_Quit();
    return result;
}

}  // namespace taxi
