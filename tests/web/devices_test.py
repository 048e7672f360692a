"""The web page on other screens and devices: a dense display, touch and
being offline after one visit in every engine (Chromium, Firefox, WebKitGTK;
each class below runs in each, see harness.in_every_engine); phone-sized
screens, a gamepad, full screen and the portal's zip in another site's
frame in Chromium, whose DevTools protocol emulates them.

Run by scripts/web.sh --test, which names the page's folder in QX_WEB_PAGE.
The frames are read from the browser's own picture of the canvas, in device
pixels, and brought to 600 x 600 to be judged with the desktop's geometry.
"""

import os
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

from PIL import Image
from selenium.webdriver.common.keys import Keys

import harness
import hosts
from harness import REPO, TICKS, PageCase, page_dir, wait_for
from view import BALL_START, WINDOW, View, project, scaled, seen_at

# How long a held control is held: the input itself, not a wait for a state.
HOLD_SECONDS = 1.0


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


def desktop_first_frame():
    return Image.open(os.path.join(REPO, "docs", "first-frame.png")).convert("RGB")


class DeviceCase(PageCase):
    """What the device tests share: opening the page until the game plays,
    the canvas's place, and the controls."""

    def open_page(self, url=None):
        super().open_page(url)
        wait_for(lambda: self.script("return %s > 1" % TICKS), "the first ticks")

    def held_first_frame(self):
        """The picture of the first ticks, held before the board's first jump."""
        ticks = harness.hold_first_ticks(self.driver)
        self.assertLess(ticks, 100)
        image = self.picture()
        self.script("Module.resumeMainLoop()")
        return image

    def geometry(self):
        return self.script("""
            const c = document.getElementById("canvas"), r = c.getBoundingClientRect();
            return {buffer: [c.width, c.height], left: r.left, top: r.top, right: r.right, bottom: r.bottom,
                    width: r.width, height: r.height, innerWidth: innerWidth, innerHeight: innerHeight,
                    scrollWidth: document.documentElement.scrollWidth,
                    scrollHeight: document.documentElement.scrollHeight,
                    scrollX: scrollX, scrollY: scrollY, scale: visualViewport.scale,
                    ratio: devicePixelRatio};""")

    def centre_of(self, selector):
        return self.script("""
            const r = document.querySelector(arguments[0]).getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2, r.width, r.height];""", selector)

    def button(self, label):
        return {"Left": "#qx-left", "Up: lower": "#qx-up", "Down: raise": "#qx-down", "Right": "#qx-right",
                "Launch": "#qx-launch"}[label]

    def touch_shown(self):
        return self.shown("#qx-touch")


class DenseDisplayTest(DeviceCase):
    """A display of density 2, as the browser is started with it."""

    density = 2

    def test_a_dense_display_gets_the_same_scene_at_its_own_resolution(self):
        self.open_page()
        wait_for(lambda: self.geometry()["buffer"] == [1200, 1200], "the buffer at ratio 2")
        g = self.geometry()
        self.assertEqual(g["ratio"], 2)
        self.assertEqual((g["width"], g["height"]), (600, 600))
        dense = self.held_first_frame()
        self.save(dense, "ratio-2.png")
        self.assertEqual(dense.size, (1200, 1200))

        # Halved, the dense picture is the desktop's first frame but for edges.
        plain = desktop_first_frame()
        halved, plain_pixels = dense.resize((WINDOW, WINDOW), Image.BOX).load(), plain.load()
        differing = sum(1 for y in range(WINDOW) for x in range(WINDOW)
                        if max(abs(a - b) for a, b in zip(halved[x, y], plain_pixels[x, y])) > 3)
        self.assertLess(differing, 0.005 * WINDOW * WINDOW)
        view = View(scaled(dense))
        self.assertTrue(view.ball_at(*BALL_START), view.ball.centre)
        self.assertAlmostEqual(view.green.centre[0], project(0.0, 50.0, 0.0)[0], delta=1.5)

        # Sharp: the disc's edge has no grey steps that the ordinary one lacks.
        plain_mixed, dense_mixed = mixed_edge_pixels(plain), mixed_edge_pixels(dense)
        print("\n%s: mixed pixels at the disc's edge: %d at ratio 1, %d at ratio 2; %d pixels differ once halved"
              % (self.engine, plain_mixed, dense_mixed, differing))
        self.assertLessEqual(dense_mixed, plain_mixed)


