#include "app/Sim.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/GameRun.h"
#include "app/WorldStore.h"
#include "engine/FrameLimits.h"
#include "engine/ParseNumber.h"
#include "engine/SceneFile.h"
#include "engine/World.h"
#include "platform/adnet/HouseAds.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDownloader.h"
#include "platform/headless/HeadlessStoreOpener.h"
#include "platform/headless/InputScript.h"
#include "platform/http/CurlDownloader.h"

// Builds with the leak checker take everything apart before the process ends.
#if defined(__SANITIZE_ADDRESS__)
#define TAXI_LEAKS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define TAXI_LEAKS_CHECKED 1
#endif
#endif
#ifndef TAXI_LEAKS_CHECKED
#define TAXI_LEAKS_CHECKED 0
#endif

namespace taxi {

namespace {

// What --dt, --fixed-dt and --seconds accept: a frame time short enough to play and long
// enough to count, a physics step the loop can keep up with, a run whose frame count fits.
struct SecondsRange {
    double least, most;
    const char* text;
};
constexpr SecondsRange kFrameTimeRange{0.0001, 1, "from 0.0001 to 1"};
constexpr SecondsRange kFixedStepRange{0.001, 1, "from 0.001 to 1"};
constexpr SecondsRange kRunLengthRange{0.001, 1e7, "from 0.001 to 10000000"};
constexpr long kMostFrames = 1'000'000'000'000;
// What the messages of a run without --prefs call its store.
constexpr const char* kFreshStoreName = "(the run's fresh store)";

}  // namespace

bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--offline") {
            o.offline = true;
        } else if (a == "--autoplay") {
            o.autoplay = AutoplayStyle::Careful;
        } else if (a == "--autoplay-hold") {
            o.autoplay = AutoplayStyle::HoldAlways;
        } else if (a == "--content") {
            if (!value(v)) return false;
            o.content = v;
        } else if (a == "--scene") {
            if (!value(v) || !ParseNumber(v, o.scene) || o.scene < 0) {
                error = error.empty() ? "--scene needs a scene number" : error;
                return false;
            }
        } else if (a == "--prefs") {
            if (!value(v)) return false;
            o.prefs = v;
        } else if (a == "--seed") {
            if (!value(v) || !ParseNumber(v, o.seed)) {
                error = error.empty() ? "--seed needs an integer" : error;
                return false;
            }
        } else if (a == "--dt" || a == "--fixed-dt" || a == "--seconds") {
            const SecondsRange& range = a == "--dt"         ? kFrameTimeRange
                                        : a == "--fixed-dt" ? kFixedStepRange
                                                            : kRunLengthRange;
            double d = 0;
            if (!value(v) || !ParseNumber(v, d) || !(d >= range.least) || !(d <= range.most)) {
                error = error.empty() ? a + " needs a number of seconds " + range.text : error;
                return false;
            }
            if (a == "--dt")
                o.dt = d;
            else if (a == "--fixed-dt")
                o.fixedDt = static_cast<float>(d);
            else
                o.seconds = d;
            if (a == "--seconds") o.lengthGiven = true;
        } else if (a == "--frames") {
            long n = 0;
            if (!value(v) || !ParseNumber(v, n) || n < 0 || n > kMostFrames) {
                error = error.empty() ? "--frames needs a number of frames from 0 to " +
                                            std::to_string(kMostFrames)
                                      : error;
                return false;
            }
            o.frames = n;
            o.lengthGiven = true;
        } else if (a == "--input") {
            if (!value(v)) return false;
            o.input = v;
        } else if (a == "--trace") {
            if (!value(v)) return false;
            o.trace = v;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    // The loop runs at most kMaxFixedStepsPerFrame physics steps a frame; a step shorter than
    // that share of a frame would leave game time behind the frames for good.
    const double cappedFrame = std::min(o.dt, static_cast<double>(kDefaultMaximumDeltaTime));
    if (static_cast<double>(o.fixedDt) * kMaxFixedStepsPerFrame < cappedFrame) {
        error = "--fixed-dt must be at least a " + std::to_string(kMaxFixedStepsPerFrame) +
                "th of the frame time (--dt)";
        return false;
    }
    return true;
}

