// The web build in headless Chromium beside its floor (bench/web/Floor.cpp, the least page
// that shows frames the same way): the download's size, raw and gzipped; the time from
// navigation to the first frame shown, over fresh profiles; the work of a frame and the
// frame rate, in the main menu and while driving, with the ground drawn as polygons (the web
// build's way) and painted in rows (the desktop's), on a 360 x 640 page at 1 and 3 device
// pixels a page pixel (a phone's screen). Usage: node page_bench.mjs BUILD_FOLDER [RUNS]
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { launch, phonePage, serve, until, watchConsole } from "../../tests/web/browser.mjs";

const folder = process.argv[2];
const runs = Number(process.argv[3] || 5);
if (!folder) {
    console.error("usage: node page_bench.mjs BUILD_FOLDER [RUNS]");
    process.exit(2);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const percentile = (v, p) => [...v].sort((a, b) => a - b)[Math.min(v.length - 1,
                                                                   Math.floor(v.length * p))];
const fixed = (v, n = 1) => v.toFixed(n);

// Sizes.
let raw = 0, zipped = 0;
console.log("file             raw bytes   gzipped (level 6)");
for (const name of ["index.html", "index.js", "index.wasm", "index.data"]) {
    const bytes = readFileSync(join(folder, name));
    const z = gzipSync(bytes, { level: 6 }).length;
    raw += bytes.length;
    zipped += z;
    console.log(`${name.padEnd(16)} ${String(bytes.length).padStart(9)}   ${String(z).padStart(9)}`);
}
console.log(`${"all".padEnd(16)} ${String(raw).padStart(9)}   ${String(zipped).padStart(9)}`);

const server = await serve(folder);

// Frames per second of the page's animation frames over `ms`.
async function frameRate(page, ms) {
    return page.evaluate((ms) => new Promise((resolve) => {
        let frames = 0;
        const start = performance.now();
        const tick = () => {
            ++frames;
            if (performance.now() - start < ms) requestAnimationFrame(tick);
            else resolve(frames / ((performance.now() - start) / 1000));
        };
        requestAnimationFrame(tick);
    }), ms);
}

async function firstFrame(address) {
    const { browser } = await launch();
    try {
        const page = await phonePage(browser);
        const seen = watchConsole(page);
        await page.goto(address);
        const window = await until(() => seen.events.find((e) => e.ev === "window"), 60,
                                   "the first frame");
        return window.startup_ms;
    } finally {
        await browser.close();
    }
}

async function frames(page, seen, ms) {
    const from = seen.events.length;
    const fps = await frameRate(page, ms);
    const work = seen.events.slice(from).filter((e) => e.ev === "frame").map((e) => e.work_ms);
    return { fps, work, triangles: seen.events.slice(from).filter((e) => e.ev === "frame")
                                                         .map((e) => e.triangles ?? 0) };
}

function report(what, r) {
    console.log(`${what.padEnd(39)} work median ${fixed(median(r.work), 2)} ms, p95 ` +
                `${fixed(percentile(r.work, 0.95), 2)} ms over ${r.work.length} frames; ` +
                `${fixed(r.fps)} frames/s` +
                (r.triangles.some((t) => t > 0) ? `; ${median(r.triangles)} triangles` : ""));
}

const game = [], floor = [];
for (let i = 0; i < runs; ++i) {
    game.push(await firstFrame(`${server.url}?trace&seed=1`));
    floor.push(await firstFrame(`${server.url}bench/floor.html`));
}
console.log(`navigation to first frame (median of ${runs} fresh profiles): game ` +
            `${fixed(median(game))} ms (${game.map((v) => fixed(v, 0)).join(", ")}), floor ` +
            `${fixed(median(floor))} ms (${floor.map((v) => fixed(v, 0)).join(", ")})`);

const { browser } = await launch();
try {
    const floorPage = await phonePage(browser);
    const floorSeen = watchConsole(floorPage);
    await floorPage.goto(`${server.url}bench/floor.html`);
    await until(() => floorSeen.events.find((e) => e.ev === "window"), 60, "the floor's frame");
    await sleep(1000);
    report("floor (one fill, present)", await frames(floorPage, floorSeen, 4000));
    await floorPage.close();

    for (const [ground, query, scale] of [["polygons", "", 1], ["rows", "&ground=rows", 1],
                                          ["polygons", "", 3], ["rows", "&ground=rows", 3]]) {
        const page = await phonePage(browser, 360, 640, scale);
        const seen = watchConsole(page);
        await page.goto(`${server.url}?trace&frametimes&seed=1${query}`);
        await until(() => seen.events.find((e) => e.ev === "scene" && e.index === 1), 60,
                    "the menu");
        await sleep(1500);
        report(`game ${scale}x, main menu, ground ${ground}`, await frames(page, seen, 4000));
        const popup = seen.events.find((e) => e.ev === "active" &&
                                              e.object === "Canvas/MainMenu/RatePopup" && e.value);
        if (popup) {
            await page.touchscreen.tap(180, 460);
            await sleep(500);
        }
        await page.touchscreen.tap(180, 390);
        await sleep(300);
        await page.touchscreen.touchStart(180, 300);
        await sleep(500);
        report(`game ${scale}x, driving, ground ${ground}`, await frames(page, seen, 4000));
        await page.touchscreen.touchEnd();
        await page.close();
    }
} finally {
    await browser.close();
    await server.close();
}
