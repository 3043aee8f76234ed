// A page that runs the browser's download facility (web::FetchDownloader) over the cases the
// page test serves beside it, and prints each outcome as one JSON line on the console:
// {"case": NAME, "error": TEXT} or {"case": NAME, "bytes": N, "body": TEXT}, then {"done": true}.

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/Json.h"
#include "platform/web/FetchDownloader.h"

// clang-format off
EM_JS(char*, probe_origin, (), {
    const text = location.origin;
    const size = lengthBytesUTF8(text) + 1;
    const p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});
// clang-format on

namespace {

// One download and its state. The download is null before Begin and again after cancelling, so it
// may be used only while reported is false or right as its result is printed.
struct Case {
    std::string name, url;
    taxi::FetchLimits limits;
    std::unique_ptr<taxi::Download> download;
    bool reported = false;
};

taxi::web::FetchDownloader downloader;
std::vector<Case> cases;
int frames = 0;

void Report(const Case& c) {
    taxi::Json line = {{"case", c.name}};
    if (!c.download->Error().empty()) {
        line["error"] = c.download->Error();
    } else {
        line["bytes"] = c.download->Body().size();
        // Only the first 64 bytes are printed; the bytes field still gives the full size.
        line["body"] = c.download->Body().substr(0, 64);
    }
    std::printf("%s\n", line.dump().c_str());
}

// Runs once per browser frame and polls each case still open, so lines appear in the order
// downloads finish and have to be matched by name.
void Frame() {
    ++frames;
    bool all = true;
    for (Case& c : cases) {
        if (c.reported) continue;
        // The first frame polls this download once, and the second destroys it while it is still
        // running.
        if (c.name == "cancelled" && frames == 2) {
            c.download.reset();  // cancelled while under way: nothing may follow
            c.reported = true;
            std::printf("{\"case\":\"cancelled\",\"cancelled\":true}\n");
            continue;
        }
        if (!c.download->Poll()) {
            all = false;
            continue;
        }
        c.reported = true;
        Report(c);
    }
    // The loop goes on for at least 121 frames even if everything has finished, which leaves time
    // for a late effect of the cancelled download to show.
    if (all && frames > 120) {
        std::printf("{\"done\":true}\n");
        emscripten_cancel_main_loop();
    }
}

}  // namespace

int main() {
    char* raw = probe_origin();
    // The text was allocated with malloc on the JavaScript side, so it is copied here and then
    // freed.
    const std::string origin(raw);
    std::free(raw);
    auto add = [&](std::string name, std::string url, taxi::FetchLimits limits = {}) {
        Case c;
        c.name = std::move(name);
        c.url = std::move(url);
        c.limits = limits;
        cases.push_back(std::move(c));
    };
    // Each of these three sets changes only its own limit and keeps the defaults for the rest.
    taxi::FetchLimits small;
    small.maxBytes = 1000;
    taxi::FetchLimits quick;
    quick.totalSeconds = 1;
    taxi::FetchLimits steady;
    steady.lowSpeedBytes = 1000;
    steady.lowSpeedSeconds = 1;
    add("text", origin + "/probe/text");
    add("empty", origin + "/probe/empty");
    add("missing", origin + "/probe/missing");
    add("server error", origin + "/probe/error");
    add("redirected", origin + "/probe/redirect");
    add("long announced", origin + "/probe/long", small);
    add("long unannounced", origin + "/probe/long-chunked", small);
    add("endless", origin + "/probe/endless", quick);
    add("trickle", origin + "/probe/trickle", steady);
    add("not http", "ftp://127.0.0.1/file");
    add("file", "file:///content/scenes.json");
    add("cancelled", origin + "/probe/endless");
    add("closed port", "http://127.0.0.1:9/");
    for (Case& c : cases) c.download = downloader.Begin(c.url, c.limits);
    // A rate of 0 follows the browser's own animation frames. The last 0 lets this call return, so
    // main ends while Frame goes on, and the state Frame needs has to be global.
    emscripten_set_main_loop(Frame, 0, 0);
    return 0;
}
