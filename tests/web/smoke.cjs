// The browser build in headless Chromium, on a phone-shaped touch screen: the page loads and
// draws, holding GAS with a finger drives the car (the distance rises), and what the game saved
// is back after a reload (from IndexedDB). Writes screenshots and the measured figures.
//
//   node tests/web/smoke.cjs [--build build/web] [--out build/web/smoke]
//
// NEARMISS_WEB_SCENE picks the scene the page opens on (default "1"; empty: the first scene of
// the build list), and NEARMISS_WEB_TAPS the buttons tapped from there to reach a track
// (handler[:arg],...).
//
// Needs puppeteer-core (scripts/test-web installs it outside the worktree) and Debian's chromium.
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const puppeteer = require("puppeteer-core");

const root = path.resolve(__dirname, "..", "..");
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 && process.argv[i + 1] ? path.resolve(process.argv[i + 1]) : fallback;
};
const buildDir = arg("--build", path.join(root, "build", "web"));
const outDir = arg("--out", path.join(buildDir, "smoke"));
// The scene the page opens on; the first scene of the build list when empty.
const scene = process.env.NEARMISS_WEB_SCENE ?? "1";

const results = [];
function check(name, ok, detail) {
  results.push({ name, ok });
  console.log(`${ok ? "PASS" : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn("python3", [path.join(root, "scripts", "serve-web"), "--port", "0", "--dir", buildDir], {
      env: { ...process.env, NEARMISS_SERVE_QUIET: "1" },
      stdio: ["ignore", "pipe", "inherit"],
    });
    let text = "";
    server.stdout.on("data", (d) => {
      text += d;
      const m = text.match(/http:\/\/localhost:(\d+)\//);
      if (m) resolve({ server, base: `http://127.0.0.1:${m[1]}/` });
    });
    server.on("exit", (code) => reject(new Error(`serve-web exited (${code})`)));
  });
}

async function dump(page) {
  return JSON.parse(await page.evaluate(() => UTF8ToString(Module._nearmissDump())));
}

// The player's front wheels' steering angle (degrees, positive to the right). Traffic cars on
// wheels have wheels of the same name: only the one under the player's car (tag "Car") counts.
function frontSteer(world) {
  let car = null;
  const findCar = (o) => {
    if (car === null && o.tag === "Car") car = o.path;
    (o.children || []).forEach(findCar);
  };
  world.objects.forEach(findCar);
  let found = null;
  const walk = (o) => {
    if (car !== null && o.name === "WheelFrontLeft" && o.path.startsWith(car + "/"))
      for (const c of o.components || []) if (c.type === "WheelCollider") found = c.fields.steerAngle;
    (o.children || []).forEach(walk);
  };
  world.objects.forEach(walk);
  return found;
}

// Holds the phone still for a second: the browser's device-motion readings (the push away from the
// earth, m/s^2, in the device's natural axes), as a phone sends them, about ten a second.
async function holdPhone(page, push) {
  for (let i = 0; i < 12; ++i) {
    await page.evaluate(([x, y, z]) => window.dispatchEvent(new DeviceMotionEvent("devicemotion", {
      accelerationIncludingGravity: { x, y, z }, interval: 16 })), push);
    await sleep(90);
  }
  return frontSteer(await dump(page));
}

// The run's distance as the HUD shows it ("Distance: 12.3").
function hudDistance(world) {
  let found = null;
  const walk = (o) => {
    for (const c of o.components || []) {
      const t = c.type === "Text" && c.fields && c.fields.text;
      if (found === null && typeof t === "string" && t.startsWith("Distance: ")) found = parseFloat(t.slice(10));
    }
    (o.children || []).forEach(walk);
  };
  world.objects.forEach(walk);
  return found;
}

async function waitForGame(page, url) {
  const opened = Date.now();
  await page.goto(url, { waitUntil: "domcontentloaded" });
  await page.waitForFunction(() => window.Module && Module.frames > 2, { timeout: 90000, polling: 100 });
  return { wallMs: Date.now() - opened, firstFrameMs: await page.evaluate(() => Module.firstFrameMs) };
}

// The centre of a control, in the page's CSS pixels (the layout is in canvas pixels).
async function controlCentre(page, name) {
  const c = JSON.parse(await page.evaluate(() => UTF8ToString(Module._nearmissControls())));
  const box = await page.evaluate(() => {
    const r = Module.canvas.getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, pw: Module.canvas.width };
  });
  const s = box.w / box.pw;
  const [x, y, w, h] = c[name];
  return { x: box.x + (x + w / 2) * s, y: box.y + (y + h / 2) * s };
}

