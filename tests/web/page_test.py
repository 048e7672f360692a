"""The web page in real browsers: Chromium, Firefox and WebKitGTK against
the built page served on 127.0.0.1, played with real key and mouse events,
the canvas read from the browser's own picture of it, so that what is judged
is what a player sees. PageTest runs in each engine (PageTestFirefox and
PageTestWebKit beside it); a case an engine cannot be asked says so and is
skipped there."""

import os
import re
import time
import unittest

from PIL import Image
from selenium.webdriver.common.keys import Keys

import harness
import hosts
from harness import PageCase, wait_for
from view import BALL_START, WINDOW, is_grey, project, start_board

HEADING = "Qx"
GOAL = "Hit the green board with the ball."
CONTROLS = "Left and Right move the ball, Down raises it, Up lowers it, Space launches it, Esc quits."
FULL_SCREEN = "Full screen (the first Esc there leaves full screen)"
GAME_OVER = "The game is over. Reload the page to play again."

# Words of a compiler or a run time, which a player should never be shown.
JARGON = ("Aborted", "RuntimeError", "CompileError", "LinkError", "TypeError", "ASSERTIONS", "exit code",
          "emscripten", "instantiate", "streaming", "Build with", "undefined")

# The keys that scroll a page; on the canvas they are the game's.
SCROLLING_KEYS = (Keys.SPACE, Keys.ARROW_DOWN, Keys.ARROW_UP, Keys.ARROW_RIGHT, Keys.ARROW_LEFT)


def planting(name, source, before_the_loader=True):
    """A change of a copy of the page: the script `source` added as the file
    `name`, run before the loader (deferred, as the page's own scripts are)
    or at the end of the body."""
    def change(folder):
        with open(os.path.join(folder, name), "w") as planted:
            planted.write(source)
        page = os.path.join(folder, "qx.html")
        with open(page) as original:
            html = original.read()
        if before_the_loader:
            html = html.replace('<script src="qx-loader.js"',
                                '<script src="%s" defer></script>\n<script src="qx-loader.js"' % name, 1)
        else:
            html = html.replace("</body>", '<script src="%s"></script>\n</body>' % name)
        with open(page, "w") as changed:
            changed.write(html)
    return change


