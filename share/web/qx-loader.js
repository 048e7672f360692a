// The page's loader, run before qx.js: it sets up the runtime's Module,
// loads qx.wasm counting its bytes, says in a player's words what failed,
// hears the game's keys on the canvas, and once the first frame is shown
// asks for the service worker that keeps the game for playing offline. Its
// names are its own: only Module, the runtime's, is put on window, with
// qxError and qxExitCode for whoever looks into the page.
(function () {
  "use strict";

  // --- What the page knows from its start.

  var page = document.querySelector("main");
  var canvas = document.getElementById("canvas");
  var statusLine = document.getElementById("status");
  var readersLine = document.getElementById("qx-loading");
  var stage = document.getElementById("qx-stage");

  // The game's keys, by the browser's names for them: the code the game's
  // handlers take (from the game's key_codes.h) and whether it is one of
  // freeglut's special keys. The page owns them: it cancels their defaults
  // (scrolling) on the canvas and hands them to the game; the game only
  // reads the codes it is given.
  var KEYS = {
    "ArrowLeft": [@QX_KEY_LEFT@, true], "ArrowUp": [@QX_KEY_UP@, true],
    "ArrowRight": [@QX_KEY_RIGHT@, true], "ArrowDown": [@QX_KEY_DOWN@, true],
    " ": [@QX_KEY_SPACE@, false], "Escape": [@QX_KEY_ESCAPE@, false]
  };
  // The sizes of qx.js and qx.wasm, written by the build.
  var JS_BYTES = @QX_JS_BYTES@, WASM_BYTES = @QX_WASM_BYTES@;

  // The kinds of failure, each set where the failure is found: a file that
  // did not load, the host's security policy, a browser that lacks what the
  // game needs, and a fault inside the game. Which failure stays on the
  // status line goes by its kind (see fail).
  var LOAD = "load", POLICY = "policy", BROWSER = "browser", INSIDE = "inside";

  var NO_WEBGL = "Qx needs WebGL to draw, which this browser does not have or has turned off. " +
                 "Turn on hardware acceleration in its settings, or try another browser.";

  // What kept the game from loading: the line to show, what the browser
  // said, and the kind of failure, LOAD or POLICY.
  class LoadError extends Error {
    constructor(line, detail, kind) {
      super(line);
      this.name = "LoadError";
      this.detail = detail;
      this.kind = kind;
    }
  }

  var started = false; // the first frame has been drawn
  var ended = false; // the game has ended, or lost its picture: no key reaches it
  var pictureLost = false;
  var failure = null; // the kind of what the status line tells, once something failed
  var loadedBytes = 0, toldStep = -1;
  var runtimeRan = false; // qx.js has asked for its WebAssembly
  // A frame sandboxed without allow-same-origin has an origin of its own that
  // matches no site: the game's files then come only from a server that
  // shares them with any origin.
  var opaqueOrigin = window.origin === "null";

  // --- The start, in order.

  addSourcePolicy();
  var Module = window.Module = runtimeModule();
  listenForFailures();
  listenToCanvas();
  offerFullScreen();
  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    fail("Qx needs WebAssembly, which this browser does not have or has turned off. " +
         "Try a current Firefox, Chrome, Edge or Safari.", null, BROWSER);
  } else if (!window.WebGLRenderingContext) {
    fail(NO_WEBGL, null, BROWSER);
    // The runtime is given no instance, so that it never starts.
    Module.instantiateWasm = function () {
      return {};
    };
  } else {
    startGame();
    showProgress();
  }
  // Only once the WebAssembly is asked for: giving the canvas the focus lays
  // the page out. The overlay that tells how to give the focus back is
  // offered from then on.
  canvas.focus();
  document.getElementById("overlay").hidden = false;

  // --- The page's security policy, the sources it allows: only the page's
  // own files. The page's markup carries the rest of its policy. Added
  // before anything is fetched, since in a frame sandboxed without the same
  // origin WebKit matches 'self' against the frame's origin of its own, which
  // no file has: 'self' is then the page's own address, as the other
  // engines take it. WebKit knows no manifest-src and says so; it fetches
  // no manifest either.

  function addSourcePolicy() {
    var policy = "@QX_WEB_SOURCE_POLICY@";
    if (opaqueOrigin) {
      policy = policy.split("'self'").join(new URL(document.URL).origin);
    }
    if (/^Apple/.test(navigator.vendor)) {
      policy = policy.replace(/; manifest-src [^;]*/, "");
    }
    var meta = document.createElement("meta");
    meta.httpEquiv = "Content-Security-Policy";
    meta.content = policy;
    document.head.appendChild(meta);
  }

  // --- The game's runtime, and what the page's devices (devices.js, run
  // inside qx.js) may use of it. This is the whole of their contract:
  //   Module.canvas        the game's canvas;
  //   Module.qxKeys        the game's keys by the browser's names (KEYS):
  //                        "ArrowLeft", "ArrowUp", "ArrowRight",
  //                        "ArrowDown", " " and "Escape", each a value to
  //                        hand to qxPress;
  //   Module.qxPress(key)  presses one of them in the game, as its key on
  //                        the keyboard does; nothing once the game has
  //                        ended;
  //   Module.qxNote(text)  shows a short line that is no failure, unless a
  //                        failure is shown;
  //   Module.preMainLoop   left unset here, for the devices to set;
  // and the game's own exports, Module._qxFitViewport and _qxTickCount
  // (src/platform/web.cpp).

  function runtimeModule() {
    return {
      canvas: canvas,
      // The game runs until Esc ends it, whether or not its loop is running.
      noExitRuntime: true,
      print: function (text) { console.log(text); },
      printErr: function (text) { console.warn(text); },
      // Called after every tick; the first one has drawn the first frame.
      postMainLoop: function () {
        started = true;
        Module.postMainLoop = undefined;
        if (!failure) {
          showStatus("", false);
        }
        // Once the first frame is on the screen (a task queued now would still
        // come before the browser shows it).
        requestAnimationFrame(function () { setTimeout(keepForOffline, 0); });
      },
      onExit: function (code) {
        window.qxExitCode = code;
        ended = true;
        page.classList.remove("live");
        if (!failure) {
          showStatus("The game is over. Reload the page to play again.", false);
        }
      },
      onAbort: function (what) {
        fail(somethingWentWrong(), what, INSIDE);
      },
      qxKeys: KEYS,
      qxPress: press,
      qxNote: note
    };
  }

  // Hands one of KEYS to the game, once its runtime is there and until the
  // game has ended.
  function press(key) {
    var game = key[1] ? Module._qxPressSpecialKey : Module._qxPressKey;
    if (game && !ended) {
      game(key[0]);
    }
  }

  // --- The status line: loading, the end of the game, or what went wrong,
  // always one line in a player's words. The first failure stays on it, but
  // for a host's security policy, which is named over what it caused.

  function showStatus(text, isError) {
    if (isError || !/^Loading/.test(text)) {
      progressOver();
    }
    statusLine.textContent = text;
    statusLine.className = isError ? "error" : "";
  }

  // Shows `text`, a failure of `kind` (LOAD, POLICY, BROWSER or INSIDE); `detail`,
  // what the browser said, is kept in qxError for whoever looks into it, and
  // is in the console already.
  function fail(text, detail, kind) {
    if (failure && !(kind === POLICY && failure !== POLICY)) {
      return;
    }
    failure = kind;
    window.qxError = String(detail || text);
    page.classList.remove("live");
    showStatus(text, true);
  }

  // A short line that is no failure: what the game plays on without.
  function note(text) {
    if (!failure) {
      showStatus(text, false);
    }
  }

  function somethingWentWrong() {
    return started ? "Qx stopped because something went wrong inside it. Reload the page to play again."
                   : "Qx could not start because something went wrong inside it. Reload the page to try again.";
  }

  function blocks(what) {
    return "Qx cannot run on this page: the site's security policy blocks " + what +
           ". The site has to allow it for the game to play.";
  }

  function fileName(url) {
    return String(url || "").split(/[?#]/)[0].split("/").pop();
  }

  // Anything thrown and not caught, and what the host's security policy
  // refuses of the game, which is named.
  function listenForFailures() {
    window.addEventListener("error", function (event) {
      if (event.target === window) {
        fail(somethingWentWrong(), event.error || event.message, INSIDE);
      }
    }, true);
    window.addEventListener("unhandledrejection", function (event) {
      fail(somethingWentWrong(), event.reason, INSIDE);
    });
    document.addEventListener("securitypolicyviolation", function (event) {
      var name = fileName(event.blockedURI);
      if (event.blockedURI === "wasm-eval" || event.blockedURI === "eval" || name === "qx.wasm") {
        fail(blocks("its WebAssembly (qx.wasm)"), event.violatedDirective, POLICY);
      } else if (name === "qx.js") {
        fail(blocks("its script (qx.js)"), event.violatedDirective, POLICY);
      } else if (name === "qx-sw.js" || /^(worker-src|trusted-types|require-trusted-types-for)/.test(event.violatedDirective)) {
        note("Qx plays, but the site's security policy keeps it from being saved for playing offline.");
      }
    });
  }

  // --- The keyboard. The game hears its keys on the canvas alone, so only
  // while the canvas has focus; there they never scroll the page, before
  // the game has started and after it has ended as well as during it. Every
  // other key, any key held with Ctrl, Alt or Meta, and every key pressed
  // elsewhere on the page keep their meaning in the browser; a printable
  // character reaches the game too (it asks for a frame), as on the desktop.

  function listenToCanvas() {
    canvas.addEventListener("keydown", function (event) {
      if (event.ctrlKey || event.altKey || event.metaKey) {
        return;
      }
      if (KEYS.hasOwnProperty(event.key)) {
        event.preventDefault();
        press(KEYS[event.key]);
      } else if (event.key.length === 1 && event.key >= " " && event.key < "\x7f") {
        press([event.key.charCodeAt(0), false]);
      }
    });
    canvas.addEventListener("contextmenu", function (event) {
      event.preventDefault();
    });

    // A lost WebGL context (the browser reset its graphics, or took the
    // context back for another page): the game stops ticking and hearing
    // keys and says how to get the picture back. The loss is claimed (its
    // default prevented), so that the browser may give the context back, but
    // the GL emulation's buffers and programs went with it: only a reload
    // draws again.
    canvas.addEventListener("webglcontextlost", function (event) {
      event.preventDefault();
      if (pictureLost) {
        return;
      }
      ended = pictureLost = true;
      if (Module.pauseMainLoop) {
        Module.pauseMainLoop();
      }
      fail("Qx lost its picture: the browser reset its graphics. Reload the page to play again.",
           "webglcontextlost", INSIDE);
    });
  }

  // Full screen is offered only where the browser can put an element there.
  // Only the API the browser has is asked: in a frame that does not allow
  // full screen, WebKit logs an error for each asking.
  function offerFullScreen() {
    if (!(stage.requestFullscreen ? document.fullscreenEnabled
                                  : stage.webkitRequestFullscreen && document.webkitFullscreenEnabled)) {
      document.documentElement.classList.add("qx-no-full-screen");
    }
  }

  // --- Loading: qx.js, which the page loads by its own script element, and
  // qx.wasm, fetched here so that its bytes are counted and it compiles as it
  // streams in. The count is of both files against the sizes the build wrote
  // here; qx.js's bytes count once it has come. It is shown until the first
  // frame. A screen reader reads a status line out at each change: while
  // the count moves, the status line is not read out, and a line for
  // screen readers alone says the count at each quarter of the total.

  function showProgress() {
    if (!started && !failure) {
      var total = JS_BYTES + WASM_BYTES, loaded = Math.min(loadedBytes, total);
      var kilobytes = function (bytes) { return Math.round(bytes / 1024); };
      var line = "Loading Qx… " + kilobytes(loaded) + " of " + kilobytes(total) + " KB";
      statusLine.setAttribute("aria-live", "off");
      showStatus(line, false);
      var step = Math.floor(4 * loaded / total);
      if (step !== toldStep) {
        toldStep = step;
        readersLine.textContent = line;
      }
    }
  }

  // The count is over: the status line is read out again.
  function progressOver() {
    statusLine.removeAttribute("aria-live");
    readersLine.textContent = "";
  }

  function cannotLoad(name, httpStatus) {
    if (location.protocol === "file:") {
      // Neither file loads then, so whichever failed first, both are named.
      return "Qx cannot load qx.js and qx.wasm into a page opened as a file: serve its folder with a web " +
             "server (for example scripts/web.sh --serve) and open the page from there.";
    }
    if (httpStatus) {
      return "Qx could not load " + name + " (HTTP " + httpStatus + "). Reload the page; if that does not " +
             "help, this site's copy of the game is incomplete.";
    }
    if (opaqueOrigin) {
      return "Qx could not load " + name + " in this frame: the frame has to allow the same origin " +
             "(allow-same-origin in its sandbox), or the site has to serve the game's files to any origin (CORS).";
    }
    return "Qx could not load " + name + ": the connection failed. Check the connection and reload the page.";
  }

  // qx.wasm that arrived whole and would not compile or instantiate: refused
  // by the page's security policy, or damaged. The policy is asked by
  // compiling the smallest module there is, which only a refusal fails.
  function unusableWasm(problem) {
    try {
      new WebAssembly.Module(new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
    } catch (refused) {
      return new LoadError(blocks("its WebAssembly (qx.wasm)"), problem, POLICY);
    }
    return new LoadError("Qx could not load qx.wasm: the file is damaged. Reload the page; if that does not help, " +
                         "this site's copy of the game is broken.", problem, LOAD);
  }

  // qx.wasm as a response whose bytes are counted into the progress as they
  // pass, compiled; a failure rejects with a LoadError: the connection's or
  // the server's, the policy's, or a damaged file. (A fetch the policy
  // refuses fails as a lost connection does; its violation's event names
  // the policy over it.)
  function compileWasm() {
    var arrived = false, lost = false;
    return fetch("qx.wasm").then(function (response) {
      if (!response.ok) {
        throw new LoadError(cannotLoad("qx.wasm", (response.status + " " + response.statusText).trim()), null, LOAD);
      }
      arrived = true;
      var reader = response.body.getReader();
      var counted = new Response(new ReadableStream({
        pull: function (stream) {
          return reader.read().then(function (part) {
            if (part.done) {
              stream.close();
            } else {
              loadedBytes += part.value.length;
              showProgress();
              stream.enqueue(part.value);
            }
          }, function (problem) {
            lost = true;
            throw problem;
          });
        }
      }), { headers: { "Content-Type": "application/wasm" } });
      return WebAssembly.compileStreaming ? WebAssembly.compileStreaming(counted)
                                          : counted.arrayBuffer().then(WebAssembly.compile);
    }).catch(function (problem) {
      if (problem instanceof LoadError) {
        throw problem;
      }
      throw arrived && !lost ? unusableWasm(problem) : new LoadError(cannotLoad("qx.wasm"), problem, LOAD);
    });
  }

  // A LoadError's own line; anything else thrown on the way to the first
  // tick (a trap or an exception in the game's start) is the game's fault,
  // told in the page's own words, never the browser's.
  function loadFailed(problem) {
    if (problem instanceof LoadError) {
      fail(problem.message, problem.detail || problem, problem.kind);
    } else {
      fail(somethingWentWrong(), problem, INSIDE);
    }
  }

  // qx.js, loaded by the page's own element after this script: its bytes
  // counted once it has come. Whether it ran is told by the page's load
  // event, which comes after it in every browser, while its element's error
  // event may come before this script has run: a runtime that has not asked
  // for its WebAssembly by then is one whose script never ran, and the
  // server is asked what it says of the file. (An element's load event
  // never reaches the window, so the script's own element is listened to.)
  function watchScript() {
    var gameScript = [].filter.call(document.scripts, function (script) {
      return fileName(script.src) === "qx.js";
    })[0];
    if (gameScript) {
      gameScript.addEventListener("load", function () {
        loadedBytes += JS_BYTES;
        showProgress();
      });
    }
    window.addEventListener("load", function (event) {
      if (event.target === document && !runtimeRan && !failure) {
        scriptFailed();
      }
    }, true);
  }

  function scriptFailed() {
    if (location.protocol === "file:") {
      fail(cannotLoad("qx.js"), "qx.js", LOAD);
      return;
    }
    fetch("qx.js", { method: "HEAD", cache: "no-store" }).then(function (response) {
      if (!response.ok) {
        throw new LoadError(cannotLoad("qx.js", (response.status + " " + response.statusText).trim()), null, LOAD);
      }
      // The file is there: the page's security policy refused it.
      throw new LoadError(blocks("its script (qx.js)"), null, POLICY);
    }, function (problem) {
      throw new LoadError(cannotLoad("qx.js"), problem, LOAD);
    }).catch(loadFailed);
  }

  // qx.js watched, qx.wasm fetched; the runtime asks for the WebAssembly's
  // instance with its imports, which it gets once both the module and the
  // imports are there. WebGL is checked with the game's own context, made
  // on its canvas with what the toolkit asks for (a depth buffer, no alpha,
  // no stencil, no antialiasing): the toolkit is given this same context
  // back, so the check costs no second context. It is made once both files
  // are in, just before the game starts, where the toolkit would make it: a
  // WebGL canvas on the page's first paint costs that paint several
  // milliseconds of compositing for an empty picture. (A browser without
  // WebGL at all is told at once.)
  function startGame() {
    watchScript();
    var imports = new Promise(function (resolve) {
      Module.instantiateWasm = function (given, receiveInstance) {
        runtimeRan = true;
        resolve([given, receiveInstance]);
        return {};
      };
    });
    Promise.all([compileWasm(), imports]).then(function (ready) {
      if (failure) {
        return;
      }
      if (!canvas.getContext("webgl", { alpha: false, antialias: false, depth: true, stencil: false })) {
        fail(NO_WEBGL, null, BROWSER);
        return;
      }
      return WebAssembly.instantiate(ready[0], ready[1][0]).then(ready[1][1], function (problem) {
        throw unusableWasm(problem);
      });
    }).catch(loadFailed);
  }
  // --- After the first frame: what the game plays on without.

  // The service worker keeps the game for playing offline. A frame
  // sandboxed without the same origin, a browser that keeps no workers for
  // this page, or a policy refusing the worker leave the game playing
  // without it.
  function keepForOffline() {
    var workers;
    try {
      workers = window.isSecureContext && navigator.serviceWorker;
      // In another site's frame the browser keeps the worker's storage apart
      // for that site (or refuses it): the game is kept only where it is
      // the page itself, or in a frame of its own site.
      if (window.top !== window && window.top.location.origin !== location.origin) {
        return;
      }
    } catch (problem) {
      return; // a frame with an origin of its own, or in another site's page
    }
    if (!workers) {
      return;
    }
    var script;
    try {
      script = workerScript();
    } catch (problem) {
      note("Qx plays, but the site's security policy keeps it from being saved for playing offline.");
      return;
    }
    workers.register(script).then(function (registration) {
      // A newer build found on this visit takes over now that this page has
      // loaded all it needs; the next visit is served the new build.
      function takeOver(worker) {
        if (worker && workers.controller) worker.postMessage("qx-take-over");
      }
      function watch(worker) {
        if (worker) {
          worker.addEventListener("statechange", function () {
            if (worker.state === "installed") takeOver(worker);
          });
        }
      }
      takeOver(registration.waiting);
      watch(registration.installing);
      registration.addEventListener("updatefound", function () { watch(registration.installing); });
    }, function () {
      // Refused (a policy, private browsing, storage turned off): the game
      // plays on, only not offline.
    });
  }

  // The worker's script, as a trusted URL where the page requires Trusted
  // Types for scripts: the page's one policy makes this one URL and nothing else.
  function workerScript() {
    var types = window.trustedTypes;
    if (!types || !types.createPolicy) {
      return "qx-sw.js";
    }
    return types.createPolicy("qx", {
      createScriptURL: function (url) {
        if (url !== "qx-sw.js") {
          throw new TypeError("not the game's worker: " + url);
        }
        return url;
      }
    }).createScriptURL("qx-sw.js");
  }
})();