class TouchTest(DeviceCase):
    """A touch screen for the pointer."""

    touch = True

    def test_touch_controls_play_as_the_keys_do(self):
        if not self.driver.can_touch:
            self.skipTest("WebKitGTK's MiniBrowser has no touch emulation here")
        self.open_page()
        wait_for(self.touch_shown, "the touch controls")
        for label in ("Left", "Up: lower", "Down: raise", "Right", "Launch"):
            _, _, width, height = self.centre_of(self.button(label))
            self.assertGreaterEqual(min(width, height), 44, label)
        self.wait_for_frame(lambda v: v.ball_at(*BALL_START, tolerance=4), "the ball at the start")
        self.save_view("touch.png")

        right = self.centre_of(self.button("Right"))[:2]
        for _ in range(10):
            self.driver.touch("start", 0, *right)
            self.driver.touch("end", 0)
        self.wait_for_frame(lambda v: v.ball_at(1.0, 1.0, 0.6, tolerance=4), "the ball moved right by 1")

        # Held for a second, Down steps again and again.
        down = self.centre_of(self.button("Down: raise"))[:2]
        self.driver.touch("start", 0, *down)
        time.sleep(HOLD_SECONDS)
        self.driver.touch("end", 0)
        raised = self.wait_for_frame(lambda v: not v.ball.empty and v.ball.centre[1] < project(1.0, 1.0, 0.75)[1],
                                     "the ball raised by more than one step")

        # Right held, and a second finger taps Launch: the ball flies and goes
        # on moving right. Where the ball rests (on y = 1) tells its side and height.
        x, _, z = seen_at(*raised.ball.centre, axis=1, value=1.0)
        launch = self.centre_of(self.button("Launch"))[:2]
        self.driver.touch("start", 0, *right)
        self.driver.touch("start", 1, *launch)
        self.driver.touch("end", 1)

        def flying_right(view):
            if view.ball.empty:
                return False
            now_x, now_y, _ = seen_at(*view.ball.centre, axis=2, value=z)
            return now_y > 2.0 and now_x > x + 0.5
        try:
            wait_for(lambda: flying_right(self.frame()), "the ball flying and still moving right")
        finally:
            self.driver.touch("end", 0)

        g = self.geometry()
        self.assertEqual((g["scrollX"], g["scrollY"], g["scale"]), (0, 0, 1), "the page scrolled or zoomed")
        # A swipe over the controls neither scrolls nor zooms the page either.
        left = self.centre_of(self.button("Left"))[:2]
        self.driver.touch("start", 0, *left)
        for step in range(1, 6):
            self.driver.touch("move", 0, left[0], left[1] - 40 * step)
        self.driver.touch("end", 0)
        self.animation_frames(5)
        g = self.geometry()
        self.assertEqual((g["scrollX"], g["scrollY"], g["scale"]), (0, 0, 1), "the page scrolled or zoomed")
        self.assertEqual(self.script("return getSelection().toString()"), "")
        self.assert_console_clean()


