// Figures of the browser build on both phone profiles in headless Chromium, each beside a yardstick
// measured in the same run; a benchmark: it prints, never fails on a figure.
//  - weight by part (gzip -9): what the first frame waits for, what follows, and the whole;
//  - a first visit on a slow phone (the mobile throttling Lighthouse uses: 562.5 ms round trip,
//    1.44 Mbit/s down, CPU 4x slower, files gzip -9 from the host): the loading screen's first
//    paint and the first frame, against the bytes alone at that rate;
//  - a first visit unthrottled (the first frame, the consent form), and where its time goes;
//  - a cached visit (from the offline worker) against a plain page drawing the same first screen
//    on a 2D canvas with a cache-first worker (bench/plain-page), alternately;
//  - the frame: a spin's frames played at once in the page, per frame.
// usage: node bench.mjs BUILD_WEB_DIR [RUNS] [PART...]   (PART: weight, slow, first, cached, frames)
import { serve } from "./serve.mjs";
import { PHONES, launch, ready, median } from "./phone.mjs";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";

const root = path.resolve(process.argv[2] || "build-web");
const runs = Number(process.argv[3] || 5);
const chosen = process.argv.slice(4);
const want = (p) => chosen.length === 0 || chosen.includes(p);
const here = path.dirname(fileURLToPath(import.meta.url));
const server = await serve(root, 0, { gzip: true });
const base = `http://127.0.0.1:${server.address().port}`;
const load = () => os.loadavg().map((l) => l.toFixed(1)).join(" ");
const mb = (n) => (n / 1e6).toFixed(3);
const gz = (bytes) => zlib.gzipSync(bytes, { level: 9 }).length;

// The Lighthouse mobile profile, as DevTools applies it.
const SLOW = { latency: 562.5, downloadThroughput: (1.6 * 1024 * 1024 * 0.9) / 8, uploadThroughput: (750 * 1024 * 0.9) / 8 };
const CPU_SLOWDOWN = 4;

console.log(`nproc ${os.cpus().length}; ${runs} runs per figure; load ${load()}`);

// ---- weight: the page's own account of its files (parts.json, written by the build) ----
// A build without one fetches its three files before the first frame.
function parts() {
  const f = path.join(root, "parts.json");
  if (fs.existsSync(f)) return JSON.parse(fs.readFileSync(f, "utf8"));
  return { first: ["index.html", "index.js", "index.wasm", "index.data"], later: [], packages: {} };
}
// The files in a data package, by the loader the build wrote for it: [{ name, start, end }].
function packageFiles(pkg) {
  const p = parts().packages[pkg];
  if (p) return p;
  const js = fs.readFileSync(path.join(root, "index.js"), "utf8");
  return [...js.matchAll(/"filename":\s*"([^"]+)",\s*"start":\s*(\d+),\s*"end":\s*(\d+)/g)]
      .map((m) => ({ name: m[1], start: Number(m[2]), end: Number(m[3]) }));
}
function weight() {
  const { first, later } = parts();
  const size = {};
  for (const f of [...first, ...later]) size[f] = gz(fs.readFileSync(path.join(root, f)));
  const sum = (list) => list.reduce((n, f) => n + size[f], 0);
  console.log(`weight (gzip -9): the first frame waits for ${mb(sum(first))} MB (${first.map((f) => `${f} ${mb(size[f])}`).join(", ")}); ` +
              `then ${mb(sum(later))} MB (${later.map((f) => `${f} ${mb(size[f])}`).join(", ") || "nothing"}); whole ${mb(sum(first) + sum(later))} MB`);
  // Inside the packages, by kind (each file gzip -9 on its own).
  const kinds = {};
  for (const pkg of [...first, ...later].filter((f) => f.endsWith(".data"))) {
    const bytes = fs.readFileSync(path.join(root, pkg));
    for (const { name, start, end } of packageFiles(pkg)) {
      const kind = /\/Fonts\//.test(name) ? "fonts" : /\/Images\//.test(name) ? "pictures" : /\/Sounds\//.test(name) ? "sounds" : "other";
      const k = (kinds[`${pkg} ${kind}`] = kinds[`${pkg} ${kind}`] || { n: 0, bytes: 0 });
      k.n++;
      k.bytes += gz(bytes.subarray(start, end));
    }
  }
  console.log("  packages by kind: " + Object.entries(kinds).map(([k, v]) => `${k} ${mb(v.bytes)} (${v.n})`).join(", "));
  // A player of another language fetches that language's package too, before the first frame.
  const languages = Object.entries(parts().languages || {});
  if (languages.length) {
    console.log("  each language adds before the first frame: " +
                languages.map(([lang, f]) => `${lang} ${(gz(fs.readFileSync(path.join(root, f))) / 1e3).toFixed(1)} KB`).join(", "));
  }
  const rate = SLOW.downloadThroughput;
  console.log(`  at ${(rate * 8 / 1e6).toFixed(2)} Mbit/s the first frame's bytes alone take ${(sum(first) / rate).toFixed(1)} s`);
}

