// Plays the browser build in headless Chromium emulating phones: load, tap Spin, reload, play
// offline from the service worker's cache after one download, a quick reload after the consent
// answer, two tabs over one save (with Web Locks and without), the page's script hook, the
// keyboard, screenshots with a real safe area, both phones turned sideways, a session by roles
// and names alone (what a screen reader is given), and the page in other languages.
// usage: node play.mjs BUILD_WEB_DIR [STEP...]
import { serve } from "./serve.mjs";
import { PHONES, NOT_NEWS, launch, useInsets, dump, ready, tap, playOne, until, pixels } from "./phone.mjs";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { AxeBuilder } from "@axe-core/playwright";

const root = path.resolve(process.argv[2] || "build-web");
const server = await serve(root);
const base = `http://127.0.0.1:${server.address().port}`;
const plain = `${base}/index.html?sim=consent=not-required`;

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
}

// What the page says on its console that is not the browser's own note; `expected` lets through
// what a step provokes on purpose.
function listen(page, said) {
  page.on("pageerror", (e) => said.push("page error: " + e));
  page.on("console", (m) => {
    if ((m.type() === "error" || m.type() === "warning") && !NOT_NEWS.test(m.text())) said.push(m.text());
  });
}
function quiet(said, what, expected = /$^/) {
  const news = said.filter((t) => !expected.test(t));
  check(news.length === 0, `${what}: nothing on the console${news.length ? " but: " + news.join(" | ") : ""}`);
  said.length = 0;
}

async function firstVisit() {
  const phone = PHONES[0];
  const { context, close } = await launch(phone);
  const page = context.pages()[0] || (await context.newPage());
  const said = [];
  listen(page, said);
  try {
    // One download: the worker's install takes what the page fetched.
    server.served.length = 0;
    await page.goto(plain);
    await ready(page);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await until(page, async () => (await caches.keys()).some((k) => k.startsWith("velmora-") && k !== "velmora-staged"));
    await until(page, async () => !(await caches.keys()).includes("velmora-staged"));
    const count = (f) => server.served.filter((s) => s.path === f).length;
    const counts = ["index.js", "index.wasm", "index.data"].map((f) => `${f} ${count(f)}`);
    check(["index.js", "index.wasm", "index.data"].every((f) => count(f) === 1),
          `a first visit fetches each game file once (${counts.join(", ")})`);
    const sent = server.served.reduce((n, s) => n + s.bytes, 0);
    const needed = [...new Map(server.served.map((s) => [s.path, s.bytes])).values()].reduce((n, b) => n + b, 0);
    check(sent <= 1.1 * needed, `a first visit transfers ${(sent / needed).toFixed(3)} x the files it needs (${sent} bytes)`);

    const [b, a] = await playOne(page);
    check(a.spinCount === b.spinCount + 1, `a tap on Spin plays a spin (spinCount ${b.spinCount} -> ${a.spinCount})`);
    check(a.credit === b.credit - b.bet + a.win, `credits change by the bet and the win (${b.credit} -> ${a.credit})`);

    // From the first call on, the page's dump is either nothing or what the save holds.
    await page.addInitScript(() => {
      window.__dumps = [];
      const poll = () => {
        try { if (window.velmoraDump) window.__dumps.push(window.velmoraDump()); }
        catch (e) { window.__dumps.push("threw " + e); }
        if (window.__dumps.length < 600) requestAnimationFrame(poll);
      };
      poll();
    });
    await page.reload();
    await ready(page);
    const r = await dump(page);
    check(r.credit === a.credit && r.spinCount === a.spinCount, `credits survive a reload (${r.credit})`);
    const seen = await page.evaluate(() => window.__dumps);
    const wrong = seen.filter((d) => d !== null && !(d && d.credit === a.credit && d.spinCount === a.spinCount));
    check(seen[0] === null && wrong.length === 0,
          `before the save is read the dump is null, then the save's (${seen.filter((d) => d === null).length} nulls, ` +
          `${wrong.length} others${wrong.length ? ": " + JSON.stringify(wrong[0]).slice(0, 80) : ""})`);

    // Scripted commands in the page, as the desktop's --script knows them.
    const dumps = await page.evaluate(() => window.velmoraRun(["force 3 3 3", "click Spin Button", "idle", "dump",
                                                               "wait 0.5", "clock 7200", "key M", "key M", "dump"]));
    check(dumps.length === 2 && dumps[0].spinCount === r.spinCount + 1 && dumps[1].spinCount === dumps[0].spinCount,
          `velmoraRun plays a forced spin and answers its dumps (spinCount ${r.spinCount} -> ${dumps[0] && dumps[0].spinCount})`);
    const refused = await page.evaluate(() => window.velmoraRun("frobnicate").then(() => "", (e) => String(e)));
    check(/unknown command 'frobnicate'/.test(refused), `velmoraRun refuses what it does not know (${refused})`);
    const after = await dump(page);
    await page.reload();
    await ready(page);
    check((await dump(page)).spinCount === after.spinCount, "a scripted spin is in the save");

    // After the window changes size a tap still plays, without the browser complaining.
    await page.setViewportSize({ width: 412, height: 915 });
    await page.waitForTimeout(300);
    const [rb, ra] = await playOne(page);
    check(ra.spinCount === rb.spinCount + 1, "after a resize a tap plays");
    await page.setViewportSize({ width: phone.width, height: phone.height });
    quiet(said, "first visit, reloads, script and resize", /velmoraRun:1: unknown command 'frobnicate'/);

    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
    await context.setOffline(true);
    await page.reload();
    await ready(page);
    const [ob, oa] = await playOne(page);
    check(oa.spinCount === ob.spinCount + 1, "offline, the page reloads from the cache and plays");
    await context.setOffline(false);
    said.length = 0;

    const shot = path.join(root, "phone.png");
    await page.screenshot({ path: shot });
    const png = fs.readFileSync(shot);
    const w = png.readUInt32BE(16), h = png.readUInt32BE(20);
    check(w === 1170 && h === 2532, `screenshot at ${w} x ${h}`);
  } finally {
    await close();
  }
}

