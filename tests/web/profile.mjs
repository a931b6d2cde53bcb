// Where a start spends the main thread: a sampled CPU profile of the page from the navigation to
// the first frame, summed by function (self time). A build linked with --profiling-funcs names the
// game's own functions. VISIT=cached profiles a visit served by the offline worker instead.
// usage: [VISIT=cached] node profile.mjs BUILD_WEB_DIR [PHONE_INDEX] [TOP]
import { serve } from "./serve.mjs";
import { PHONES, launch, ready } from "./phone.mjs";
import path from "node:path";

const root = path.resolve(process.argv[2] || "build-web");
const phone = PHONES[Number(process.argv[3] || 0)];
const top = Number(process.argv[4] || 40);
const server = await serve(root);
const base = `http://127.0.0.1:${server.address().port}`;
const { context, close } = await launch(phone);
try {
  const page = context.pages()[0] || (await context.newPage());
  const cached = process.env.VISIT === "cached";
  if (cached) {
    await page.goto(`${base}/index.html`);
    await ready(page);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
    await page.reload();  // warms the worker
    await ready(page);
  }
  const cdp = await context.newCDPSession(page);
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
  await cdp.send("Profiler.start");
  if (cached) await page.reload();
  else await page.goto(`${base}/index.html`);
  await ready(page);
  const { profile } = await cdp.send("Profiler.stop");
  const marks = await page.evaluate(() => performance.getEntriesByType("mark").filter((m) => m.name.startsWith("velmora-"))
                                          .map((m) => `${m.name.slice(8)} ${Math.round(m.startTime)}`));
  console.log(`${phone.name}: marks ${marks.join(", ")}`);
  // Self time per node, from the gaps between samples.
  const self = new Map(), byId = new Map(profile.nodes.map((n) => [n.id, n]));
  for (let i = 0; i < profile.samples.length; i++) {
    const n = byId.get(profile.samples[i]);
    const key = `${n.callFrame.functionName || "(anonymous)"} ${n.callFrame.url.split("/").pop()}`;
    self.set(key, (self.get(key) || 0) + (profile.timeDeltas[i + 1] || 0) / 1000);
  }
  // Inclusive time per function, each counted once per sample's stack.
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const incl = new Map();
  for (let i = 0; i < profile.samples.length; i++) {
    const seen = new Set();
    for (let id = profile.samples[i]; id !== undefined; id = parent.get(id)) {
      const f = byId.get(id).callFrame.functionName || "(anonymous)";
      if (seen.has(f)) continue;
      seen.add(f);
      incl.set(f, (incl.get(f) || 0) + (profile.timeDeltas[i + 1] || 0) / 1000);
    }
  }
  const show = (m, title) => {
    console.log(title);
    for (const [k, v] of [...m].sort((a, b) => b[1] - a[1]).slice(0, top)) console.log(`  ${v.toFixed(1).padStart(7)} ms  ${k}`);
  };
  show(self, "self time:");
  show(incl, "inclusive time:");
} finally {
  await close();
  server.close();
}
