// Keeps the game's page and the files it loads in a cache named for the
// build, and answers for them from there first, so that the game opens and
// plays without a connection after one visit. Every other request, in this
// folder or elsewhere, goes to the network as if there were no worker. A new
// build comes with a new name: it fills its own cache, waits until the page
// that found it has finished loading (so that no page mixes the files of two
// builds), then takes over and drops the caches of older builds.
"use strict";

var BUILD = "@QX_BUILD@";
var CACHE = "qx-" + BUILD;
// The game's page first, then what it loads, by their names in this folder.
var FILES = [@QX_FILES@];
var PAGE = FILES[0];

self.addEventListener("install", function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // Past the browser's own cache: the files of this build, not older ones.
    return cache.addAll(FILES.map(function (name) { return new Request(name, { cache: "reload" }); }));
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

// The name under which the cache keeps what `request` asks for, or null for
// a request that is none of the game's. The page is the game's whatever its
// query (a portal may add one); an index.html also as the folder itself. The
// other files are the game's only as the page asks for them, without a query.
function kept(request) {
  var scope = self.registration.scope;
  var url = new URL(request.url);
  var where = url.origin + url.pathname;
  if (request.method !== "GET" || where.indexOf(scope) !== 0) {
    return null;
  }
  var name = where.slice(scope.length);
  if (name === PAGE || (name === "" && PAGE === "index.html")) {
    return scope + PAGE;
  }
  return FILES.indexOf(name) > 0 && !url.search ? scope + name : null;
}

self.addEventListener("fetch", function (event) {
  var name = kept(event.request);
  if (name) {
    event.respondWith(caches.open(CACHE).then(function (cache) {
      return cache.match(name).then(function (response) {
        return response || fetch(event.request);
      });
    }));
  }
});