// A player with the game cached meets a new build: the worker installs it taking from the host only
// the files that changed, the next start runs the new code on the old save, and the old cache goes.
async function newBuild() {
  const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
  const site = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-site-"));
  // The site: the files the worker keeps (as the build stamped them into it), itself, the notice.
  const kept = JSON.parse(/const FILES = (\{[^}]*\});/.exec(fs.readFileSync(path.join(root, "sw.js"), "utf8"))[1]);
  for (const f of [...Object.keys(kept), "sw.js", "notice"])
    fs.cpSync(path.join(root, f), path.join(site, f), { recursive: true });
  const host = await serve(site);
  const url = `http://127.0.0.1:${host.address().port}/index.html?sim=consent=not-required`;
  const { context, close } = await launch(PHONES[0]);
  const page = context.pages()[0] || (await context.newPage());
  const said = [];
  listen(page, said);
  const cacheNames = () => page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith("velmora-")).sort());
  try {
    await page.goto(url);
    await ready(page);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
    const [, played] = await playOne(page);
    const before = await cacheNames();

    // The next build: other code, a worker stamped with it; the rest as it was.
    fs.appendFileSync(path.join(site, "index.js"), "\nwindow.velmoraBuildMark = \"second\";\n");
    execFileSync("cmake", [`-DSRC=${repo}/web/sw.js`, `-DOUT=${site}/sw.js`, `-DDIR=${site}`,
                           "-P", `${repo}/cmake/StampWorker.cmake`]);
    const version = /const VERSION = "([0-9a-f]+)"/.exec(fs.readFileSync(path.join(site, "sw.js"), "utf8"))[1];
    host.served.length = 0;
    await page.reload();  // still the cached build
    await ready(page);
    // The browser looks for a new worker after a navigation on its own time (about a minute here).
    await until(page, async (v) => (await caches.keys()).filter((k) => k.startsWith("velmora-")).join() === "velmora-" + v,
                version, 240000);
    const fetched = [...new Set(host.served.map((s) => s.path))].sort();
    check(fetched.join(" ") === "index.js sw.js", `the new build's install downloads only what changed (${fetched.join(", ")})`);

    await page.reload();
    await ready(page);
    const mark = await page.evaluate(() => window.velmoraBuildMark);
    const d = await dump(page);
    check(mark === "second" && d.spinCount === played.spinCount && d.credit === played.credit,
          `the next start runs the new build on the same save (build ${mark}, spinCount ${d.spinCount})`);
    const after = await cacheNames();
    check(after.length === 1 && after[0] === "velmora-" + version && !before.includes(after[0]),
          `the old build's cache is gone (${before.join(", ")} -> ${after.join(", ")})`);
    quiet(said, "a new build");
  } finally {
    await close();
    host.close();
    fs.rmSync(site, { recursive: true, force: true });
  }
}

// The consent answer is in the save's folder on disk 0.3 s after the tap.
async function quickReload() {
  const { context, close } = await launch(PHONES[0]);
  const page = context.pages()[0] || (await context.newPage());
  const said = [];
  listen(page, said);
  try {
    await page.goto(`${base}/index.html`);
    await ready(page);
    await page.waitForFunction(() => window.velmoraLocate("Consent Accept Button") !== null, null, { timeout: 20000 });
    await tap(page, "Consent Accept Button");
    await page.waitForTimeout(300);
    await page.reload();
    await ready(page);
    await page.waitForTimeout(4000);  // past when the form would come up
    check(await page.evaluate(() => window.velmoraLocate("Consent Accept Button") === null),
          "a reload 0.3 s after Accept keeps the answer");
    quiet(said, "the consent answer");
  } finally {
    await close();
  }
}

