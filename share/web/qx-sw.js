// Keeps the page, its script, its WebAssembly, its manifest and icons in a
// cache named for the build, and serves them from there first, so that the
// game opens and plays without a connection after one visit. A new build
// comes with a new name: it fills its own cache, waits until the page that
// found it has finished loading (so that no page mixes the files of two
// builds), then takes over and drops the caches of older builds.
"use strict";

var BUILD = "@QX_BUILD@";
var CACHE = "qx-" + BUILD;
var FILES = ["qx.js", "qx.wasm", "qx.webmanifest", "qx-192.png", "qx-512.png"];

self.addEventListener("install", function (event) {
  event.waitUntil(
    // The pages that registered this worker, whatever their names (qx.html,
    // or index.html in a portal's copy), are kept with the files.
    self.clients.matchAll({ type: "window", includeUncontrolled: true }).then(function (windows) {
      var pages = windows.map(function (client) { return client.url.split("#")[0]; })
        .filter(function (url) { return url.indexOf(self.registration.scope) === 0; });
      return caches.open(CACHE).then(function (cache) {
        // Past the browser's own cache: the files of this build, not older ones.
        return cache.addAll(FILES.concat(pages).map(function (url) { return new Request(url, { cache: "reload" }); }));
      });
    }));
});

self.addEventListener("message", function (event) {
  if (event.data === "qx-take-over") {
    self.skipWaiting();
  }
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) { return name.indexOf("qx-") === 0 && name !== CACHE; })
      .map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener("fetch", function (event) {
  var request = event.request;
  if (request.method !== "GET") {
    return;
  }
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(request, { ignoreSearch: true }).then(function (kept) {
      return kept || fetch(request).then(function (response) {
        // A page of the game first opened under another name is kept too.
        if (response.ok && request.mode === "navigate") {
          cache.put(request, response.clone());
        }
        return response;
      });
    });
  }));
});
