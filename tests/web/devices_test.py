"""The web page on other screens and devices, in headless Chromium through
Debian's chromium-driver, with the browser's DevTools protocol emulating
them: a dense display, phone-sized screens, touch, a gamepad, full screen,
no network, and the portal's zip in another site's frame.

Run by scripts/web.sh --test, which names the page's folder in QX_WEB_PAGE.
The frames are read from the browser's own picture of the canvas, in device
pixels, and brought to 600 x 600 to be judged with the desktop's geometry.
"""

import functools
import http.server
import io
import math
import os
import shutil
import subprocess
import tempfile
import threading
import time
import unittest
import zipfile

from PIL import Image
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import harness
import view as geometry
from harness import REPO, TICKS, page_dir, quit_browser, start_browser, wait_for
from view import EYE, FIELD_OF_VIEW, LOOK_AT, UP, WINDOW, View, project

# How long a held control is held: the input itself, not a wait for a state.
HOLD_SECONDS = 1.0


class Site:
    """Serves a folder on 127.0.0.1 until closed; again on the same port
    after `stop`, as a site that went away and came back."""

    def __init__(self, folder, port=0):
        self.folder = folder
        self._start(port)
        self.port = self._httpd.server_address[1]
        self.origin = "http://127.0.0.1:%d" % self.port

    def _start(self, port):
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port),
                                                      functools.partial(Quiet, directory=self.folder))
        threading.Thread(target=self._httpd.serve_forever, daemon=True).start()

    def stop(self):
        if self._httpd:
            self._httpd.shutdown()
            self._httpd.server_close()
            self._httpd = None

    def restart(self):
        self._start(self.port)


def scaled(image):
    """The canvas's picture at 600 x 600, whatever its size in device pixels."""
    if image.size == (WINDOW, WINDOW):
        return image
    return image.resize((WINDOW, WINDOW), Image.BOX)


def mixed_edge_pixels(image):
    """Pixels around the ball's disc that are neither white nor the floor:
    the grey steps of a stretched picture. The disc is found as the white
    below the far end."""
    pixels = image.load()
    view = View(scaled(image))
    factor = image.width / WINDOW
    left, right = int((view.ball.left - 3) * factor), int((view.ball.right + 4) * factor)
    top, bottom = int((view.ball.top - 3) * factor), int((view.ball.bottom + 4) * factor)
    mixed = 0
    for y in range(max(top, 0), min(bottom, image.height)):
        for x in range(max(left, 0), min(right, image.width)):
            if 60 < min(pixels[x, y][:3]) < 250:
                mixed += 1
    return mixed


def seen_at(view_x, view_y, axis, value):
    """The world point seen at (view_x, view_y) of the 600 x 600 picture
    that lies on the plane where coordinate `axis` (0, 1, 2 for x, y, z)
    equals `value`."""
    forward = geometry._normalised(geometry._minus(LOOK_AT, EYE))
    side = geometry._normalised(geometry._cross(forward, UP))
    up = geometry._cross(side, forward)
    focal = 1.0 / math.tan(math.radians(FIELD_OF_VIEW / 2.0))
    ndc_x = view_x / WINDOW * 2.0 - 1.0
    ndc_y = 1.0 - view_y / WINDOW * 2.0
    ray = tuple(forward[i] + (ndc_x * side[i] + ndc_y * up[i]) / focal for i in range(3))
    t = (value - EYE[axis]) / ray[axis]
    return tuple(EYE[i] + t * ray[i] for i in range(3))