// Two tabs, one save: the second shows a notice and plays nothing until it asks for the save;
// the first finishes its spin, writes and lets go; no spin is lost either way. Without Web Locks
// (a page not served securely: hidden here) the page keeps one player per save all the same, and
// after both handovers a reload holds every spin of both tabs.
async function twoTabs({ withoutLocks = false } = {}) {
  const { context, close } = await launch(PHONES[0]);
  if (withoutLocks) await context.addInitScript(() => { delete Navigator.prototype.locks; });
  const tag = withoutLocks ? "without Web Locks: " : "";
  const one = context.pages()[0] || (await context.newPage());
  const said = [];
  listen(one, said);
  try {
    await one.goto(plain);
    await ready(one);
    if (withoutLocks) check(await one.evaluate(() => navigator.locks === undefined), `${tag}navigator.locks is hidden`);
    const two = await context.newPage();
    listen(two, said);
    await two.goto(plain);
    await two.waitForSelector("#other", { state: "visible", timeout: 20000 });
    await two.waitForTimeout(500);
    const idle = await two.evaluate(() => ({ dump: window.velmoraDump(), run: typeof window.velmoraRun,
                                             loaded: typeof window.Module.calledRun }));
    check(idle.dump === null && idle.run === "undefined" && idle.loaded === "undefined",
          `${tag}the second tab shows the notice and plays nothing (${JSON.stringify(idle)})`);
    if (!withoutLocks) fs.writeFileSync(path.join(root, "other-tab.png"), await two.screenshot());
    const noticed = await two.evaluate(() => ({ focus: document.activeElement && document.activeElement.id,
                                                said: document.getElementById(document.getElementById("other")
                                                  .getAttribute("aria-describedby")).textContent }));
    check(noticed.focus === "other-play" && noticed.said === "The game is open in another tab.",
          `${tag}its button has the focus, so a screen reader says the notice (${JSON.stringify(noticed)})`);

    await one.bringToFront();
    const before = await dump(one);
    await tap(one, "Spin Button");  // under way when the other tab asks
    await two.bringToFront();
    await two.tap("#other-play");
    await ready(two);
    const left = await dump(one), took = await dump(two);
    check(left.spinCount === before.spinCount + 1 && !left.isSpinning,
          `${tag}the first tab finished its spin before letting go (${before.spinCount} -> ${left.spinCount})`);
    check(took.spinCount === left.spinCount && took.credit === left.credit,
          `${tag}the second tab plays on from it (credit ${took.credit}, spinCount ${took.spinCount})`);
    check(await one.evaluate(() => getComputedStyle(document.getElementById("other")).display !== "none"),
          `${tag}the first tab now shows the notice`);
    // In the background tab, so by polling (no animation frames there).
    const notice = await one.waitForFunction(() => (document.getElementById("velmora-live") || {}).textContent,
                                             null, { polling: 100, timeout: 5000 })
      .then((h) => h.jsonValue()).catch(() => "");
    check(notice.includes("The game went on in another tab."), `${tag}and its live region says so ("${notice}")`);
    const [, played] = await playOne(two);

    await one.bringToFront();
    await Promise.all([one.waitForNavigation(), one.tap("#other-play")]);
    await ready(one);
    const back = await dump(one);
    check(back.spinCount === played.spinCount && back.credit === played.credit,
          `${tag}asked back, the first tab reloads with the second's spins (spinCount ${back.spinCount})`);
    check(await two.evaluate(() => getComputedStyle(document.getElementById("other")).display !== "none"),
          `${tag}and the second shows the notice`);
    const [, last] = await playOne(one);
    await one.reload();
    await ready(one);
    const kept = await dump(one);
    check(kept.spinCount === before.spinCount + 3 && kept.credit === last.credit,
          `${tag}a reload holds every spin of both tabs (spinCount ${before.spinCount} -> ${kept.spinCount}, ` +
          `credit ${kept.credit}, played to ${last.credit})`);
    check(await two.evaluate(() => window.velmoraDump() === null || getComputedStyle(document.getElementById("other")).display !== "none"),
          `${tag}the second still plays nothing`);
    quiet(said, `${tag}two tabs`);
  } finally {
    await close();
  }
}
const twoTabsWithoutLocks = () => twoTabs({ withoutLocks: true });

// Real key presses on the page, as the desktop's window takes them: M switches the sound, Space
// spins, Escape presses the topmost popup's close button.
async function keys() {
  const { context, close } = await launch(PHONES[0]);
  const page = context.pages()[0] || (await context.newPage());
  const said = [];
  listen(page, said);
  try {
    await page.goto(`${plain},ads.duration=1`);
    await ready(page);
    const before = await dump(page);
    await page.keyboard.press("m");
    const muted = await until(page, (was) => { const d = window.velmoraDump(); return d.isSound !== was && d; },
                              before.isSound, 5000).catch(() => null);
    check(muted !== null, `M switches the sound (isSound ${before.isSound} -> ${muted && muted.isSound})`);
    await page.keyboard.press("m");
    const back = await until(page, (was) => { const d = window.velmoraDump(); return d.isSound === was && d; },
                             before.isSound, 5000).catch(() => null);
    check(back !== null, "M again switches it back");

    const b = await dump(page);
    await page.keyboard.press("Space");
    const spun = await until(page, (n) => { const d = window.velmoraDump(); return d.spinCount > n && !d.isSpinning && d; },
                             b.spinCount, 30000).catch(() => null);
    check(spun !== null && spun.spinCount === b.spinCount + 1,
          `Space plays a spin (spinCount ${b.spinCount} -> ${spun && spun.spinCount})`);

    // Escape closes the information popup, whose close brings an interstitial up, then, once its
    // countdown shows its close button, the interstitial.
    const state = () => { const d = window.velmoraDump(); return { popups: d.popups, overlay: d.overlay }; };
    await tap(page, "Settings Button");
    await until(page, () => window.velmoraDump().popups.includes("Info Popup"), null, 5000);
    await page.waitForTimeout(600);  // its opening animation
    await page.keyboard.press("Escape");
    const ad = await until(page, () => window.velmoraDump().overlay === "interstitial", null, 5000).catch(() => false);
    check(ad, `Escape closes the information popup (${JSON.stringify(await page.evaluate(state))})`);
    await until(page, () => window.velmoraLocate("Ad Close Button") !== null, null, 10000);
    await page.keyboard.press("Escape");
    const shut = await until(page, () => { const d = window.velmoraDump(); return d.overlay === "" && d.popups.length === 0; },
                             null, 5000).catch(() => false);
    check(shut, `Escape closes the interstitial (${JSON.stringify(await page.evaluate(state))})`);
    quiet(said, "keys");
  } finally {
    await close();
  }
}

// What the player sees on both phones with a real safe area: the main screen, the consent form,
// the free-credits popup and the other-tab notice.
async function screenshots() {
  for (const phone of PHONES) {
    const { context, close } = await launch(phone);
    const page = context.pages()[0] || (await context.newPage());
    const said = [];
    listen(page, said);
    try {
      const how = await useInsets(page, phone.insets);
      const tag = phone.name.replace(/[^0-9x]/g, "_");
      await page.goto(`${base}/index.html`);
      await ready(page);
      await page.waitForFunction(() => window.velmoraLocate("Consent Accept Button") !== null, null, { timeout: 20000 });
      await page.waitForTimeout(600);
      await page.screenshot({ path: path.join(root, `consent-${tag}.png`) });
      await tap(page, "Consent Accept Button");
      await page.waitForTimeout(1200);
      await page.screenshot({ path: path.join(root, `main-${tag}.png`) });
      await tap(page, "Free Credit Button");
      await page.waitForTimeout(1500);
      await page.screenshot({ path: path.join(root, `free-credits-${tag}.png`) });
      const two = await context.newPage();
      await useInsets(two, phone.insets);
      await two.goto(`${base}/index.html`);
      await two.waitForSelector("#other", { state: "visible" });
      await two.waitForTimeout(800);  // the notice's font and frame
      await two.screenshot({ path: path.join(root, `other-tab-${tag}.png`) });
      console.log(`screenshots of ${phone.name} (safe area through the ${how}) in ${root}`);
      quiet(said, `screens on ${phone.name}`);
    } finally {
      await close();
    }
  }
}