// Marks the page leaves, in ms from the navigation's start, and its first contentful paint.
const marks = (page) => page.evaluate(() => Object.fromEntries([
  ...performance.getEntriesByType("mark").filter((m) => m.name.startsWith("velmora-"))
                .map((m) => [m.name.slice(8), Math.round(m.startTime)]),
  ...performance.getEntriesByType("paint").map((p) => [p.name, Math.round(p.startTime)])]));
const order = (st) => Object.keys(st).sort((a, b) => median(st[a]) - median(st[b]))
                                   .map((k) => `${k} ${median(st[k])}`).join(", ");
const note = (into, m) => { for (const [k, v] of Object.entries(m)) (into[k] = into[k] || []).push(v); };

async function slow(phone) {
  const steps = {}, firstFrame = [], bar = [];
  for (let i = 0; i < runs; i++) {
    const { context, close } = await launch(phone);
    const page = context.pages()[0] || (await context.newPage());
    try {
      const cdp = await context.newCDPSession(page);
      await cdp.send("Network.enable");
      await cdp.send("Network.emulateNetworkConditions", { offline: false, ...SLOW });
      await cdp.send("Emulation.setCPUThrottlingRate", { rate: CPU_SLOWDOWN });
      await page.goto(`${base}/index.html`, { waitUntil: "commit" });
      await page.waitForFunction(() => typeof window.velmoraDump === "function", null, { timeout: 60000 });
      await ready(page, 120000);
      const m = await marks(page);
      note(steps, m);
      firstFrame.push(m["first-frame"]);
      bar.push(m["progress"] !== undefined ? m["progress"] : m["first-contentful-paint"]);
    } finally {
      await close();
    }
  }
  console.log(`${phone.name}, slow first visit: loading screen painted median ${median(bar)} ms (${bar.join(", ")}); ` +
              `first frame median ${median(firstFrame)} ms (${firstFrame.join(", ")}); load ${load()}`);
  console.log(`  its marks (median ms): ${order(steps)}`);
}

async function first(phone) {
  const frame = [], consent = [], steps = {};
  for (let i = 0; i < runs; i++) {
    const { context, close } = await launch(phone);
    const page = context.pages()[0] || (await context.newPage());
    try {
      await page.goto(`${base}/index.html`);
      await ready(page);
      const m = await marks(page);
      frame.push(m["first-frame"]);
      note(steps, m);
      await page.waitForFunction(() => window.velmoraLocate("Consent Accept Button") !== null, null, { timeout: 20000 });
      consent.push(Math.round(await page.evaluate(() => performance.now())));
    } finally {
      await close();
    }
  }
  console.log(`${phone.name}, first visit: first frame median ${median(frame)} ms (${frame.join(", ")}); ` +
              `consent form ~${median(consent)} ms; load ${load()}`);
  console.log(`  its marks (median ms): ${order(steps)}`);
}

