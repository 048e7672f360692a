"""The page's layout in headless Chromium, the screens emulated through the
DevTools protocol: phones held sideways, Esc closing the help there before
it ends the game, windows zoomed far in and a larger default text size, the
page's buttons as targets, no layout shift from the first layout on, full
screen offered only where it can work and a refusal never taken for a
failure, and each file fetched once."""

import os
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import hosts
from harness import TICKS, PageCase, page_dir, wait_for

# The touch controls' line, word for word: a swap of what ↓ and ↑ do would
# send a player the wrong way.
TOUCH_CONTROLS = "← and → move the ball, ↓ raises it, ↑ lowers it, Launch launches it."

# Every button shown and the canvas, each as its box.
TARGETS = """
    return [...document.querySelectorAll("button, canvas")].filter(e => e.getClientRects().length &&
        getComputedStyle(e).visibility !== "hidden").map(e => {
            const r = e.getBoundingClientRect();
            return [e.id || e.textContent, r.left, r.top, r.right, r.bottom];
        });"""

# The layout shifts the page has seen since it began, summed as the browser's
# cumulative layout shift sums them, shifts right after an input set aside.
WATCH_SHIFTS = """
    window.qxShifts = [];
    new PerformanceObserver(list => {
        for (const shift of list.getEntries()) {
            if (!shift.hadRecentInput) window.qxShifts.push(shift.value);
        }
    }).observe({type: "layout-shift", buffered: true});"""


class LayoutCase(PageCase):
    """Chromium, a browser of its own for each test: each emulates another
    screen."""

    browser_per_test = True

    def open_page(self, url=None):
        """Opens the page and waits for the game's first ticks."""
        started = super().open_page(url)
        wait_for(lambda: self.script("return %s > 1" % TICKS), "the first ticks")
        return started

    def box(self, selector):
        return self.script("""
            const r = document.querySelector(arguments[0]).getBoundingClientRect();
            return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};""",
                           selector)

    def assert_targets(self, where):
        """Each button at least 24 CSS pixels each way, and no two of the
        buttons and the canvas overlapping."""
        targets = self.script(TARGETS)
        for name, left, top, right, bottom in targets:
            if name != "canvas":
                self.assertGreaterEqual(min(right - left, bottom - top), 24, "%s %s" % (name, where))
        for n, first in enumerate(targets):
            for second in targets[n + 1:]:
                apart = (first[3] <= second[1] or second[3] <= first[1] or first[4] <= second[2]
                         or second[4] <= first[2])
                self.assertTrue(apart, "%s and %s overlap %s" % (first[0], second[0], where))