class DesktopTest(DeviceCase):
    """A desktop browser: a mouse and no touch, and a network that can go."""

    gpu_process = True

    def test_with_a_mouse_and_no_touch_the_controls_are_hidden(self):
        self.open_page()
        self.assertFalse(self.shown("#qx-touch"))
        self.click("#canvas")
        self.animation_frames(3)
        self.assertFalse(self.shown("#qx-touch"))

    def test_offline_after_one_visit_and_a_new_build_on_the_next(self):
        folder = tempfile.mkdtemp(prefix="qx-offline-")
        self.addCleanup(shutil.rmtree, folder)
        for name in os.listdir(page_dir()):
            if not name.endswith(".zip"):
                shutil.copy(os.path.join(page_dir(), name), folder)
        site = harness.Server(folder)
        self.addCleanup(site.stop)

        def caches():
            return self.async_script("caches.keys().then(arguments[0])")

        self.open_page(site.url)
        wait_for(lambda: self.script("return !!navigator.serviceWorker.controller"), "the service worker in charge")
        first = wait_for(caches, "the build's cache")
        self.assertEqual(len(first), 1)
        if self.engine == "chromium":
            self.assertEqual(self.browser.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"],
                             [])

        # No network: not even the server, and in Chromium no network at all.
        site.stop()
        if self.engine == "chromium":
            self.browser.execute_cdp_cmd("Network.enable", {})
            self.browser.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        self.open_page(site.url)
        self.wait_for_frame(lambda v: v.ball_at(*BALL_START) and not v.green.empty, "the first frame offline")
        self.press(Keys.ARROW_RIGHT, 10)
        self.wait_for_frame(lambda v: v.ball_at(1.0, 1.0, 0.6), "the ball moved right offline")
        if self.engine == "chromium":
            self.browser.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})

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
        self.open_page(site.url)
        wait_for(lambda: (lambda names: len(names) == 1 and names != first)(caches()), "the new build's cache alone")
        self.open_page(site.url)
        self.assertTrue(self.script("return !!document.querySelector('meta[name=qx-rebuilt]')"))
        self.wait_for_frame(lambda v: v.ball_at(*BALL_START), "the new build's first frame")