class Devices(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = Site(page_dir())

    @classmethod
    def tearDownClass(cls):
        cls.site.stop()

    def setUp(self):
        # A browser of its own for each test: each emulates another device.
        self.browser = start_browser()
        self.addCleanup(lambda: quit_browser(self.browser))

    def start_browser_with_gpu_process(self):
        """Replaces the test's browser with one started as the others are
        but for --disable-gpu: with that switch this Chromium never finishes
        updating a service worker (the update job hangs, at any bound), so a
        new build could never take over."""
        quit_browser(self.browser)
        original = harness.webdriver.Chrome

        def without_disable_gpu(service=None, options=None):
            options.arguments.remove("--disable-gpu")
            return original(service=service, options=options)
        harness.webdriver.Chrome = without_disable_gpu
        try:
            self.browser = start_browser()
        finally:
            harness.webdriver.Chrome = original

    # --- Driving the browser.

    def cdp(self, command, **parameters):
        return self.browser.execute_cdp_cmd(command, parameters)

    def emulate(self, width, height, ratio, mobile=False, touch=False):
        self.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=ratio,
                 mobile=mobile)
        self.cdp("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5)

    def open_page(self, url=None):
        self.browser.get(url or self.site.origin + "/qx.html")
        self.canvas = self.browser.find_element("id", "canvas")
        wait_for(lambda: self.browser.execute_script("return %s > 1" % TICKS), "the first ticks")

    def picture(self):
        return Image.open(io.BytesIO(self.canvas.screenshot_as_png)).convert("RGB")

    def frame(self):
        return View(scaled(self.picture()))

    def wait_for_frame(self, seen, what):
        return wait_for(lambda: (lambda view: view if seen(view) else None)(self.frame()), what)

    def held_first_frame(self):
        """The picture of the first ticks, held before the board's first jump."""
        ticks = harness.hold_first_ticks(self.browser)
        self.assertLess(ticks, 100)
        image = self.picture()
        self.browser.execute_script("Module.resumeMainLoop()")
        return image

    def geometry(self):
        return self.browser.execute_script("""
            const c = document.getElementById("canvas"), r = c.getBoundingClientRect();
            return {buffer: [c.width, c.height], left: r.left, top: r.top, right: r.right, bottom: r.bottom,
                    width: r.width, height: r.height, innerWidth: innerWidth, innerHeight: innerHeight,
                    scrollWidth: document.documentElement.scrollWidth,
                    scrollHeight: document.documentElement.scrollHeight,
                    scrollX: scrollX, scrollY: scrollY, scale: visualViewport.scale,
                    ratio: devicePixelRatio};""")

    def centre_of(self, selector):
        box = self.browser.execute_script("""
            const r = document.querySelector(arguments[0]).getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2, r.width, r.height];""", selector)
        return box

    def touch(self, kind, *points):
        self.cdp("Input.dispatchTouchEvent", type=kind,
                 touchPoints=[{"x": x, "y": y, "id": n} for n, (x, y) in points])

    def button(self, label):
        return {"Left": "#qx-left", "Up: lower": "#qx-up", "Down: raise": "#qx-down", "Right": "#qx-right",
                "Launch": "#qx-launch"}[label]

    def animation_frames(self, count):
        self.browser.execute_async_script("""
            const [count, done] = arguments;
            let frames = 0;
            (function frame() { if (++frames < count) requestAnimationFrame(frame); else done(); })();""", count)

    def save(self, name):
        folder = os.environ.get("QX_WEB_PICTURES")
        if folder:
            self.browser.save_screenshot(os.path.join(folder, name))

    # --- The tests.

    def test_a_dense_display_gets_the_same_scene_at_its_own_resolution(self):
        pictures = {}
        for ratio in (1, 2):
            self.emulate(800, 900, ratio)
            self.open_page()
            wait_for(lambda: self.geometry()["buffer"] == [600 * ratio, 600 * ratio], "the buffer at ratio %d" % ratio)
            geometry = self.geometry()
            self.assertEqual((geometry["width"], geometry["height"]), (600, 600))
            pictures[ratio] = self.held_first_frame()
            self.save("ratio-%d.png" % ratio)
        self.assertEqual(pictures[2].size, (1200, 1200))

        # Halved, the dense picture is the ordinary one but for edges.
        halved = pictures[2].resize((WINDOW, WINDOW), Image.BOX).load()
        plain = pictures[1].load()
        differing = sum(1 for y in range(WINDOW) for x in range(WINDOW)
                        if max(abs(a - b) for a, b in zip(halved[x, y], plain[x, y])) > 3)
        self.assertLess(differing, 0.005 * WINDOW * WINDOW)
        view = View(scaled(pictures[2]))
        self.assertTrue(view.ball_at(0.0, 1.0, 0.6), view.ball.centre)
        self.assertAlmostEqual(view.green.centre[0], 300, delta=1.5)

        # Sharp: the disc's edge has no grey steps that the ordinary one lacks.
        plain_mixed, dense_mixed = mixed_edge_pixels(pictures[1]), mixed_edge_pixels(pictures[2])
        print("\nmixed pixels at the disc's edge: %d at ratio 1, %d at ratio 2; %d pixels differ once halved"
              % (plain_mixed, dense_mixed, differing))
        self.assertLessEqual(dense_mixed, plain_mixed)

    def test_small_screens_show_the_whole_canvas_without_scrolling(self):
        for width, height, touch in ((360, 640, False), (360, 640, True), (320, 480, False), (320, 480, True)):
            with self.subTest(width=width, height=height, touch=touch):
                self.emulate(width, height, 2, mobile=True, touch=touch)
                self.open_page()
                wait_for(lambda: self.geometry()["buffer"][0] == round(self.geometry()["width"] * 2),
                         "the buffer at the canvas's size")
                self.assertEqual(self.browser.find_element("id", "qx-touch").is_displayed(), touch)
                g = self.geometry()
                self.assertEqual(g["width"], g["height"])
                self.assertGreaterEqual(g["left"], 0)
                self.assertGreaterEqual(g["top"], 0)
                self.assertLessEqual(g["right"], g["innerWidth"])
                self.assertLessEqual(g["bottom"], g["innerHeight"])
                self.assertLessEqual(g["scrollWidth"], g["innerWidth"], "the page scrolls sideways")
                self.assertLessEqual(g["scrollHeight"], g["innerHeight"], "the page scrolls")
                if touch:
                    self.assertLessEqual(self.centre_of("#qx-touch")[1] + 24, g["innerHeight"])
                # The game draws into all of the smaller buffer.
                self.wait_for_frame(lambda v: v.ball_at(0.0, 1.0, 0.6, tolerance=4) and not v.green.empty,
                                    "the start scene in the smaller canvas")
                self.save("screen-%dx%d%s.png" % (width, height, "-touch" if touch else ""))

    def test_touch_controls_play_as_the_keys_do(self):
        self.emulate(360, 640, 2, mobile=True, touch=True)
        self.open_page()
        self.assertTrue(self.browser.find_element("id", "qx-touch").is_displayed())
        for label in ("Left", "Up: lower", "Down: raise", "Right", "Launch"):
            _, _, width, height = self.centre_of(self.button(label))
            self.assertGreaterEqual(min(width, height), 44, label)
        self.wait_for_frame(lambda v: v.ball_at(0.0, 1.0, 0.6, tolerance=4), "the ball at the start")
        self.save("touch.png")

        right = self.centre_of(self.button("Right"))[:2]
        for _ in range(10):
            self.touch("touchStart", (0, right))
            self.touch("touchEnd")
        self.wait_for_frame(lambda v: v.ball_at(1.0, 1.0, 0.6, tolerance=4), "the ball moved right by 1")

        # Held for a second, Down steps again and again.
        down = self.centre_of(self.button("Down: raise"))[:2]
        self.touch("touchStart", (0, down))
        time.sleep(HOLD_SECONDS)
        self.touch("touchEnd")
        raised = self.wait_for_frame(lambda v: not v.ball.empty and v.ball.centre[1] < project(1.0, 1.0, 0.75)[1],
                                     "the ball raised by more than one step")
        self.assertLess(raised.ball.centre[1], project(1.0, 1.0, 0.75)[1])

        # Right held, and a second finger taps Launch: the ball flies and goes
        # on moving right.
        # Where the ball rests (on y = 1) tells its side and height.
        x, _, z = seen_at(*raised.ball.centre, axis=1, value=1.0)
        launch = self.centre_of(self.button("Launch"))[:2]
        self.touch("touchStart", (0, right))
        self.touch("touchStart", (0, right), (1, launch))
        self.touch("touchMove", (0, right))

        def flying_right(view):
            if view.ball.empty:
                return False
            now_x, now_y, _ = seen_at(*view.ball.centre, axis=2, value=z)
            return now_y > 2.0 and now_x > x + 0.5
        try:
            wait_for(lambda: flying_right(self.frame()), "the ball flying and still moving right")
        finally:
            self.touch("touchEnd")

        g = self.geometry()
        self.assertEqual((g["scrollX"], g["scrollY"], g["scale"]), (0, 0, 1), "the page scrolled or zoomed")
        # A swipe over the controls neither scrolls nor zooms the page either.
        left = self.centre_of(self.button("Left"))[:2]
        self.touch("touchStart", (0, left))
        for step in range(1, 6):
            self.touch("touchMove", (0, (left[0], left[1] - 40 * step)))
        self.touch("touchEnd")
        self.animation_frames(5)
        g = self.geometry()
        self.assertEqual((g["scrollX"], g["scrollY"], g["scale"]), (0, 0, 1), "the page scrolled or zoomed")
        self.assertEqual(self.browser.execute_script("return getSelection().toString()"), "")
        self.assertEqual(harness.console_problems(self.browser.get_log("browser")), [])

    def test_with_a_mouse_and_no_touch_the_controls_are_hidden(self):
        self.open_page()
        self.assertFalse(self.browser.find_element("id", "qx-touch").is_displayed())
        ActionChains(self.browser).click(self.canvas).perform()
        self.animation_frames(3)
        self.assertFalse(self.browser.find_element("id", "qx-touch").is_displayed())

    def test_a_gamepad_moves_and_launches_the_ball(self):
        # A pad of the standard mapping, as the Gamepad API gives it, scripted
        # before the page starts.
        self.cdp("Page.addScriptToEvaluateOnNewDocument", source="""
            window.testPad = {index: 0, id: "Test pad", connected: true, mapping: "standard",
                              axes: [0, 0, 0, 0], timestamp: 0,
                              buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}))};
            navigator.getGamepads = () => [window.testPad];""")
        self.open_page()
        # The browser says a pad is there when one is first pressed.
        pad_line = wait_for(lambda: self.browser.execute_script("""
            window.dispatchEvent(new Event("gamepadconnected"));
            return document.getElementById("qx-pad").textContent;"""), "the pad's controls named")
        self.assertIn("D-pad", pad_line)
        self.wait_for_frame(lambda v: v.ball_at(0.0, 1.0, 0.6), "the ball at the start")

        def set_button(index, pressed):
            self.browser.execute_script("testPad.buttons[arguments[0]] = {pressed: arguments[1], touched: arguments[1],"
                                        " value: arguments[1] ? 1 : 0}", index, pressed)

        # Each press of the D-pad's right is one step.
        for step in range(1, 11):
            set_button(15, True)
            self.wait_for_frame(lambda v: v.ball_at(step / 10.0, 1.0, 0.6), "the ball at x = %.1f" % (step / 10.0))
            set_button(15, False)
            self.animation_frames(2)
        # The stick too: a push to the left and back.
        self.browser.execute_script("testPad.axes[0] = -1")
        self.wait_for_frame(lambda v: v.ball_at(0.9, 1.0, 0.6), "the ball at x = 0.9")
        self.browser.execute_script("testPad.axes[0] = 0")
        self.animation_frames(2)

        # No button but the bottom one does anything, and none ends the game.
        for index in list(range(1, 12)) + [16]:
            set_button(index, True)
        self.animation_frames(10)
        for index in list(range(1, 12)) + [16]:
            set_button(index, False)
        self.assertIsNone(self.browser.execute_script("return window.qxExitCode"))
        self.assertTrue(self.frame().ball_at(0.9, 1.0, 0.6))

        set_button(0, True)
        self.wait_for_frame(lambda v: v.hit or (not v.ball.empty and v.ball.centre[1] < project(0.9, 1.0, 0.6)[1] - 5),
                            "the ball launched")
        set_button(0, False)

    def test_full_screen_fills_the_shorter_side_sharply(self):
        self.emulate(800, 900, 2)
        self.open_page()
        self.browser.find_element("css selector", "#qx-screen button").click()
        wait_for(lambda: self.browser.execute_script("return !!document.fullscreenElement"), "full screen")
        def filled():
            g = self.geometry()
            side = min(g["innerWidth"], g["innerHeight"])
            return g if g["width"] == side and g["buffer"] == [side * 2, side * 2] else None
        g = wait_for(filled, "the canvas filling the screen's shorter side")
        self.assertAlmostEqual(g["left"] + g["width"] / 2, g["innerWidth"] / 2, delta=1)
        self.assertAlmostEqual(g["top"] + g["height"] / 2, g["innerHeight"] / 2, delta=1)
        view = self.wait_for_frame(lambda v: v.ball_at(0.0, 1.0, 0.6, tolerance=3), "the start scene in full screen")
        self.assertFalse(view.green.empty)
        self.assertEqual(mixed_edge_pixels(self.picture()), 0, "grey steps at the disc's edge")
        self.save("full-screen.png")
        # Keys still play there.
        for _ in range(10):
            ActionChains(self.browser).send_keys(Keys.ARROW_RIGHT).perform()
        self.wait_for_frame(lambda v: v.ball_at(1.0, 1.0, 0.6, tolerance=3), "the ball moved right in full screen")

        self.browser.execute_script("document.exitFullscreen()")
        wait_for(lambda: self.geometry()["buffer"] == [1200, 1200] and self.geometry()["width"] == 600,
                 "the canvas back at 600")

    def test_offline_after_one_visit_and_a_new_build_on_the_next(self):
        folder = tempfile.mkdtemp(prefix="qx-offline-")
        self.addCleanup(shutil.rmtree, folder)
        for name in os.listdir(page_dir()):
            if not name.endswith(".zip"):
                shutil.copy(os.path.join(page_dir(), name), folder)
        site = Site(folder)
        self.addCleanup(site.stop)
        url = site.origin + "/qx.html"
        self.start_browser_with_gpu_process()

        def caches():
            return self.browser.execute_async_script("caches.keys().then(arguments[0])")

        self.open_page(url)
        wait_for(lambda: self.browser.execute_script("return !!navigator.serviceWorker.controller"),
                 "the service worker in charge")
        first = wait_for(caches, "the build's cache")
        self.assertEqual(len(first), 1)
        self.assertEqual(self.cdp("Page.getInstallabilityErrors")["installabilityErrors"], [])

        # No network: not even the server.
        site.stop()
        self.cdp("Network.enable")
        self.cdp("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
                 uploadThroughput=-1)
        self.open_page(url)
        self.wait_for_frame(lambda v: v.ball_at(0.0, 1.0, 0.6) and not v.green.empty, "the first frame offline")
        for _ in range(10):
            ActionChains(self.browser).send_keys(Keys.ARROW_RIGHT).perform()
        self.wait_for_frame(lambda v: v.ball_at(1.0, 1.0, 0.6), "the ball moved right offline")
        self.cdp("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
                 uploadThroughput=-1)

        # A rebuild with changed bytes: the page marked, and the worker made
        # anew by the build's own step.
        with open(os.path.join(folder, "qx.html")) as page:
            html = page.read()
        with open(os.path.join(folder, "qx.html"), "w") as page:
            page.write(html.replace("</title>", '</title>\n<meta name="qx-rebuilt" content="yes">', 1))
        subprocess.run(["cmake", "-DPAGE_DIR=" + folder, "-DTEMPLATE=" + os.path.join(REPO, "share/web/qx-sw.js"),
                        "-P", os.path.join(REPO, "cmake/web_offline.cmake")], check=True)
        site.restart()
        # The visit that finds the new build still plays the one it has; the
        # new one takes over once this page has loaded, and drops the old cache.
        self.open_page(url)
        wait_for(lambda: (lambda names: len(names) == 1 and names != first)(caches()), "the new build's cache alone")
        self.open_page(url)
        self.assertTrue(self.browser.execute_script("return !!document.querySelector('meta[name=qx-rebuilt]')"))
        self.wait_for_frame(lambda v: v.ball_at(0.0, 1.0, 0.6), "the new build's first frame")

    def test_the_portal_zip_plays_in_another_sites_frame(self):
        archive = os.path.join(page_dir(), "qx-1.0-web.zip")
        folder = tempfile.mkdtemp(prefix="qx-portal-")
        self.addCleanup(shutil.rmtree, folder)
        with zipfile.ZipFile(archive) as portal:
            names = portal.namelist()
            self.assertIn("index.html", names)
            self.assertTrue(all("/" not in name for name in names), names)
            portal.extractall(folder)
        with open(os.path.join(folder, "index.html")) as page:
            html = page.read()
        for attribute in ("src=", "href="):
            for part in html.split(attribute)[1:]:
                target = part[1:].split(part[0])[0]
                self.assertFalse(target.startswith(("/", "http:", "https:")) and not target.startswith("data:"),
                                 target)
        game = Site(folder)
        self.addCleanup(game.stop)
        host_folder = tempfile.mkdtemp(prefix="qx-host-")
        self.addCleanup(shutil.rmtree, host_folder)
        with open(os.path.join(host_folder, "index.html"), "w") as host:
            host.write('<!doctype html><title>Portal</title><p>A portal</p>'
                       '<iframe id="game" src="%s/index.html" width="640" height="780" allow="fullscreen"></iframe>'
                       % game.origin)
        portal_site = Site(host_folder)
        self.addCleanup(portal_site.stop)

        self.browser.get(portal_site.origin + "/index.html")
        self.browser.switch_to.frame(self.browser.find_element("id", "game"))
        self.canvas = self.browser.find_element("id", "canvas")
        wait_for(lambda: self.browser.execute_script("return %s > 1" % TICKS), "the game's first ticks in the frame")
        self.wait_for_frame(lambda v: v.ball_at(0.0, 1.0, 0.6), "the ball at the start")
        ActionChains(self.browser).click(self.canvas).perform()
        for _ in range(10):
            ActionChains(self.browser).send_keys(Keys.ARROW_RIGHT).perform()
        self.wait_for_frame(lambda v: v.ball_at(1.0, 1.0, 0.6), "the ball moved right by 1 in the frame")


if __name__ == "__main__":
    unittest.main(verbosity=2)