// Both phones turned sideways: the page asks for them upright over the dimmed game, which holds
// still (a spin under way waits) until they are turned back; a wide window tall enough to play in
// gets no notice; a page opened sideways shows it at once and plays once turned.
async function sideways() {
  const shown = (page) => page.evaluate(() => getComputedStyle(document.getElementById("upright")).display !== "none");
  for (const phone of PHONES) {
    const { context, close } = await launch(phone);
    const page = context.pages()[0] || (await context.newPage());
    const said = [];
    listen(page, said);
    // Sideways, the browser's own bars take some of the phone's width as height.
    const upright = { width: phone.width, height: phone.height }, turned = { width: phone.height, height: phone.width - 56 };
    const tag = phone.name.replace(/[^0-9x]/g, "_");
    try {
      await page.goto(plain);
      await ready(page);
      check(!(await shown(page)), `${phone.name}: upright, no notice`);

      await page.setViewportSize({ width: 1280, height: 720 });
      await page.waitForTimeout(300);
      const [wb, wa] = await playOne(page);
      check(!(await shown(page)) && wa.spinCount === wb.spinCount + 1, `${phone.name}: a wide window tall enough plays, no notice`);
      await page.setViewportSize(upright);
      await page.waitForTimeout(300);

      const before = await dump(page);
      await tap(page, "Spin Button");
      const started = await until(page, () => window.velmoraDump().isSpinning, null, 3000).catch(() => false);
      check(started, `${phone.name}: upright again, a tap spins (${JSON.stringify(await dump(page))})`);
      await page.setViewportSize(turned);
      await until(page, () => getComputedStyle(document.getElementById("upright")).display !== "none", null, 5000);
      await page.waitForTimeout(5000);  // longer than a spin and its count take
      const held = await dump(page);
      check(held.isSpinning && held.finishedSpins === before.finishedSpins,
            `${phone.name} at ${turned.width} x ${turned.height}: the notice is up and the spin waits under it ` +
            `(finishedSpins ${before.finishedSpins} -> ${held.finishedSpins}, isSpinning ${held.isSpinning})`);
      await page.screenshot({ path: path.join(root, `sideways-${tag}.png`) });

      await page.setViewportSize(upright);
      const done = await until(page, (n) => { const d = window.velmoraDump(); return d.finishedSpins > n && !d.isSpinning && d; },
                               before.finishedSpins, 30000).catch(() => null);
      check(!(await shown(page)) && done !== null && done.spinCount === before.spinCount + 1,
            `${phone.name}: turned back, the notice goes and the spin ends (finishedSpins ${done && done.finishedSpins})`);

      await page.setViewportSize(turned);
      await page.reload();
      await ready(page);
      await page.waitForTimeout(500);
      check(await shown(page), `${phone.name}: opened sideways, the notice is up at once`);
      await page.setViewportSize(upright);
      await page.waitForTimeout(300);
      const [rb, ra] = await playOne(page);
      check(!(await shown(page)) && ra.spinCount === rb.spinCount + 1, `${phone.name}: then turned upright, it plays`);
      quiet(said, `sideways on ${phone.name}`);
    } finally {
      await close();
    }
  }
}

