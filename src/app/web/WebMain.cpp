// The game in a browser page. The page's address may carry options:
//   ?trace         the trace of `taxi sim`, one JSON object a console line, plus `window`
//   &frametimes    with a `frame` event a frame (`work_ms`)
//   &ground=rows   the ground painted row by row on the processor, as on the desktop (for
//                  comparison; by default the graphics processor draws it as polygons)
//   &seed=N        the seed of the shared random generator (else a new one every game)
//   &scene=N       the first scene
//   &dump=PATH     dumps that object into the trace once the first scene has loaded
//                  (repeatable); the page's script can ask for more with Module.taxiDump(PATH)
// The browser calls every frame; the store is read back from the browser before the game
// begins, and saved back after every frame that committed a write.

#include <emscripten.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "app/GameTypes.h"
#include "app/WorldStore.h"
#include "engine/Descriptor.h"
#include "engine/ParseNumber.h"
#include "engine/SceneFile.h"
#include "engine/World.h"
#include "platform/adnet/HouseAds.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDownloader.h"
#include "platform/web/FetchDownloader.h"
#include "platform/web/PageStore.h"
#include "platform/web/WebBackend.h"
#include "platform/web/WebStoreOpener.h"

// clang-format off
// The page address's query, without its "?" (a fresh C string, freed by the caller).
EM_JS(char*, taxi_page_query, (), {
    const text = location.search.substring(1);
    const size = lengthBytesUTF8(text) + 1;
    const p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});

// The page's script may call Module.taxiDump(path) once the game runs.
EM_JS(void, taxi_page_offer_dump, (), {
    Module.taxiDump = (path) => {
        const size = lengthBytesUTF8(path) + 1;
        const p = _malloc(size);
        stringToUTF8(path, p, size);
        _taxi_dump(p);
        _free(p);
    };
});

// What the page shows when the game cannot go on.
EM_JS(void, taxi_page_stopped, (const char* text), {
    const message = UTF8ToString(text);
    if (Module.taxiStopped) Module.taxiStopped(message);
});
// clang-format on

namespace {

constexpr const char* kContent = "/content";

struct PageGame {
    taxi::TypeRegistry types;
    bool trace = false, frameTimes = false, groundInRows = false;
    int scene = 0;
    std::optional<int> seed;
    std::vector<std::string> dumps;

