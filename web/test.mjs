// The browser build's end-to-end test: the page in Chromium on a phone-sized touch screen, played
// with fingers. `node web/test.mjs BUILD_DIR SHOT_DIR [FLOOR_DIR]`; COREFALL_WEB_NPM names the folder
// that holds node_modules/playwright-core; FLOOR_DIR, the same page with a module that only clears a
// frame (make web's build/web-floor), is timed beside the game. Fails on any page error, console
// error or late network request.
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { delimiter, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";
import { serve } from "./serve.mjs";

const require = createRequire(join(resolve(process.env.COREFALL_WEB_NPM || "."), "/"));
const { chromium } = require("playwright-core");

const buildDir = resolve(process.argv[2] || "build/web");
const shotDir = resolve(process.argv[3] || "build/web-test");
const floorDir = process.argv[4] ? resolve(process.argv[4]) : null;
mkdirSync(shotDir, { recursive: true });

const MiB = 1024 * 1024;
const SizeBudget = 3 * MiB;        // gzipped, everything the page loads
const FirstFrameGoalMs = 1500;     // navigation start to the first interactive frame: reported, not checked
const Phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
}
function step(text) { console.log(`---- ${text}`); }
function reportErrors(watch) {
  const counts = new Map();
  for (const e of watch.errors) counts.set(e, (counts.get(e) || 0) + 1);
  check(counts.size === 0, "no page error and no console error");
  for (const [e, n] of counts) console.log(`     ${e}${n > 1 ? ` (${n} times)` : ""}`);
}

function findChromium() {
  for (const dir of (process.env.PATH || "").split(delimiter))
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
      const p = join(dir, name);
      if (existsSync(p)) return p;
    }
  throw new Error("no chromium on PATH");
}

// The browser's own fetches for its install and tab UI (the manifest, the icons, the worker's
// update check): not the game's, so not "late" requests.
const BrowserOwn = /\/(manifest\.webmanifest|icon-[a-z0-9-]+\.png|sw\.js)$/;

// The error and network watch over one page of the game; `server`: the score server's address,
// the one other place the page may ask.
async function watchPage(page, origin, { allowErrors = [], beforeLoad, server } = {}) {
  const watch = { errors: [], lateRequests: [], loaded: false, consoleLines: [] };
  page.on("pageerror", (e) => watch.errors.push(`page error: ${e.message}`));
  page.on("console", (m) => {
    watch.consoleLines.push(`${m.type()}: ${m.text()}`);
    if (m.type() === "error" && !allowErrors.some((re) => re.test(m.text()))) watch.errors.push(`console error: ${m.text()}`);
  });
  page.on("request", (r) => {
    if (!r.url().startsWith(origin) && !r.url().startsWith("data:") && !(server && r.url().startsWith(server + "/")))
      watch.errors.push(`request off the page's server: ${r.url()}`);
    if (watch.loaded && !BrowserOwn.test(new URL(r.url()).pathname)) watch.lateRequests.push(r.url());
  });
  if (beforeLoad) await page.addInitScript(beforeLoad.fn, beforeLoad.arg);
  return watch;
}

// One browser page of the game in a context of its own.
async function openGame(browser, origin, options = {}) {
  const context = await browser.newContext(Phone);
  const page = await context.newPage();
  return { context, page, watch: await watchPage(page, origin, options) };
}

async function load(page, origin, watch, query = "") {
  watch.loaded = false;
  await page.goto(origin + "/" + query, { waitUntil: "load" });
  await page.waitForFunction(() => window.corefallReadyAt !== undefined, null, { timeout: 15000 });
  watch.loaded = true;
  return page.evaluate(() => window.corefallReadyAt);
}

const state = (page) => page.evaluate(() => window.corefallState());