// A whole session through the page's roles and names alone, as a screen reader or a keyboard
// plays it; axe finds nothing at WCAG 2.1 A and AA on the main view and each popup.
async function roles() {
  for (const phone of PHONES) {
    const { context, close } = await launch(phone);
    const page = context.pages()[0] || (await context.newPage());
    const said = [];
    listen(page, said);
    const axe = async (what) => {
      const r = await new AxeBuilder({ page }).withTags(["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"]).analyze();
      const found = r.violations.map((v) => `${v.id} (${v.nodes.length})`);
      check(found.length === 0, `${phone.name}: axe finds nothing on ${what}${found.length ? ": " + found.join(", ") : ""}`);
      // Every button a finger's size: 44 CSS pixels at the least.
      const small = await page.evaluate(() => Array.from(document.querySelectorAll("#velmora-a11y button")).map((b) => {
        const r = b.getBoundingClientRect();
        return { name: b.getAttribute("aria-label"), w: r.width, h: r.height };
      }).filter((b) => b.w < 44 || b.h < 44));
      const least = await page.evaluate(() => Math.min(...Array.from(document.querySelectorAll("#velmora-a11y button")).map((b) => {
        const r = b.getBoundingClientRect();
        return Math.min(r.width, r.height);
      })));
      check(small.length === 0, `${phone.name}: every button on ${what} is 44 CSS px or more (least ${least.toFixed(1)})` +
            (small.length ? ": " + JSON.stringify(small) : ""));
    };
    const dialog = (name) => page.getByRole("dialog", { name });
    const live = () => page.evaluate(() => document.querySelector("[aria-live=polite]").textContent);
    try {
      await page.goto(`${base}/index.html?sim=ads.fill=0,video.fill=0,ads.duration=1`);
      await ready(page);
      check(await page.getByRole("img", { name: "Velmora slot machine" }).count() === 1, `${phone.name}: the canvas has a label`);
      await dialog("YOUR PRIVACY").waitFor({ timeout: 20000 });
      await axe("the consent form");
      await dialog("YOUR PRIVACY").getByRole("button", { name: "ACCEPT" }).click();
      await dialog("YOUR PRIVACY").waitFor({ state: "detached" });
      const spin = page.getByRole("button", { name: "Spin" });
      await spin.waitFor();
      await axe("the main view");

      // Tab reaches the buttons in reading order and shows where it is.
      await page.keyboard.press("Tab");
      const focus = await page.evaluate(() => {
        const e = document.activeElement, s = getComputedStyle(e);
        return { label: e.getAttribute("aria-label"), ring: s.outlineStyle !== "none" && parseFloat(s.outlineWidth) >= 2 };
      });
      check(focus.label === "Information" && focus.ring, `${phone.name}: Tab goes to the first button with a ring (${JSON.stringify(focus)})`);
      await page.keyboard.press("Tab");
      await page.screenshot({ path: path.join(root, `focus-${phone.name.replace(/[^0-9x]/g, "_")}.png`) });

      // A spin that loses and one that wins (its stops chosen), each result said once the reels stop.
      let after;
      for (const stops of [null, "force 3 3 3"]) {
        if (stops) await page.evaluate((l) => window.velmoraRun([l]), stops);
        const before = await dump(page);
        await spin.click();
        after = await until(page, (n) => { const d = window.velmoraDump(); return d.spinCount > n && !d.isSpinning && d; },
                            before.spinCount, 30000);
        await page.waitForTimeout(300);
        // The result names the best line and counts the others, from what the spin paid.
        const told = await live(), pays = after.linePay;
        const best = pays.indexOf(Math.max(...pays)) + 1, more = pays.filter((p) => p > 0).length - 1;
        const want = after.win <= 0 ? /^No win$/ : new RegExp(`Win ${after.win.toLocaleString("en-US")} credits: ` +
          `[a-z ,]+ on line ${best}${more === 1 ? " and one more line" : more > 1 ? ` and ${more} more lines` : ""}$`);
        check(want.test(told), `${phone.name}: the spin's result is announced ("${told}", win ${after.win}, lines ${pays})`);
      }
      check(await page.getByText(`Credits ${after.credit.toLocaleString("en-US")}`).count() === 1,
            `${phone.name}: the credits meter reads ${after.credit}`);

      await page.getByRole("button", { name: "Free credits" }).click();
      await dialog("Free credits").waitFor();
      await page.waitForTimeout(600);
      await axe("the free credits");
      const b2 = await dump(page);
      await dialog("Free credits").getByRole("button", { name: /WATCH AD/ }).click();
      const ad = dialog(/AD/);  // named by what it says it is
      await ad.waitFor({ timeout: 10000 });
      await page.waitForTimeout(1500);
      await axe("an ad");
      await ad.getByRole("button", { name: /Close|SKIP/ }).click();
      const earned = dialog("Earned Credits");
      await earned.waitFor({ timeout: 10000 });
      await page.waitForTimeout(300);
      const paid = await live();
      check(paid.includes("Collected 50 credits"), `${phone.name}: the video's credits are announced ("${paid}")`);
      await earned.getByRole("button", { name: "COLLECT" }).click();
      await dialog("Free credits").waitFor();
      const collected = await until(page, (c) => window.velmoraDump().credit > c, b2.credit, 10000).catch(() => false);
      check(collected, `${phone.name}: the video's credits are collected`);
      await dialog("Free credits").getByRole("button", { name: "Close" }).click();
      await spin.waitFor();

      await page.getByRole("button", { name: "Information" }).click();
      await dialog("Information").waitFor();
      await page.waitForTimeout(600);
      await axe("the information popup");
      const into = await page.evaluate(() => document.activeElement.closest("[role=dialog]")?.getAttribute("aria-label"));
      check(into === "Information", `${phone.name}: focus moves into the popup (${into})`);
      await dialog("Information").getByRole("button", { name: "Rules" }).click();
      await dialog("RULES").waitFor();
      await page.waitForTimeout(600);
      await axe("the rules");
      await dialog("RULES").getByRole("button", { name: "Close" }).click();
      await dialog("Information").waitFor();
      await dialog("Information").getByRole("button", { name: "Sound on" }).click();
      await dialog("Information").getByRole("button", { name: "Sound off" }).waitFor();
      check((await dump(page)).isSound === false, `${phone.name}: the sound is off`);
      await dialog("Information").getByRole("button", { name: "Close" }).click();
      await spin.waitFor();
      const back = await page.evaluate(() => document.activeElement.getAttribute("aria-label"));
      check(back === "Information", `${phone.name}: focus goes back to what opened the popup (${back})`);
      quiet(said, `${phone.name}: a session by roles`);
    } finally {
      await close();
    }
  }
}

// The system asks for less motion: the free-credits glow holds still (and pulses without it).
async function reducedMotion() {
  for (const reduce of [false, true]) {
    const { context, close } = await launch(PHONES[0]);
    const page = context.pages()[0] || (await context.newPage());
    try {
      await page.emulateMedia({ reducedMotion: reduce ? "reduce" : "no-preference" });
      await page.goto(plain);
      await ready(page);
      await page.waitForTimeout(1500);
      const at = await page.evaluate(() => window.velmoraLocate("Free Credit Button"));
      const clip = { x: at.x - 40, y: at.y - 40, width: 80, height: 80 };
      const frames = new Set();
      for (let i = 0; i < 9; ++i) {
        frames.add((await page.screenshot({ clip })).toString("base64"));
        await page.waitForTimeout(250);
      }
      check(reduce ? frames.size === 1 : frames.size > 1,
            `${reduce ? "reduced motion: the glow holds still" : "the glow pulses"} over 2 s (${frames.size} different frames)`);
    } finally {
      await close();
    }
  }
}