int RunSim(const SimOptions& options, const TypeRegistry& types, std::ostream& out,
           std::ostream& errors) {
    std::vector<ScriptAction> script;
    if (options.input) {
        std::stringstream text;
        if (*options.input == "-") {
            text << std::cin.rdbuf();
        } else {
            std::error_code ec;
            if (std::filesystem::is_directory(*options.input, ec)) {
                errors << *options.input << ": is a folder, not an input script\n";
                return 2;
            }
            std::ifstream in(*options.input);
            if (!in) {
                errors << *options.input << ": cannot be read\n";
                return 2;
            }
            text << in.rdbuf();
        }
        std::string error;
        auto parsed = ParseInputScript(text.str(), *options.input, error, &types);
        if (!parsed) {
            errors << error << "\n";
            return 2;
        }
        script = std::move(*parsed);
    }

    auto scenes = std::make_shared<SceneList>();
    std::string error;
    if (!SceneList::Load(options.content / "scenes.json", *scenes, error)) {
        errors << error << "\n";
        return 2;
    }

    std::ofstream traceFile;
    std::ostream* traceOut = &out;
    if (options.trace) {
        traceFile.open(*options.trace, std::ios::trunc);
        if (!traceFile) {
            errors << options.trace->string() << ": cannot be written\n";
            return 2;
        }
        traceOut = &traceFile;
    }

    // Without --prefs the run has a fresh store of its own, which goes with it.
    const bool freshStore = !options.prefs;
    const std::filesystem::path prefsPath = options.prefs.value_or(kFreshStoreName);

    long frameCount = options.frames.value_or(std::lround(options.seconds / options.dt));
    // An autoplay run without a set length lasts until the levels are played.
    const bool autoplayEnds = options.autoplay != AutoplayStyle::Off && !options.lengthGiven;
    if (autoplayEnds) frameCount = std::lround(kAutoplayLimit / options.dt);
    HeadlessBackend backend(options.dt, frameCount, std::move(script));
    std::optional<Autoplay> autoplay;
    if (options.autoplay != AutoplayStyle::Off) {
        // Given a length, the player plays on through the random levels until it is over.
        autoplay.emplace(options.autoplay, errors,
                         options.lengthGiven ? Autoplay::kKeepPlaying : kLastOrderedLevel);
        backend.SetDriver(autoplay->AsDriver());
    }

    // The runner's log reaches only the trace; what the store reports goes to the terminal
    // too, since a game that cannot save must not look as if it did.
    // The fresh store lives in memory: nothing of it is written to the disk.
    std::unique_ptr<WorldStore> store =
        WorldStore::Open(prefsPath, error, &errors,
                         freshStore ? Prefs::Durability::Throwaway : Prefs::Durability::Kept);
    if (!store) {
        errors << error << "\n";
        return 2;
    }

    std::string adsError;
    const AdConfig adConfig = LoadAdConfig(options.content / "ads.json", adsError);
    HouseAds ads(adConfig, adsError);
    backend.SetAds(&ads);
    // Files are read at once; other addresses really go over the network.
    HeadlessDownloader downloader(http::MakeCurlDownloader);
    HeadlessStoreOpener storeOpener;

    GameRun run;
    run.types = &types;
    run.ads = &ads;
    run.scenes = scenes;
    run.firstScene = options.scene;
    run.seed = options.seed;
    run.downloader = &downloader;
    run.storeOpener = &storeOpener;
    run.fixedDeltaTime = options.fixedDt;
    run.networkReachable = !options.offline;
    run.trace = traceOut;
    run.beforeFirstScene = [&](World& world) { backend.ApplyStartupPrefs(world); };
    if (autoplayEnds || options.afterEachFrame) {
        run.afterFrame = [&](World& world) {
            if (options.afterEachFrame) options.afterEachFrame(world);
            return !autoplayEnds || !autoplay->Finished();
        };
    }
    if (!options.wholeProcess || !freshStore || TAXI_LEAKS_CHECKED) {
        return RunGame(run, backend, *store, errors);
    }
    // As RunGame, then the process ends here, its output written: what is left is memory,
    // which goes with the process (a fresh store keeps nothing on the disk).
    GameSession session(run, backend, *store, errors);
    if (session.Start()) {
        while (session.Step()) {
        }
    }
    const int status = session.Finish();
    if (traceFile.is_open()) traceFile.flush();
    out.flush();
    errors.flush();
    std::_Exit(status);
}

}  // namespace taxi
