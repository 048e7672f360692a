// The page's devices, run with the game's runtime:
// - the canvas's buffer kept at its size on the screen in device pixels, so
//   that the game draws at the display's resolution (the size itself is the
//   page's style's, for every screen and in full screen);
// - the touch controls, shown by the page's style where the pointer is
//   coarse and here after a first touch, and a gamepad of standard mapping,
//   both pressing what the keys press through the game's own input
//   functions, once per frame before the tick, with a held arrow repeating
//   as a held key does;
// - the full-screen button, and the help toggle of short landscape screens.
// Only the buffer's size is needed for the first frame; the rest starts once
// that frame is on the screen. What it uses of the page's Module (canvas,
// qxKeys, qxPress, qxNote, preMainLoop) is the contract written down where
// the page's loader makes Module (share/web/qx-loader.js, runtimeModule).
(function () {
  var canvas = Module["canvas"];
  var main = canvas.closest("main");
  var stage = document.getElementById("qx-stage");

  // The game's keys, as the page's loader names them, each pressed by qxPress.
  var keys = Module["qxKeys"];
  var LEFT = keys["ArrowLeft"], UP = keys["ArrowUp"], RIGHT = keys["ArrowRight"], DOWN = keys["ArrowDown"];
  var SPACE = keys[" "];
  // A held arrow steps once, then, after half a second, about 30 times a second.
  var REPEAT_DELAY = 500, REPEAT_INTERVAL = 1000 / 30;
  // How far a gamepad's stick must lean, of its full travel, to press an arrow.
  var STICK_DEAD_ZONE = 0.5;

  // --- The buffer at the canvas's size in device pixels, set before a tick
  // so that the frame after it is drawn at the new size. The size on the
  // screen comes from the browser's resize observer once it has reported,
  // so that a tick reads no layout; until then, from the canvas itself.

  var shown = null; // the canvas's size in CSS pixels, as last reported
  if (window.ResizeObserver) {
    new ResizeObserver(function (entries) {
      var box = entries[entries.length - 1].contentRect;
      shown = { width: box.width, height: box.height };
    }).observe(canvas);
  }

  function applySize() {
    var ratio = window.devicePixelRatio || 1;
    var box = shown || canvas.getBoundingClientRect();
    var width = Math.round(box.width * ratio), height = Math.round(box.height * ratio);
    if (width > 0 && height > 0 && (canvas.width !== width || canvas.height !== height)) {
      canvas.width = width;
      canvas.height = height;
      Module["_qxFitViewport"](width, height);
    }
  }

  // --- Full screen: the game and the touch controls together, where the
  // browser can put an element there (the page hides the button elsewhere).
  // A refusal leaves the game playing as it was, with a short line.

  function fullScreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }

  function goFullScreen() {
    var request = stage.requestFullscreen || stage.webkitRequestFullscreen;
    var refused = function () {
      Module["qxNote"]("The browser did not let the game go full screen.");
    };
    try {
      var asked = request.call(stage);
      if (asked && asked.then) {
        asked.then(function () { canvas.focus(); }, refused);
      }
    } catch (problem) {
      refused();
    }
  }

  // --- Presses: the touch controls' and the pads', each held one repeating.

  var queue = [];
  var holds = {};

  function hold(id, key, now) {
    holds[id] = { key: key, since: now, steps: 1 };
    queue.push(key);
  }

  function repeat(now) {
    for (var id in holds) {
      var held = holds[id];
      if (held.key === SPACE) {
        continue;
      }
      var elapsed = now - held.since;
      var due = elapsed < REPEAT_DELAY ? 1 : 2 + Math.floor((elapsed - REPEAT_DELAY) / REPEAT_INTERVAL);
      // No burst after a long frame: at most two steps a frame.
      for (var n = 0; held.steps < due && n < 2; ++n, ++held.steps) {
        queue.push(held.key);
      }
      held.steps = Math.max(held.steps, due - 2);
    }
  }

  // Each button presses its key: held by a pointer (a finger or the
  // mouse), it repeats as a held key does; clicked by the keyboard (Enter,
  // Space) or by assistive software, it presses once. A pointer's press
  // gives the game the keyboard back, so that "Click to play" never covers
  // a game being played; a key's press leaves the focus on the button.
  function listenToTouch() {
    [["qx-left", LEFT], ["qx-up", UP], ["qx-down", DOWN], ["qx-right", RIGHT], ["qx-launch", SPACE]]
      .forEach(function (control) {
        var button = document.getElementById(control[0]);
        var byPointer = false; // the coming click is the end of a pointer's press, already pressed
        button.addEventListener("pointerdown", function (event) {
          event.preventDefault();
          byPointer = true;
          button.setPointerCapture(event.pointerId);
          button.classList.add("held");
          hold("p" + event.pointerId, control[1], performance.now());
          canvas.focus({ preventScroll: true });
        });
        function release(event) {
          delete holds["p" + event.pointerId];
          button.classList.remove("held");
        }
        button.addEventListener("pointerup", release);
        button.addEventListener("pointercancel", release);
        button.addEventListener("lostpointercapture", release);
        button.addEventListener("click", function (event) {
          var pressed = byPointer && event.detail > 0;
          byPointer = false;
          if (!pressed) {
            queue.push(control[1]);
          }
        });
      });
    document.getElementById("qx-touch").addEventListener("contextmenu", function (event) {
      event.preventDefault();
    });
    // A first touch shows the controls where the pointer is not coarse.
    window.addEventListener("pointerdown", function (event) {
      if (event.pointerType === "touch") main.classList.add("qx-touched");
    }, true);
  }

  // Gamepads of the standard mapping: the D-pad (12 to 15) and the left
  // stick are the arrows, the bottom face button (0) is space. None ends the
  // game. Read only once the browser has said that a pad is there: the
  // browser's gamepad service, which that starts, takes a while.
  var padsNamed = false, padsSeen = false;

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
        var line = document.getElementById("qx-pad");
        line.textContent = "Gamepad: the D-pad or the left stick moves the ball as the arrows do, " +
                           "the bottom button launches it.";
        line.hidden = false;
      }
      var b = pad.buttons, x = pad.axes[0] || 0, y = pad.axes[1] || 0;
      var pressed = function (index) { return !!b[index] && b[index].pressed; };
      var down = [
        [LEFT, pressed(14) || x < -STICK_DEAD_ZONE], [RIGHT, pressed(15) || x > STICK_DEAD_ZONE],
        [UP, pressed(12) || y < -STICK_DEAD_ZONE], [DOWN, pressed(13) || y > STICK_DEAD_ZONE],
        [SPACE, pressed(0)]];
      for (var k = 0; k < down.length; ++k) {
        var id = "g" + pad.index + "-" + k;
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

  // --- Started once the first frame is on the screen.

  function startDevices() {
    listenToTouch();
    window.addEventListener("gamepadconnected", function () { padsSeen = true; });
    document.querySelector("#qx-screen button").addEventListener("click", goFullScreen);
    // Moved to full screen and back, the canvas keeps the keyboard.
    var refocus = function () { if (fullScreenElement() === stage || !fullScreenElement()) canvas.focus(); };
    document.addEventListener("fullscreenchange", refocus);
    document.addEventListener("webkitfullscreenchange", refocus);
    var help = document.getElementById("qx-help");
    function showHelp(open) {
      main.classList.toggle("qx-help-open", open);
      help.setAttribute("aria-expanded", String(open));
    }
    help.addEventListener("click", function (event) {
      showHelp(!main.classList.contains("qx-help-open"));
      // Tapped or clicked, the toggle leaves the keyboard with the game;
      // from the keyboard, it keeps the focus where the player put it.
      if (event.detail > 0) {
        canvas.focus();
      }
    });
    // While the help is shown over the game, Esc closes it, wherever the
    // focus is, and gives the game the keyboard: it never reaches the game,
    // so only the next Esc ends it.
    window.addEventListener("keydown", function (event) {
      if (event.key === "Escape" && main.classList.contains("qx-help-open") &&
          getComputedStyle(help).display !== "none") {
        event.preventDefault();
        event.stopImmediatePropagation();
        showHelp(false);
        canvas.focus();
      }
    }, true);
  }

  // --- Once per frame, before the tick.

  var ticks = 0;
  var previous = Module["preMainLoop"];
  Module["preMainLoop"] = function () {
    if (previous && previous() === false) {
      return false;
    }
    if (++ticks === 2) {
      // The first frame is on the screen by the second tick; a task queued
      // by the first would still come before the browser shows it.
      setTimeout(startDevices, 0);
    }
    applySize();
    var now = performance.now();
    pollPads(now);
    repeat(now);
    var presses = queue;
    queue = [];
    presses.forEach(function (key) { Module["qxPress"](key); });
  };
})();
