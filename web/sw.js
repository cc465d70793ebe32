// The game's service worker. At install it caches this build's page, script, module, manifest and
// icons; it answers the page's requests from that cache first, so the game starts with no
// network. The cache is named after the build: a new build's worker installs a cache of its own,
// takes over at once, and deletes the caches of older builds.
"use strict";
const Build = "@BUILD_VERSION@";
const Cache = "corefall-" + Build;
const Files = ["./", "index.html", "corefall.js", "corefall.wasm", "manifest.webmanifest",
               "icon-192.png", "icon-512.png", "icon-maskable-512.png"];

self.addEventListener("install", (event) => {
  // cache: "reload" skips the browser's HTTP cache, so the files are this build's.
  event.waitUntil(caches.open(Cache)
    .then((c) => c.addAll(Files.map((f) => new Request(f, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("corefall-") && k !== Cache).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin) return;
  // The score server's answers (its /v1/ API, also when a proxy serves it on the page's origin)
  // always come from the network: a cached board or token answer would be a wrong one.
  if (url.pathname.startsWith("/v1/")) return;
  event.respondWith(caches.open(Cache).then((c) =>
    c.match(request, { ignoreSearch: true }).then((hit) => hit || fetch(request))));
});
