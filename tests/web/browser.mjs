// What the browser test and the browser benchmark share: a static file server on 127.0.0.1
// for the web build's folder, and headless Chromium from the machine (never downloaded),
// with a fresh profile unless one is given.
import { spawnSync } from "node:child_process";
import { createReadStream, mkdtempSync, statSync, existsSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize, sep } from "node:path";
import puppeteer from "puppeteer-core";

const types = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
};

// Serves `folder` as any static file server would; resolves to { url, close }. `extra`, when
// given, may answer a request first (returning true when it did).
export function serve(folder, extra = null) {
    const server = createServer((request, response) => {
        if (extra && extra(request, response)) return;
        let path = decodeURIComponent(new URL(request.url, "http://x").pathname);
        if (path.endsWith("/")) path += "index.html";
        const file = normalize(join(folder, path));
        if (!file.startsWith(normalize(folder) + sep) || !existsSync(file) ||
            !statSync(file).isFile()) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, {
            "Content-Type": types[extname(file)] || "application/octet-stream",
            "Content-Length": statSync(file).size,
            "Cache-Control": "no-store",
        });
        createReadStream(file).pipe(response);
    });
    return new Promise((resolve) => {
        server.listen(0, "127.0.0.1", () => {
            resolve({
                url: `http://127.0.0.1:${server.address().port}/`,
                close: () => new Promise((done) => server.close(done)),
            });
        });
    });
}

// The browser: $TAXI_CHROMIUM, else chromium (or chromium-browser) on the PATH.
export function findChromium() {
    if (process.env.TAXI_CHROMIUM) return process.env.TAXI_CHROMIUM;
    for (const name of ["chromium", "chromium-browser"]) {
        const found = spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" });
        if (found.status === 0 && found.stdout.trim()) return found.stdout.trim();
    }
    throw new Error("no chromium on the PATH (set TAXI_CHROMIUM to the browser)");
}

// Headless Chromium on a profile folder (a fresh one by default). The sandbox is left out
// only for root, which Chromium refuses to sandbox.
export async function launch(profile = mkdtempSync(join(tmpdir(), "taxi-chromium-"))) {
    const args = [
        "--headless",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        // WebGL without a graphics processor: the processor draws it.
        "--enable-unsafe-swiftshader",
        `--user-data-dir=${profile}`,
    ];
    if (typeof process.geteuid === "function" && process.geteuid() === 0) {
        args.push("--no-sandbox");
    }
    const browser = await puppeteer.launch({
        executablePath: findChromium(),
        headless: true,
        args,
        ignoreDefaultArgs: ["--user-data-dir"],
        defaultViewport: null,
    });
    return { browser, profile };
}

// A phone-shaped page: a portrait viewport with touch, `scale` device pixels a page pixel.
export async function phonePage(browser, width = 360, height = 640, scale = 1) {
    const page = await browser.newPage();
    await page.setViewport({ width, height, deviceScaleFactor: scale, isMobile: true,
                             hasTouch: true });
    return page;
}

// Collects the page's console: `lines` (every text) and `events` (the trace's JSON objects).
export function watchConsole(page) {
    const seen = { lines: [], events: [], errors: [] };
    page.on("console", (message) => {
        const text = message.text();
        seen.lines.push(text);
        if (text.startsWith("{")) {
            try {
                seen.events.push(JSON.parse(text));
            } catch {
                // Not a trace line.
            }
        }
    });
    page.on("pageerror", (error) => seen.errors.push(String(error)));
    return seen;
}

// Waits until `test()` holds, looking every 50 ms; fails after `seconds` with `what`.
export async function until(test, seconds, what) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
        const value = await test();
        if (value) return value;
        if (Date.now() > end) throw new Error(`timed out after ${seconds} s waiting for ${what}`);
        await new Promise((r) => setTimeout(r, 50));
    }
}
