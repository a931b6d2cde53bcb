// Cache-first: the page and its picture from the cache once installed.
const CACHE = "plain-page";
self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(["./", "index.html", "first-screen.png"]))
                                    .then(() => self.skipWaiting()));
});
self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.open(CACHE).then((c) => c.match(event.request, { ignoreSearch: true })
                                                     .then((hit) => hit || fetch(event.request))));
});
