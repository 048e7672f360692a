"""The web page in a real browser: headless Chromium driven through Debian's
chromium-driver with Selenium, against the built page served on 127.0.0.1.

    page_test.py PAGE_DIR [unittest options]

The canvas is read from the browser's own picture of it (an element
screenshot), so what is judged is what a player sees.
"""

import functools
import http.server
import io
import math
import os
import shutil
import sys
import tempfile
import threading
import time
import unittest

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

PAGE_DIR = None
REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# How long a test waits for what it expects: far longer than it takes.
PATIENCE = 60.0
WINDOW = 600


# --- Where the world is seen: the camera worked out on its own, as the desktop
# tests do, not taken from the game's code.

EYE = (0.0, -4.0, 4.0)  # the eye, with the scene's shift along the floor folded in
LOOK_AT = (0.0, 3.0, 0.4)
UP = (0.0, 1.0, 0.0)
FIELD_OF_VIEW = 60.0


def _minus(a, b):
    return tuple(x - y for x, y in zip(a, b))


def _dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _normalised(v):
    length = math.sqrt(_dot(v, v))
    return tuple(x / length for x in v)


def project(x, y, z):
    """Where the world point (x, y, z) is seen in the 600 x 600 canvas."""
    forward = _normalised(_minus(LOOK_AT, EYE))
    side = _normalised(_cross(forward, UP))
    up = _cross(side, forward)
    relative = _minus((x, y, z), EYE)
    depth = _dot(forward, relative)
    focal = 1.0 / math.tan(math.radians(FIELD_OF_VIEW / 2.0))
    ndc_x = focal * _dot(side, relative) / depth
    ndc_y = focal * _dot(up, relative) / depth
    return ((ndc_x + 1.0) / 2.0 * WINDOW, (1.0 - ndc_y) / 2.0 * WINDOW)


# --- Reading a frame, with the same colours and tolerances as the desktop tests.

FAR_END_BOTTOM = 120  # the far end of the floor is seen above this row


def is_white(c):
    return c[0] >= 250 and c[1] >= 250 and c[2] >= 250


def is_grey(c):
    return all(abs(v - 128) <= 2 for v in c[:3])


def is_board_green(c):
    return c[1] >= 250 and c[0] < 140 and c[2] < 140


class Box:
    def __init__(self):
        self.left = self.top = 10**9
        self.right = self.bottom = -1
        self.count = 0

    def add(self, x, y):
        self.left, self.right = min(self.left, x), max(self.right, x)
        self.top, self.bottom = min(self.top, y), max(self.bottom, y)
        self.count += 1

    @property
    def empty(self):
        return self.count == 0

    @property
    def width(self):
        return self.right - self.left + 1

    @property
    def height(self):
        return self.bottom - self.top + 1

    @property
    def centre(self):
        return ((self.left + self.right) / 2.0, (self.top + self.bottom) / 2.0)


class View:
    """What a frame shows: the ball's disc, the board and its colour."""

    def __init__(self, image):
        self.image = image
        pixels = image.load()
        self.ball, far_white, self.green = Box(), Box(), Box()
        for y in range(image.height):
            for x in range(image.width):
                c = pixels[x, y]
                if is_white(c):
                    (far_white if y < FAR_END_BOTTOM else self.ball).add(x, y)
                elif is_board_green(c):
                    self.green.add(x, y)
        # A white board fills its box; a disc flying there cannot.
        self.board_white = (self.green.empty and not far_white.empty and far_white.width >= 16
                            and far_white.count >= 0.9 * far_white.width * far_white.height)
        self.board = self.green if not self.green.empty else far_white

    def ball_at(self, x, y, z, tolerance=2.5):
        if self.ball.empty:
            return False
        ex, ey = project(x, y, z)
        cx, cy = self.ball.centre
        return (abs(cx - ex) <= tolerance and abs(cy - ey) <= tolerance
                and abs(self.ball.width - self.ball.height) <= 3)

    @property
    def hit(self):
        return self.board_white and self.ball.empty


# --- The page, served and driven.

