"""The page's layout in headless Chromium, the screens emulated through the
DevTools protocol: phones held sideways, no layout shift from the first
layout on, full screen offered only where it can work and a refusal never
taken for a failure, and each file fetched once."""

import os
import unittest

from selenium.webdriver.common.keys import Keys

import harness
import hosts
from harness import TICKS, page_dir, quit_browser, start_browser, wait_for

# The layout shifts the page has seen since it began, summed as the browser's
# cumulative layout shift sums them, shifts right after an input set aside.
WATCH_SHIFTS = """
    window.qxShifts = [];
    new PerformanceObserver(list => {
        for (const shift of list.getEntries()) {
            if (!shift.hadRecentInput) window.qxShifts.push(shift.value);
        }
    }).observe({type: "layout-shift", buffered: true});"""


class LayoutCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = harness.Server(page_dir())

    @classmethod
    def tearDownClass(cls):
        cls.site.close()

    def setUp(self):
        # A browser of its own for each test: each emulates another device.
        self.browser = start_browser()
        self.addCleanup(lambda: quit_browser(self.browser))

    def cdp(self, command, **parameters):
        return self.browser.execute_cdp_cmd(command, parameters)

    def script(self, source, *arguments):
        return self.browser.execute_script(source, *arguments)

    def emulate(self, width, height, touch, ratio=2):
        self.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=ratio,
                 mobile=touch)
        self.cdp("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5)

    def before_the_page(self, source):
        self.cdp("Page.addScriptToEvaluateOnNewDocument", source=source)

    def open_page(self, url=None):
        self.browser.get(url or self.site.url)
        wait_for(lambda: self.script("return %s > 1" % TICKS), "the first ticks")

    def box(self, selector):
        return self.script("""
            const r = document.querySelector(arguments[0]).getBoundingClientRect();
            return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};""",
                           selector)

    def save(self, name):
        folder = os.environ.get("QX_WEB_PICTURES")
        if folder:
            self.browser.save_screenshot(os.path.join(folder, name))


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
                self.assertIn("Launch", controls.text)
                self.assertNotIn("Space", controls.text)
                self.assertNotIn("Esc", controls.text)
                self.assertEqual(self.script("return document.getElementById('qx-help').ariaExpanded"), "true")
                # The game keeps the keyboard: no "Click to play" over the help.
                self.assertFalse(self.browser.find_element("id", "overlay").is_displayed())
                self.save("landscape-%dx%d-help.png" % (width, height))
                self.browser.find_element("id", "qx-help").click()
                wait_for(lambda: not controls.is_displayed(), "the help hidden")
                self.save("landscape-%dx%d.png" % (width, height))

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
        self.save("full-screen-844x390.png")

    def test_a_failure_line_fits_beside_the_canvas_on_a_phone_held_sideways(self):
        def damaged(folder):
            with open(os.path.join(folder, "qx.wasm"), "wb") as wasm:
                wasm.write(b"this is not WebAssembly")

        self.emulate(640, 360, touch=True)
        with harness.page_copy(damaged) as server:
            self.browser.get(server.url)
            wait_for(lambda: self.script("return window.qxError"), "the failure line")
            canvas, status = self.box("#canvas"), self.box("#status")
            self.assertGreaterEqual(status["left"], canvas["right"])
            self.assertLessEqual(status["bottom"], 360)
            self.assertTrue(self.script("""
                const lines = document.getElementById("qx-lines");
                return lines.scrollHeight <= lines.clientHeight;"""), "the failure line does not fit")
            self.save("landscape-640x360-failure.png")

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
        identifier = self.cdp("Page.addScriptToEvaluateOnNewDocument", source=script)["identifier"]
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