// The plain page's picture: the game's own first screen, as this phone shows it.
async function plainSite(phone) {
  const site = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-plain-"));
  fs.cpSync(path.join(here, "../../bench/plain-page"), site, { recursive: true });
  const { context, close } = await launch(phone);
  try {
    const page = context.pages()[0] || (await context.newPage());
    await page.goto(`${base}/index.html?sim=consent=not-required`);
    await ready(page);
    await page.waitForTimeout(1000);
    await page.screenshot({ path: path.join(site, "first-screen.png") });
  } finally {
    await close();
  }
  return site;
}

async function cached(phone) {
  const site = await plainSite(phone);
  const plainHost = await serve(site, 0, { gzip: true });
  const plainUrl = `http://127.0.0.1:${plainHost.address().port}/index.html`;
  const game = { start: [], reload: [] }, plain = { start: [], reload: [] }, steps = {};
  // Both warmed the same way (installed, one start from the cache), then measured twice: a new
  // start from a blank page, as a player opens it again, and a reload, whose time includes the
  // browser putting the last page away.
  const visit = async (url, isReady, mark, into) => {
    const { context, close } = await launch(phone);
    const page = context.pages()[0] || (await context.newPage());
    const time = async () => {
      const m = await marks(page);
      if (mark === "first-frame") note(steps, m);
      return m[mark] !== undefined ? m[mark]
        : await page.evaluate(() => Math.round(performance.getEntriesByName("plain-first-frame")[0].startTime));
    };
    try {
      await page.goto(url);
      await isReady(page);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
      for (let j = 0; j < 2; j++) {
        await page.goto("about:blank");
        await page.goto(url);
        await isReady(page);
      }
      into.start.push(await time());
      await page.reload();
      await isReady(page);
      into.reload.push(await time());
    } finally {
      await close();
    }
  };
  try {
    for (let i = 0; i < runs; i++) {
      await visit(`${base}/index.html`, (p) => ready(p), "first-frame", game);
      await visit(plainUrl, (p) => p.waitForFunction(() => performance.getEntriesByName("plain-first-frame").length > 0),
                  "plain", plain);
    }
  } finally {
    plainHost.close();
    fs.rmSync(site, { recursive: true, force: true });
  }
  for (const k of ["start", "reload"])
    console.log(`${phone.name}, cached visit (${k === "start" ? "a new start" : "a reload"}): first frame median ${median(game[k])} ms ` +
                `(${game[k].join(", ")}) against the plain page's ${median(plain[k])} ms (${plain[k].join(", ")}): ` +
                `${(median(game[k]) / median(plain[k])).toFixed(2)} x; load ${load()}`);
  console.log(`  its marks, both kinds (median ms): ${order(steps)}`);
}

// Three seconds of a spin (180 frames, each drawn: the reels move), timed in the page.
async function frames(phone) {
  const per = [];
  const { context, close } = await launch(phone);
  const page = context.pages()[0] || (await context.newPage());
  try {
    await page.goto(`${base}/index.html?sim=consent=not-required&seed=7`);
    await ready(page);
    await page.evaluate(() => window.velmoraRun(["wait 1"]));  // warmed: textures made, code compiled
    for (let i = 0; i < runs; i++) {
      per.push(await page.evaluate(async () => {
        const t = performance.now();
        await window.velmoraRun(["force 1 2 3", "click Spin Button", "wait 3"]);
        return Math.round((performance.now() - t) / 180 * 100) / 100;
      }));
      await page.evaluate(() => window.velmoraRun(["idle"]));
    }
  } finally {
    await close();
  }
  console.log(`${phone.name}, a spin's frames: median ${median(per)} ms a frame (${per.join(", ")}); load ${load()}`);
}

try {
  if (want("weight")) weight();
  for (const phone of PHONES) {
    if (want("slow")) await slow(phone);
    if (want("first")) await first(phone);
    if (want("cached")) await cached(phone);
    if (want("frames")) await frames(phone);
  }
} finally {
  server.close();
}
