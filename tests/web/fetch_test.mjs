// The browser's download facility (web::FetchDownloader, run by tests/web/FetchProbe.cpp in
// headless Chromium) against a local server: bodies, HTTP errors, redirects, the size cap with
// and without a length announced, the whole-time limit, the low-speed limit, refused schemes,
// a closed port and a fetch cancelled while under way.
// Usage: node fetch_test.mjs BUILD_FOLDER
import assert from "node:assert/strict";
import { launch, phonePage, serve, until, watchConsole } from "./browser.mjs";

const folder = process.argv[2];
if (!folder) {
    console.error("usage: node fetch_test.mjs BUILD_FOLDER");
    process.exit(2);
}

const timers = new Set();
function probe(request, response) {
    const path = new URL(request.url, "http://x").pathname;
    if (!path.startsWith("/probe/")) return false;
    const what = path.slice("/probe/".length);
    const keep = (t) => (timers.add(t), t);
    switch (what) {
        case "text":
            response.writeHead(200, { "Content-Type": "text/plain" }).end("LoadAd = YES\n");
            break;
        case "empty":
            response.writeHead(200, { "Content-Length": 0 }).end();
            break;
        case "error":
            response.writeHead(500).end("down");
            break;
        case "redirect":
            response.writeHead(302, { Location: "/probe/text" }).end();
            break;
        case "long":
            response.writeHead(200, { "Content-Length": 5000 }).end("x".repeat(5000));
            break;
        case "long-chunked":
            response.writeHead(200);
            response.write("y".repeat(800));
            keep(setTimeout(() => response.end("y".repeat(800)), 100));
            break;
        case "endless": {
            response.writeHead(200);
            const t = keep(setInterval(() => response.write("z".repeat(10)), 20));
            request.on("close", () => clearInterval(t));
            break;
        }
        case "trickle": {
            response.writeHead(200);
            const t = keep(setInterval(() => response.write("."), 200));
            request.on("close", () => clearInterval(t));
            break;
        }
        default:
            response.writeHead(404).end();
    }
    return true;
}

const server = await serve(folder, probe);
const { browser } = await launch();
try {
    const page = await phonePage(browser);
    const seen = watchConsole(page);
    await page.goto(`${server.url}tests/fetch.html`);
    await until(() => seen.events.find((e) => e.done), 30, "every fetch to end");
    const outcome = Object.fromEntries(seen.events.filter((e) => e.case).map((e) => [e.case, e]));
    const expectError = (name, pattern) => {
        assert.ok(outcome[name], `${name}: reported`);
        assert.match(outcome[name].error || "", pattern, `${name}: ${JSON.stringify(outcome[name])}`);
    };
    assert.equal(outcome.text.body, "LoadAd = YES\n");
    assert.equal(outcome.text.bytes, 13);
    assert.equal(outcome.empty.bytes, 0);
    assert.equal(outcome.empty.error, undefined);
    expectError("missing", /HTTP status 404/);
    expectError("server error", /HTTP status 500/);
    assert.equal(outcome.redirected.body, "LoadAd = YES\n");
    expectError("long announced", /longer than 1000 bytes/);
    expectError("long unannounced", /longer than 1000 bytes/);
    expectError("endless", /timed out after 1 s/);
    expectError("trickle", /slower than 1000 bytes a second/);
    expectError("not http", /only http and https/);
    expectError("file", /only http and https/);
    expectError("closed port", /.+/);
    assert.equal(outcome.cancelled.cancelled, true);
    assert.equal(Object.keys(outcome).length, 13, "one line a case, none after a cancel");
    assert.deepEqual(seen.errors, [], "no script errors");
    console.log("fetch test: passed");
} finally {
    for (const t of timers) clearInterval(t);
    await browser.close();
    server.closeAll?.();
    await server.close();
}
