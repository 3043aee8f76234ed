/*
 * Downloads over http and https by starting a fetch in the page's script and polling it from C++.
 * The script gathers the body under the given limits in a numbered table entry; once that is
 * marked done, Poll takes the error or the body out and removes the entry. The calls must keep
 * that order, since reading the error, length or body expects the entry to exist. The script gets
 * on only while C++ has returned control to the page, so a loop that polls without returning would
 * never see an end.
 */
#include "platform/web/FetchDownloader.h"

#include <emscripten.h>

#include "engine/Address.h"

// The page keeps each fetch under way in a table by number; C++ asks how it stands.
// clang-format off
EM_JS(int, taxi_fetch_begin, (const char* url, double totalSeconds, double maxBytes,
                              double lowSpeedBytes, double lowSpeedSeconds), {
    const table = Module.taxiFetches || (Module.taxiFetches = { next: 1, all: {} });
    const id = table.next++;
    const f = { done: false, error: "", body: null, abort: new AbortController() };
    table.all[id] = f;
    const fail = (text) => {
        if (f.done) return;
        f.done = true;
        f.error = text;
        f.abort.abort();
    };
    const timer = setTimeout(() => fail("timed out after " + totalSeconds + " s"),
                             totalSeconds * 1000);
    (async () => {
        const response = await fetch(UTF8ToString(url), { signal: f.abort.signal,
                                                          redirect: "follow",
                                                          cache: "no-store" });
        if (response.status >= 400) throw new Error("HTTP status " + response.status);
        const announced = Number(response.headers.get("content-length"));
        if (announced > maxBytes) throw new Error("longer than " + maxBytes + " bytes");
        const reader = response.body.getReader();
        const parts = [];
        let length = 0, windowStart = performance.now(), windowBytes = 0;
        for (;;) {
            const { done, value } = await reader.read();
            if (done) break;
            length += value.length;
            windowBytes += value.length;
            // Checked before the chunk is kept, so the parts held never exceed the limit.
            if (length > maxBytes) throw new Error("longer than " + maxBytes + " bytes");
            parts.push(value);
            const now = performance.now();
            // Speed is averaged over windows of at least lowSpeedSeconds, each starting from zero.
            // With limits of 100 bytes and 10 seconds, 900 bytes in 10 seconds fail, while 1200
            // open a new window.
            if (now - windowStart >= lowSpeedSeconds * 1000) {
                if (windowBytes / ((now - windowStart) / 1000) < lowSpeedBytes) {
                    throw new Error("slower than " + lowSpeedBytes + " bytes a second");
                }
                windowStart = now;
                windowBytes = 0;
            }
        }
        const body = new Uint8Array(length);
        let at = 0;
        for (const p of parts) { body.set(p, at); at += p.length; }
        return body;
    })().then((body) => {
        clearTimeout(timer);
        if (f.done) return;
        f.done = true;
        f.body = body;
    }, (e) => {
        clearTimeout(timer);
        fail(e && e.message ? e.message : String(e));
    });
    return id;
});

// 0 while under way, 1 once ended.
EM_JS(int, taxi_fetch_done, (int id), {
    const f = Module.taxiFetches.all[id];
    return f && f.done ? 1 : 0;
});

// The error text (a fresh C string, freed by the caller), or null when the fetch succeeded.
EM_JS(char*, taxi_fetch_error, (int id), {
    const f = Module.taxiFetches.all[id];
    if (!f.error && f.body) return 0;
    const text = f.error || "no body";
    const size = lengthBytesUTF8(text) + 1;
    const p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});

// Zero stands for an empty body and for none, so the error has to be asked for first.
EM_JS(int, taxi_fetch_length, (int id), {
    const f = Module.taxiFetches.all[id];
    return f.body ? f.body.length : 0;
});

// Needs room for taxi_fetch_length bytes at out, and adds no ending zero.
EM_JS(void, taxi_fetch_copy, (int id, char* out), {
    HEAPU8.set(Module.taxiFetches.all[id].body, out);
});

// Marking the entry done before aborting makes the script's late failure a no-op. Its callbacks
// hold the entry itself, so removing it from the table does not disturb them.
EM_JS(void, taxi_fetch_end, (int id), {
    const f = Module.taxiFetches.all[id];
    if (f && !f.done) { f.done = true; f.abort.abort(); }
    delete Module.taxiFetches.all[id];
});
// clang-format on

namespace taxi::web {

namespace {

class BrowserDownload : public Download {
public:
    // Numbers from the page start at 1, which leaves 0 to mean that there is no fetch to end.
    explicit BrowserDownload(int id) : id_(id) {}
    // A download that failed before the page saw it.
    explicit BrowserDownload(std::string error) : ended_(true), error_(std::move(error)) {}
    ~BrowserDownload() override {
        if (id_) taxi_fetch_end(id_);
    }

    // Once it has returned true it keeps doing so without asking the page again, and Error and
    // Body no longer change.
    bool Poll() override {
        if (ended_) return true;
        if (!taxi_fetch_done(id_)) return false;
        ended_ = true;
        if (char* error = taxi_fetch_error(id_)) {
            error_ = error;
            free(error);
            if (error_.empty()) error_ = "the fetch failed";
        } else {
            // The bytes go straight into the string's own buffer, so it must be sized first; zero
            // bytes in the body are kept.
            body_.resize(static_cast<size_t>(taxi_fetch_length(id_)));
            if (!body_.empty()) taxi_fetch_copy(id_, body_.data());
        }
        // Frees the page's copy at once, and the cleared number keeps the destructor from ending
        // the fetch again.
        taxi_fetch_end(id_);
        id_ = 0;
        return true;
    }
    const std::string& Error() const override { return error_; }
    const std::string& Body() const override { return body_; }

private:
    int id_ = 0;
    bool ended_ = false;
    std::string error_, body_;
};

}  // namespace

// A refused scheme gives a download that has already ended, so the caller learns of it through
// Poll and Error like any other failure.
std::unique_ptr<Download> FetchDownloader::Begin(const std::string& url,
                                                 const FetchLimits& limits) {
    const std::string scheme = AddressScheme(url);
    if (scheme != "http" && scheme != "https") {
        return std::make_unique<BrowserDownload>("the browser fetches only http and https: " + url);
    }
    // The script reads the address before its first wait, hence before this call returns, so url
    // need not outlive it.
    return std::make_unique<BrowserDownload>(
        taxi_fetch_begin(url.c_str(), limits.totalSeconds, static_cast<double>(limits.maxBytes),
                         static_cast<double>(limits.lowSpeedBytes), limits.lowSpeedSeconds));
}

}  // namespace taxi::web