    std::shared_ptr<taxi::SceneList> scenes;
    std::unique_ptr<taxi::HouseAds> ads;
    std::unique_ptr<taxi::HeadlessDownloader> downloader;
    taxi::web::WebStoreOpener storeOpener;
    std::unique_ptr<taxi::web::WebBackend> backend;
    std::unique_ptr<taxi::WorldStore> store;
    taxi::web::StoreSaver saver{nullptr};
    taxi::GameRun run;
    std::unique_ptr<taxi::GameSession> session;
};

PageGame* game = nullptr;

// URL-decodes a query value ("+" and %XX); a malformed escape is kept as it stands.
std::string Decode(std::string_view text) {
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
                   hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

void ReadQuery(PageGame& g) {
    char* raw = taxi_page_query();
    std::string query(raw);
    free(raw);
    std::istringstream in(query);
    std::string part;
    while (std::getline(in, part, '&')) {
        size_t eq = part.find('=');
        std::string name = part.substr(0, eq);
        std::string value = eq == std::string::npos ? "" : Decode(part.substr(eq + 1));
        int number = 0;
        if (name == "trace") {
            g.trace = true;
        } else if (name == "frametimes") {
            g.frameTimes = true;
        } else if (name == "ground" && value == "rows") {
            g.groundInRows = true;
        } else if (name == "seed" && taxi::ParseNumber(value, number)) {
            g.seed = number;
        } else if (name == "scene" && taxi::ParseNumber(value, number) && number >= 0) {
            g.scene = number;
        } else if (name == "dump" && !value.empty()) {
            g.dumps.push_back(value);
        }
    }
}

void Stop(const std::string& text) {
    std::cerr << "taxi: " << text << std::endl;
    taxi_page_stopped(text.c_str());
}

void Frame() {
    PageGame& g = *game;
    if (!g.backend->Ready(g.session->GetWorld())) return;
    if (g.session->Step()) return;
    emscripten_cancel_main_loop();
    int status = g.session->Finish();
    taxi::web::SaveStoreFolder();
    std::cout.flush();
    Stop(status == 0 ? "the game ended" : "the game stopped on an error (see the console)");
}

void Begin(const std::string& restoreError) {
    PageGame& g = *game;
    if (!restoreError.empty()) std::cerr << "taxi: " << restoreError << std::endl;
    std::string error;
    g.store = taxi::WorldStore::Open(std::string(taxi::web::kStoreFolder) + "/prefs.db", error,
                                     &std::cerr);
    if (!g.store) {
        Stop(error);
        return;
    }
    taxi::GameRun& run = g.run;
    run.types = &g.types;
    run.ads = g.ads.get();
    run.scenes = g.scenes;
    run.firstScene = g.scene;
    run.downloader = g.downloader.get();
    run.storeOpener = &g.storeOpener;
    run.seed = g.seed.value_or(static_cast<int>(std::random_device{}()));
    run.trace = g.trace ? &std::cout : nullptr;
    run.echoErrors = true;
    run.storeListener = [&g](taxi::PrefsListener* trace) {
        g.saver.SetNext(trace);
        return &g.saver;
    };
    run.atStartAndEnd = [&g](taxi::World& world) {
        for (const std::string& path : g.dumps) {
            if (taxi::Object* o = world.Find(path)) {
                world.Services().Emit("dump", taxi::DumpObject(*o));
            } else {
                world.Services().LogError("dump: no object " + path);
            }
        }
        std::cout.flush();
    };
    run.afterFrame = [&g](taxi::World&) {
        g.saver.AfterFrame();
        // Each frame's events reach the console as it ends.
        if (g.trace) std::cout.flush();
        return true;
    };
    g.session = std::make_unique<taxi::GameSession>(run, *g.backend, *g.store, std::cerr);
    if (!g.session->Start()) {
        g.session->Finish();
        Stop("the game could not begin (see the console)");
        return;
    }
    taxi_page_offer_dump();
    // The browser's animation frames pace the game.
    emscripten_set_main_loop(Frame, 0, 0);
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void taxi_dump(const char* path) {
    if (!game || !game->session) return;
    taxi::World& world = game->session->GetWorld();
    if (taxi::Object* o = world.Find(path)) {
        world.Services().Emit("dump", taxi::DumpObject(*o));
    } else {
        world.Services().LogError(std::string("dump: no object ") + path);
    }
    std::cout.flush();
}

int main() {
    game = new PageGame();
    PageGame& g = *game;
    taxi::RegisterGameTypes(g.types);
    ReadQuery(g);

    std::string error;
    g.scenes = std::make_shared<taxi::SceneList>();
    if (!taxi::SceneList::Load(std::string(kContent) + "/scenes.json", *g.scenes, error)) {
        Stop(error);
        return 0;
    }
    std::string adsError;
    const taxi::AdConfig adConfig =
        taxi::LoadAdConfig(std::string(kContent) + "/ads.json", adsError);
    g.ads = std::make_unique<taxi::HouseAds>(adConfig, adsError);
    // The bundled files are read from the page's files; the network goes through the
    // browser's fetch.
    g.downloader = std::make_unique<taxi::HeadlessDownloader>(
        [] { return std::make_unique<taxi::web::FetchDownloader>(); });

    taxi::web::PageOptions page;
    page.content = kContent;
    page.frameTimes = g.frameTimes;
    page.groundInRows = g.groundInRows;
    // Times are from the page's navigation (the page's clock starts there).
    page.startedMs = 0;
    g.backend = taxi::web::WebBackend::Open(page, error);
    if (!g.backend) {
        Stop(error);
        return 0;
    }
    // The networks' videos play in the page, which says how each ended.
    g.backend->Videos().OnEnded([&g](const std::string& network, taxi::ShowResult outcome) {
        g.ads->EndVideo(network, outcome);
    });
    g.ads->SetScreen(&g.backend->Videos());
    taxi::web::RestoreStoreFolder(Begin);
    return 0;
}
