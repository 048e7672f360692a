"""What the web page's tests share: the page served on 127.0.0.1, headless
Chromium driven through Debian's chromium-driver with Selenium, bounded
waits, the browser's console, a slow connection, and a test case that opens
the page and plays it.

The page's folder comes from QX_WEB_PAGE (scripts/web.sh --test sets it).
"""

import contextlib
import functools
import http.server
import io
import os
import re
import shutil
import tempfile
import threading
import time
import unittest

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains

from view import View

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# How long a test waits for what it expects: far longer than it takes.
PATIENCE = 60.0

# The ticks played so far, in the page's JavaScript: 0 until the game runs.
# The game's functions exist from when qx.js has run, but may be called only
# once its WebAssembly has started.
TICKS = "(Module.calledRun ? Module._qxTickCount() : 0)"

# What the console shows on every visit and the page cannot help (named in
# docs/testing.md): the emulation of fixed-function OpenGL, which the game
# draws with, announces itself; and with the software renderer the tests use,
# the browser reads every frame back from the GPU process and says so.
UNAVOIDABLE_WARNINGS = (
    re.compile(r'"WARNING: using emscripten GL emulation\. This is a collection of limited workarounds, '
               r'do not expect it to work\."$'),
    re.compile(r'"WARNING: using emscripten GL immediate mode emulation\. This is very limited in what it '
               r'supports"$'),
    re.compile(r"GL Driver Message \(OpenGL, Performance, GL_CLOSE_PATH_NV, High\): GPU stall due to ReadPixels"),
)


def page_dir():
    return os.path.abspath(os.environ["QX_WEB_PAGE"])


def wait_for(condition, what, limit=PATIENCE):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.01)
    raise AssertionError("never saw " + what)


class Server:
    """Serves a folder on 127.0.0.1, on a free port, until closed."""

    def __init__(self, folder):
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=folder))
        threading.Thread(target=self._httpd.serve_forever, daemon=True).start()
        self.origin = "http://127.0.0.1:%d" % self._httpd.server_address[1]
        self.url = self.origin + "/qx.html"

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()


@contextlib.contextmanager
def page_copy(change):
    """A copy of the page in a folder of its own, changed by `change(folder)`,
    and served; yields its server."""
    folder = tempfile.mkdtemp(prefix="qx-page-")
    try:
        for name in os.listdir(page_dir()):
            shutil.copy(os.path.join(page_dir(), name), folder)
        change(folder)
        server = Server(folder)
        try:
            yield server
        finally:
            server.close()
    finally:
        shutil.rmtree(folder)


def start_browser(*extra_flags, page_load="normal"):
    """Chromium, headless; `page_load` "none" makes opening a page return
    at once instead of once the page's load event has come."""
    options = Options()
    options.page_load_strategy = page_load
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                 "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=800,900") + extra_flags:
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to start as root otherwise
    profile = tempfile.mkdtemp(prefix="qx-chromium-")
    options.add_argument("--user-data-dir=" + profile)
    # The console's messages, errors and warnings, for the tests to read.
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    browser = webdriver.Chrome(service=Service(driver_path), options=options)
    browser.set_script_timeout(PATIENCE)
    browser.qx_profile = profile
    return browser


def quit_browser(browser):
    browser.quit()
    shutil.rmtree(browser.qx_profile, ignore_errors=True)


@contextlib.contextmanager
def slow_connection(browser, latency_ms, bytes_per_second):
    """Every request of the page waits `latency_ms` and then comes at
    `bytes_per_second`, with nothing taken from the browser's cache or the
    page's service worker."""
    browser.execute_cdp_cmd("Network.enable", {})
    browser.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    browser.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": True})
    browser.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": latency_ms,
        "downloadThroughput": bytes_per_second, "uploadThroughput": bytes_per_second})
    try:
        yield
    finally:
        browser.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        browser.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": False})
        browser.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": False})
        browser.execute_cdp_cmd("Network.disable", {})