class LayoutTest(LayoutCase):
    def test_a_phone_held_sideways_gets_a_large_canvas_between_its_controls(self):
        for width, height in ((844, 390), (740, 360), (640, 360)):
            with self.subTest(width=width, height=height):
                self.emulate(width, height, touch=True)
                self.open_page()
                wait_for(lambda: self.script("return document.getElementById('canvas').width") ==
                         round(self.box("#canvas")["width"] * 2), "the buffer at the canvas's size")
                canvas = self.box("#canvas")
                print("\n%d x %d: the canvas %d px, %.0f %% of the height"
                      % (width, height, canvas["height"], 100 * canvas["height"] / height))
                self.assertEqual(canvas["width"], canvas["height"])
                self.assertGreaterEqual(canvas["height"], 0.85 * height)
                self.assertGreaterEqual(canvas["top"], 0)
                self.assertLessEqual(canvas["bottom"], height)
                self.assertEqual(self.script("return [document.documentElement.scrollWidth, "
                                             "document.documentElement.scrollHeight]"), [width, height],
                                 "the page scrolls")
                # The arrows on the left, Launch on the right, each inside
                # the screen, large enough for a finger, its label inside it.
                for name in ("left", "up", "down", "right", "launch"):
                    button = self.box("#qx-" + name)
                    if name == "launch":
                        self.assertGreaterEqual(button["left"], canvas["right"], name)
                        self.assertLessEqual(button["right"], width, name)
                    else:
                        self.assertLessEqual(button["right"], canvas["left"], name)
                        self.assertGreaterEqual(button["left"], 0, name)
                    self.assertGreaterEqual(min(button["width"], button["height"]), 44, name)
                    self.assertGreaterEqual(button["top"], 0, name)
                    self.assertLessEqual(button["bottom"], height, name)
                    self.assertTrue(self.script("""
                        const b = document.querySelector(arguments[0]);
                        return b.scrollWidth <= b.clientWidth && b.scrollHeight <= b.clientHeight;""",
                                                "#qx-" + name), "the label spills out of " + name)
                # What is shown of the lines lies beside the canvas, inside
                # the screen; the goal and the controls come with the help
                # toggle, over the canvas, and name the buttons, not the keys.
                for selector in ("#qx-help", "#qx-screen button", "#status"):
                    line = self.box(selector)
                    self.assertGreaterEqual(line["left"], canvas["right"], selector)
                    self.assertLessEqual(line["right"], width, selector)
                    self.assertLessEqual(line["bottom"], height, selector)
                controls = self.browser.find_element("id", "controls")
                self.assertFalse(controls.is_displayed())
                self.browser.find_element("id", "qx-help").click()
                wait_for(controls.is_displayed, "the help shown")
                help_text = self.box("#qx-help-text")
                self.assertGreaterEqual(help_text["top"], 0)
                self.assertLessEqual(help_text["bottom"], height)
                self.assertEqual(controls.text, TOUCH_CONTROLS)
                self.assertEqual(self.script("return document.getElementById('qx-help').ariaExpanded"), "true")
                # The game keeps the keyboard: no "Click to play" over the help.
                self.assertFalse(self.browser.find_element("id", "overlay").is_displayed())
                self.assert_targets("at %d x %d with the help open" % (width, height))
                self.save_view("landscape-%dx%d-help.png" % (width, height))
                self.browser.find_element("id", "qx-help").click()
                wait_for(lambda: not controls.is_displayed(), "the help hidden")
                self.save_view("landscape-%dx%d.png" % (width, height))

    def test_esc_closes_the_help_before_it_ends_the_game(self):
        # Sideways with touch and with a mouse; the help opened by a click
        # (the canvas keeps the focus) and from the keyboard (the focus stays
        # on Help). Esc closes it, gives the canvas the focus, and leaves the
        # game playing; the next Esc ends it.
        for width, height, touch in ((844, 390, True), (640, 360, False)):
            for opened in ("click", "keyboard"):
                with self.subTest(width=width, height=height, touch=touch, opened=opened):
                    self.emulate(width, height, touch=touch)
                    self.open_page()
                    wait_for(lambda: self.script("return %s > 3" % TICKS), "the devices started")
                    help_button = self.browser.find_element("id", "qx-help")
                    controls = self.browser.find_element("id", "controls")
                    if opened == "click":
                        help_button.click()
                        self.assertEqual(self.script("return document.activeElement.id"), "canvas")
                    else:
                        self.script("document.getElementById('qx-help').focus()")
                        ActionChains(self.browser).send_keys(Keys.ENTER).perform()
                        self.assertEqual(self.script("return document.activeElement.id"), "qx-help")
                    wait_for(controls.is_displayed, "the help shown")
                    self.save_view("esc-%dx%d-%s-help.png" % (width, height, opened))
                    ActionChains(self.browser).send_keys(Keys.ESCAPE).perform()
                    wait_for(lambda: not controls.is_displayed(), "the help closed by Esc")
                    self.assertEqual(self.script("return document.getElementById('qx-help').ariaExpanded"), "false")
                    self.assertEqual(self.script("return document.activeElement.id"), "canvas")
                    before = self.script("return " + TICKS)
                    wait_for(lambda: self.script("return %s" % TICKS) > before + 10, "ten more ticks")
                    self.assertIsNone(self.script("return window.qxExitCode"))
                    ActionChains(self.browser).send_keys(Keys.ESCAPE).perform()
                    wait_for(lambda: self.script("return window.qxExitCode") == 0, "the game ended by the next Esc")

    def test_the_on_screen_buttons_act_on_clicks_and_keys(self):
        # The touch controls at 360 x 640 with touch: a click() as assistive
        # software makes, and Enter and Space on the focused button, each one
        # press of its key, the focus left on the button and no "Tap to play".
        self.emulate(360, 640, touch=True)
        self.open_page()
        wait_for(lambda: self.script("return %s > 3" % TICKS), "the devices started")
        self.script("""
            window.qxPresses = [];
            for (const name of ["_qxPressKey", "_qxPressSpecialKey"]) {
                let press = Module[name];
                const recorded = code => { window.qxPresses.push(code); return press(code); };
                Object.defineProperty(Module, name, {get: () => recorded, set: given => { press = given; }});
            }""")
        codes = {"left": 100, "up": 101, "right": 102, "down": 103, "launch": 32}
        for name, code in codes.items():
            for how in ("click()", "Enter", "Space"):
                with self.subTest(name, how=how):
                    self.script("window.qxPresses = []")
                    if how == "click()":
                        self.script("document.getElementById(arguments[0]).click()", "qx-" + name)
                    else:
                        self.script("document.getElementById(arguments[0]).focus()", "qx-" + name)
                        ActionChains(self.browser).send_keys(Keys.ENTER if how == "Enter" else Keys.SPACE).perform()
                    wait_for(lambda: self.script("return window.qxPresses.length"), "the press")
                    self.script("return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
                    self.assertEqual(self.script("return window.qxPresses"), [code])
                    if how != "click()":
                        self.assertEqual(self.script("return document.activeElement.id"), "qx-" + name)
                        self.assertFalse(self.browser.find_element("id", "overlay").is_displayed())

    def test_tap_to_play_on_a_touch_screen_gives_way_to_the_controls(self):
        self.emulate(360, 640, touch=True)
        self.open_page()
        wait_for(lambda: self.script("return %s > 3" % TICKS), "the devices started")
        overlay = self.browser.find_element("id", "overlay")
        # A tap on the page's background takes the focus from the game.
        self.cdp("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": 180, "y": 630}])
        self.cdp("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        wait_for(overlay.is_displayed, "the overlay once the game lost the focus")
        self.assertEqual(overlay.text, "Tap to play")
        # A touch control played gives the game its focus back.
        x, y = self.script("""
            const r = document.getElementById("qx-right").getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];""")
        self.cdp("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.cdp("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        wait_for(lambda: not overlay.is_displayed(), "the overlay gone once the controls play")
        self.assertEqual(self.script("return document.activeElement.id"), "canvas")

    def test_zoomed_in_windows_and_small_screens_keep_a_canvas_and_nothing_overlaps(self):
        # A window of 1280 x 720 and of 1280 x 1024 at 200, 300 and 400 %
        # zoom, as the CSS pixels the page is given, and 320 x 256.
        cases = [(round(w / zoom), round(h / zoom), "%d x %d at %d %%" % (w, h, zoom * 100))
                 for w, h in ((1280, 720), (1280, 1024)) for zoom in (2, 3, 4)] + [(320, 256, "320 x 256")]
        for width, height, what in cases:
            with self.subTest(what):
                self.emulate(width, height, touch=False, ratio=1)
                self.open_page()
                canvas = self.box("#canvas")
                self.assertGreaterEqual(min(canvas["width"], canvas["height"]), 120, what)
                size = self.script("return [document.documentElement.scrollWidth, "
                                   "document.documentElement.scrollHeight]")
                self.assertLessEqual(size[0], width, "the page scrolls sideways " + what)
                # Nothing overlaps: the canvas and each line shown.
                boxes = [(selector, self.box(selector)) for selector in
                         ("#canvas", "#goal", "#controls", "#qx-screen button", "#status", "#qx-help")
                         if self.browser.find_element("css selector", selector).is_displayed()]
                for n, (first, a) in enumerate(boxes):
                    self.assertGreaterEqual(a["left"], 0, first + " " + what)
                    self.assertLessEqual(a["right"], width, first + " " + what)
                    for second, b in boxes[n + 1:]:
                        apart = (a["right"] <= b["left"] or b["right"] <= a["left"] or a["bottom"] <= b["top"]
                                 or b["bottom"] <= a["top"])
                        self.assertTrue(apart, "%s and %s overlap %s" % (first, second, what))
                self.assert_targets(what)
                self.save_view("zoom-%dx%d.png" % (width, height))

    def test_the_type_follows_the_default_text_size(self):
        for default in (16, 24):
            with self.subTest(default=default):
                self.cdp("Page.setFontSizes", fontSizes={"standard": default})
                self.open_page()
                sizes = self.script("""
                    return ["#goal", "#qx-screen button", "#overlay"].map(
                        s => parseFloat(getComputedStyle(document.querySelector(s)).fontSize));""")
                self.assertEqual(sizes, [15 * default / 16, 15 * default / 16, 24 * default / 16])

    def test_full_screen_on_a_phone_held_sideways(self):
        self.emulate(844, 390, touch=True)
        self.open_page()
        wait_for(lambda: self.script("return %s > 3" % TICKS), "the devices started")
        self.browser.find_element("css selector", "#qx-screen button").click()
        wait_for(lambda: self.script("return !!document.fullscreenElement"), "full screen")
        wait_for(lambda: self.box("#canvas")["height"] == 390, "the canvas as tall as the screen")
        canvas = self.box("#canvas")
        self.assertEqual(canvas["width"], 390)
        for name in ("left", "up", "down", "right"):
            self.assertLessEqual(self.box("#qx-" + name)["right"], canvas["left"], name)
        launch = self.box("#qx-launch")
        self.assertGreaterEqual(launch["left"], canvas["right"])
        self.assertLessEqual(launch["right"], 844)
        self.save_view("full-screen-844x390.png")

    def test_a_failure_line_fits_beside_the_canvas_on_a_phone_held_sideways(self):
        def damaged(folder):
            with open(os.path.join(folder, "qx.wasm"), "wb") as wasm:
                wasm.write(b"this is not WebAssembly")

        self.emulate(640, 360, touch=True)
        server = hosts.changed_copy(self, damaged)
        self.browser.get(server.url)
        wait_for(lambda: self.script("return window.qxError"), "the failure line")
        canvas, status = self.box("#canvas"), self.box("#status")
        self.assertGreaterEqual(status["left"], canvas["right"])
        self.assertLessEqual(status["bottom"], 360)
        self.assertTrue(self.script("""
            const lines = document.getElementById("qx-lines");
            return lines.scrollHeight <= lines.clientHeight;"""), "the failure line does not fit")
        self.save_view("landscape-640x360-failure.png")

    def test_upright_and_desktop_screens_keep_their_layout(self):
        cases = ((800, 900, False, 600, "Space"), (360, 640, True, 328, "Launch"), (360, 640, False, 328, "Space"))
        for width, height, touch, side, named in cases:
            with self.subTest(width=width, height=height, touch=touch):
                self.emulate(width, height, touch)
                self.open_page()
                canvas = self.box("#canvas")
                self.assertEqual((canvas["width"], canvas["height"], canvas["top"]), (side, side, 16))
                below = [self.box(selector)["top"] for selector in ("#goal", "#controls", "#qx-screen")]
                self.assertEqual(below, sorted(below))
                self.assertGreater(below[0], canvas["bottom"])
                self.assertFalse(self.browser.find_element("id", "qx-help").is_displayed())
                self.assertIn(named, self.browser.find_element("id", "controls").text)

    def test_the_layout_does_not_shift(self):
        self.before_the_page(WATCH_SHIFTS)
        for width, height, touch in ((360, 640, True), (844, 390, True), (800, 900, False)):
            with self.subTest(width=width, height=height, touch=touch):
                self.emulate(width, height, touch)
                self.open_page()
                # Past the devices' start after the first frame.
                wait_for(lambda: self.script("return %s > 30" % TICKS), "30 ticks")
                shifts = self.script("return window.qxShifts")
                print("\n%d x %d%s: layout shift %g" % (width, height, " with touch" if touch else "", sum(shifts)))
                self.assertEqual(shifts, [])

    def test_each_file_is_fetched_once_on_a_fresh_visit(self):
        served = hosts.host(self, page_dir())
        self.browser.get(served.origin + "/qx.html")
        wait_for(lambda: self.script("return %s > 1" % TICKS), "the first ticks")
        wait_for(lambda: self.script("return !!navigator.serviceWorker.controller"), "the service worker in charge")
        for name in ("qx.html", "qx.css", "qx-loader.js", "qx.js", "qx.wasm", "qx.webmanifest"):
            self.assertEqual(len(served.asked_for("/" + name)), 1, name)
        with open(os.path.join(page_dir(), "qx.html")) as page:
            self.assertNotIn("preload", page.read())


class FullScreenTest(LayoutCase):
    """Full screen where the browser lacks it, has only the prefixed API, or
    refuses: each case scripted before the page starts."""

    def open_page_after(self, script):
        """Opens the page with `script` run in it before any of its own."""
        identifier = self.before_the_page(script)
        try:
            self.open_page()
        finally:
            self.cdp("Page.removeScriptToEvaluateOnNewDocument", identifier=identifier)

    def full_screen_line(self):
        return self.browser.find_element("id", "qx-screen")

    def assert_plays_on(self):
        self.assertIsNone(self.script("return window.qxError"))
        before = self.script("return " + TICKS)
        wait_for(lambda: self.script("return " + TICKS) > before + 10, "ten more ticks")
        status = self.script("return document.getElementById('status')")
        self.assertEqual(status.get_attribute("class"), "")
        return status.text

    def test_the_button_only_where_full_screen_can_work(self):
        cases = (
            ("no element full screen, as on a phone's Safari",
             "delete Element.prototype.requestFullscreen; delete Element.prototype.webkitRequestFullscreen;", False),
            ("full screen turned off, as in a frame that does not allow it",
             """Object.defineProperty(Document.prototype, 'fullscreenEnabled', {get: () => false});
                Object.defineProperty(Document.prototype, 'webkitFullscreenEnabled', {get: () => false});""", False),
            ("the prefixed API alone",
             """Element.prototype.webkitRequestFullscreen = function () { window.qxAsked = true; };
                Object.defineProperty(Document.prototype, 'webkitFullscreenEnabled', {get: () => true});
                delete Element.prototype.requestFullscreen;""", True),
        )
        for what, setup, offered in cases:
            with self.subTest(what):
                self.open_page_after(setup)
                self.assertEqual(self.full_screen_line().is_displayed(), offered)
                if offered:
                    wait_for(lambda: self.script("return %s > 3" % TICKS), "the devices started")
                    self.browser.find_element("css selector", "#qx-screen button").click()
                    wait_for(lambda: self.script("return window.qxAsked"), "full screen asked for")
                self.assertEqual(self.assert_plays_on(), "")

    def test_a_refused_request_leaves_the_game_playing(self):
        cases = (
            ("rejected", "Element.prototype.requestFullscreen = () => Promise.reject(new TypeError('refused'));"),
            ("thrown", "Element.prototype.requestFullscreen = () => { throw new TypeError('refused'); };"),
        )
        for what, setup in cases:
            with self.subTest(what):
                self.open_page_after(setup)
                wait_for(lambda: self.script("return %s > 3" % TICKS), "the devices started")
                self.browser.find_element("css selector", "#qx-screen button").click()
                wait_for(lambda: self.script("return document.getElementById('status').textContent"), "a line")
                line = self.assert_plays_on()
                self.assertIn("full screen", line)
                self.assertEqual(len(line.splitlines()), 1)
                # The keys still play.
                canvas = self.browser.find_element("id", "canvas")
                canvas.click()
                before = self.script("return " + TICKS)
                canvas.send_keys(Keys.ARROW_RIGHT)
                wait_for(lambda: self.script("return " + TICKS) > before, "a tick")
                self.assertIsNone(self.script("return window.qxError"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
