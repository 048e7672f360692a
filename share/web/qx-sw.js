// Keeps the game's page and the files it loads in a cache named for the
// build, and answers for them from there first, so that the game opens and
// plays without a connection after one visit. Every other request, in this
// folder or elsewhere, goes to the network as if there were no worker. A new
// build comes with a new name: it fills its own cache, waits until the page
// that found it has finished loading (so that no page mixes the files of two
// builds), then takes over and drops the caches of older builds. Each copy of
// the game on a site (each folder, the worker's scope) has caches of its own,
// named for the folder: one copy's new build leaves another's alone.
"use strict";

var BUILD = "@QX_BUILD@";
var FOLDER = "qx " + self.registration.scope + " ";
var CACHE = FOLDER + BUILD;
// The game's page first, then what it loads, by their names in this folder.
var FILES = [@QX_FILES@];
var PAGE = FILES[0];

// A cache that could not be filled (a full storage quota, a file missing)
// is dropped: the install fails, the game plays from the network as before,
// and no empty cache is left behind.
self.addEventListener("install", function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // Past the browser's own cache: the files of this build, not older ones.
    return cache.addAll(FILES.map(function (name) { return new Request(name, { cache: "reload" }); }));
  }).catch(function (problem) {
    return caches.delete(CACHE).then(function () { throw problem; });
  }));
});

self.addEventListener("message", function (event) {
  if (event.data === "qx-take-over") {
    self.skipWaiting();
  }
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) { return name.indexOf(FOLDER) === 0 && name !== CACHE; })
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