async function waitFor(page, what, test, timeout = 8000) {
  const end = Date.now() + timeout;
  let s;
  while (Date.now() < end) {
    s = await state(page);
    if (s && test(s)) return s;
    await page.waitForTimeout(50);
  }
  throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(s)}`);
}

// Screen pixels of the game (top-left origin) to CSS pixels of the page.
async function toPage(page, s, x, y) {
  const box = await page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  return { x: box.left + (x * box.width) / s.width, y: box.top + (y * box.height) / s.height };
}

// `at` is where down the button to tap, as a fraction of its height: the map's tall entries reach
// under the buttons at the foot of the screen.
async function tapButton(page, name, { mouse = false, at = 0.5 } = {}) {
  const s = await waitFor(page, `button ${name}`, (st) => st.buttons.some((b) => b.name === name));
  const b = s.buttons.find((x) => x.name === name);
  const p = await toPage(page, s, b.x + b.w / 2, b.y + b.h * at);
  if (mouse)
    await page.mouse.click(p.x, p.y, { delay: 30 });
  else
    await page.touchscreen.tap(p.x, p.y);
  await page.waitForTimeout(120);
}

// Fractions of the canvas, through the browser's own touch events.
async function tapAt(page, fx, fy) {
  const s = await state(page);
  const p = await toPage(page, s, fx * s.width, fy * s.height);
  await page.touchscreen.tap(p.x, p.y);
  await page.waitForTimeout(120);
}

async function swipe(page, cdp, from, to, steps = 10) {
  const s = await state(page);
  const a = await toPage(page, s, from[0] * s.width, from[1] * s.height);
  const b = await toPage(page, s, to[0] * s.width, to[1] * s.height);
  const point = (t) => [{ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point(0) });
  for (let i = 1; i <= steps; ++i) {
    await page.waitForTimeout(16);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: point(i / steps) });
  }
  await page.waitForTimeout(16);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await page.waitForTimeout(150);
}

async function pageDoesNotMove(page) {
  return page.evaluate(() => ({
    scrollX: window.scrollX, scrollY: window.scrollY, scale: window.visualViewport ? window.visualViewport.scale : 1,
  }));
}

// Level 2 teaches as it goes: its tutorial popups are read and closed as a player would.
async function closeTutorials(page, options) {
  for (let i = 0; i < 6; ++i) {
    const s = await state(page);
    if (!s.buttons.some((b) => b.name === "GotIt")) return;
    await tapButton(page, "GotIt", options);
    await page.waitForTimeout(200);
  }
}

// A player who has come as far as level 2 (the map opens levels one by one): seeded once per tab.
const ReachedLevel2 = {
  fn: () => {
    if (sessionStorage.getItem("seeded")) return;
    sessionStorage.setItem("seeded", "1");
    localStorage.setItem("corefall/MaxOpenedLevel", "i:2");
    const done = (id) => ({ LevelId: id, PointsCollected: 100, HexesCleaned: 50, Completed: true });
    localStorage.setItem("corefall/completedLevels", "s:" + JSON.stringify({ Items: [done(0), done(1)] }));
  },
};

// What the game keeps in localStorage, and its level results by level id.
const storedOf = (page) => page.evaluate(() => Object.fromEntries(Object.entries(localStorage).filter(([k]) => k.startsWith("corefall/"))));
async function resultsOf(page) {
  const raw = await page.evaluate(() => localStorage.getItem("corefall/completedLevels"));
  return Object.fromEntries((raw ? JSON.parse(raw.slice(2)).Items || [] : []).map((r) => [r.LevelId, r]));
}
const completedOf = (results) => Object.values(results).filter((r) => r.Completed).map((r) => r.LevelId).sort((a, b) => a - b);
const playsOf = async (page) => Number(((await storedOf(page))["corefall/ProfilePlayedTimes"] || "i:0").slice(2));

// The levels the map offers (it opens the level after each completed one), read off the map.
async function mapLevels(page) {
  await tapButton(page, "PlayButton");
  const s = await waitFor(page, "the level list", (st) => st.scene === "level_simple_select" && st.buttons.some((b) => b.name.startsWith("Level ")));
  return s.buttons.filter((b) => b.name.startsWith("Level ")).map((b) => Number(b.name.slice(6))).sort((a, b) => a - b);
}

// In a page opened at "?debug-state=won" (the tester's aid), a level opened from the map ends won at
// once, through the game's own end of a run: the result is stored as a player's win is.
async function winLevel(page, id) {
  await tapButton(page, `Level ${id}`, { at: 0.2 });
  await waitFor(page, `level ${id} won`, (st) => st.scene === "main" && st.gameOver, 10000);
  const end = Date.now() + 5000;
  while (Date.now() < end && !((await resultsOf(page))[id] || {}).Completed) await page.waitForTimeout(50);
}

// Back from a level's end to the map, through its popup.
async function toMap(page) {
  // The end of a run plays out for several seconds before its popup opens.
  await waitFor(page, "the level's end popup", (st) => st.buttons.some((b) => b.name === "MapButton"), 25000);
  await tapButton(page, "MapButton");
  await waitFor(page, "the level list", (st) => st.scene === "level_simple_select");
}

// The service worker's view of the page: active, in control, and what its caches hold.
const workerOf = (page) => page.evaluate(async () => {
  const r = await Promise.race([navigator.serviceWorker.ready, new Promise((ok) => setTimeout(ok, 10000))]);
  // Ready comes with an active worker that may still be activating (the page registers it only
  // once the game is on screen).
  if (r && r.active && r.active.state === "activating")
    await Promise.race([new Promise((ok) => r.active.addEventListener("statechange", ok, { once: true })),
                        new Promise((ok) => setTimeout(ok, 10000))]);
  if (!navigator.serviceWorker.controller)
    await Promise.race([new Promise((ok) => navigator.serviceWorker.addEventListener("controllerchange", ok, { once: true })),
                        new Promise((ok) => setTimeout(ok, 10000))]);
  const keys = await caches.keys();
  const files = {};
  for (const k of keys) files[k] = (await (await caches.open(k)).keys()).map((q) => new URL(q.url).pathname);
  return { state: r && r.active && r.active.state, controlled: !!navigator.serviceWorker.controller, keys, files };
});

// From the main screen: the endless level "Endless Tide", dropping every shape at once until the
// run is over.
async function playEndlessRun(page) {
  await tapButton(page, "PlayButton");
  await waitFor(page, "the level list", (st) => st.scene === "level_simple_select");
  await tapButton(page, "EndlessButton");
  await tapButton(page, "Level 26");
  let st = await waitFor(page, "the endless level", (x) => x.scene === "main" && x.piece);
  for (let i = 0; i < 150 && !st.gameOver; ++i) {
    if (st.buttons.some((b) => b.name === "GotIt")) await closeTutorials(page);  // a one-time hint
    await page.keyboard.press("Space");
    await page.waitForTimeout(100);
    st = await state(page);
  }
  return waitFor(page, "the endless run's end", (x) => x.gameOver, 20000);
}

// A real score server on a throwaway PostgreSQL cluster (server/with_postgres.sh), built by the
// desktop build in build/release (or COREFALL_SERVER_BIN_DIR), letting the page's origin through
// CORS. { url, stop } or { skipped: why }.
async function startScoreServer(pageOrigin) {
  const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
  const bin = resolve(process.env.COREFALL_SERVER_BIN_DIR || join(root, "build/release"));
  const program = join(bin, "corefall-server"), replayer = join(bin, "corefall-replay");
  if (!existsSync(program) || !existsSync(replayer)) return { skipped: `${program} is not built (make build-release)` };
  const child = spawn(join(root, "server/with_postgres.sh"),
    ["sh", "-c", 'exec "$0" --database "$COREFALL_TEST_DATABASE" "$@"', program, "--levels", join(root, "data/levels.xml"),
     "--replayer", replayer, "--replay-workers", "2", "--allow-origin", pageOrigin],
    { detached: true, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  const exited = new Promise((done) => child.on("exit", (code) => done(code)));
  const listening = new Promise((done) => {
    const read = (chunk) => {
      output += chunk;
      const m = /listening on ([\d.]+):(\d+)/.exec(output);
      if (m) done(`http://${m[1]}:${m[2]}`);
    };
    child.stdout.on("data", read);
    child.stderr.on("data", read);
  });
  const first = await Promise.race([listening, exited.then((code) => ({ code })),
    new Promise((done) => setTimeout(() => done({ code: "timeout" }), 30000))]);
  // The whole group: the script, the server under it (the cluster is stopped by the script's trap).
  const stop = async () => {
    try { process.kill(-child.pid, "SIGTERM"); } catch {}
    await Promise.race([exited, new Promise((done) => setTimeout(done, 20000))]);
  };
  if (typeof first === "string") return { url: first, stop };
  await stop();
  if (first.code === 77) return { skipped: output.trim() };
  throw new Error(`the score server did not start (${first.code}): ${output}`);
}

