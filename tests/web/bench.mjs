// Figures of the browser build on both phone profiles in headless Chromium: the compressed weight,
// a first visit's first frame (a fresh browser profile each time) and consent form, a cached
// visit's first frame, and where a first visit's time goes. A benchmark: it prints, never fails
// on a figure.
// usage: node bench.mjs BUILD_WEB_DIR [RUNS]
import { serve } from "./serve.mjs";
import { PHONES, launch, ready, median } from "./phone.mjs";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

const root = path.resolve(process.argv[2] || "build-web");
const runs = Number(process.argv[3] || 5);
const server = await serve(root);
const base = `http://127.0.0.1:${server.address().port}`;

const gz = (f) => zlib.gzipSync(fs.readFileSync(path.join(root, f)), { level: 9 }).length;
const parts = Object.fromEntries(["index.wasm", "index.data", "index.js"].map((f) => [f, gz(f)]));
const weight = Object.values(parts).reduce((a, b) => a + b, 0);
const mb = (n) => (n / 1e6).toFixed(2);
console.log(`nproc ${os.cpus().length}; ${runs} runs per figure`);
console.log(`weight (gzip -9): ${mb(weight)} MB = wasm ${mb(parts["index.wasm"])} + data ${mb(parts["index.data"])} + js ${mb(parts["index.js"])}`);

// Marks the page leaves, in ms from the navigation's start.
const marks = (page) => page.evaluate(() => Object.fromEntries(
    performance.getEntriesByType("mark").filter((m) => m.name.startsWith("velmora-"))
               .map((m) => [m.name.slice(8), Math.round(m.startTime)])));

for (const phone of PHONES) {
  const first = [], consent = [], cached = [], steps = {}, cachedSteps = {};
  for (let i = 0; i < runs; i++) {
    const { context, close } = await launch(phone);
    const page = context.pages()[0] || (await context.newPage());
    try {
      await page.goto(`${base}/index.html`);
      await ready(page);
      const m = await marks(page);
      first.push(m["first-frame"]);
      for (const [k, v] of Object.entries(m)) (steps[k] = steps[k] || []).push(v);
      await page.waitForFunction(() => window.velmoraLocate("Consent Accept Button") !== null, null, { timeout: 20000 });
      consent.push(Math.round(await page.evaluate(() => performance.now())));
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
      for (let j = 0; j < 2; j++) {
        await page.reload();
        await ready(page);
        if (j === 1) {  // the first reload warms the worker
          const c = await marks(page);
          cached.push(c["first-frame"]);
          for (const [k, v] of Object.entries(c)) (cachedSteps[k] = cachedSteps[k] || []).push(v);
        }
      }
    } finally {
      await close();
    }
  }
  const order = (st) => Object.keys(st).sort((a, b) => median(st[a]) - median(st[b]))
                                     .map((k) => `${k} ${median(st[k])}`).join(", ");
  console.log(`${phone.name}: first visit's first frame median ${median(first)} ms (${first.join(", ")}); ` +
              `consent form ~${median(consent)} ms; cached visit's first frame median ${median(cached)} ms (${cached.join(", ")})`);
  console.log(`  a first visit's marks (median ms): ${order(steps)}`);
  console.log(`  a cached visit's marks (median ms): ${order(cachedSteps)}`);
}
server.close();
