// The page on every screen and device, run before the game starts:
// - the canvas fits the window (at most 600 CSS pixels, square, with the
//   lines below it) or the screen in full screen, and its buffer is its size
//   in device pixels, so that the game draws at the display's resolution;
// - touch controls, shown where the pointer is coarse or after a first
//   touch, and a gamepad of standard mapping, both pressing what the keys
//   press through the game's own input callbacks, once per frame before the
//   tick, with a held arrow repeating as a held key does;
// - a full-screen button;
// - the service worker that keeps the page for playing offline.
(function () {
  var canvas = Module["canvas"];
  var main = canvas.closest("main") || canvas.parentNode;
  // The canvas with what the page lays over it.
  var screen = document.getElementById("screen") || canvas;

  // The game's key codes, as its callbacks take them.
  var LEFT = 100, UP = 101, RIGHT = 102, DOWN = 103, SPACE = 32;
  // A held arrow steps once, then, after half a second, about 30 times a second.
  var REPEAT_DELAY = 500, REPEAT_INTERVAL = 1000 / 30;
  var MAX_CANVAS = 600;

  var style = document.createElement("style");
  style.textContent =
    "#qx-stage{touch-action:none}" +
    "#qx-stage:fullscreen{display:flex;align-items:center;justify-content:center;gap:8px;background:#000}" +
    "#qx-touch{display:flex;gap:6px;margin-top:8px;touch-action:none;user-select:none;-webkit-user-select:none;" +
    "-webkit-touch-callout:none}" +
    "#qx-touch[hidden]{display:none}" +
    "#qx-touch button{flex:1;min-width:44px;min-height:48px;padding:0;border:1px solid #606060;border-radius:8px;" +
    "background:#383838;color:#e0e0e0;font:20px sans-serif;touch-action:none}" +
    "#qx-touch button.held{background:#585858}" +
    "#qx-touch button:last-child{flex:1.6;font-size:17px}" +
    "#qx-stage:fullscreen #qx-touch{margin:0}" +
    "@media (orientation:landscape){#qx-stage:fullscreen #qx-touch{flex-direction:column;width:72px}}" +
    "@media (orientation:portrait){#qx-stage:fullscreen{flex-direction:column}" +
    "#qx-stage:fullscreen #qx-touch{width:100%}}" +
    "#qx-screen button{font:inherit}";
  document.head.appendChild(style);

  // The game and the touch controls go full screen together.
  // Moved, the canvas loses the keyboard, which it gets back.
  var focused = document.activeElement === canvas;
  var stage = document.createElement("div");
  stage.id = "qx-stage";
  screen.parentNode.insertBefore(stage, screen);
  stage.appendChild(screen);
  if (focused) {
    canvas.focus();
  }

  var bar = document.createElement("div");
  bar.id = "qx-touch";
  bar.hidden = true;
  stage.appendChild(bar);

  var line = document.createElement("p");
  line.id = "qx-screen";
  var button = document.createElement("button");
  button.type = "button";
  button.textContent = "Full screen";
  line.appendChild(button);
  line.appendChild(document.createTextNode(" (the first Esc there leaves full screen)"));
  line.hidden = !document["fullscreenEnabled"];
  main.appendChild(line);

  var padLine = document.createElement("p");
  padLine.id = "qx-pad";
  padLine.hidden = true;
  main.appendChild(padLine);

  // --- Size: the canvas in CSS pixels, and its buffer in device pixels.

  var wanted = canvas.width;

  function isFullScreen() {
    return document["fullscreenElement"] === stage;
  }

  function setSize(size) {
    canvas.style.width = canvas.style.height = screen.style.width = screen.style.height = size + "px";
  }

  function fit() {
    var size;
    if (isFullScreen()) {
      var width = window.innerWidth, height = window.innerHeight;
      size = Math.min(width, height);
      if (!bar.hidden) {
        size = height >= width ? Math.min(width, height - bar.offsetHeight - 8)
                               : Math.min(height, width - bar.offsetWidth - 8);
      }
      main.style.width = "";
      setSize(size);
    } else {
      var body = getComputedStyle(document.body);
      var across = document.documentElement.clientWidth - parseFloat(body.paddingLeft) - parseFloat(body.paddingRight);
      size = Math.min(MAX_CANVAS, across);
      // The lines below wrap anew at each width: twice settles them.
      for (var pass = 0; pass < 3; ++pass) {
        size = Math.max(100, Math.floor(size));
        main.style.width = size + "px";
        setSize(size);
        var below = document.documentElement.scrollHeight - size;
        size = Math.min(MAX_CANVAS, across, window.innerHeight - below);
      }
      size = Math.max(100, Math.floor(size));
      main.style.width = size + "px";
      setSize(size);
    }
    wanted = Math.round(size * (window.devicePixelRatio || 1));
  }

  // Applied before a tick, so that the frame after it is drawn at the new size.
  function applySize() {
    if (canvas.width !== wanted || canvas.height !== wanted) {
      canvas.width = canvas.height = wanted;
      Module["_qxFitViewport"](wanted, wanted);
    }
  }

  window.addEventListener("resize", fit);
  document.addEventListener("fullscreenchange", function () {
    fit();
    canvas.focus();
  });
  // Lines that come and go below the canvas (the page's own messages) move
  // it too: fitted again at the next frame, outside the observer's round.
  var refit = 0;
  if (window.ResizeObserver) {
    new ResizeObserver(function () {
      if (!refit) {
        refit = requestAnimationFrame(function () { refit = 0; fit(); });
      }
    }).observe(main);
  }

  button.addEventListener("click", function () {
    stage["requestFullscreen"]().then(function () { canvas.focus(); }, function () {});
  });

  // --- Presses: the touch controls' and the pads', each held one repeating.

  var queue = [];
  var holds = {};

  function hold(id, code, now) {
    holds[id] = { code: code, since: now, steps: 1 };
    queue.push(code);
  }

  function deliver(code) {
    if (code === SPACE) {
      Module["_qxPressKey"](code);
    } else {
      Module["_qxPressSpecialKey"](code);
    }
  }

  function repeat(now) {
    for (var id in holds) {
      var held = holds[id];
      if (held.code === SPACE) {
        continue;
      }
      var elapsed = now - held.since;
      var due = elapsed < REPEAT_DELAY ? 1 : 2 + Math.floor((elapsed - REPEAT_DELAY) / REPEAT_INTERVAL);
      // No burst after a long frame: at most two steps a frame.
      for (var n = 0; held.steps < due && n < 2; ++n, ++held.steps) {
        queue.push(held.code);
      }
      held.steps = Math.max(held.steps, due - 2);
    }
  }

  [["\u2190", "Left", LEFT], ["\u2191", "Up: lower", UP], ["\u2193", "Down: raise", DOWN],
   ["\u2192", "Right", RIGHT], ["Launch", "Launch", SPACE]].forEach(function (control) {
    var key = document.createElement("button");
    key.type = "button";
    key.textContent = control[0];
    key.setAttribute("aria-label", control[1]);
    key.addEventListener("pointerdown", function (event) {
      event.preventDefault();
      key.setPointerCapture(event.pointerId);
      key.classList.add("held");
      hold("p" + event.pointerId, control[2], performance.now());
    });
    function release(event) {
      delete holds["p" + event.pointerId];
      key.classList.remove("held");
    }
    key.addEventListener("pointerup", release);
    key.addEventListener("pointercancel", release);
    key.addEventListener("lostpointercapture", release);
    bar.appendChild(key);
  });
  bar.addEventListener("contextmenu", function (event) { event.preventDefault(); });

  function showTouch() {
    if (bar.hidden) {
      bar.hidden = false;
      fit();
    }
  }
  var coarse = window.matchMedia("(pointer: coarse)");
  if (coarse.matches) {
    showTouch();
  }
  coarse.addEventListener("change", function () { if (coarse.matches) showTouch(); });
  window.addEventListener("pointerdown", function (event) {
    if (event.pointerType === "touch") showTouch();
  }, true);

  // Gamepads of the standard mapping: the D-pad (12 to 15) and the left
  // stick are the arrows, the bottom face button (0) is space. None ends the game.
  // Read only once the browser has said that a pad is there, and listened
  // for only once the first frame is out: the browser's gamepad service,
  // which that starts, takes a while.
  var padsNamed = false, padsSeen = false;
  function listenForPads() {
    window.addEventListener("gamepadconnected", function () { padsSeen = true; });
  }

  function pollPads(now) {
    var pads = padsSeen && navigator.getGamepads ? navigator.getGamepads() : [];
    var seen = {};
    for (var i = 0; i < pads.length; ++i) {
      var pad = pads[i];
      if (!pad || !pad.connected || pad.mapping !== "standard") {
        continue;
      }
      if (!padsNamed) {
        padsNamed = true;
        padLine.textContent = "Gamepad: the D-pad or the left stick moves the ball as the arrows do, " +
                              "the bottom button launches it.";
        padLine.hidden = false;
        fit();
      }
      var b = pad.buttons, x = pad.axes[0] || 0, y = pad.axes[1] || 0;
      var pressed = function (index) { return !!b[index] && b[index].pressed; };
      var down = [
        [LEFT, pressed(14) || x < -0.5], [RIGHT, pressed(15) || x > 0.5],
        [UP, pressed(12) || y < -0.5], [DOWN, pressed(13) || y > 0.5], [SPACE, pressed(0)]];
      for (var k = 0; k < down.length; ++k) {
        var id = "g" + pad.index + "-" + down[k][0];
        if (down[k][1]) {
          seen[id] = true;
          if (!holds[id]) hold(id, down[k][0], now);
        }
      }
    }
    for (var held in holds) {
      if (held.charAt(0) === "g" && !seen[held]) delete holds[held];
    }
  }

  // --- Going offline: the worker is asked for once the game runs, when the
  // page has all its files.

  function keepForOffline() {
    var workers = navigator["serviceWorker"];
    if (!workers || !window.isSecureContext) {
      return;
    }
    workers["register"]("qx-sw.js").then(function (registration) {
      // A newer build found on this visit takes over now that this page has
      // loaded all it needs; the next visit is served the new build.
      function takeOver(worker) {
        if (worker && workers["controller"]) worker.postMessage("qx-take-over");
      }
      function watch(worker) {
        if (worker) {
          worker.addEventListener("statechange", function () {
            if (worker.state === "installed") takeOver(worker);
          });
        }
      }
      takeOver(registration["waiting"]);
      watch(registration["installing"]);
      registration.addEventListener("updatefound", function () { watch(registration["installing"]); });
    }, function () {});
  }

  // --- Once per frame, before the tick.

  var ticks = 0;
  var previous = Module["preMainLoop"];
  Module["preMainLoop"] = function () {
    if (previous && previous() === false) {
      return false;
    }
    if (++ticks === 2) {
      // Once the first frame is on the screen (a task queued by the first
      // tick would still come before the browser shows it): the gamepad
      // service's and the worker's start-up and fetches do not delay it.
      setTimeout(function () {
        listenForPads();
        keepForOffline();
      }, 0);
    }
    applySize();
    var now = performance.now();
    pollPads(now);
    repeat(now);
    var presses = queue;
    queue = [];
    presses.forEach(deliver);
  };

  fit();
})();