class Server:
    """Serves a folder on 127.0.0.1, on a free port, until closed."""

    def __init__(self, folder):
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=folder))
        threading.Thread(target=self._httpd.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d/qx.html" % self._httpd.server_address[1]

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()


def start_browser():
    options = Options()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ("--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-quic",
                 "--no-first-run", "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=800,900"):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to start as root otherwise
    options.add_argument("--user-data-dir=" + tempfile.mkdtemp(prefix="qx-chromium-"))
    driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    return webdriver.Chrome(service=Service(driver_path), options=options)


def wait_for(condition, what, limit=PATIENCE):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.01)
    raise AssertionError("never saw " + what)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(PAGE_DIR)
        cls.browser = start_browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.close()

    def open_page(self, url=None):
        started = time.monotonic()
        self.browser.get(url or self.server.url)
        self.canvas = self.browser.find_element("id", "canvas")
        return started

    def ticks(self):
        return self.browser.execute_script("return Module._qxTickCount ? Module._qxTickCount() : 0")

    def frame(self):
        return View(Image.open(io.BytesIO(self.canvas.screenshot_as_png)).convert("RGB"))

    def wait_for_frame(self, seen, what):
        return wait_for(lambda: (lambda view: view if seen(view) else None)(self.frame()), what)

    def press(self, key, times=1):
        for _ in range(times):
            ActionChains(self.browser).send_keys(key).perform()

    def animation_frames(self, count):
        """Waits for `count` frames of the browser; returns the ticks played meanwhile."""
        return self.browser.execute_async_script("""
            const [count, done] = arguments;
            const start = Module._qxTickCount();
            let frames = 0;
            function frame() { if (++frames < count) requestAnimationFrame(frame); else done(Module._qxTickCount() - start); }
            requestAnimationFrame(frame);""", count)

    def test_the_page_and_its_first_frame(self):
        started = self.open_page()
        # Held at its first ticks, before the board's first jump at tick 100,
        # by a watch that looks once per animation frame, inside the page.
        self.browser.execute_script("""
            (function watch() {
                if (Module._qxTickCount && Module._qxTickCount() >= 2) {
                    Module.pauseMainLoop();
                    window.qxHeldAt = Module._qxTickCount();
                } else {
                    requestAnimationFrame(watch);
                }
            })();""")
        ticks = wait_for(lambda: self.browser.execute_script("return window.qxHeldAt"), "the first ticks")
        loaded = time.monotonic() - started
        self.assertLess(ticks, 100)
        view = self.frame()
        self.browser.execute_script("Module.resumeMainLoop()")

        self.assertEqual(self.browser.title, "Qx")
        self.assertEqual((self.canvas.size["width"], self.canvas.size["height"]), (600, 600))
        body = self.browser.find_element("tag name", "body").text.strip()
        self.assertEqual(body.splitlines(), [
            "Left and Right move the ball, Down raises it, Up lowers it, Space launches it, Esc quits."])

        pixels = view.image.load()
        for x, y in ((2, 2), (597, 2), (100, 60), (500, 60)):
            self.assertTrue(is_grey(pixels[x, y]), (x, y, pixels[x, y]))
        board = view.green
        self.assertFalse(board.empty)
        self.assertAlmostEqual(board.width, 21, delta=2)
        self.assertAlmostEqual(board.centre[0], 300, delta=1.5)
        self.assertAlmostEqual(board.top, 68, delta=2)
        self.assertAlmostEqual(board.bottom, 80, delta=2)  # the floor's far edge cuts it
        self.assertFalse(view.ball.empty)
        self.assertAlmostEqual(view.ball.centre[0], 300, delta=1.5)
        self.assertAlmostEqual(view.ball.centre[1], 300 + 64, delta=2)
        self.assertAlmostEqual(view.ball.width, view.ball.height, delta=2)

        # The same picture as the desktop build's first frame, but for edges.
        desktop = Image.open(os.path.join(REPO, "docs", "first-frame.png")).convert("RGB").load()
        differing = sum(1 for y in range(WINDOW) for x in range(WINDOW)
                        if max(abs(a - b) for a, b in zip(pixels[x, y], desktop[x, y])) > 3)
        self.assertLess(differing, 0.005 * WINDOW * WINDOW, "pixels more than 3 levels from the desktop's")

        size = sum(os.path.getsize(os.path.join(PAGE_DIR, name)) for name in ("qx.html", "qx.js", "qx.wasm"))
        print("\npage: %d bytes; first frame %.2f s after loading began; %d pixels differ from the desktop's"
              % (size, loaded, differing))

    def test_arrows_and_a_launch_play_as_on_the_desktop(self):
        self.open_page()
        # Whether each key press was kept from the browser's own use of it
        # (scrolling, for the arrows and space).
        self.browser.execute_script("""
            window.keysKept = [];
            window.addEventListener("keydown", e => window.keysKept.push([e.key, e.defaultPrevented]));""")
        self.wait_for_frame(lambda v: v.ball_at(0.0, 1.0, 0.6), "the ball at the start")
        self.press(Keys.ARROW_RIGHT, 10)
        self.wait_for_frame(lambda v: v.ball_at(1.0, 1.0, 0.6), "the ball moved right by 1")
        self.press(Keys.ARROW_DOWN)
        self.wait_for_frame(lambda v: v.ball_at(1.0, 1.0, 0.7), "the ball raised by 0.1")
        kept = self.browser.execute_script("return window.keysKept")
        self.assertEqual(len(kept), 11)
        self.assertTrue(all(prevented for _, prevented in kept), kept)

        # A hit leaves the white board and no ball; a miss brings the ball
        # back to the origin, away from where it was launched.
        self.press(Keys.SPACE)
        self.assertEqual(self.browser.execute_script("return window.keysKept[11]"), [" ", True])
        end = self.wait_for_frame(lambda v: v.hit or v.ball_at(0.0, 0.0, 0.6), "a hit or a miss")
        print("\nthe launch ended in a " + ("hit" if end.hit else "miss"))

    def test_one_tick_per_animation_frame(self):
        self.open_page()
        wait_for(lambda: self.ticks() > 0, "the first tick")
        frames = 60
        started = time.monotonic()
        ticks = self.animation_frames(frames)
        rate = ticks / (time.monotonic() - started)
        print("\n%d ticks in %d animation frames, about %.0f ticks a second" % (ticks, frames, rate))
        self.assertLessEqual(abs(ticks - frames), 1)

    def test_escape_ends_the_game_in_the_page(self):
        self.open_page()
        self.wait_for_frame(lambda v: v.ball_at(0.0, 1.0, 0.6), "the ball at the start")
        self.press(Keys.SPACE)
        self.wait_for_frame(lambda v: not v.ball.empty and v.ball.centre[1] < project(0.0, 1.0, 0.6)[1] - 5,
                            "the ball on its way")
        self.press(Keys.ESCAPE)
        status = wait_for(lambda: self.browser.find_element("id", "status").text, "the end line")
        self.assertEqual(status, "The game has ended (exit code 0). Reload the page to start a new one.")
        self.assertEqual(self.browser.execute_script("return window.qxExitCode"), 0)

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

    def test_a_page_whose_webassembly_fails_to_load_says_so(self):
        broken = tempfile.mkdtemp(prefix="qx-broken-page-")
        try:
            for name in ("qx.html", "qx.js"):
                shutil.copy(os.path.join(PAGE_DIR, name), broken)
            with open(os.path.join(broken, "qx.wasm"), "wb") as wasm:
                wasm.write(b"this is not WebAssembly")
            server = Server(broken)
            try:
                self.open_page(server.url)
                status = wait_for(lambda: self.browser.find_element("id", "status").text, "an error line")
            finally:
                server.close()
        finally:
            shutil.rmtree(broken)
        self.assertTrue(status.startswith("Qx could not start: "), status)
        self.assertEqual(len(status.splitlines()), 1, status)


if __name__ == "__main__":
    PAGE_DIR = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