// Taps the active, clickable button bound to `handler` (with `arg`, when given) where it is on
// the canvas, as a finger would: down, a frame or two, up.
async function tapButton(page, handler, arg, shotBefore) {
  // The button may belong to a scene still loading: wait for it up to 20 s.
  let b = null;
  for (const until = Date.now() + 20000; !b && Date.now() < until;) {
    const world = await dump(page);
    b = world.objects.find((o) => o.handler === handler && o.active && o.clickable &&
                                  (arg === undefined || o.arg === arg));
    if (!b) await sleep(200);
  }
  if (!b) throw new Error(`no active button bound to ${handler}${arg === undefined ? "" : " " + arg}`);
  if (shotBefore) {
    await sleep(500);  // the panel's first frames
    await page.screenshot({ path: shotBefore });
  }
  const r = JSON.parse(await page.evaluate((p) => { const s = allocateUTF8(p); const r = UTF8ToString(Module._nearmissScreenRect(s)); Module._free(s); return r; }, b.path));
  if (!r) throw new Error(`${b.path} is not on an active canvas`);
  const box = await page.evaluate(() => {
    const c = Module.canvas.getBoundingClientRect();
    return { x: c.left, y: c.top, s: c.width / Module.canvas.width };
  });
  await page.touchscreen.tap(box.x + (r[0] + r[2] / 2) * box.s, box.y + (r[1] + r[3] / 2) * box.s);
  await sleep(300);
}

// A rewarded ad may come up as a track starts (when one has loaded by then): it suspends the
// game (its clock stands still) until its countdown ends and its close button, in the top right
// corner, is tapped. Taps that close button every second until the clock runs again (at most
// 30 s).
async function closeAdIfShown(page) {
  for (const until = Date.now() + 30000; Date.now() < until;) {
    const before = (await dump(page)).time;
    await sleep(1000);
    if ((await dump(page)).time !== before) return;
    const at = await page.evaluate(() => {
      const c = Module.canvas, r = c.getBoundingClientRect();
      // The ad's layout: its unit scales by height in landscape; a 56-unit button 24 units in.
      const u = Math.min(c.height / 720, c.width / 400), size = Math.max(44, 56 * u), margin = 24 * u;
      const s = r.width / c.width;
      return { x: r.left + (c.width - margin - size / 2) * s, y: r.top + (margin + size / 2) * s };
    });
    await page.touchscreen.tap(at.x, at.y);
  }
}

const objectActive = async (page, p) => ((await dump(page)).objects.find((o) => o.path === p) || {}).active;

