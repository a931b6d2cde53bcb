// Plays the browser build in headless Chromium emulating a phone: load, tap Spin, reload,
// play offline from the service worker's cache, and a full-resolution screenshot.
// usage: node play.mjs BUILD_WEB_DIR
import { chromium } from "playwright-core";
import { serve } from "./serve.mjs";
import fs from "node:fs";
import path from "node:path";
import os from "node:os";
import zlib from "node:zlib";

const root = path.resolve(process.argv[2] || "build-web");
const server = await serve(root);
const base = `http://127.0.0.1:${server.address().port}`;

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
}

const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage", "--use-gl=swiftshader",
              "--enable-unsafe-swiftshader"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-chromium-"));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium", args, headless: true,
  viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
});
const page = context.pages()[0] || (await context.newPage());
page.on("pageerror", (e) => console.log("page error: " + e));
// The game's own complaints; the browser's notes about its software GL and audio API are not news.
page.on("console", (m) => {
  if ((m.type() === "error" || m.type() === "warning") && !/GL Driver Message|ScriptProcessorNode/.test(m.text()))
    console.log("console: " + m.text());
});

const dump = () => page.evaluate(() => window.velmoraDump());
async function ready() {
  await page.waitForFunction(() => typeof window.velmoraDump === "function" && window.velmoraDump().credit !== undefined,
                             null, { timeout: 60000 });
}
async function tapSpin() {
  const at = await page.evaluate(() => window.velmoraLocate("Spin Button"));
  await page.touchscreen.tap(at.x, at.y);
}
async function playOne() {
  const before = await dump();
  await tapSpin();
  await page.waitForFunction((n) => { const d = window.velmoraDump(); return d.spinCount > n && !d.isSpinning; },
                             before.spinCount, { timeout: 30000 });
  return [before, await dump()];
}

try {
  const t0 = Date.now();
  await page.goto(`${base}/index.html?sim=consent=not-required`);
  await ready();
  const firstFrameMs = Date.now() - t0;
  const [b, a] = await playOne();
  check(a.spinCount === b.spinCount + 1, `a tap on Spin plays a spin (spinCount ${b.spinCount} -> ${a.spinCount})`);
  check(a.credit === b.credit - b.bet + a.win, `credits change by the bet and the win (${b.credit} -> ${a.credit})`);

  await page.reload();
  await ready();
  const r = await dump();
  check(r.credit === a.credit && r.spinCount === a.spinCount, `credits survive a reload (${r.credit})`);

  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
  await context.setOffline(true);
  await page.reload();
  await ready();
  const [ob, oa] = await playOne();
  check(oa.spinCount === ob.spinCount + 1, "offline, the page reloads from the cache and plays");
  await context.setOffline(false);

  const shot = path.join(root, "phone.png");
  await page.screenshot({ path: shot });
  const png = fs.readFileSync(shot);
  const w = png.readUInt32BE(16), h = png.readUInt32BE(20);
  check(w === 1170 && h === 2532, `screenshot at ${w} x ${h}`);

  const gz = (f) => zlib.gzipSync(fs.readFileSync(path.join(root, f)), { level: 9 }).length;
  const weight = gz("index.wasm") + gz("index.data") + gz("index.js");
  console.log(`page weight (wasm + data + js, gzipped): ${(weight / 1048576).toFixed(2)} MiB`);
  console.log(`navigation to a playable first frame: ${firstFrameMs} ms`);
} catch (e) {
  check(false, String(e));
} finally {
  await context.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