class EmulatedDevicesTest(DeviceCase):
    """Devices that Chromium's DevTools protocol emulates, a browser for
    each test."""

    browser_per_test = True

    def test_small_screens_show_the_whole_canvas_without_scrolling(self):
        for width, height, touch in ((360, 640, False), (360, 640, True), (320, 480, False), (320, 480, True)):
            with self.subTest(width=width, height=height, touch=touch):
                self.emulate(width, height, touch=touch, mobile=True)
                self.open_page()
                wait_for(lambda: self.geometry()["buffer"][0] == round(self.geometry()["width"] * 2),
                         "the buffer at the canvas's size")
                self.assertEqual(self.touch_shown(), touch)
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
                self.wait_for_frame(lambda v: v.ball_at(*BALL_START, tolerance=4) and not v.green.empty,
                                    "the start scene in the smaller canvas")
                self.save_view("screen-%dx%d%s.png" % (width, height, "-touch" if touch else ""))

    def test_a_gamepad_moves_and_launches_the_ball(self):
        # A pad of the standard mapping, as the Gamepad API gives it, scripted
        # before the page starts. A button is held (padHeld) or pressed for
        # one read of the pads alone (padTaps), and so is the stick
        # (padTapAxes): the page reads them once a frame, so a tap is one
        # press, let go before it could repeat.
        self.before_the_page("""
            window.padHeld = new Set();
            window.padTaps = new Set();
            window.padTapAxes = null;
            navigator.getGamepads = () => {
                const down = index => window.padHeld.has(index) || window.padTaps.has(index);
                const pad = {index: 0, id: "Test pad", connected: true, mapping: "standard",
                             axes: window.padTapAxes || [0, 0, 0, 0], timestamp: performance.now(),
                             buttons: Array.from({length: 17}, (_, index) => ({
                                 pressed: down(index), touched: down(index), value: down(index) ? 1 : 0}))};
                window.padTaps.clear();
                window.padTapAxes = null;
                return [pad];
            };""")
        self.open_page()
        # The browser says a pad is there when one is first pressed.
        pad_line = wait_for(lambda: self.script("""
            window.dispatchEvent(new Event("gamepadconnected"));
            return document.getElementById("qx-pad").textContent;"""), "the pad's controls named")
        self.assertIn("D-pad", pad_line)
        self.wait_for_frame(lambda v: v.ball_at(*BALL_START), "the ball at the start")

        def tap(index=None, axes=None):
            if axes:
                self.script("window.padTapAxes = arguments[0]", axes)
            else:
                self.script("window.padTaps.add(arguments[0])", index)
            wait_for(lambda: self.script("return window.padTaps.size === 0 && !window.padTapAxes"), "the pad read")

        # Each press of the D-pad's right is one step.
        for step in range(1, 11):
            tap(15)
            self.wait_for_frame(lambda v: v.ball_at(step / 10.0, 1.0, 0.6), "the ball at x = %.1f" % (step / 10.0))
        # The stick too: a push to the left for one read, and back.
        tap(axes=[-1, 0, 0, 0])
        self.wait_for_frame(lambda v: v.ball_at(0.9, 1.0, 0.6), "the ball at x = 0.9")

        # No button but the bottom one does anything, and none ends the game.
        others = list(range(1, 12)) + [16]
        self.script("arguments[0].forEach(index => window.padHeld.add(index))", others)
        self.animation_frames(10)
        self.script("window.padHeld.clear()")
        self.assertIsNone(self.script("return window.qxExitCode"))
        self.assertTrue(self.frame().ball_at(0.9, 1.0, 0.6))

        tap(0)
        self.wait_for_frame(lambda v: v.hit or (not v.ball.empty and v.ball.centre[1] < project(0.9, 1.0, 0.6)[1] - 5),
                            "the ball launched")

    def test_full_screen_fills_the_shorter_side_sharply(self):
        self.emulate(800, 900)
        self.open_page()
        self.click("#qx-screen button")
        wait_for(lambda: self.script("return !!document.fullscreenElement"), "full screen")

        def filled():
            g = self.geometry()
            side = min(g["innerWidth"], g["innerHeight"])
            return g if g["width"] == side and g["buffer"] == [side * 2, side * 2] else None
        g = wait_for(filled, "the canvas filling the screen's shorter side")
        self.assertAlmostEqual(g["left"] + g["width"] / 2, g["innerWidth"] / 2, delta=1)
        self.assertAlmostEqual(g["top"] + g["height"] / 2, g["innerHeight"] / 2, delta=1)
        view = self.wait_for_frame(lambda v: v.ball_at(*BALL_START, tolerance=3), "the start scene in full screen")
        self.assertFalse(view.green.empty)
        self.assertEqual(mixed_edge_pixels(self.picture()), 0, "grey steps at the disc's edge")
        self.save_view("full-screen.png")
        # Keys still play there.
        self.press(Keys.ARROW_RIGHT, 10)
        self.wait_for_frame(lambda v: v.ball_at(1.0, 1.0, 0.6, tolerance=3), "the ball moved right in full screen")

        self.script("document.exitFullscreen()")
        wait_for(lambda: self.geometry()["buffer"] == [1200, 1200] and self.geometry()["width"] == 600,
                 "the canvas back at 600")

    def test_the_portal_zip_plays_in_another_sites_frame(self):
        archive = hosts.zip_path()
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
        game = harness.Server(folder)
        self.addCleanup(game.stop)
        host_folder = tempfile.mkdtemp(prefix="qx-host-")
        self.addCleanup(shutil.rmtree, host_folder)
        with open(os.path.join(host_folder, "index.html"), "w") as host:
            host.write('<!doctype html><title>Portal</title><p>A portal</p>'
                       '<iframe id="game" src="%s/index.html" width="640" height="780" allow="fullscreen"></iframe>'
                       % game.origin)
        portal_site = harness.Server(host_folder)
        self.addCleanup(portal_site.stop)

        self.driver.get(portal_site.origin + "/index.html")
        self.browser.switch_to.frame(self.browser.find_element("id", "game"))
        wait_for(lambda: self.script("return %s > 1" % TICKS), "the game's first ticks in the frame")
        self.wait_for_frame(lambda v: v.ball_at(*BALL_START), "the ball at the start")
        self.click("#canvas")
        self.press(Keys.ARROW_RIGHT, 10)
        self.wait_for_frame(lambda v: v.ball_at(1.0, 1.0, 0.6), "the ball moved right by 1 in the frame")


harness.in_every_engine(DenseDisplayTest, globals())
harness.in_every_engine(TouchTest, globals())
harness.in_every_engine(DesktopTest, globals())


if __name__ == "__main__":
    unittest.main(verbosity=2)