async function main() {
  fs.mkdirSync(outDir, { recursive: true });
  const { server, base } = await startServer();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "nearmiss-chromium-"));
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--enable-unsafe-swiftshader",
                "--use-angle=swiftshader"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");  // Chromium refuses root otherwise
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
                                           headless: false, userDataDir: profile, args });
  const figures = {};
  try {
    const page = await browser.newPage();
    const problems = [];
    page.on("pageerror", (e) => problems.push(e.message));
    page.on("console", (m) => { if (m.type() === "error") problems.push(m.text()); });
    // A phone held sideways, as the game is played.
    await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    const url = base + "nearmiss.html" + (scene ? "?scene=" + encodeURIComponent(scene) : "");

    const first = await waitForGame(page, url);
    const freshProfile = await page.evaluate(() => Module.saveFileAtStart === null);
    figures.firstFrameMs = Math.round(first.firstFrameMs);
    figures.pageToGameMs = first.wallMs;
    check("the page draws the game", true, `first frame ${figures.firstFrameMs} ms after the page opened`);
    const canvasPixels = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    check("the canvas follows the viewport at the device pixel ratio", canvasPixels[0] === 1688 && canvasPixels[1] === 780,
          canvasPixels.join("x"));

    // The taps that lead from the first scene to a track (NEARMISS_WEB_TAPS: handler[:arg],...),
    // then a tap on the pause button and one on RESUME.
    const taps = (process.env.NEARMISS_WEB_TAPS || "").split(",").filter(Boolean);
    for (const [i, t] of taps.entries()) {
      const [handler, a] = t.split(":");
      // The first screen the taps start from (the main menu, when they go through it).
      await tapButton(page, handler, a === undefined ? undefined : Number(a),
                      i === 0 ? path.join(outDir, "menu.png") : undefined);
    }
    await closeAdIfShown(page);
    await tapButton(page, "OnPauseClick");
    const paused = await objectActive(page, "Canvas/PauseMenu");
    await page.screenshot({ path: path.join(outDir, "pause-menu.png") });
    await tapButton(page, "OnResumeClick");
    check("tapping the pause button and RESUME", paused === true && (await objectActive(page, "Canvas/PauseMenu")) === false,
          `pause menu shown: ${paused}`);
    // Resuming shows an interstitial when one has loaded.
    await closeAdIfShown(page);

    // Hold GAS with a finger. The HUD counts kilometres.
    const soundBefore = await page.evaluate(() => typeof AL !== "undefined" && AL.currentCtx && AL.currentCtx.audioCtx.state);
    const before = hudDistance(await dump(page));
    const gas = await controlCentre(page, "gas");
    await page.touchscreen.touchStart(gas.x, gas.y);
    await sleep(4000);
    const held = hudDistance(await dump(page));
    await page.screenshot({ path: path.join(outDir, "run-landscape.png") });
    // The engine's sound plays through the browser's audio (OpenAL over WebAudio), which a
    // browser starts only once the player has touched the page.
    const sound = await page.evaluate(() => {
      const ctx = typeof AL !== "undefined" && AL.currentCtx;
      if (!ctx) return null;
      const playing = Object.values(ctx.sources || {}).filter((s) => s && s.state === 0x1012).length;
      return { state: ctx.audioCtx.state, playing };
    });
    check("the game's sound plays once the page is touched",
          sound !== null && sound.state === "running" && sound.playing > 0,
          `${JSON.stringify(soundBefore)} before the first touch, ${JSON.stringify(sound)} after`);
    await page.touchscreen.touchEnd();
    check("holding GAS drives the car", before !== null && held !== null && held > before + 0.01,
          `distance ${before} -> ${held} km in 4 s`);

    // What the run saved reaches IndexedDB.
    const saved = (await dump(page)).store;
    await page.waitForFunction(() => (Module.storeCopies || 0) > 0, { timeout: 10000 }).catch(() => {});
    figures.storeCopyMs = await page.evaluate(() => Module.storeLastCopyMs);
    check("the save file is copied to IndexedDB", (await page.evaluate(() => Module.storeCopies || 0)) > 0,
          `${Object.keys(saved).length} keys, last copy ${figures.storeCopyMs && figures.storeCopyMs.toFixed(1)} ms`);

    // A reload reads it back before the game starts.
    const again = await waitForGame(page, url);
    figures.reloadFirstFrameMs = Math.round(again.firstFrameMs);
    const fileAtStart = await page.evaluate(() => Module.saveFileAtStart ? Array.from(Module.saveFileAtStart) : null);
    const text = fileAtStart ? Buffer.from(fileAtStart).toString("latin1") : "";
    const keys = Object.keys(saved);
    // The first visit had no save file, so what the reload finds is what that visit saved.
    check("a reload keeps what was saved", freshProfile && keys.length > 0 && keys.every((k) => text.includes(k)),
          fileAtStart ? `${fileAtStart.length} bytes back from IndexedDB, keys ${keys.join(", ")}` : "no save file after the reload");
    const reloaded = (await dump(page)).store;
    check("the game reads the saved values after the reload", keys.every((k) => reloaded[k] === saved[k]),
          JSON.stringify(reloaded));

    // The full-screen button, tapped.
    await page.tap("#fullscreen");
    const full = await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 })
      .then(() => true, () => false);
    check("the full-screen button fills the screen", full);
    if (full) await page.evaluate(() => document.exitFullscreen());

    // The same page held upright.
    await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    await sleep(1500);
    await page.screenshot({ path: path.join(outDir, "run-portrait.png") });
    const upright = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    check("the canvas follows a turned screen", upright[0] === 780 && upright[1] === 1688, upright.join("x"));

    // Tilt steering: the phone sideways (the picture turned 90 degrees from the device's natural
    // upright), leaning back 30 degrees; then rolled 30 degrees right and left. Gravity pulls along
    // the device's -x (its right edge points up the picture) and into the screen.
    await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true,
                             isLandscape: true });
    // Straight onto track 1 (the menu has no car to steer).
    await waitForGame(page, base + "nearmiss.html?scene=1&steering=tilt");
    const g = 9.80665, c30 = Math.cos(Math.PI / 6), s30 = Math.sin(Math.PI / 6);
    const level = await holdPhone(page, [g * c30, 0, g * s30]);
    const right = await holdPhone(page, [g * c30, g * s30, 0]);
    const left = await holdPhone(page, [g * c30, -g * s30, 0]);
    await page.screenshot({ path: path.join(outDir, "tilt-left.png") });
    check("tilting the phone steers", level !== null && Math.abs(level) < 1 && right > 5 && left < -5,
          `front wheels at ${level} level, ${right} rolled right, ${left} rolled left (degrees)`);

    check("no errors on the page", problems.length === 0, problems.slice(0, 3).join(" | "));
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  // What a first visit downloads: as built, and as serve-web sends it (gzip).
  const files = ["nearmiss.html", "nearmiss.js", "nearmiss.wasm", "nearmiss.data"].map((f) => path.join(buildDir, f));
  figures.downloadBytes = files.reduce((n, f) => n + fs.statSync(f).size, 0);
  figures.downloadGzipBytes = files.reduce((n, f) => n + zlib.gzipSync(fs.readFileSync(f), { level: 6 }).length, 0);
  fs.writeFileSync(path.join(outDir, "figures.json"), JSON.stringify(figures, null, 1) + "\n");
  console.log("figures: " + JSON.stringify(figures));
  const failed = results.filter((r) => !r.ok).length;
  console.log(`${results.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error("smoke: " + (e && e.stack || e));
  process.exit(1);
});