// The loading screen: a slow download shows its bar with the bytes received, then the game in its
// place; a failed one says so and offers another try, which plays; a first visit offline says the
// game needs the network once.
async function loading() {
  const { context, close } = await launch(PHONES[0]);
  const page = context.pages()[0] || (await context.newPage());
  const said = [];
  listen(page, said);
  const bar = () => page.evaluate(() => {
    const s = document.getElementById("status"), b = document.getElementById("status-bar");
    if (!s || getComputedStyle(s).display === "none") return null;
    return { role: b.getAttribute("role"), now: Number(b.getAttribute("aria-valuenow")), text: b.getAttribute("aria-valuetext"),
             retry: getComputedStyle(document.getElementById("status-retry")).display !== "none",
             says: document.getElementById("status-text").textContent };
  });
  try {
    const cdp = await context.newCDPSession(page);
    await cdp.send("Network.enable");
    await cdp.send("Network.emulateNetworkConditions",
                   { offline: false, latency: 40, downloadThroughput: 1 << 20, uploadThroughput: 1 << 20 });
    await page.goto(plain, { waitUntil: "commit" });
    const seen = [];
    for (const end = Date.now() + 60000; Date.now() < end; await page.waitForTimeout(50)) {
      const b = await bar().catch(() => undefined);
      if (b) seen.push(b);
      if (await page.evaluate(() => window.velmoraDump() !== null).catch(() => false)) break;
    }
    await ready(page);
    const between = seen.filter((b) => b.role === "progressbar" && b.now > 0 && b.now < 100);
    const rising = seen.every((b, i) => i === 0 || b.now >= seen[i - 1].now);
    check(between.length > 0 && rising,
          `a slow download shows the bar rising (${seen.map((b) => b.now).filter((v, i, a) => a.indexOf(v) === i).join(" ")}; ` +
          `"${between.length ? between[0].text : ""}")`);
    check((await bar()) === null, "then the game's first frame in its place");
    await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    quiet(said, "a slow download");

    server.hold("index.wasm", (req, res) => { res.writeHead(503); res.end(); });
    const fresh = await launch(PHONES[0]);
    const other = fresh.context.pages()[0] || (await fresh.context.newPage());
    try {
      listen(other, said);
      await other.goto(plain);
      await other.waitForSelector("#status-retry", { state: "visible", timeout: 20000 });
      const says = await other.textContent("#status-text");
      check(/could not be loaded/.test(says), `a failed download says so and offers another try ("${says}")`);
      server.hold("index.wasm", null);
      await Promise.all([other.waitForNavigation(), other.click("#status-retry")]);
      await ready(other);
      check(true, "which then plays");
      quiet(said, "a failed download", /index\.wasm: HTTP 503|status of 503|Failed to load resource/);

      // Offline on a first visit: the page came, its files cannot.
      await fresh.close();
      const third = await launch(PHONES[0]);
      const off = third.context.pages()[0] || (await third.context.newPage());
      try {
        listen(off, said);
        await off.route(/index\.wasm$/, async (route) => { await third.context.setOffline(true); await route.abort("internetdisconnected"); });
        await off.goto(plain);
        await off.waitForSelector("#status-retry", { state: "visible", timeout: 20000 });
        const offline = await off.textContent("#status-text");
        check(/connect to the internet once/i.test(offline), `offline, a first visit says what it needs ("${offline}")`);
        await off.unroute(/index\.wasm$/);
        await third.context.setOffline(false);
        await Promise.all([off.waitForNavigation(), off.click("#status-retry")]);
        await ready(off);
        check(true, "and plays once connected");
        said.length = 0;
      } finally {
        await third.close();
      }
    } finally {
      server.hold("index.wasm", null);
      await fresh.close().catch(() => {});
    }
  } finally {
    await close();
  }
}

// What the first screen does not draw comes after the first frame: the game plays meanwhile, a
// popup opened before its pictures are here waits for them (the screen holds its last frame), then
// draws as it does with them.
async function latePictures() {
  const phone = PHONES[0];
  const later = fs.readFileSync(path.join(root, "later.data"));
  const held = [];
  server.hold("later.data", (req, res) => { held.push(res); return true; });
  const url = `${plain}&seed=7`;
  const title = async (page) => {
    const at = await page.evaluate(() => window.velmoraLocate("Title"));
    return { x: 0, y: (at.y - 45) * phone.dpr, w: phone.width * phone.dpr, h: 90 * phone.dpr };
  };
  const { context, close } = await launch(phone);
  const page = context.pages()[0] || (await context.newPage());
  const said = [];
  listen(page, said);
  try {
    await page.goto(url);
    await ready(page);
    const waiting = () => page.evaluate(() => window.Module.velmoraArriving("/assets/Images/txt_free_credits.png"));
    check(await waiting(), "the first frame came without the rest of the files");
    const [b, a] = await playOne(page);
    check(a.spinCount === b.spinCount + 1, "a spin plays while the rest is on its way");
    await tap(page, "Free Credit Button");
    await until(page, () => window.velmoraDump().popups.includes("FreeCredit Popup"), null, 5000);
    await page.waitForTimeout(400);
    const early = await page.screenshot();
    await page.waitForTimeout(1000);
    const still = await page.screenshot();
    const [, held1] = await pixels(page, [early, still]);
    check(held1.differ === 0, `the popup waits for its pictures: the screen holds (${held1.differ} pixels changed)`);

    server.hold("later.data", null);
    for (const res of held) { res.writeHead(200, { "Content-Type": "application/octet-stream" }); res.end(later); }
    await until(page, async () => !(await window.Module.velmoraArriving("/assets/Images/txt_free_credits.png")), null, 10000);
    await page.waitForTimeout(2500);
    await page.evaluate(() => window.velmoraRun(["pause"]));
    const came = await page.screenshot();
    const box = await title(page);

    const ref = await launch(phone);
    const rp = ref.context.pages()[0] || (await ref.context.newPage());
    try {
      await rp.goto(url);
      await ready(rp);
      await until(rp, () => !window.Module.velmoraArriving("/assets/Images/txt_free_credits.png"), null, 10000);
      await playOne(rp);  // the held run's moves, with everything at hand
      await tap(rp, "Free Credit Button");
      await until(rp, () => window.velmoraDump().popups.includes("FreeCredit Popup"), null, 5000);
      await rp.waitForTimeout(2500);
      await rp.evaluate(() => window.velmoraRun(["pause"]));
      const whole = await rp.screenshot();
      const [, moved, same] = await pixels(page, [whole, still, came], [await title(rp), box, box]);
      check(moved.differ > 0 && same.differ === 0,
            `once they are here it draws whole, as with everything at hand (${same.differ} pixels of its title band differ)`);
    } finally {
      await ref.close();
    }
    quiet(said, "the rest after the first frame");
  } finally {
    server.hold("later.data", null);
    await close();
  }
}

