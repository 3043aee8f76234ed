// The web build in headless Chromium, played with touch on a phone-sized page: the splash
// and then the main menu are drawn (not blank, not the same picture), a store page opens in
// a new tab, sound starts with the first touch, a tap on play and a held finger drive the car
// (its dumps in the console trace move), a hidden page stops the game and its sound and saves
// the store, the car is driven through the first level, a rewarded video plays over the game
// to its end, and after a reload the saved level number is the one the level left. Usage: node page_test.mjs BUILD_FOLDER [SCREENSHOT_FOLDER]
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { launch, phonePage, serve, until, watchConsole } from "./browser.mjs";
import { colourCount, decodePng, differingShare } from "./png.mjs";

const folder = process.argv[2];
const shots = process.argv[3] || null;
if (!folder) {
    console.error("usage: node page_test.mjs BUILD_FOLDER [SCREENSHOT_FOLDER]");
    process.exit(2);
}
if (shots) mkdirSync(shots, { recursive: true });

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const step = (text) => console.log(`page test: ${text}`);

// Where the main menu's controls are on a 360 x 640 page (the 720 x 1280 view at half size).
const kPlay = [180, 390];
const kNotNow = [180, 460];
const kRoad = [180, 300];
const kOk = [180, 190];
const kNext = [180, 475];
const kRateUs = [97, 555];
const kDouble = [180, 382];

async function screenshot(page, name) {
    const png = await page.screenshot({ type: "png" });
    if (shots) writeFileSync(join(shots, `${name}.png`), png);
    return decodePng(png);
}

function position(dump) {
    assert.ok(dump && Array.isArray(dump.position), `a dump with a position: ${JSON.stringify(dump)}`);
    return dump.position;
}

async function dumpCar(page, seen) {
    const before = seen.events.filter((e) => e.ev === "dump").length;
    await page.evaluate(() => Module.taxiDump("Car"));
    await until(() => seen.events.filter((e) => e.ev === "dump").length > before, 5, "the car's dump");
    return seen.events.filter((e) => e.ev === "dump").at(-1);
}

