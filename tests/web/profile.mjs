// Where a start spends the main thread: a sampled CPU profile of the page from the navigation to
// the first frame, summed by function (self time). A build linked with --profiling-funcs names the
// game's own functions. VISIT=cached profiles a reload served by the offline worker instead,
// VISIT=start a new start from a blank page with the game cached (as bench.mjs times it);
// TRACE=FILE also writes the browser's trace of it (chrome://tracing, Perfetto): every thread,
// the GPU process's waits among them.
// usage: [VISIT=cached|start] [TRACE=FILE] node profile.mjs BUILD_WEB_DIR [PHONE_INDEX] [TOP]
import { serve } from "./serve.mjs";
import { PHONES, launch, ready } from "./phone.mjs";
import fs from "node:fs";
import path from "node:path";

const root = path.resolve(process.argv[2] || "build-web");
const phone = PHONES[Number(process.argv[3] || 0)];
const top = Number(process.argv[4] || 40);
const server = await serve(root);
const base = `http://127.0.0.1:${server.address().port}`;
const { context, close } = await launch(phone);
try {
  const page = context.pages()[0] || (await context.newPage());
  const visit = process.env.VISIT || "first", cached = visit !== "first";
  if (cached) {
    await page.goto(`${base}/index.html`);
    await ready(page);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
    await page.reload();  // warms the worker
    await ready(page);
    if (visit === "start") await page.goto("about:blank");
  }
  const cdp = await context.newCDPSession(page);
  if (process.env.TRACE)
    await cdp.send("Tracing.start", { transferMode: "ReturnAsStream",
      categories: "blink.user_timing,devtools.timeline,v8,blink,loading,gpu,disabled-by-default-devtools.timeline" });
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
  await cdp.send("Profiler.start");
  if (visit === "cached") await page.reload();
  else await page.goto(`${base}/index.html`);
  await ready(page);
  const { profile } = await cdp.send("Profiler.stop");
  if (process.env.TRACE) {
    const done = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
    await cdp.send("Tracing.end");
    const { stream } = await done;
    const out = fs.createWriteStream(process.env.TRACE);
    for (let eof = false; !eof;) {
      const r = await cdp.send("IO.read", { handle: stream });
      out.write(r.base64Encoded ? Buffer.from(r.data, "base64") : r.data);
      eof = r.eof;
    }
    await new Promise((resolve) => out.end(resolve));
    console.log(`trace: ${process.env.TRACE}`);
  }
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