// The first screen on both phones, pixel for pixel as it has been (the fonts cut to the texts'
// characters, the pictures decoded by the browser): the game paused in its first frame, on a fixed
// draw, against golden/first-screens.json. VELMORA_WEB_GOLDEN=update writes that file anew.
async function firstScreens() {
  const file = path.join(path.dirname(fileURLToPath(import.meta.url)), "golden", "first-screens.json");
  const golden = fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, "utf8")) : {};
  const update = process.env.VELMORA_WEB_GOLDEN === "update";
  for (const phone of PHONES) {
    for (const [name, query] of [["main", "?seed=7&sim=consent=not-required"], ["first visit", "?seed=7"]]) {
      const { context, close } = await launch(phone);
      const page = context.pages()[0] || (await context.newPage());
      try {
        await useInsets(page, phone.insets);
        // Paused in the frame that is first shown: what follows it moves with the clock.
        await page.addInitScript(() => {
          const mark = performance.mark.bind(performance);
          performance.mark = (name, ...rest) => {
            const r = mark(name, ...rest);
            if (name === "velmora-first-frame") window.velmoraRun(["pause"]);
            return r;
          };
        });
        await page.goto(`${base}/index.html${query}`);
        await ready(page);
        await page.waitForTimeout(300);
        const shot = await page.screenshot();
        const [{ sha256 }] = await pixels(page, [shot]);
        const key = `${phone.name} ${name}`;
        const compare = (png, hash, what) => {
          const same = golden[key] === hash;
          if (!same) fs.writeFileSync(path.join(root, `first-screen-${phone.name.replace(/[^0-9x]/g, "_")}-${what.replace(/ /g, "-")}.png`), png);
          check(same, `the first screen on ${phone.name} (${what}) is as it was${same ? "" : ": " + hash + ", screenshot in " + root}`);
        };
        if (update) golden[key] = sha256;
        else compare(shot, sha256, name);
        if (name === "main" && !update) {
          // The next start takes the pictures this one decoded, kept beside the worker's cache.
          await until(page, async () => (await (await caches.open("velmora.pixels")).keys()).length === 1, null, 20000);
          await page.goto("about:blank");
          await page.goto(`${base}/index.html${query}`);
          await ready(page);
          await page.waitForTimeout(300);
          const again = await page.screenshot();
          compare(again, (await pixels(page, [again]))[0].sha256, "next start");
        }
      } finally {
        await close();
      }
    }
  }
  if (update) {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, JSON.stringify(golden, null, 2) + "\n");
    console.log(`wrote ${file}`);
  }
}