def hold_first_ticks(browser):
    """Pauses the game at its first ticks, before the board's first jump at
    tick 100, by a watch that looks once per animation frame inside the page;
    returns the tick it holds at. Module.resumeMainLoop() lets it go on."""
    browser.execute_script("""
        (function watch() {
            if (%s >= 2) {
                Module.pauseMainLoop();
                window.qxHeldAt = Module._qxTickCount();
            } else {
                requestAnimationFrame(watch);
            }
        })();""" % TICKS)
    return wait_for(lambda: browser.execute_script("return window.qxHeldAt"), "the first ticks")


def console_problems(entries):
    """The console's errors, and its warnings other than the unavoidable."""
    return [entry for entry in entries
            if entry["level"] == "SEVERE"
            or (entry["level"] == "WARNING"
                and not any(known.search(entry["message"]) for known in UNAVOIDABLE_WARNINGS))]


class PageCase(unittest.TestCase):
    """One browser for the class, and the page served; each test opens it."""

    @classmethod
    def setUpClass(cls):
        cls.server = Server(page_dir())
        cls.browser = start_browser()

    @classmethod
    def tearDownClass(cls):
        quit_browser(cls.browser)
        cls.server.close()

    @contextlib.contextmanager
    def browser_not_waiting_for_load(self):
        """The test's browser, while in the block, one whose opening of a
        page returns at once: the page's load event comes only once qx.js
        is in, and a test may have to look before that."""
        self.browser = start_browser(page_load="none")
        try:
            yield
        finally:
            quit_browser(self.browser)
            del self.browser

    def open_page(self, url=None):
        """Opens the page, with the console read so far set aside; returns
        when loading began."""
        self.console()
        started = time.monotonic()
        self.browser.get(url or self.server.url)
        self.canvas = wait_for(lambda: (self.browser.find_elements("id", "canvas") or [None])[0], "the canvas")
        return started

    def console(self):
        """What the console has shown since the last look."""
        return self.browser.get_log("browser")

    def script(self, source, *arguments):
        return self.browser.execute_script(source, *arguments)

    def ticks(self):
        return self.script("return " + TICKS)

    def status(self):
        return self.script("return document.getElementById('status').textContent")

    def frame(self):
        return View(Image.open(io.BytesIO(self.canvas.screenshot_as_png)).convert("RGB"))

    def wait_for_frame(self, seen, what):
        return wait_for(lambda: (lambda view: view if seen(view) else None)(self.frame()), what)

    def wait_for_first_tick(self):
        wait_for(lambda: self.ticks() > 0, "the first tick")

    def press(self, key, times=1):
        for _ in range(times):
            ActionChains(self.browser).send_keys(key).perform()

    def animation_frames(self, count):
        """Waits for `count` frames of the browser; returns the ticks played meanwhile."""
        return self.browser.execute_async_script("""
            const [count, done] = arguments;
            const ticks = () => %s;
            const start = ticks();
            let frames = 0;
            function frame() { if (++frames < count) requestAnimationFrame(frame); else done(ticks() - start); }
            requestAnimationFrame(frame);""" % TICKS, count)

    def record_keys(self):
        """From now on, window.keysSeen lists each key press that reached the
        page, as [key, ctrl, whether its default was prevented], once the
        page has handled it."""
        self.script("""
            if (!window.keysSeen) {
                window.addEventListener("keydown",
                    e => window.keysSeen.push([e.key, e.ctrlKey, e.defaultPrevented]));
            }
            window.keysSeen = [];""")

    def keys_seen(self):
        return self.script("return window.keysSeen")

    def make_tall(self):
        """Makes the page tall enough for the keys that scroll to scroll it."""
        self.script("""
            const spacer = document.createElement("div");
            spacer.style.height = "4000px";
            document.body.append(spacer);""")
        self.assertGreater(self.script("return document.documentElement.scrollHeight - innerHeight"), 1000)

    def scrolled(self):
        return self.script("return scrollY")
