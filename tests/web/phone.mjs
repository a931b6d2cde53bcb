// Headless Chromium as a phone for the browser build's tests and benchmark: the profiles, a fresh
// browser profile per launch, the page's hooks and a real safe area.
import { chromium } from "playwright-core";
import fs from "node:fs";
import path from "node:path";
import os from "node:os";

export const PHONES = [
  { name: "390x844@3", width: 390, height: 844, dpr: 3, insets: { top: 47, bottom: 34 } },
  { name: "412x915@2.625", width: 412, height: 915, dpr: 2.625, insets: { top: 24, bottom: 24 } },
];

// The browser's notes about its software GL and audio API are not the game's.
export const NOT_NEWS = /GL Driver Message|ScriptProcessorNode|GPU stall due to ReadPixels|Automatic fallback to software WebGL/;

const ARGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage", "--use-gl=swiftshader",
              "--enable-unsafe-swiftshader"];

// A browser with a profile of its own (no cache, no worker, no save), as a phone; `locale` is
// the browser's language (navigator.languages).
export async function launch(phone, { locale } = {}) {
  const args = [...ARGS];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-chromium-"));
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium", args, headless: true,
    viewport: { width: phone.width, height: phone.height }, deviceScaleFactor: phone.dpr, isMobile: true, hasTouch: true,
    ...(locale ? { locale } : {}),
  });
  const close = async () => {
    await context.close();
    fs.rmSync(dir, { recursive: true, force: true });
  };
  return { context, close };
}

// The phone's safe area: the browser's own override where it has one, else the page's test hook
// (CSS variables its safe-area probe reads before env()). Says which one it used.
export async function useInsets(page, insets) {
  try {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Emulation.setSafeAreaInsetsOverride",
                   { insets: { top: insets.top, bottom: insets.bottom, left: 0, right: 0 } });
    return "browser";
  } catch {
    await page.addInitScript((i) => {
      const s = document.documentElement.style;
      s.setProperty("--velmora-inset-top", i.top + "px");
      s.setProperty("--velmora-inset-bottom", i.bottom + "px");
    }, insets);
    return "css";
  }
}

export const dump = (page) => page.evaluate(() => window.velmoraDump());

export async function ready(page, timeout = 60000) {
  await page.waitForFunction(() => { const d = window.velmoraDump(); return d !== null && d.credit !== undefined; },
                             null, { timeout });
}

// Waits until `fn` (run in the page, may be async) answers truthy; waitForFunction does not wait
// for a promise.
export async function until(page, fn, arg, timeout = 30000) {
  for (const end = Date.now() + timeout; Date.now() < end; await page.waitForTimeout(100)) {
    const v = await page.evaluate(fn, arg);
    if (v) return v;
  }
  throw new Error(`timed out after ${timeout} ms waiting for ${fn}`);
}

export async function tap(page, name) {
  const at = await page.evaluate((n) => window.velmoraLocate(n), name);
  if (!at) throw new Error(`'${name}' is not on screen`);
  await page.touchscreen.tap(at.x, at.y);
}

export async function playOne(page) {
  const before = await dump(page);
  await tap(page, "Spin Button");
  await page.waitForFunction((n) => { const d = window.velmoraDump(); return d && d.spinCount > n && !d.isSpinning; },
                             before.spinCount, { timeout: 30000 });
  return [before, await dump(page)];
}

export function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
}

// Screenshots decoded by the browser (they are opaque: a 2D canvas gives their pixels exactly):
// the SHA-256 of each one's RGBA pixels, and how many pixels of each differ from the first's;
// within `boxes` when given ({ x, y, w, h } in device pixels, one an image, compared corner to
// corner: a part of the screen that stands elsewhere in one of them).
export async function pixels(page, pngs, boxes = null) {
  return page.evaluate(async ({ list, boxes }) => {
    const read = async (b64) => {
      const bitmap = await createImageBitmap(await (await fetch("data:image/png;base64," + b64)).blob());
      const c = new OffscreenCanvas(bitmap.width, bitmap.height), g = c.getContext("2d");
      g.drawImage(bitmap, 0, 0);
      return g.getImageData(0, 0, bitmap.width, bitmap.height);
    };
    const hex = async (data) => Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", data)),
                                           (b) => b.toString(16).padStart(2, "0")).join("");
    const images = [];
    for (const b64 of list) images.push(await read(b64));
    const whole = (im) => ({ x: 0, y: 0, w: im.width, h: im.height });
    const first = images[0], fb = boxes ? boxes[0] : whole(first), out = [];
    for (let n = 0; n < images.length; n++) {
      const im = images[n], b = boxes ? boxes[n] : whole(im);
      const w = Math.min(Math.round(fb.w), Math.round(b.w)), h = Math.min(Math.round(fb.h), Math.round(b.h));
      let differ = 0;
      for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) {
        const ax = Math.round(fb.x) + x, ay = Math.round(fb.y) + y, bx = Math.round(b.x) + x, by = Math.round(b.y) + y;
        if (ax < 0 || ay < 0 || bx < 0 || by < 0 || ax >= first.width || ay >= first.height || bx >= im.width || by >= im.height) {
          differ++;
          continue;
        }
        const i = 4 * (ay * first.width + ax), j = 4 * (by * im.width + bx);
        if (first.data[i] !== im.data[j] || first.data[i + 1] !== im.data[j + 1] || first.data[i + 2] !== im.data[j + 2]) differ++;
      }
      out.push({ sha256: await hex(im.data), differ });
    }
    return out;
  }, { list: pngs.map((b) => b.toString("base64")), boxes });
}