// The page in the player's language on a phone: ?lang= chooses it (de, ja, ar), else the browser's
// own (fr-FR); that language's package alone comes, before the first frame, and the meters group
// the player's way. English fetches none. A package that is missing or not this build's leaves the
// game in English, said once on the console.
async function languages() {
  const phone = PHONES[0];
  const played = ["force 0 0 0", "click Spin Button", "idle 60"];  // 700 - 9 + 2020
  const texts = (page) => page.evaluate(() => Array.from(document.body.querySelectorAll("*"))
      .filter((e) => e.children.length === 0 && !/^(SCRIPT|STYLE|TEMPLATE)$/.test(e.tagName))
      .map((e) => e.getAttribute("aria-label") || e.textContent));
  const visit = async (c, what, inspect) => {
    const { context, close } = await launch(phone, { locale: c.locale });
    const page = context.pages()[0] || (await context.newPage());
    const said = [];
    listen(page, said);
    try {
      await useInsets(page, phone.insets);
      server.served.length = 0;
      await page.goto(`${plain}&seed=7${c.query || ""}`);
      await ready(page);
      await inspect(page, said);
    } finally {
      await close();
    }
  };
  // What the spin's result is said as (the live region's words and numbers the player's).
  const results = { de: "Super-Gewinn! Gewinn 2.020 Credits: drei Supersymbole auf Linie 1 und 2 weiteren Linien",
                    ja: "スーパーウィン！ 2,020クレジット獲得：ライン1でスーパーシンボル3つ、ほか2ライン",
                    en: "Super win! Win 2,020 credits: three super symbols on line 1 and 2 more lines" };
  for (const c of [{ query: "&lang=de", lang: "de", credit: "2.711", offline: true, play: "Hier spielen" },
                   { query: "&lang=ja", lang: "ja", credit: "2,711", play: "ここで遊ぶ" },
                   { query: "&lang=ar", lang: "ar", credit: "2,711", play: "العب هنا" },
                   { locale: "fr-FR", lang: "fr", credit: "2\u202f711", play: "Jouer ici" },
                   { locale: "en-US", lang: "en", credit: "2,711", play: "Play here" }]) {
    const what = c.query ? `?lang=${c.lang}` : `a browser in ${c.locale}`;
    await visit(c, what, async (page, said) => {
      const first = await dump(page);
      check(first.lang === c.lang, `${what}: the first frame speaks ${c.lang} (dump().lang ${first.lang})`);
      const fetched = server.served.filter((s) => /^lang-/.test(s.path)).map((s) => s.path);
      const marks = await page.evaluate(() => performance.getEntriesByType("mark").map((m) => m.name));
      const before = marks.indexOf("velmora-language") >= 0 && marks.indexOf("velmora-language") < marks.indexOf("velmora-first-frame");
      check(c.lang === "en" ? fetched.length === 0 : fetched.join() === `lang-${c.lang}.data` && before,
            `${what}: fetches ${c.lang === "en" ? "no language's package" : "its package alone, before the first frame"} (${fetched.join(", ") || "none"})`);
      await page.evaluate((lines) => window.velmoraRun(lines), played);
      const credit = (await dump(page)).credit, shown = await texts(page);
      check(credit === 2711 && shown.some((t) => t.endsWith(" " + c.credit)),
            `${what}: the credits meter reads ${JSON.stringify(c.credit)} (${JSON.stringify(shown.filter((t) => /\d/.test(t)))})`);
      await page.waitForTimeout(300);
      if (results[c.lang]) {
        const told = await page.evaluate(() => document.getElementById("velmora-live").textContent);
        check(told === results[c.lang], `${what}: the result is said in ${c.lang} ("${told}")`);
      }
      await page.screenshot({ path: path.join(root, `language-${c.lang}.png`) });
      // The page's own words (its loading screen and notices) in the same language.
      const words = await page.evaluate(() => ["status-retry", "other-play", "upright-title"]
          .map((id) => document.getElementById(id).textContent));
      check(words[1] === c.play && words.every((w) => c.lang === "en" || !/^(Try again|Play here|Turn your phone upright)$/.test(w)),
            `${what}: the page's own words too (${JSON.stringify(words)})`);
      if (c.lang === "de") {
        const two = await page.context().newPage();
        await two.goto(`${plain}&lang=de`);
        await two.waitForSelector("#other", { state: "visible" });
        const told = await two.evaluate(() => document.getElementById("other-text").textContent);
        check(told === "Das Spiel ist in einem anderen Tab geöffnet.", `${what}: the other tab's notice in German (${told})`);
        await two.close();
      }
      if (c.offline) {
        // The worker keeps the package the page fetched, with the game's own files.
        const file = `lang-${c.lang}.data`;
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
        await until(page, async (f) => {
          const keys = (await caches.keys()).filter((k) => k.startsWith("velmora-") && k !== "velmora-staged");
          return keys.length === 1 && (await (await caches.open(keys[0])).match(f)) !== undefined;
        }, file);
        await page.context().setOffline(true);
        await page.reload();
        await ready(page);
        check((await dump(page)).lang === c.lang, `${what}: offline, the page reloads from the cache in ${c.lang}`);
        await page.context().setOffline(false);
      }
      quiet(said, what);
    });
  }
  console.log(`screenshots of the languages in ${root}/language-*.png`);
  // The page's numbers against the same table as the desktop's ICU (tests/numbers_test.cpp):
  // U+202F narrow no-break space, U+00A0 no-break space, U+2019 right quote.
  const max = "9223372036854775807", values = ["0", "7", "7000", "1234567", max];
  const group = (sep, digits) => digits.replace(/\B(?=(\d{3})+(?!\d))/g, sep);
  const table = [["en-IN", ["0", "7", "7,000", "12,34,567", "92,23,37,20,36,85,47,75,807"]],
                 ["fr-FR", values.map((v) => group("\u202f", v))], ["de-CH", values.map((v) => group("\u2019", v))],
                 ["de", values.map((v) => group(".", v))], ["es-ES", ["0", "7", "7000", "1.234.567", group(".", max)]],
                 ["ru", values.map((v) => group("\u00a0", v))], ["ar-EG-u-nu-latn", values.map((v) => group(",", v))],
                 ["zh-TW", values.map((v) => group(",", v))], ["ja", values.map((v) => group(",", v))],
                 ["pt-BR", values.map((v) => group(".", v))]];
  await visit({ locale: "en-US" }, "numbers", async (page) => {
    const [got, intl] = await page.evaluate(({ table, values }) => [
      table.map(([tag]) => values.map((v) => Module.ccall("velmora_number", "string", ["string", "string"], [tag, v]))),
      table.map(([tag]) => values.map((v) => new Intl.NumberFormat(tag, { numberingSystem: "latn" }).format(BigInt(v)))),
    ], { table, values });
    const wrong = table.map(([tag], i) => JSON.stringify(got[i]) === JSON.stringify(intl[i]) ? null : `${tag}: ${JSON.stringify(got[i])}`)
        .filter(Boolean);
    check(wrong.length === 0, `the page's numbers are the browser's in ${table.length} locales × ${values.length} values (${wrong.join("; ") || "all"})`);
    // Where the browser's locale data is newer than the desktop's ICU, the two may differ.
    const apart = table.filter(([, want], i) => JSON.stringify(want) !== JSON.stringify(got[i])).map(([tag]) => tag);
    console.log(`numbers: the page and the desktop's ICU table ${apart.length ? "differ in " + apart.join(", ") : "agree everywhere"}`);
  });
  const size = fs.statSync(path.join(root, "lang-de.data")).size;
  for (const [what, answer] of [["missing", (res) => { res.writeHead(404); res.end(); }],
                                ["not this build's", (res) => { res.writeHead(200); res.end(Buffer.alloc(size, 7)); }]]) {
    server.hold("lang-de.data", (req, res) => { answer(res); return true; });
    try {
      await visit({ query: "&lang=de" }, what, async (page, said) => {
        const d = await dump(page);
        const told = said.filter((t) => /speaks English/.test(t)), other = said.filter((t) => !/speaks English|Failed to load resource/.test(t));
        check(d.lang === "en" && told.length === 1 && other.length === 0,
              `a package ${what}: the game plays in English (${d.lang}), said once (${JSON.stringify(said)})`);
      });
    } finally {
      server.hold("lang-de.data", null);
    }
  }
}

// Named steps after the folder run alone: node play.mjs build-web newBuild
const steps = { firstVisit, newBuild, quickReload, twoTabs, twoTabsWithoutLocks, keys, screenshots, sideways, roles,
                reducedMotion, loading, latePictures, firstScreens, languages };
const chosen = process.argv.slice(3);
try {
  for (const [name, step] of Object.entries(steps)) if (chosen.length === 0 || chosen.includes(name)) await step();
} catch (e) {
  check(false, String(e && e.stack || e));
} finally {
  server.close();
}
process.exit(failures ? 1 : 0);