const server = await serve(folder);
const { browser } = await launch();
try {
    const page = await phonePage(browser);
    let seen = watchConsole(page);
    const address = `${server.url}?trace&seed=1`;
    await page.goto(address);

    // The splash, then the main menu.
    await until(() => seen.events.find((e) => e.ev === "window"), 60, "the first frame");
    const window = seen.events.find((e) => e.ev === "window");
    assert.equal(window.renderer, "opengles2");
    assert.deepEqual(window.box, [0, 0, 360, 640]);
    await sleep(300);
    const splash = await screenshot(page, "splash");
    assert.ok(colourCount(splash) > 20, "the splash is drawn, not a blank page");
    await until(() => seen.events.find((e) => e.ev === "scene" && e.index === 1), 30, "the game scene");
    await sleep(1200);
    const menu = await screenshot(page, "menu");
    assert.ok(colourCount(menu) > 50, "the main menu is drawn, not a blank page");
    assert.ok(differingShare(splash, menu) > 0.3, "the main menu is not the splash");
    step("splash and main menu drawn");

    // The rate-for-coins popup, when it shows, is closed first.
    const popup = (value) => seen.events.find(
        (e) => e.ev === "active" && e.object === "Canvas/MainMenu/RatePopup" && e.value === value);
    if (await until(() => popup(true), 3, "").catch(() => false)) {
        await page.touchscreen.tap(...kNotNow);
        await until(() => popup(false), 5, "the rate popup to close");
    }

    // A store page opens in a new tab, the game's page left as it is.
    const tabOpened = browser.waitForTarget((t) => t.url().startsWith("https://"),
                                            { timeout: 10000 });
    await page.touchscreen.tap(...kRateUs);
    const open = await until(() => seen.events.find((e) => e.ev === "open"), 5,
                             "the store page to be handed over");
    const tab = await tabOpened;
    assert.equal(tab.url(), open.url, "the new tab shows the store page");
    assert.ok(seen.events.every((e) => e.ev !== "error"), "the tab opened without an error");
    const tabPage = await tab.page();
    if (tabPage) await tabPage.close();
    await page.bringToFront();
    step(`a store page opened in a new tab (${open.url})`);

    const before = position(await dumpCar(page, seen));
    await page.touchscreen.tap(...kPlay);
    await sleep(500);
    const sound = await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext &&
                                            Module.SDL2.audioContext.state);
    assert.equal(sound, "running", "sound starts with the first touches");
    await page.touchscreen.touchStart(...kRoad);
    await sleep(3000);
    const after = position(await dumpCar(page, seen));
    const moved = Math.hypot(after[0] - before[0], after[2] - before[2]);
    assert.ok(moved > 2, `the held finger drives the car (moved ${moved.toFixed(2)})`);
    step(`the car drove ${moved.toFixed(1)} units in 3 s of holding`);
    await screenshot(page, "driving");

    // A hidden page (another tab, a locked phone) stops the game and its sound, saves the
    // store, and lets the finger go; game time does not jump over the time away.
    const setHidden = (hidden) => page.evaluate((hidden) => {
        Object.defineProperty(document, "visibilityState", { configurable: true,
                                                             get: () => hidden ? "hidden" : "visible" });
        Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
        document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
    const savesBefore = await page.evaluate(() => Module.taxiStore.saves);
    await setHidden(true);
    await sleep(200);
    const away = await dumpCar(page, seen);
    await sleep(1500);
    const stillAway = await dumpCar(page, seen);
    assert.deepEqual(position(stillAway), position(away), "no frame runs while the page is hidden");
    assert.equal(stillAway.t, away.t, "no game time passes while the page is hidden");
    assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), "suspended",
                 "no sound while the page is hidden");
    await until(() => page.evaluate((n) => Module.taxiStore.saves > n, savesBefore), 5,
                "the store to be saved as the page is hidden");
    await setHidden(false);
    await sleep(500);
    const back = await dumpCar(page, seen);
    assert.ok(back.t > away.t && back.t - away.t < 1.0,
              `the game carries on where it was (game time ${away.t} then ${back.t})`);
    assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), "running",
                 "the sound comes back with the page");
    step("a hidden page stops the game and its sound, and saves the store");
    await page.touchscreen.touchEnd();
    await page.touchscreen.touchStart(...kRoad);

    // Driven until the first level is done. The car halts at each passenger and
    // moves off at a new press, so the finger is lifted and put down again every two seconds;
    // a passenger's message is closed with its OK as it shows.
    const levelDone = () => seen.events.find((e) => e.ev === "pref" && e.key === "LevelNumber");
    let messages = 0;
    const messageShown = () => seen.events.filter((e) => e.ev === "active" &&
        e.object === "Canvas/GesturePanel" && e.value === true).length > messages;
    const end = Date.now() + 120000;
    const complete = () => seen.events.find((e) => e.ev === "active" &&
        e.object === "Canvas/GameCompleteScreen" && e.value === true);
    for (let held = 0; !complete(); held += 100) {
        if (Date.now() > end) {
            await screenshot(page, "not-done");
            const told = seen.events.filter((e) => ["active", "text", "pref", "contact", "scene",
                                                     "error", "log"].includes(e.ev) &&
                                                    !/Props|Lane/.test(e.object || ""));
            console.log(told.slice(-25).map((e) => JSON.stringify(e)).join("\n"));
            assert.fail("the first level is done within two minutes of driving");
        }
        if (messageShown()) {
            ++messages;
            await page.touchscreen.touchEnd();
            await sleep(300);
            if (messages === 1) await screenshot(page, "message");
            await page.touchscreen.tap(...kOk);
            await sleep(200);
            await page.touchscreen.touchStart(...kRoad);
            held = 0;
        } else if (held >= 2000) {
            await page.touchscreen.touchEnd();
            await sleep(150);
            await page.touchscreen.touchStart(...kRoad);
            held = 0;
        }
        await sleep(100);
    }
    await page.touchscreen.touchEnd();
    await sleep(500);
    const levelDoneShot = await screenshot(page, "level-done");

    // A rewarded video plays over the game in the page and, watched to its end, pays.
    const results = () => seen.events.filter((e) => e.ev === "ad" && e.what === "result");
    await page.touchscreen.tap(...kDouble);
    await until(() => seen.events.find((e) => e.ev === "ad" && e.what === "show"), 5,
                "a video to be asked for");
    await sleep(2000);
    const video = await screenshot(page, "video");
    assert.ok(colourCount(video) > 20, "the video is drawn");
    assert.ok(differingShare(video, levelDoneShot) > 0.3, "the video covers the game");
    const result = await until(() => results()[0], 20, "the video to end");
    assert.equal(result.outcome, "finished");
    const money = () => seen.events.filter((e) => e.ev === "text" &&
        e.object === "Canvas/GameCompleteScreen/Panel/Money").map((e) => e.value);
    await until(() => money().includes("$80"), 5, "the fare to be doubled");
    assert.deepEqual(money().slice(0, 1), ["$40"]);
    step(`a rewarded video played in the page (${result.network} network) and doubled the fare`);
    await sleep(1500);
    await screenshot(page, "after-video");
    await page.touchscreen.tap(...kNext);
    const level = await until(levelDone, 10, "the next level to be saved");
    assert.equal(level.int, 1);
    const saves = await page.evaluate(() => Module.taxiStore.saves);
    await until(() => page.evaluate((n) => Module.taxiStore.saves > n && !Module.taxiStore.saving,
                                    saves), 10, "the store to be saved in the browser");
    step("the first level is done and saved");

    // A reload finds the level number kept.
    const firstErrors = seen.errors;
    page.removeAllListeners("console");
    page.removeAllListeners("pageerror");
    seen = watchConsole(page);
    await page.reload();
    const shown = await until(() => seen.events.find(
        (e) => e.ev === "text" && e.object === "Canvas/GamePlay/TopBar/CurrentLevel"), 60,
        "the level number after the reload");
    assert.equal(shown.value, "1", "the saved level number is kept over a reload");
    step("after a reload the game is at level 1");
    assert.deepEqual([...firstErrors, ...seen.errors], [], "no script errors");
    console.log("page test: passed");
} finally {
    await browser.close();
    await server.close();
}
