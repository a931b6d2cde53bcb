// Keeps the game playable offline. The build stamps VERSION and each file's SHA-256, so a new
// build gets a new cache and the old one is dropped once the new worker takes over.
const VERSION = "@VELMORA_WEB_VERSION@";
const CACHE = "velmora-" + VERSION;
// What a first visit's page fetched, left for the install so nothing is downloaded twice.
const STAGED = "velmora-staged";
const FILES = @VELMORA_WEB_FILES@;
// Each language's package: kept when the page fetched it (a player's language), never fetched for
// the install; one asked for later is kept as it comes.
const LANGUAGES = @VELMORA_WEB_LANGUAGE_FILES@;

async function sha256(response) {
  const bytes = await response.clone().arrayBuffer();
  const hash = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return Array.from(hash, (b) => b.toString(16).padStart(2, "0")).join("");
}

// A copy of a file whose bytes are this build's: the one the page left or one an older build cached.
async function kept(name, places, hash) {
  for (const place of places) {
    const hit = await place.match(name, { ignoreSearch: true });
    if (hit && hit.ok && (await sha256(hit)) === hash) return hit;
  }
  return null;
}

// A file of this build: a copy kept, otherwise from the host, past the browser's cache.
async function take(name, places) {
  const hit = await kept(name, places, FILES[name]);
  if (hit) return hit;
  const fresh = await fetch(new Request(name, { cache: "reload" }));
  if (!fresh.ok) throw new Error(name + ": HTTP " + fresh.status);
  return fresh;
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const names = (await caches.keys()).filter((k) => k === STAGED || (k.startsWith("velmora-") && k !== CACHE));
    const places = await Promise.all(names.sort((a, b) => (a === STAGED ? -1 : b === STAGED ? 1 : 0))
                                          .map((k) => caches.open(k)));
    const cache = await caches.open(CACHE);
    await Promise.all(Object.keys(FILES).map(async (name) => {
      const r = await take(name, places);
      if (name === "index.html") await cache.put("./", r.clone());
      await cache.put(name, r);
    }));
    await Promise.all(Object.keys(LANGUAGES).map(async (name) => {
      const hit = await kept(name, places, LANGUAGES[name]);
      if (hit) await cache.put(name, hit);
    }));
    await caches.delete(STAGED);
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith("velmora-") && k !== CACHE && k !== STAGED)
                                      .map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

// The game's own files come from the cache (what else of the site a page asks for is kept on the
// way); everything else (the cross-promotion server) goes to the network and fails as it would
// without one.
self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((c) => c.match(event.request, { ignoreSearch: true }).then((hit) => {
    if (hit) return hit;
    return fetch(event.request).then((r) => {
      if (r.ok && r.type === "basic" && !url.pathname.endsWith("/sw.js")) c.put(url.pathname, r.clone());
      return r;
    });
  })));
});