class PageTest(PageCase):
    def test_the_page_and_its_first_frame(self):
        started = self.open_page()
        ticks = harness.hold_first_ticks(self.driver)
        loaded = time.monotonic() - started
        self.assertLess(ticks, 100)
        view = self.frame()
        self.script("Module.resumeMainLoop()")

        self.assertEqual(self.title(), "Qx")
        self.assertEqual(self.script("""
            const r = document.getElementById("canvas").getBoundingClientRect();
            return [r.width, r.height];"""), [600, 600])
        # The goal beside the controls, and nothing else once the game runs
        # but the page's heading, which only screen readers are given.
        self.assertEqual([line for line in self.text().strip().splitlines() if line.strip()],
                         [HEADING, GOAL, CONTROLS, FULL_SCREEN])

        # Where the camera sees the scene's start.
        pixels = view.image.load()
        for x, y in ((2, 2), (597, 2), (100, 60), (500, 60)):
            self.assertTrue(is_grey(pixels[x, y]), (x, y, pixels[x, y]))
        left, top, right, bottom = start_board()
        board = view.green
        self.assertFalse(board.empty)
        self.assertAlmostEqual(board.width, right - left, delta=2)
        self.assertAlmostEqual(board.centre[0], (left + right) / 2, delta=1.5)
        self.assertAlmostEqual(board.top, top, delta=2)
        self.assertAlmostEqual(board.bottom, bottom, delta=2)  # the floor's far edge cuts it
        self.assertFalse(view.ball.empty)
        ball_x, ball_y = project(*BALL_START)
        self.assertAlmostEqual(view.ball.centre[0], ball_x, delta=1.5)
        self.assertAlmostEqual(view.ball.centre[1], ball_y, delta=2)
        self.assertAlmostEqual(view.ball.width, view.ball.height, delta=2)

        # The same picture as the desktop build's first frame, but for edges.
        desktop = Image.open(os.path.join(harness.REPO, "docs", "first-frame.png")).convert("RGB").load()
        differing = sum(1 for y in range(WINDOW) for x in range(WINDOW)
                        if max(abs(a - b) for a, b in zip(pixels[x, y], desktop[x, y])) > 3)
        self.save(view.image, "first-frame.png")
        self.assertLess(differing, 0.005 * WINDOW * WINDOW, "pixels more than 3 levels from the desktop's")

        size = sum(os.path.getsize(os.path.join(harness.page_dir(), name))
                   for name in ("qx.html", "qx.css", "qx-loader.js", "qx.js", "qx.wasm"))
        print("\n%s: page %d bytes; first frame %.2f s after loading began; %d pixels differ from the desktop's"
              % (self.engine, size, loaded, differing))

    def test_arrows_and_a_launch_play_as_on_the_desktop(self):
        self.open_page()
        self.record_keys()
        self.wait_for_frame(lambda v: v.ball_at(0.0, 1.0, 0.6), "the ball at the start")
        self.press(Keys.ARROW_RIGHT, 10)
        self.wait_for_frame(lambda v: v.ball_at(1.0, 1.0, 0.6), "the ball moved right by 1")
        self.press(Keys.ARROW_DOWN)
        self.wait_for_frame(lambda v: v.ball_at(1.0, 1.0, 0.7), "the ball raised by 0.1")
        # Each kept from the browser's own use of it, scrolling.
        kept = wait_for(lambda: (lambda seen: seen if len(seen) >= 11 else None)(self.keys_seen()), "11 keys")
        self.assertEqual(len(kept), 11)
        self.assertTrue(all(prevented for _, _, prevented in kept), kept)

        # A hit leaves the white board and no ball; a miss brings the ball
        # back to the origin, away from where it was launched.
        self.press(Keys.SPACE)
        self.assertEqual(self.keys_seen()[11], [" ", False, True])
        end = self.wait_for_frame(lambda v: v.hit or v.ball_at(0.0, 0.0, 0.6), "a hit or a miss")
        print("\n%s: the launch ended in a %s" % (self.engine, "hit" if end.hit else "miss"))

    def test_one_tick_per_animation_frame(self):
        self.open_page()
        self.wait_for_first_tick()
        frames = 60
        started = time.monotonic()
        ticks = self.animation_frames(frames)
        rate = ticks / (time.monotonic() - started)
        print("\n%s: %d ticks in %d animation frames, about %.0f ticks a second" % (self.engine, ticks, frames, rate))
        self.assertLessEqual(abs(ticks - frames), 1)

    def test_a_hidden_page_plays_no_tick(self):
        # A hidden page is shown no frame, so it gets no tick; its timers
        # still run, a second apart. The game's page tells its visibility and
        # ticks from such a timer over a channel that another page of the
        # same site hears while it is in front.
        unasked = {"firefox": "Firefox still shows a hidden page a frame a second, and so a tick",
                   "webkit": "MiniBrowser opens another page in a window of its own, leaving the game's in sight"}
        if self.engine in unasked:
            self.skipTest(unasked[self.engine])
        self.open_page()
        self.wait_for_first_tick()
        self.script("""
            const channel = new BroadcastChannel("qx-ticks");
            setInterval(() => channel.postMessage([document.visibilityState, %s]), 100);""" % harness.TICKS)
        with self.driver.another_tab(self.server.origin + "/"):
            hidden = self.async_script("""
                const done = arguments[0];
                const ticks = [];
                new BroadcastChannel("qx-ticks").onmessage = message => {
                    const [visibility, count] = message.data;
                    if (visibility === "hidden" && ticks.push(count) === 4) done(ticks);
                };""")
        self.assertEqual(len(set(hidden)), 1, "ticks while hidden: %s" % hidden)
        # Shown again, it plays on.
        self.assertGreater(self.animation_frames(10), 0)

    def test_escape_ends_the_game_in_the_page(self):
        self.open_page()
        self.wait_for_frame(lambda v: v.ball_at(0.0, 1.0, 0.6), "the ball at the start")
        self.press(Keys.SPACE)
        self.wait_for_frame(lambda v: not v.ball.empty and v.ball.centre[1] < project(0.0, 1.0, 0.6)[1] - 5,
                            "the ball on its way")
        self.press(Keys.ESCAPE)
        status = wait_for(self.status, "the end line")
        self.assertEqual(status, GAME_OVER)
        self.assertEqual(self.script("return window.qxExitCode"), 0)
        self.assertFalse(self.shown("#overlay"))

        # Nothing changes any more: no tick, and the same picture, the ball
        # where it stopped, however many frames the browser shows.
        last = self.frame()
        self.assertFalse(last.green.empty, "the game's last frame is gone")
        self.assertFalse(last.ball.empty and last.board.empty, "the launched ball is gone")
        before = last.image
        ticks = self.ticks()
        self.assertEqual(self.animation_frames(30), 0)
        self.press(Keys.ARROW_LEFT, 3)
        self.press(Keys.SPACE)
        self.animation_frames(30)
        self.assertEqual(self.ticks(), ticks)
        self.assertEqual(list(self.frame().image.getdata()), list(before.getdata()))

        # The keys that scroll are still kept from scrolling on the canvas,
        # in a page tall enough to scroll, which Space off the canvas does.
        self.make_tall()
        self.assert_keys_do_not_scroll()
        self.script("document.activeElement.blur()")
        self.press(Keys.SPACE)
        wait_for(self.scrolled, "Space off the canvas scrolling the page")
        self.assert_console_clean()

    def assert_keys_do_not_scroll(self):
        self.assertEqual(self.script("return document.activeElement.id"), "canvas")
        self.record_keys()
        for key in SCROLLING_KEYS:
            self.press(key)
        self.animation_frames(10)  # a scroll, had one begun, would show by now
        self.assertEqual(self.scrolled(), 0)
        self.assertEqual([prevented for _, _, prevented in self.keys_seen()], [True] * len(SCROLLING_KEYS))

    def test_escape_in_the_same_frame_as_another_key(self):
        # The other key's redisplay is still pending when Esc ends the game,
        # and is served in the next frame. Both keys are given to the canvas
        # by one task of the page, so that they come in one frame; the frame
        # each came in is recorded all the same.
        other_keys = (("ArrowRight", 39), ("ArrowLeft", 37), ("ArrowDown", 40), ("ArrowUp", 38), (" ", 32))
        for key, code in other_keys:
            with self.subTest(key):
                self.open_page()
                self.wait_for_first_tick()
                self.async_script("""
                    const [key, code, done] = arguments;
                    window.frameNumber = 0;
                    (function count() { window.frameNumber++; requestAnimationFrame(count); })();
                    window.keyFrames = [];
                    const canvas = document.getElementById("canvas");
                    canvas.addEventListener("keydown", () => window.keyFrames.push(window.frameNumber), true);
                    const send = (type, key, code) => canvas.dispatchEvent(new KeyboardEvent(type,
                        {key: key, code: key === " " ? "Space" : key, keyCode: code, which: code,
                         bubbles: true, cancelable: true}));
                    requestAnimationFrame(() => setTimeout(() => {
                        send("keydown", key, code);
                        send("keydown", "Escape", 27);
                        send("keyup", "Escape", 27);
                        send("keyup", key, code);
                        done();
                    }));""", key, code)
                wait_for(lambda: self.script("return window.qxExitCode") is not None, "the game's end")
                self.animation_frames(3)  # the pending redisplay's frame has come and gone
                frames = self.script("return window.keyFrames")
                self.assertEqual(len(frames), 2)
                self.assertEqual(frames[0], frames[1])
                self.assertEqual(self.status(), GAME_OVER)
                self.assertIsNone(self.script("return window.qxError"))
                self.assertEqual(self.script("return window.qxExitCode"), 0)
                self.assertEqual([e for e in self.console() if e["level"] == "SEVERE"], [])

    def test_a_slow_connection_shows_the_loading_line_until_the_first_frame(self):
        sizes = [os.path.getsize(os.path.join(harness.page_dir(), name)) for name in ("qx.js", "qx.wasm")]
        total = round(sum(sizes) / 1024)
        loading = re.compile(r"Loading Qx… (\d+) of (\d+) KB$")
        # A site of its own, so that nothing comes from a cache or a service worker.
        slow = harness.Server(harness.page_dir(), latency=2.0, bytes_per_second=20 * 1024)
        self.addCleanup(slow.close)
        with self.browser_not_waiting_for_load():
            self.open_page(slow.url)
            wait_for(lambda: self.script("return typeof Module === 'object'"), "the page's loader")
            # Each text the lines that screen readers read out are given
            # from now on: the status line while it is read out, and the
            # line for screen readers alone.
            self.script("""
                window.qxLines = [];
                for (const line of document.querySelectorAll("[role=status]")) {
                    new MutationObserver(() => {
                        if (line.getAttribute("aria-live") !== "off" && line.textContent) {
                            window.qxLines.push(line.textContent);
                        }
                    }).observe(line, {childList: true, characterData: true, subtree: true});
                }""")
            self.script("""
                (function watch() {
                    if (%s > 0) window.firstTickAt = performance.now();
                    else requestAnimationFrame(watch);
                })();""" % harness.TICKS)
            # Keys pressed before the first tick do not scroll the page either.
            self.make_tall()
            self.assertEqual(self.ticks(), 0)
            self.assert_keys_do_not_scroll()
            # Every look before the first tick finds the loading line with a
            # byte count of the total; every look after it, no such line.
            counts = set()
            deadline = time.monotonic() + harness.PATIENCE
            while True:
                self.assertLess(time.monotonic(), deadline, "the first tick never came")
                ticks, status = self.script("return [%s, document.getElementById('status').textContent]"
                                            % harness.TICKS)
                if ticks:
                    break
                shown = loading.match(status)
                self.assertTrue(shown, status)
                self.assertEqual(int(shown.group(2)), total)
                counts.add(int(shown.group(1)))
                time.sleep(0.05)
            self.assertEqual(status, "")
            self.animation_frames(5)
            self.assertEqual(self.status(), "")
            self.assertGreater(len(counts), 2, "the count did not move: %s" % sorted(counts))
            # The count reaches the whole download, qx.js with qx.wasm, in a
            # few steps read out to a screen reader.
            steps = self.script("return window.qxLines")
            self.assertEqual(steps[-1], "Loading Qx… %d of %d KB" % (total, total))
            self.assertLessEqual(len(steps), 5, steps)
            self.assertTrue(all(loading.match(step) for step in steps), steps)
            first_tick = wait_for(lambda: self.script("return window.firstTickAt"), "the first tick's time")
            print("\n%s: first frame %.1f s after loading began, with 2 s latency and 20 KB/s; %d bytes to load; "
                  "counts seen from %d to %d KB"
                  % (self.engine, first_tick / 1000, sum(sizes), min(counts), max(counts)))

    def test_a_page_that_cannot_load_says_what_failed_in_plain_words(self):
        def without(name):
            return lambda folder: os.remove(os.path.join(folder, name))

        def damaged(folder):
            with open(os.path.join(folder, "qx.wasm"), "wb") as wasm:
                wasm.write(b"this is not WebAssembly")

        cases = (
            ("qx.js missing", without("qx.js"), ("qx.js", "HTTP 404")),
            ("qx.wasm missing", without("qx.wasm"), ("qx.wasm", "HTTP 404")),
            ("qx.wasm damaged", damaged, ("qx.wasm", "damaged")),
            ("opened as a file", None, ("qx.js and qx.wasm", "opened as a file", "scripts/web.sh --serve")),
        )
        for what, change, words in cases:
            with self.subTest(what):
                if change is None:
                    self.open_page("file://" + os.path.join(harness.page_dir(), "qx.html"))
                    self.assert_failure_told(words)
                else:
                    server = hosts.changed_copy(self, change)
                    self.open_page(server.url)
                    self.assert_failure_told(words)

    def test_a_browser_with_no_webgl_at_all_is_told_before_the_game_is_fetched(self):
        # A script of the page's own, run before the loader, takes WebGL away.
        plant = planting("no-webgl.js", "delete window.WebGLRenderingContext;\ndelete window.WebGL2RenderingContext;\n")
        server = hosts.changed_copy(self, plant)
        self.open_page(server.url)
        self.assert_failure_told(("needs WebGL", "hardware acceleration"))
        # Once the page has loaded, qx.js included, and the server has
        # answered a later request of the page's, neither the loader
        # nor the runtime has asked for the WebAssembly.
        wait_for(lambda: self.script("return document.readyState") == "complete", "the page loaded")
        self.assertEqual(self.async_script("fetch('qx.webmanifest').then(r => arguments[0](r.status))"), 200)
        self.assertEqual(server.asked_for("/qx.wasm"), [])
        self.assertFalse(self.script("return !!Module.calledRun"))

    def assert_failure_told(self, words):
        status = wait_for(lambda: self.script("return window.qxError") and self.status(), "a failure line")
        self.assertEqual(len(status.splitlines()), 1, status)
        for word in words:
            self.assertIn(word, status)
        for word in JARGON:
            self.assertNotIn(word, status)
        self.assertEqual(self.script("return document.getElementById('status').className"), "error")
        self.assertFalse(self.shown("#overlay"))
        self.assertEqual(self.ticks(), 0)

    def test_an_unexpected_failure_is_told_in_plain_words(self):
        # Each planted by a script file of the page's own, as the game's would
        # be, which sets it off once the game has ticked.
        cases = (
            ("a promise rejected with no handler", "Promise.reject(new Error('planted'));"),
            ("an uncaught error", "throw new Error('planted');"),
        )
        for what, fault in cases:
            plant = planting("planted.js", "(function wait() {\n"
                                           "  if (window.Module && Module.calledRun && Module._qxTickCount() > 0) { %s }\n"
                                           "  else requestAnimationFrame(wait);\n"
                                           "})();\n" % fault, before_the_loader=False)
            with self.subTest(what):
                server = hosts.changed_copy(self, plant)
                self.open_page(server.url)
                status = wait_for(lambda: self.script("return window.qxError") and self.status(), "a failure line")
                self.assertEqual(status, "Qx stopped because something went wrong inside it. "
                                         "Reload the page to play again.")
                self.assertIn("planted", self.script("return String(window.qxError)"))

    def test_a_fault_in_the_games_start_is_told_in_plain_words(self):
        # The toolkit's making of its WebGL context, inside the game's main
        # before its first tick, traps: a script of the page's own, run
        # before the loader, makes the second asking for a context (the
        # loader's check is the first) throw as a trap does.
        plant = planting("planted.js", "(function () {\n"
                                       "  var get = HTMLCanvasElement.prototype.getContext, asked = 0;\n"
                                       "  HTMLCanvasElement.prototype.getContext = function () {\n"
                                       "    if (++asked === 2) throw new WebAssembly.RuntimeError("
                                       "'planted: memory access out of bounds');\n"
                                       "    return get.apply(this, arguments);\n"
                                       "  };\n"
                                       "})();\n")
        server = hosts.changed_copy(self, plant)
        self.open_page(server.url)
        status = wait_for(lambda: self.script("return window.qxError") and self.status(), "a failure line")
        self.assertEqual(status, "Qx could not start because something went wrong inside it. "
                                 "Reload the page to try again.")
        self.assertIn("planted", self.script("return String(window.qxError)"))
        self.assertEqual(self.ticks(), 0)
        self.assertFalse(self.shown("#overlay"))

    def test_a_lost_picture_stops_the_game_and_says_so(self):
        self.open_page()
        self.wait_for_frame(lambda v: v.ball_at(0.0, 1.0, 0.6), "the ball at the start")
        self.script("""
            window.qxLoser = document.getElementById("canvas").getContext("webgl").getExtension("WEBGL_lose_context");
            window.qxRestored = false;
            document.getElementById("canvas").addEventListener("webglcontextrestored", () => { qxRestored = true; });
            qxLoser.loseContext();""")
        status = wait_for(lambda: self.script("return window.qxError") and self.status(), "the line on the picture")
        self.assertEqual(status, "Qx lost its picture: the browser reset its graphics. Reload the page to play again.")
        self.assertEqual(self.script("return document.getElementById('status').className"), "error")
        self.assertFalse(self.shown("#overlay"))
        # No tick any more, and none for a key either.
        ticks = self.ticks()
        self.assertEqual(self.animation_frames(30), 0)
        self.press(Keys.ARROW_RIGHT)
        self.press(Keys.SPACE)
        self.assertEqual(self.animation_frames(10), 0)
        # The loss was claimed, so the context can come back; the game stays
        # stopped with its line, since only a reload draws again.
        self.script("qxLoser.restoreContext()")
        wait_for(lambda: self.script("return window.qxRestored"), "the context restored")
        self.assertEqual(self.animation_frames(10), 0)
        self.assertEqual(self.ticks(), ticks)
        self.assertEqual(self.status(), status)
        self.assertEqual([e for e in self.console() if e["level"] == "SEVERE"], [])

    def test_a_normal_visit_logs_no_error(self):
        self.open_page()
        self.wait_for_frame(lambda v: v.ball_at(0.0, 1.0, 0.6), "the ball at the start")
        for over in ("#canvas", "#controls"):
            for notch in (100, -100, 100):
                self.driver.wheel(over, notch)
        self.click("#canvas")
        self.press(Keys.ARROW_RIGHT, 3)
        self.press(Keys.ARROW_DOWN)
        self.press(Keys.SPACE)
        self.wait_for_frame(lambda v: not v.ball.empty and v.ball.centre[1] < project(0.3, 1.0, 0.7)[1] - 5,
                            "the ball on its way")
        self.animation_frames(10)
        self.assert_console_clean()

    def test_the_game_hears_its_keys_only_on_the_canvas_with_focus(self):
        self.open_page()
        self.wait_for_frame(lambda v: v.ball_at(0.0, 1.0, 0.6), "the ball at the start")
        active = lambda: self.script("return document.activeElement.id")
        # The canvas has focus from the start; the overlay shows only without it.
        self.assertEqual(active(), "canvas")
        self.assertFalse(self.shown("#overlay"))

        # A field after the canvas, as on a page that shows the game among
        # other things. Tab moves on to it; what is typed there, the game's
        # keys among it, is the field's and not the game's.
        self.script("""
            const field = document.createElement("input");
            field.id = "field";
            document.getElementById("screen").after(field);""")
        self.record_keys()
        self.press(Keys.TAB)
        self.assertEqual(active(), "field")
        self.assertTrue(self.shown("#overlay"))
        self.press("ab c" + Keys.ARROW_LEFT + Keys.ARROW_DOWN + Keys.ESCAPE)
        self.assertEqual(self.script("return document.getElementById('field').value"), "ab c")
        self.assertGreater(self.animation_frames(60), 0, "the game no longer plays")
        self.assertIsNone(self.script("return window.qxExitCode"))
        self.assertEqual([prevented for _, _, prevented in self.keys_seen()], [False] * 8)

        # A click gives the canvas focus back, the ball still resting where it
        # was, and the arrows move it again.
        self.click("#canvas")
        self.assertEqual(active(), "canvas")
        self.assertFalse(self.shown("#overlay"))
        # (A picture taken at once may still show the overlay, not yet painted away.)
        self.wait_for_frame(lambda v: v.ball_at(0.0, 1.0, 0.6),
                            "the ball where it was before the keys typed into the field")
        self.press(Keys.ARROW_RIGHT, 10)
        self.wait_for_frame(lambda v: v.ball_at(1.0, 1.0, 0.6), "the ball moved right by 1")

        # The browser's keys keep their meaning on the canvas too. The test
        # keeps them from reloading the page once they have been recorded.
        self.record_keys()
        self.script("""
            window.addEventListener("keydown", e => {
                if (e.key === "F5" || e.ctrlKey && e.key === "r") e.preventDefault();
            });""")
        self.press(Keys.F5)
        self.driver.keys(("down", Keys.CONTROL), ("down", "r"), ("up", "r"), ("up", Keys.CONTROL))
        self.assertEqual([seen for seen in self.keys_seen() if seen[0] != "Control"],
                         [["F5", False, False], ["r", True, False]])

        # Another character typed on the canvas keeps its meaning in the
        # browser and reaches the game as on the desktop: it moves nothing,
        # but asks for a frame, which is one more tick.
        self.script("Module.pauseMainLoop()")
        before = self.ticks()
        self.record_keys()
        self.press("q")
        wait_for(lambda: self.ticks() > before, "the tick a typed character asks for")
        self.assertEqual(self.keys_seen(), [["q", False, False]])
        self.script("Module.resumeMainLoop()")
        self.assertTrue(self.frame().ball_at(1.0, 1.0, 0.6), "a typed character moved the ball")


class BrowserWithoutTest(PageCase):
    """Browsers that lack what the game needs, each started for its case."""

    browser_per_test = True

    def setUp(self):
        pass  # each case starts a browser of its own

    def test_a_browser_without_webassembly_or_webgl_is_told_so(self):
        for lacking, words in (("webassembly", "needs WebAssembly"), ("webgl", "needs WebGL")):
            with self.subTest(lacking):
                engine = harness.open_engine(self.engine, lacking=lacking)
                try:
                    engine.get(self.server.url)
                    status = wait_for(lambda: engine.script(
                        "return window.qxError && document.getElementById('status').textContent"),
                        "a failure line")
                finally:
                    engine.quit()
                self.assertIn(words, status)
                self.assertEqual(len(status.splitlines()), 1, status)


harness.in_every_engine(PageTest, globals())
harness.in_every_engine(BrowserWithoutTest, globals())


if __name__ == "__main__":
    unittest.main(verbosity=2)