// ------------------------------------------------------------------------------------------------------
const server = await serve(buildDir);
const origin = `http://127.0.0.1:${server.address().port}`;
const floorServer = floorDir ? await serve(floorDir) : null;
const floorOrigin = floorServer ? `http://127.0.0.1:${floorServer.address().port}` : null;
// corefall.test: a name for this machine that is not loopback's own, as a real site's would be.
const args = ["--host-resolver-rules=MAP corefall.test 127.0.0.1", "--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--mute-audio", "--autoplay-policy=user-gesture-required"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");  // Chromium's sandbox refuses root
// Playwright lets pages play sound without a gesture; a phone does not.
const browser = await chromium.launch({
  executablePath: findChromium(), headless: true, args, ignoreDefaultArgs: ["--autoplay-policy=no-user-gesture-required"],
});
let exitCode = 1;
try {
  // Sizes ------------------------------------------------------------------------------------------------
  step("sizes");
  let total = 0;
  for (const f of ["index.html", "corefall.js", "corefall.wasm"]) {
    const raw = statSync(join(buildDir, f)).size;
    const gz = gzipSync(readFileSync(join(buildDir, f)), { level: 9 }).length;
    total += gz;
    console.log(`size ${f}: ${(raw / 1024).toFixed(0)} KiB, ${(gz / 1024).toFixed(0)} KiB gzipped`);
  }
  check(total <= SizeBudget, `everything the page loads is ${(total / MiB).toFixed(2)} MiB gzipped (at most 3 MiB)`);
  // The offline copy: the page's files and what the browser fetches to install the app.
  let offlineCopy = total;
  for (const f of ["manifest.webmanifest", "sw.js", "icon-192.png", "icon-512.png", "icon-maskable-512.png"]) {
    const gz = gzipSync(readFileSync(join(buildDir, f)), { level: 9 }).length;
    offlineCopy += gz;
    console.log(`size ${f}: ${(statSync(join(buildDir, f)).size / 1024).toFixed(1)} KiB, ${(gz / 1024).toFixed(1)} KiB gzipped`);
  }
  check(offlineCopy <= SizeBudget, `the installed app with its icons is ${(offlineCopy / MiB).toFixed(2)} MiB gzipped (at most 3 MiB)`);

  // The first game frame beside a blank page's and the floor's (the same page whose module only
  // opens the game's window and clears it), each loaded afresh several times, interleaved (the
  // machine's load drifts), medians taken. One load of each comes first and is not counted: it
  // starts the browser's graphics and sound processes, which a phone's browser has running.
  step("first frame");
  const blankFrame = async () => {
    const ctx = await browser.newContext(Phone);
    const p = await ctx.newPage();
    await p.goto(origin + "/blank-page-for-timing", { waitUntil: "load" });
    const ms = await p.evaluate(() => new Promise((done) => requestAnimationFrame(() => done(performance.now()))));
    await ctx.close();
    return ms;
  };
  // The steps of one load, from navigation start: the script and the module downloaded, the module
  // compiled and instantiated (the game's main starts then), the first game frame.
  const StepTimes = () => {
    const t = (window.corefallSteps = {});
    const mark = (name, make) => function () { return make.apply(this, arguments).then((x) => { t[name] = performance.now(); return x; }); };
    if (WebAssembly.compileStreaming) WebAssembly.compileStreaming = mark("compiled", WebAssembly.compileStreaming);
    WebAssembly.compile = mark("compiled", WebAssembly.compile);
    WebAssembly.instantiate = mark("instantiated", WebAssembly.instantiate);
  };
  const gameFrame = async (at = origin) => {
    const { context, page, watch } = await openGame(browser, at, { beforeLoad: ReachedLevel2 });
    await page.addInitScript(StepTimes);
    const ready = await load(page, at, watch);
    const steps = await page.evaluate(() => {
      const end = (f) => (performance.getEntriesByType("resource").find((e) => e.name.endsWith("/" + f)) || {}).responseEnd;
      return { script: end("corefall.js"), module: end("corefall.wasm"), ...window.corefallSteps };
    });
    timingErrors.push(...watch.errors);
    await context.close();
    return { ...steps, ready };
  };
  const median = (xs) => {
    const v = xs.filter((x) => typeof x === "number").sort((a, b) => a - b);
    return v.length === 0 ? null : v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
  };
  const timingErrors = [];
  const warmUp = { blank: await blankFrame(), game: (await gameFrame()).ready };
  if (floorOrigin) warmUp.floor = (await gameFrame(floorOrigin)).ready;
  const Rounds = 7;
  const blanks = [], games = [], floors = [];
  const kinds = [() => blankFrame().then((ms) => blanks.push(ms)), () => gameFrame().then((g) => games.push(g))];
  if (floorOrigin) kinds.push(() => gameFrame(floorOrigin).then((g) => floors.push(g)));
  for (let i = 0; i < Rounds; ++i)
    // Which goes first turns round, so that none always follows another.
    for (let k = 0; k < kinds.length; ++k) await kinds[(i + k) % kinds.length]();
  const gameMs = median(games.map((g) => g.ready)), blankMs = median(blanks);
  const stepsOf = (loads) => Object.fromEntries(["script", "module", "compiled", "instantiated", "ready"].map((k) => [k, median(loads.map((g) => g[k]))]));
  const steps = stepsOf(games), floorSteps = floorOrigin ? stepsOf(floors) : null;
  const ms = (x) => (x == null ? "-" : x.toFixed(0));
  const stepLine = (s) => `script ${ms(s.script)}, module downloaded ${ms(s.module)}, compiled ${ms(s.compiled)}, ` +
    `instantiated and main started ${ms(s.instantiated)}, first frame ${ms(s.ready)} ms`;
  console.log(`first game frame after ${ms(gameMs)} ms, a blank page's after ${ms(blankMs)} ms` +
              (floorSteps ? `, the floor's (the page clearing one frame) after ${ms(floorSteps.ready)} ms` : "") +
              ` (medians of ${Rounds}; the uncounted first loads: ${ms(warmUp.game)} and ${ms(warmUp.blank)} ms)`);
  console.log(`     game loads ${games.map((g) => ms(g.ready)).join(" ")}; blank ${blanks.map(ms).join(" ")}` +
              (floorSteps ? `; floor ${floors.map((g) => ms(g.ready)).join(" ")}` : ""));
  console.log(`     game steps (medians, from navigation): ${stepLine(steps)}`);
  if (floorSteps) console.log(`     floor steps: ${stepLine(floorSteps)}`);
  mkdirSync(shotDir, { recursive: true });
  writeFileSync(join(shotDir, "first-frame.json"), JSON.stringify({
    game_ms: gameMs, blank_ms: blankMs, floor_ms: floorSteps ? floorSteps.ready : null, rounds: Rounds,
    game_loads_ms: games.map((g) => g.ready), blank_loads_ms: blanks, floor_loads_ms: floors.map((g) => g.ready),
    steps_ms: steps, floor_steps_ms: floorSteps, first_loads_ms: warmUp, gzip_bytes: total,
  }));
  // A figure to report, not a pass mark: a loaded machine must not fail the suite on timing.
  console.log(`first game frame goal ${FirstFrameGoalMs} ms: ${gameMs < FirstFrameGoalMs ? "met" : "missed"}`);
  check(timingErrors.length === 0, `no page error and no console error in the timed loads${timingErrors.length ? ": " + [...new Set(timingErrors)].join("; ") : ""}`);

  // First visit: main screen, map, level 2 played with fingers ------------------------------------------
  step("first visit");
  const { context, page, watch } = await openGame(browser, origin, { beforeLoad: ReachedLevel2 });
  const cdp = await context.newCDPSession(page);
  const readyMs = await load(page, origin, watch);
  console.log(`first interactive frame of the first visit after ${readyMs.toFixed(0)} ms`);
  let s = await waitFor(page, "the main screen", (st) => st.scene === "main_screen" && st.buttons.length > 0);
  const box = await page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { w: r.width, h: r.height, pw: document.getElementById("canvas").width, ph: document.getElementById("canvas").height };
  });
  check(box.w === 412 && box.h === 915, `the canvas fills the phone's screen (${box.w}x${box.h} CSS pixels)`);
  check(s.width === box.pw && s.height === box.ph && s.width >= 1000, `the game draws at the screen's pixels (${s.width}x${s.height})`);
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(shotDir, "main.png") });

  const audioBefore = await page.evaluate(() => window.corefallAudio());
  // Headless Chromium may let sound start without a gesture; a phone's browser waits for one.
  console.log(`note: the audio context before any touch: ${audioBefore}`);
  check(audioBefore.length === 1, "the game made its audio context");

  step("map");
  await tapButton(page, "PlayButton");
  const audioAfter = await page.waitForFunction(() => window.corefallAudio()[0] === "running", null, { timeout: 3000 })
    .then(() => "running", () => page.evaluate(() => String(window.corefallAudio())));
  check(audioAfter === "running", `the sound runs after the first touch (${audioAfter})`);
  s = await waitFor(page, "the level list", (st) => st.scene === "level_simple_select" && st.buttons.some((b) => b.name.startsWith("Level ")));
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(shotDir, "map.png") });
  check(s.buttons.some((b) => b.name === "Level 2"), "the map offers level 2");

  step("level 2");
  await tapButton(page, "Level 2");
  s = await waitFor(page, "level 2 in play", (st) => st.scene === "main" && st.piece);
  await closeTutorials(page);
  s = await waitFor(page, "a falling piece", (st) => st.piece && !st.paused);

  // Taps in the play zone move the piece: right half to the right, left half to the left.
  const x0 = s.piece.x;
  await tapAt(page, 0.8, 0.45);
  s = await waitFor(page, "the piece to move right", (st) => st.piece && st.piece.x !== x0, 3000).catch(() => state(page));
  check(s.piece && s.piece.x !== x0, `a tap on the right moves the piece (x ${x0} -> ${s.piece && s.piece.x})`);
  const x1 = s.piece ? s.piece.x : x0;
  await tapAt(page, 0.2, 0.45);
  s = await waitFor(page, "the piece to move left", (st) => st.piece && st.piece.x !== x1, 3000).catch(() => state(page));
  check(s.piece && s.piece.x !== x1, `a tap on the left moves it back (x ${x1} -> ${s.piece && s.piece.x})`);

  // A sideways swipe turns the board.
  const angle0 = s.boardAngle;
  await swipe(page, cdp, [0.25, 0.3], [0.75, 0.3]);
  s = await waitFor(page, "the board to turn", (st) => st.boardAngle !== angle0, 3000).catch(() => state(page));
  check(s.boardAngle !== angle0, `a swipe turns the board (${angle0} -> ${s.boardAngle} degrees)`);
  check(JSON.stringify(await pageDoesNotMove(page)) === JSON.stringify({ scrollX: 0, scrollY: 0, scale: 1 }),
        "the page neither scrolls nor zooms under the gestures");

  // Downward swipes drop pieces until several have landed.
  for (let i = 0; i < 12 && (await state(page)).landings < 4; ++i) {
    await closeTutorials(page);
    const before = (await state(page)).landings;
    await swipe(page, cdp, [0.5, 0.35], [0.5, 0.7], 8);
    await waitFor(page, "a landing", (st) => st.landings > before || st.gameOver, 4000).catch(() => {});
  }
  s = await state(page);
  check(s.landings >= 4, `downward swipes landed several shapes (${s.landings} landings, ${s.score} points)`);
  await page.screenshot({ path: join(shotDir, "level.png") });

  step("pause");
  if (!s.gameOver) {
    await closeTutorials(page);
    s = await waitFor(page, "a running level", (st) => !st.paused, 6000).catch(() => state(page));
    await tapButton(page, "Pause");
    s = await waitFor(page, "the pause", (st) => st.paused && st.buttons.some((b) => b.name === "Resume"));
    check(s.paused, "the pause button pauses");
    await page.screenshot({ path: join(shotDir, "pause.png") });
    await tapButton(page, "Resume");
    s = await waitFor(page, "the game to go on", (st) => !st.paused, 6000).catch(() => state(page));
    check(!s.paused, "resume goes on playing");
    // A hidden tab pauses the game as a desktop window losing focus does. Headless Chromium keeps
    // every tab visible, so the page is told it is hidden the way a browser tells it.
    await closeTutorials(page);
    s = await waitFor(page, "a running level", (st) => !st.paused && st.piece, 6000).catch(() => state(page));
    await page.evaluate(() => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
      document.dispatchEvent(new Event("visibilitychange"));
    });
    s = await state(page);
    check(s.paused, "hiding the tab pauses the game at once");
    await page.evaluate(() => {
      delete document.hidden;
      delete document.visibilityState;
      document.dispatchEvent(new Event("visibilitychange"));
    });
    await tapButton(page, "Resume");
    s = await waitFor(page, "the game to go on after the tab came back", (st) => !st.paused, 6000).catch(() => state(page));
    check(!s.paused, "the game goes on when the player resumes");
  }

  step("reload");
  const stored = () => page.evaluate(() => Object.fromEntries(Object.entries(localStorage).filter(([k]) => k.startsWith("corefall/"))));
  const firstOpens = () => page.evaluate(() => JSON.parse(localStorage.getItem("corefall-analytics/lines").slice(2))
    .filter((l) => JSON.parse(l).event === "FirstOpen").length);
  const kept = await stored();
  const played = Number((kept["corefall/ProfilePlayedTimes"] || "i:0").slice(2));
  check(played >= 1, `the game keeps its progress in localStorage (${Object.keys(kept).join(", ")})`);
  const before = s;
  await load(page, origin, watch);
  // The level was left mid-run, so the game offers to continue it.
  s = await waitFor(page, "the main screen with the offer to continue after reload",
    (st) => st.scene === "main_screen" && st.buttons.some((b) => b.name === "Continue"));
  check(s.buttons.some((b) => b.name === "Continue"), "the reloaded game offers to continue the run it was left in");
  const again = await stored();
  // The run in progress is written again when the page is hidden on its way out; all else stays as it was.
  check(Object.keys(kept).every((k) => k === "corefall/runInProgress" || again[k] === kept[k]),
    "every kept value is still there after a reload");
  check(again["corefall/runInProgress"] !== undefined, "the run in progress is kept across the reload");
  check((await firstOpens()) === 1, "the reloaded game knows it was opened before (one first-open event)");
  await page.screenshot({ path: join(shotDir, "continue-offer.png") });
  await tapButton(page, "Continue");
  s = await waitFor(page, "the continued run", (st) => st.scene === "main" && st.paused, 10000).catch(() => state(page));
  // The page counts landings it saw itself, and the catch-up may run before it watches the new
  // controller, so the count is reported here; the exact state is checked by the game's own tests.
  check(s.scene === "main" && s.paused,
    `continuing opens the run and waits paused (page saw ${before.landings} -> ${s.landings} landings, score ${before.score} -> ${s.score})`);
  // It comes back as it was left: running after the countdown, or in the pause menu if it was paused.
  s = await waitFor(page, "the continued run to go on or offer Resume",
    (st) => !st.paused || st.buttons.some((b) => b.name === "Resume"), 8000).catch(() => state(page));
  if (s.paused && s.buttons.some((b) => b.name === "Resume")) {
    await tapButton(page, "Resume");
    s = await waitFor(page, "the continued run to go on", (st) => !st.paused, 8000).catch(() => state(page));
  }
  check(!s.paused, "the continued run goes on");
  await tapButton(page, "Pause");
  s = await waitFor(page, "the pause of the continued run", (st) => st.buttons.some((b) => b.name === "Menu"));
  await tapButton(page, "Menu");
  s = await waitFor(page, "the level list after reload", (st) => st.scene === "level_simple_select");
  await tapButton(page, "Level 2");
  s = await waitFor(page, "level 2 after reload", (st) => st.scene === "main");
  const playedAfter = Number(((await stored())["corefall/ProfilePlayedTimes"] || "i:0").slice(2));
  check(playedAfter >= played + 1, `the reloaded game counts on from the kept progress (plays ${played} -> ${playedAfter})`);
  await page.waitForTimeout(200);
  check(watch.lateRequests.length === 0, `no network request after the page loaded (${watch.lateRequests.join(", ") || "none"})`);

  reportErrors(watch);
  await context.close();

  // The score server: the page registers, posts an endless run's journal and shows the ten best ---------
  step("score server");
  const scores = await startScoreServer(origin);
  if (scores.skipped) {
    console.log(`note: the score server part is skipped: ${scores.skipped}`);
  } else {
    try {
      const api = scores.url;
      const Board = "corefall.endless.tide";
      console.log(`score server at ${api}`);
      // Two players one after the other, each in a tab of their own: the second one's popup shows
      // both runs, which only the server's board can hold.
      for (let k = 0; k < 2; ++k) {
        const { context, page, watch } = await openGame(browser, origin, { beforeLoad: ReachedLevel2, server: api });
        const answers = [];
        let fromWorker = 0;
        page.on("response", (r) => {
          if (!r.url().startsWith(api + "/")) return;
          answers.push(`${r.request().method()} ${new URL(r.url()).pathname} ${r.status()}`);
          if (r.fromServiceWorker()) ++fromWorker;
        });
        await load(page, origin, watch, `?server=${encodeURIComponent(api)}`);
        const token = await page.waitForFunction(() => (localStorage.getItem("corefall/server/token") || "").length > 10, null,
          { timeout: 10000 }).then(() => true, () => false);
        check(token, `player ${k + 1}: the page registered with the server and keeps its token`);
        let st = await playEndlessRun(page);
        st = await waitFor(page, "the server's lines in the level-end popup",
          (x) => x.leaderboard && x.leaderboard.split("\r\n").filter(Boolean).length === k + 1, 30000).catch(() => state(page));
        const shown = (st.leaderboard || "").split("\r\n").filter(Boolean);
        const board = await (await fetch(`${api}/v1/boards/${Board}?top=10`)).json();
        check(board.top.length === k + 1 && board.top.some((l) => l.score === st.score),
          `player ${k + 1}: the run is on the server with the points the page showed (${st.score}; server ${JSON.stringify(board.top)})`);
        check(shown.length === board.top.length &&
              board.top.every((l, i) => shown[i].startsWith(`${l.rank}. ${l.name}`) && shown[i].endsWith(String(l.score))),
          `player ${k + 1}: the popup shows the server's ${board.top.length} lines (${JSON.stringify(shown)})`);
        await page.waitForTimeout(300);
        await page.screenshot({ path: join(shotDir, `endless-server-${k + 1}.png`) });
        // The analytics events go out in a batch within a few seconds.
        const end = Date.now() + 12000;
        while (!answers.includes("POST /v1/events 202") && Date.now() < end) await page.waitForTimeout(200);
        for (const want of ["POST /v1/players 201", "POST /v1/runs 201", `GET /v1/boards/${Board} 200`, "POST /v1/events 202"])
          check(answers.includes(want), `player ${k + 1}: ${want}`);
        // The page's service worker never answers for the score server, nor keeps its answers.
        const cachedApi = await page.evaluate(async () => {
          let n = 0;
          for (const key of await caches.keys())
            for (const r of await (await caches.open(key)).keys()) if (new URL(r.url).pathname.startsWith("/v1/")) ++n;
          return n;
        });
        check(fromWorker === 0 && cachedApi === 0,
          `player ${k + 1}: no score server answer from the service worker or in its cache (${fromWorker}, ${cachedApi})`);
        reportErrors(watch);
        await context.close();
      }

      // Out of reach: the post waits in localStorage and the device's own board shows; the page's
      // next start sends it.
      {
        const { context, page, watch } = await openGame(browser, origin,
          { beforeLoad: ReachedLevel2, server: api, allowErrors: [/net::ERR_FAILED/] });
        const query = `?server=${encodeURIComponent(api)}`;
        await load(page, origin, watch, query);
        await page.waitForFunction(() => (localStorage.getItem("corefall/server/token") || "").length > 10, null, { timeout: 10000 });
        await context.route(`${api}/**`, (r) => r.abort());
        let st = await playEndlessRun(page);
        st = await waitFor(page, "the device's own line in the popup", (x) => x.leaderboard, 30000).catch(() => state(page));
        const pending = () => page.evaluate(() => JSON.parse((localStorage.getItem("corefall/server/pending") || "s:[]").slice(2)).length);
        check(st.leaderboard.split("\r\n").filter(Boolean).length === 1 && st.leaderboard.trim().endsWith(String(st.score)),
          `offline: the popup shows this device's board (${JSON.stringify(st.leaderboard)})`);
        check((await pending()) === 1, "offline: the run's post waits in localStorage");
        await context.unroute(`${api}/**`);
        await load(page, origin, watch, query);
        const end = Date.now() + 20000;
        while ((await pending()) > 0 && Date.now() < end) await page.waitForTimeout(200);
        const board = await (await fetch(`${api}/v1/boards/${Board}?top=10`)).json();
        check((await pending()) === 0 && board.top.length === 3,
          `back online, the next start sends the waiting post (${board.top.length} runs on the server)`);
        reportErrors(watch);
        await context.close();
      }
    } finally {
      await scores.stop();
    }
  }

  // An address that is not a web server's: refused with a line, the page stays on its own boards.
  step("a bad score server address");
  {
    const refused = /score server javascript:alert\(1\) is not used/;
    const { context, page, watch } = await openGame(browser, origin, { allowErrors: [refused] });
    await load(page, origin, watch, `?server=${encodeURIComponent("javascript:alert(1)")}`);
    await waitFor(page, "the main screen", (st) => st.scene === "main_screen" && st.buttons.length > 0);
    await page.waitForTimeout(300);
    check(watch.consoleLines.some((l) => refused.test(l)), "the page says the address is not used");
    check(await page.evaluate(() => localStorage.getItem("corefall/server/url") === null), "no score server is set up");
    check(watch.lateRequests.length === 0, `no request after the page loaded (${watch.lateRequests.join(", ") || "none"})`);
    reportErrors(watch);
    await context.close();
  }

  // Installable, and offline: a browser profile of its own (installing needs one that is not
  // incognito), the build served from a copy that a "new build" can then replace -------------------
  step("installable offline app");
  {
    const siteDir = join(shotDir, "site");
    rmSync(siteDir, { recursive: true, force: true });
    cpSync(buildDir, siteDir, { recursive: true });
    const siteServer = await serve(siteDir);
    const site = `http://127.0.0.1:${siteServer.address().port}`;
    const profile = mkdtempSync(join(tmpdir(), "corefall-app-"));
    const app = await chromium.launchPersistentContext(profile, {
      executablePath: findChromium(), headless: true, args, ignoreDefaultArgs: ["--autoplay-policy=no-user-gesture-required"], ...Phone,
    });
    try {
      const page = app.pages()[0] || (await app.newPage());
      const watch = await watchPage(page, site, { beforeLoad: ReachedLevel2 });
      const cdp = await app.newCDPSession(page);
      await load(page, site, watch);
      const build = readFileSync(join(buildDir, "sw.js"), "utf8").match(/const Build = "([0-9a-f]{16})"/);
      check(build !== null, `the service worker carries the build's version (${build && build[1]})`);
      const cacheName = `corefall-${build && build[1]}`;
      let worker = await workerOf(page);
      check(worker.state === "activated" && worker.controlled, `the service worker installs, activates and controls the page (${worker.state})`);
      check(worker.keys.length === 1 && worker.keys[0] === cacheName, `one cache, named after this build (${worker.keys.join(", ")})`);
      const cached = worker.files[cacheName] || [];
      check(["/", "/index.html", "/corefall.js", "/corefall.wasm", "/manifest.webmanifest", "/icon-192.png", "/icon-512.png",
             "/icon-maskable-512.png"].every((f) => cached.includes(f)),
            `the page, script, module, manifest and icons are cached at install (${cached.join(" ")})`);

      const installErrors = await cdp.send("Page.getInstallabilityErrors");
      check(installErrors.installabilityErrors.length === 0,
            `Chromium finds the app installable (${installErrors.installabilityErrors.map((e) => e.errorId).join(", ") || "no errors"})`);
      const manifest = await cdp.send("Page.getAppManifest");
      check(manifest.errors.length === 0, `the manifest parses without errors (${manifest.errors.map((e) => e.message).join("; ") || "none"})`);
      const parsed = JSON.parse(manifest.data || "{}");
      check(parsed.name && parsed.short_name && parsed.display === "standalone" && parsed.orientation === "portrait" &&
            parsed.theme_color && parsed.background_color,
            `the manifest asks for a standalone portrait app with its names and colours (${parsed.display}, ${parsed.orientation})`);
      // Every icon is the picture its entry says: a PNG of the declared size.
      const icons = await page.evaluate(async (list) => Promise.all(list.map(async (i) => {
        const b = await createImageBitmap(await (await fetch(i.src)).blob());
        return { sizes: i.sizes, purpose: i.purpose || "any", real: `${b.width}x${b.height}` };
      })), parsed.icons || []);
      check(["192x192", "512x512"].every((sz) => icons.some((i) => i.sizes === sz && i.real === sz && i.purpose === "any")) &&
            icons.some((i) => i.purpose === "maskable" && i.real === i.sizes) && icons.every((i) => i.real === i.sizes),
            `the icons are 192 and 512 px, and one is maskable (${icons.map((i) => `${i.real} ${i.purpose}`).join(", ")})`);

      // Progress made online, through the game's own end of a run: level 2 won opens level 3.
      await load(page, site, watch, "?debug-state=won");
      await waitFor(page, "the main screen", (st) => st.scene === "main_screen" && st.buttons.length > 0);
      await mapLevels(page);
      await winLevel(page, 2);
      check(completedOf(await resultsOf(page)).includes(2), "a level won online is stored");
      const plays = await playsOf(page);

      await app.setOffline(true);
      // The request the worker has not cached fails, and its console line is the probe's own.
      const quiet = watch.errors.length;
      const offlineFetch = await page.evaluate(() => fetch("/blank-page-for-timing").then(() => "answered", () => "failed"));
      watch.errors.splice(quiet);
      check(offlineFetch === "failed", `the network is off (a request the worker has not cached: ${offlineFetch})`);
      await load(page, site, watch);
      await waitFor(page, "the main screen with the network off", (st) => st.scene === "main_screen" && st.buttons.length > 0);
      const offlineMap = await mapLevels(page);
      check(offlineMap.includes(3), `offline, the game starts and its map has the won level's next one open (levels ${offlineMap.join(" ")})`);
      await tapButton(page, "Level 3", { at: 0.2 });
      await waitFor(page, "level 3 offline", (st) => st.scene === "main");
      const playsOffline = await playsOf(page);
      check(playsOffline === plays + 1, `offline, the game plays on from the kept progress (plays ${plays} -> ${playsOffline})`);
      await page.screenshot({ path: join(shotDir, "offline.png") });
      await load(page, site, watch);
      await waitFor(page, "the main screen, offline again", (st) => st.scene === "main_screen");
      check((await playsOf(page)) === playsOffline && completedOf(await resultsOf(page)).includes(2),
            "what the game stored offline is still there after another offline reload");

      // A new build: its worker installs a cache of its own, takes over, and the old cache is gone.
      await app.setOffline(false);
      const next = "0123456789abcdef" === build[1] ? "fedcba9876543210" : "0123456789abcdef";
      writeFileSync(join(siteDir, "sw.js"), readFileSync(join(buildDir, "sw.js"), "utf8").replace(build[1], next));
      await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
      const end = Date.now() + 15000;
      do {
        worker = await workerOf(page);
        if (worker.keys.length === 1 && worker.keys[0] === `corefall-${next}`) break;
        await page.waitForTimeout(100);
      } while (Date.now() < end);
      check(worker.keys.length === 1 && worker.keys[0] === `corefall-${next}`,
            `a new build's worker replaces the old cache (caches: ${worker.keys.join(", ")})`);
      await app.setOffline(true);
      await load(page, site, watch);
      await waitFor(page, "the main screen from the new build's cache, offline", (st) => st.scene === "main_screen");
      check(true, "offline, the page starts from the new build's cache");
      await app.setOffline(false);
      reportErrors(watch);
    } finally {
      await app.close();
      siteServer.close();
      rmSync(profile, { recursive: true, force: true });
      rmSync(siteDir, { recursive: true, force: true });
    }
  }

  // Two tabs of the page on one localStorage: each wins a level the other does not know of, and
  // neither win is lost when the other tab writes ---------------------------------------------------
  step("two tabs");
  {
    const context = await browser.newContext(Phone);
    // Levels 0 and 1 won, level 2 played far enough to open level 3: both 2 and 3 can be won.
    await context.addInitScript(() => {
      if (sessionStorage.getItem("seeded")) return;
      sessionStorage.setItem("seeded", "1");
      if (localStorage.getItem("corefall/completedLevels")) return;
      localStorage.setItem("corefall/MaxOpenedLevel", "i:2");
      const result = (id, completed, hexes) => ({ LevelId: id, PointsCollected: 100, HexesCleaned: hexes, Completed: completed });
      localStorage.setItem("corefall/completedLevels", "s:" + JSON.stringify({ Items: [result(0, true, 50), result(1, true, 50), result(2, false, 100000)] }));
    });
    const tabs = [];
    for (let i = 0; i < 2; ++i) {
      const page = await context.newPage();
      const watch = await watchPage(page, origin);
      await load(page, origin, watch, "?debug-state=won");
      await waitFor(page, "the main screen", (st) => st.scene === "main_screen" && st.buttons.length > 0);
      await mapLevels(page);
      tabs.push({ page, watch });
    }
    const [a, b] = tabs;
    // Both tabs read the store before either writes: each holds levels 0 and 1 as its own.
    await a.page.bringToFront();
    await winLevel(a.page, 2);
    check(completedOf(await resultsOf(a.page)).join() === "0,1,2", `the first tab's win is stored (${completedOf(await resultsOf(a.page))})`);
    await b.page.bringToFront();
    await winLevel(b.page, 3);
    let done = completedOf(await resultsOf(b.page));
    check(done.includes(2) && done.includes(3), `the second tab's win is merged with the first's, not written over it (completed ${done})`);
    // The first tab writes again, still holding what it read before the second tab's win.
    await a.page.bringToFront();
    await toMap(a.page);
    await winLevel(a.page, 1);
    const results = await resultsOf(a.page);
    done = completedOf(results);
    check(done.join() === "0,1,2,3", `the first tab's next write keeps the second tab's win (completed ${done})`);
    check(results[2].HexesCleaned === 100000, "each best is kept: the stored level's most hexes survive a win with fewer");
    // After a reload each tab reads both wins back: its map opens level 4.
    for (const [n, t] of tabs.entries()) {
      await t.page.bringToFront();
      await load(t.page, origin, t.watch);
      await waitFor(t.page, "the main screen after reload", (st) => st.scene === "main_screen" && st.buttons.length > 0);
      const levels = await mapLevels(t.page);
      check(levels.includes(4), `after a reload, tab ${n + 1}'s map has both wins (levels ${levels.join(" ")})`);
      reportErrors(t.watch);
    }
    await context.close();
  }

  // The tester's aid in the address works only on a page from this machine: on a site's name the
  // level plays as usual.
  step("no staged wins on a real site");
  {
    const site = `http://corefall.test:${server.address().port}`;
    const { context, page, watch } = await openGame(browser, site, { beforeLoad: ReachedLevel2 });
    await load(page, site, watch, "?debug-state=won");
    await waitFor(page, "the main screen", (st) => st.scene === "main_screen" && st.buttons.length > 0);
    await mapLevels(page);
    await tapButton(page, "Level 2", { at: 0.2 });
    await waitFor(page, "level 2", (st) => st.scene === "main");
    await page.waitForTimeout(1000);
    const st = await state(page);
    check(!st.gameOver && !completedOf(await resultsOf(page)).includes(2),
          `a "?debug-state=won" link to the site does not win the level (${st.gameOver ? "ended" : "in play"})`);
    reportErrors(watch);
    await context.close();
  }

  // A phone with a notch and a home bar: the game keeps to the safe area ------------------------------
  step("safe area");
  {
    const { context, page, watch } = await openGame(browser, origin, { beforeLoad: ReachedLevel2 });
    const cdp = await context.newCDPSession(page);
    await cdp.send("Emulation.setSafeAreaInsetsOverride", { insets: { top: 48, bottom: 34, left: 0, right: 0 } });
    await load(page, origin, watch);
    await tapButton(page, "PlayButton");
    await tapButton(page, "Level 2");
    const st = await waitFor(page, "level 2 in play", (x) => x.scene === "main" && x.buttons.length > 0);
    const r = await page.evaluate(() => {
      const b = document.getElementById("canvas").getBoundingClientRect();
      return { top: b.top, bottom: b.bottom, left: b.left, right: b.right };
    });
    check(r.top === 48 && r.bottom === 915 - 34 && r.left === 0 && r.right === 412,
          `the canvas keeps out of the notch and the home bar (${r.top}..${r.bottom})`);
    check(st.buttons.every((b) => b.y >= 0 && b.x >= 0 && b.y + b.h <= st.height && b.x + b.w <= st.width),
          "every control of the level is on the canvas");
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(shotDir, "level-notch.png") });
    reportErrors(watch);
    await context.close();
  }

  // A desktop browser: no touch screen, the mouse and the keyboard ---------------------------------------
  step("desktop browser");
  {
    const context = await browser.newContext({ viewport: { width: 900, height: 1000 }, deviceScaleFactor: 1 });
    const page = await context.newPage();
    await page.addInitScript(ReachedLevel2.fn);
    const watch = { errors: [], lateRequests: [], loaded: false };
    page.on("pageerror", (e) => watch.errors.push(`page error: ${e.message}`));
    page.on("console", (m) => { if (m.type() === "error") watch.errors.push(`console error: ${m.text()}`); });
    await load(page, origin, watch);
    await waitFor(page, "the main screen", (st) => st.scene === "main_screen" && st.buttons.length > 0);
    await tapButton(page, "PlayButton", { mouse: true });
    await waitFor(page, "the level list", (st) => st.scene === "level_simple_select");
    await tapButton(page, "Level 2", { mouse: true });
    await waitFor(page, "level 2 in play", (st) => st.scene === "main" && st.piece);
    await closeTutorials(page, { mouse: true });
    let d = await waitFor(page, "a falling piece", (st) => st.piece && !st.paused);
    check(true, "the mouse clicks the game's buttons");
    const px = d.piece.x;
    await page.keyboard.press("ArrowRight");
    d = await waitFor(page, "the key to move the piece", (st) => st.piece && st.piece.x !== px, 3000).catch(() => state(page));
    check(d.piece && d.piece.x !== px, `the arrow key moves the piece (x ${px} -> ${d.piece && d.piece.x})`);
    const a = d.boardAngle;
    await page.keyboard.press("e");
    d = await waitFor(page, "the key to turn the board", (st) => st.boardAngle !== a, 3000).catch(() => state(page));
    check(d.boardAngle !== a, `the E key turns the board (${a} -> ${d.boardAngle} degrees)`);
    await closeTutorials(page, { mouse: true });
    d = await waitFor(page, "a falling piece", (st) => st.piece && !st.paused, 4000).catch(() => state(page));
    const l = d.landings;
    await page.keyboard.press("Space");
    for (let i = 0; i < 6 && !(d.landings > l); ++i) {
      d = await waitFor(page, "the drop", (st) => st.landings > l || st.paused, 4000).catch(() => state(page));
      await closeTutorials(page, { mouse: true });  // a lesson may stop the fall halfway
      d = await state(page);
    }
    if (!(d.landings > l)) console.log(`     state: ${JSON.stringify(d)}`);
    check(d.landings > l, "the space bar drops the piece");
    reportErrors(watch);
    await context.close();
  }

  // A corrupt and a foreign value in localStorage: logged, kept aside, the game starts -----------------
  step("corrupt store");
  const storeError = /Store: the stored value of (firstAppOpenKey|soundOn) cannot be read/;
  const bad = await openGame(browser, origin, {
    allowErrors: [storeError],
    beforeLoad: {
      fn: () => {
        if (sessionStorage.getItem("seeded")) return;
        sessionStorage.setItem("seeded", "1");
        localStorage.setItem("corefall/firstAppOpenKey", "i:not a number");
        localStorage.setItem("corefall/soundOn", "{\"written\":\"by someone else\"}");
        // A full analytics list: the oldest lines make room for the new ones.
        const old = [];
        for (let i = 0; i < 400; ++i) old.push(JSON.stringify({ event: `old-${i}` }));
        localStorage.setItem("corefall-analytics/lines", "s:" + JSON.stringify(old));
      },
    },
  });
  await load(bad.page, origin, bad.watch);
  await waitFor(bad.page, "the main screen despite the bad values", (st) => st.scene === "main_screen");
  const aside = await bad.page.evaluate(() => ({
    a: localStorage.getItem("corefall-aside/corefall/firstAppOpenKey"),
    b: localStorage.getItem("corefall-aside/corefall/soundOn"),
    live: localStorage.getItem("corefall/soundOn"),
  }));
  check(aside.a === "i:not a number" && aside.b === "{\"written\":\"by someone else\"}", "the unreadable values are kept aside unchanged");
  check(aside.live === null, "the game starts without the unreadable value");
  check(bad.watch.consoleLines.filter((l) => storeError.test(l)).length === 2, "each unreadable value is logged");
  const lines = await bad.page.evaluate(() => JSON.parse(localStorage.getItem("corefall-analytics/lines").slice(2)).map((l) => JSON.parse(l).event));
  check(lines.length === 400 && lines[0] !== "old-0" && lines.includes("old-399") && lines[lines.length - 1] !== "old-399",
        `the analytics list stays bounded, oldest dropped first (${lines.length} lines, first ${lines[0]}, last ${lines[lines.length - 1]})`);
  reportErrors(bad.watch);
  await bad.context.close();

  exitCode = failures.length === 0 ? 0 : 1;
} catch (e) {
  console.log(`FAIL ${e.stack || e}`);
} finally {
  await browser.close();
  server.close();
  if (floorServer) floorServer.close();
}
console.log(exitCode === 0 ? "web test passed" : `web test failed (${failures.length} checks)`);
console.log(`screenshots in ${shotDir}`);
process.exit(exitCode);
