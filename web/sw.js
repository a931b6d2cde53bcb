// Keeps the game playable offline. The build stamps VERSION, so a new build gets a new cache
// and the old one is dropped once the new worker takes over.
const VERSION = "@VELMORA_WEB_VERSION@";
const CACHE = "velmora-" + VERSION;
const FILES = ["./", "index.html", "index.js", "index.wasm", "index.data", "manifest.webmanifest",
               "icon-180.png", "icon-192.png", "icon-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES.map((f) => new Request(f, { cache: "reload" }))))
                        .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith("velmora-") && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

// The game's own files come from the cache; everything else (the cross-promotion server) goes
// to the network and fails as it would without one.
self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((c) =>
      c.match(event.request, { ignoreSearch: true }).then((hit) => hit || fetch(event.request))));
});
