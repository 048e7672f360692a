"""What the web page's tests share: the page served on 127.0.0.1; the three
engines behind one face (Chromium through Debian's chromium-driver with
Selenium, Firefox through puppeteer-core, WebKitGTK through WebKitWebDriver
with Selenium); bounded waits, the browser's console, and a test case that
opens the page and plays it, in any of the engines.

The page's folder comes from QX_WEB_PAGE (scripts/web.sh --test sets it).
"""

import base64
import contextlib
import functools
import gzip
import http.server
import io
import json
import os
import queue
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

from PIL import Image
from selenium import webdriver
from selenium.common.exceptions import NoSuchFrameException
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.common.options import ArgOptions

from view import View, scaled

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
    re.compile(r'"?WARNING: using emscripten GL emulation\. This is a collection of limited workarounds, '
               r'do not expect it to work\."?$'),
    re.compile(r'"?WARNING: using emscripten GL immediate mode emulation\. This is very limited in what it '
               r'supports"?$'),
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
    """Serves a folder on 127.0.0.1, on a free port (or the one given), until
    closed; `stop` and `restart` take it away and bring it back on the same
    port, as a site that went away and came back.

    With `compress`, files go gzip-encoded to browsers that accept it, as
    from a static server with gzip on. With `latency` (seconds) and
    `bytes_per_second`, every response waits that long and then comes at
    that rate, marked as not to be kept: a slow connection, the same for
    every browser. `headers`, a function of the path asked for, gives the
    headers added to each answer; `requests` lists each request as (method,
    path, headers)."""

    def __init__(self, folder, port=0, compress=False, latency=0.0, bytes_per_second=None, headers=None):
        self.folder = folder
        self.compress, self.latency, self.bytes_per_second = compress, latency, bytes_per_second
        self.headers = headers or (lambda path: {})
        self.requests = []
        self._httpd = None
        self._start(port)
        self.port = self._httpd.server_address[1]
        self.origin = "http://127.0.0.1:%d" % self.port
        self.url = self.origin + "/qx.html"

    def _start(self, port):
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{".wasm": "application/wasm"})

            def log_message(self, *args):
                pass

            def end_headers(self):
                if server.bytes_per_second:
                    self.send_header("Cache-Control", "no-store")
                for name, value in server.headers(self.path).items():
                    self.send_header(name, value)
                super().end_headers()

            def send_head(self):
                server.requests.append((self.command, self.path.split("?")[0], dict(self.headers)))
                return super().send_head()

            def do_GET(self):
                path = self.translate_path(self.path)
                packed = server.compress and "gzip" in self.headers.get("Accept-Encoding", "")
                if not os.path.isfile(path) or not (packed or server.bytes_per_second):
                    return super().do_GET()
                server.requests.append((self.command, self.path.split("?")[0], dict(self.headers)))
                with open(path, "rb") as source:
                    body = source.read()
                if packed:
                    body = gzip.compress(body, compresslevel=6, mtime=0)
                time.sleep(server.latency)  # the emulated link's delay, not a wait for a state
                self.send_response(200)
                self.send_header("Content-Type", self.guess_type(path))
                if packed:
                    self.send_header("Content-Encoding", "gzip")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                step = max(1, (server.bytes_per_second or len(body)) // 20)
                started = time.monotonic()
                try:
                    for sent in range(0, len(body), step):
                        if server.bytes_per_second:
                            # The emulated link's rate: each piece leaves when the link would have sent it.
                            time.sleep(max(0.0, started + sent / server.bytes_per_second - time.monotonic()))
                        self.wfile.write(body[sent:sent + step])
                except (BrokenPipeError, ConnectionResetError):
                    pass

        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port),
                                                      functools.partial(Handler, directory=self.folder))
        self._httpd.daemon_threads = True
        threading.Thread(target=self._httpd.serve_forever, daemon=True).start()

    def asked_for(self, path):
        """The requests for `path`, a service worker's for its cache set
        aside (it asks past the browser's cache)."""
        return [request for request in self.requests
                if request[1] == path and "no-cache" not in request[2].get("Cache-Control", "")]

    def stop(self):
        if self._httpd:
            self._httpd.shutdown()
            self._httpd.server_close()
            self._httpd = None

    def restart(self):
        self._start(self.port)

    close = stop


def start_browser(*extra_flags, dropped=(), page_load="normal"):
    """Headless Chromium through chromedriver, with `extra_flags` and
    without the usual ones named in `dropped`; its profile and its home are
    temporary folders, removed by `quit_browser`. `page_load` "none" makes
    opening a page return at once instead of once its load event has come."""
    options = Options()
    options.page_load_strategy = page_load
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                 "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=800,900") + extra_flags:
        if flag not in dropped:
            options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to start as root otherwise
    profile = tempfile.mkdtemp(prefix="qx-chromium-")
    options.add_argument("--user-data-dir=" + os.path.join(profile, "profile"))
    # The console's messages, errors and warnings, for the tests to read.
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    home = dict(os.environ, HOME=profile, XDG_CONFIG_HOME=os.path.join(profile, "config"),
                XDG_CACHE_HOME=os.path.join(profile, "cache"), XDG_DATA_HOME=os.path.join(profile, "data"))
    browser = webdriver.Chrome(service=Service(driver_path, env=home), options=options)
    browser.set_script_timeout(PATIENCE)
    browser.qx_profile = profile
    return browser


def quit_browser(browser):
    browser.quit()
    shutil.rmtree(browser.qx_profile, ignore_errors=True)


# --- The three engines behind one face.
#
# Each test class names its engine; `open_engine` starts it and gives an
# Engine, which does what the tests ask of any browser: open a page, run a
# script in it, press keys, click, touch, read the console and picture the
# canvas as the player sees it. Chromium and WebKitGTK are driven through
# Selenium (Debian's chromium-driver and WebKitWebDriver), Firefox through
# puppeteer-core over WebDriver BiDi (tests/web/firefox.js). Firefox and
# WebKitGTK draw WebGL only in a real X server, so each starts in a headless
# one of its own (Xvfb) with a window manager, which WebKitGTK needs to give
# the page focus.

ENGINES = ("chromium", "firefox", "webkit")


def engines_run():
    """The engines this run tests: all, or those QX_WEB_ENGINES names."""
    return os.environ.get("QX_WEB_ENGINES", " ".join(ENGINES)).replace(",", " ").split()

# The names puppeteer gives the keys that Selenium writes as WebDriver's codes.
KEY_NAMES = {Keys.ARROW_LEFT: "ArrowLeft", Keys.ARROW_RIGHT: "ArrowRight", Keys.ARROW_UP: "ArrowUp",
             Keys.ARROW_DOWN: "ArrowDown", Keys.SPACE: " ", Keys.ESCAPE: "Escape", Keys.TAB: "Tab",
             Keys.ENTER: "Enter", Keys.F5: "F5", Keys.CONTROL: "Control", Keys.SHIFT: "Shift", Keys.ALT: "Alt"}


class XServer:
    """A headless X server on a free display, with a window manager on it,
    until closed."""

    def __init__(self, width=1280, height=1024):
        read, write = os.pipe()
        self._xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (width, height),
                                       "-nolisten", "tcp", "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as told:
            number = told.readline().strip()
        if not number:
            self._xvfb.kill()
            raise AssertionError("Xvfb did not start")
        self.display = ":" + number
        self.home = tempfile.mkdtemp(prefix="qx-home-")
        self._manager_log = os.path.join(self.home, "openbox.log")
        with open(self._manager_log, "w") as log:
            self._manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.environment(),
                                             stdout=log, stderr=subprocess.STDOUT)
        # A window shown before the manager runs would never be given focus.
        try:
            wait_for(self._managed, "the window manager running on " + self.display)
        except BaseException:
            self.close()
            raise

    def _managed(self):
        if self._manager.poll() is not None or self._xvfb.poll() is not None:
            with open(self._manager_log) as log:
                raise AssertionError("on %s, Xvfb %s and openbox %s: %s" % (
                    self.display, self._xvfb.poll(), self._manager.poll(), log.read()))
        told = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.environment(),
                              capture_output=True, text=True, timeout=PATIENCE)
        return told.returncode == 0 and "window id" in told.stdout

    def environment(self, **more):
        """The environment for a program shown on this display, its home a
        folder of its own."""
        environment = dict(os.environ, DISPLAY=self.display, HOME=self.home, XDG_CONFIG_HOME=self.home,
                           XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                           XDG_DATA_HOME=os.path.join(self.home, "data"))
        environment.pop("WAYLAND_DISPLAY", None)
        environment.update(more)
        return environment

    def close(self):
        for process in (self._manager, self._xvfb):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


class Engine:
    """A browser of one engine, driven for the tests."""

    name = None
    can_touch = True

    def get(self, url):
        self.browser.get(url)

    def script(self, source, *arguments):
        """Runs `source` as the body of a function given `arguments`; its result."""
        return self.browser.execute_script(source, *arguments)

    def async_script(self, source, *arguments):
        """As `script`, with a last argument to call with the result."""
        return self.browser.execute_async_script(source, *arguments)

    def press(self, *keys):
        """Presses and lets go of each key in turn (Selenium's Keys, or characters)."""
        for key in keys:
            ActionChains(self.browser).send_keys(key).perform()

    def keys(self, *steps):
        """Each ("down", key) or ("up", key) in turn, as one action."""
        chain = ActionChains(self.browser)
        for kind, key in steps:
            (chain.key_down if kind == "down" else chain.key_up)(key)
        chain.perform()

    def click(self, selector):
        ActionChains(self.browser).click(self.browser.find_element("css selector", selector)).perform()

    def enter_frame(self, selector):
        """From now on the scripts, clicks and pictures of the canvas are of
        the frame `selector` of the page; `leave_frame` goes back."""
        self.browser.switch_to.frame(self.browser.find_element("css selector", selector))

    def leave_frame(self):
        self.browser.switch_to.default_content()

    def wheel(self, selector, delta):
        """Turns the mouse's wheel by `delta` pixels down over the element."""
        ActionChains(self.browser).scroll_from_origin(
            ScrollOrigin.from_element(self.browser.find_element("css selector", selector)), 0, delta).perform()

    def touch(self, kind, finger=0, x=0, y=0):
        """A finger `start`s, `move`s or `end`s at (x, y) in CSS pixels of the view."""
        raise unittest.SkipTest(self.name + " cannot emulate touch")

    @contextlib.contextmanager
    def another_tab(self, url):
        """The page at `url` in a new tab in front, the scripts run there,
        until the tab is closed and the first one is in front again."""
        first = self.browser.current_window_handle
        self.browser.switch_to.new_window("tab")
        try:
            self.browser.get(url)
            yield
        finally:
            self.browser.close()
            self.browser.switch_to.window(first)

    def console(self):
        """The console's lines since the last look, as [{level, message}]."""
        return self.browser.get_log("browser")

    def canvas_picture(self):
        """The canvas as the player sees it, in the display's pixels."""
        return Image.open(io.BytesIO(self.browser.find_element("id", "canvas").screenshot_as_png)).convert("RGB")

    def view_picture(self):
        """The whole view as the player sees it."""
        return Image.open(io.BytesIO(self.browser.get_screenshot_as_png())).convert("RGB")

    def execute_script(self, source, *arguments):
        """As Selenium's driver has it, for helpers given either."""
        return self.script(source, *arguments)


class Chromium(Engine):
    name = "chromium"

    # What a browser lacks, by its flags: without its compilers, V8 offers no WebAssembly.
    LACKING = {"webassembly": "--js-flags=--jitless", "webgl": "--disable-3d-apis"}

    def __init__(self, density=1, touch=False, gpu_process=False, lacking=None, page_load="normal"):
        flags = ("--force-device-scale-factor=%s" % density,) if density != 1 else ()
        flags += (self.LACKING[lacking],) if lacking else ()
        # With --disable-gpu this Chromium never finishes updating a service
        # worker (the update job hangs, at any bound), so a new build could
        # never take over: a browser that must see one keeps its GPU process.
        self.browser = start_browser(*flags, dropped=("--disable-gpu",) if gpu_process else (), page_load=page_load)
        self.version = "Chromium " + self.browser.capabilities.get("browserVersion", "?")
        self._touching = {}
        if touch:
            self.browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def touch(self, kind, finger=0, x=0, y=0):
        # The protocol is given all the fingers down: a finger that lifts
        # while others stay is one that a move no longer lists.
        if kind == "end":
            self._touching.pop(finger)
            kind = "move" if self._touching else "end"
        else:
            self._touching[finger] = (x, y)
        points = [{"x": px, "y": py, "id": n} for n, (px, py) in self._touching.items()]
        self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": {"start": "touchStart", "move": "touchMove", "end": "touchEnd"}[kind], "touchPoints": points})

    def quit(self):
        quit_browser(self.browser)


class WebKit(Engine):
    name = "webkit"
    can_touch = False

    # What a browser lacks, by MiniBrowser's settings: it has none for WebAssembly.
    LACKING = {"webgl": ("--enable-webgl=false",)}

    def __init__(self, density=1, touch=False, gpu_process=False, lacking=None, page_load="normal"):
        if lacking and lacking not in self.LACKING:
            raise unittest.SkipTest("MiniBrowser has no setting that turns %s off" % lacking)
        arguments = self.LACKING[lacking] if lacking else ()
        self._x = XServer(1000 * density, 1000 * density)
        self._driver = None
        try:
            options = MiniBrowserOptions(*arguments, page_load=page_load)
            url = self._start_driver(density)
            self.browser = webdriver.Remote(command_executor=url, options=options)
            self.browser.set_window_rect(0, 0, 800, 900)
        except BaseException:
            self._stop()
            raise
        self.browser.set_script_timeout(PATIENCE)
        self.version = "WebKitGTK " + self.browser.capabilities.get("browserVersion", "?")

    def console(self):
        # MiniBrowser gives WebDriver no console line.
        return []

    def enter_frame(self, selector):
        # The view's picture is the whole page's: where the frame's content
        # lies in it, and the page's width, are kept for cutting the canvas.
        self._frame_at = self.script("""
            const frame = document.querySelector(arguments[0]), r = frame.getBoundingClientRect();
            return [r.left + frame.clientLeft, r.top + frame.clientTop, innerWidth];""", selector)
        super().enter_frame(selector)

    def leave_frame(self):
        self._frame_at = None
        super().leave_frame()

    def canvas_picture(self):
        # Its driver's picture of an element has the element's top rows
        # black, its picture of the view does not: the canvas is cut from that.
        left, top, width, height, view_width = self.script("""
            const r = document.getElementById("canvas").getBoundingClientRect();
            return [r.left, r.top, r.width, r.height, innerWidth];""")
        if getattr(self, "_frame_at", None):
            left, top, view_width = left + self._frame_at[0], top + self._frame_at[1], self._frame_at[2]
        view = self.view_picture()
        scale = view.width / view_width  # the display's pixels per CSS pixel
        return view.crop(tuple(round(v * scale) for v in (left, top, left + width, top + height)))

    def _start_driver(self, density):
        """Starts WebKitWebDriver on a free port; its address. A port taken
        by another program meanwhile ends the driver, and another is tried."""
        for _ in range(5):
            port = free_port()
            self._driver = subprocess.Popen(
                [shutil.which("WebKitWebDriver") or "/usr/bin/WebKitWebDriver", "--port=%d" % port],
                env=self._x.environment(GDK_SCALE=str(density)), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            url = "http://127.0.0.1:%d" % port
            wait_for(lambda: self._driver.poll() is not None or answers(url + "/status"), "WebKitWebDriver answering")
            if self._driver.poll() is None:
                return url
        raise AssertionError("WebKitWebDriver found no free port")

    def _stop(self):
        if self._driver:
            self._driver.terminate()
            self._driver.wait()
        self._x.close()

    def quit(self):
        try:
            self.browser.quit()
        finally:
            self._stop()


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def answers(url):
    try:
        with urllib.request.urlopen(url, timeout=5):
            return True
    except OSError:
        return False


class MiniBrowserOptions(ArgOptions):
    """WebKitWebDriver's capabilities for MiniBrowser, started for automation
    with `extra` arguments."""

    def __init__(self, *extra, page_load="normal"):
        super().__init__()
        self.extra = list(extra)
        self.page_load = page_load

    def to_capabilities(self):
        return {"browserName": "MiniBrowser", "pageLoadStrategy": self.page_load,
                "webkitgtk:browserOptions": {"binary": minibrowser(),
                                             "args": ["--automation", "--geometry=800x900"] + self.extra}}


def minibrowser():
    for folder in ("/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib"):
        for version in ("webkit2gtk-4.1", "webkit2gtk-4.0", "webkitgtk-6.0"):
            path = os.path.join(folder, version, "MiniBrowser")
            if os.path.exists(path):
                return path
    raise AssertionError("WebKitGTK's MiniBrowser is not installed (webkit2gtk-driver)")


class Firefox(Engine):
    name = "firefox"

    # What a browser lacks, by its preferences; `prefs` gives more of them.
    LACKING = {"webassembly": {"javascript.options.wasm": False}, "webgl": {"webgl.disabled": True}}

    def __init__(self, density=1, touch=False, gpu_process=False, lacking=None, page_load="normal", prefs=None):
        self.page_load = page_load
        tools = os.environ.get("QX_WEB_TOOLS", os.path.join(REPO, "build", "web-tools"))
        self._x = XServer(1000 * density, 1000 * density)
        self.profile = tempfile.mkdtemp(prefix="qx-firefox-")
        self._calls = 0
        try:
            self._bridge = subprocess.Popen(
                ["node", os.path.join(os.path.dirname(os.path.abspath(__file__)), "firefox.js")],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                env=self._x.environment(NODE_PATH=os.path.join(tools, "node_modules")))
            self._replies = queue.Queue()
            self._reader = threading.Thread(target=self._read, daemon=True)
            self._reader.start()
            extra_prefs, prefs = prefs, {
                # A profile that asks nothing and fetches nothing of its own.
                "browser.shell.checkDefaultBrowser": False, "datareporting.policy.dataSubmissionEnabled": False,
                "app.update.enabled": False, "browser.startup.homepage_override.mstone": "ignore",
                "extensions.update.enabled": False, "browser.safebrowsing.malware.enabled": False,
                "browser.safebrowsing.phishing.enabled": False, "network.captive-portal-service.enabled": False,
                # WebGL on the X server's software renderer.
                "webgl.force-enabled": True,
                # As a player's Firefox, where puppeteer's profile differs:
                # a page opened as a file may not fetch the files beside it.
                "security.fileuri.strict_origin_policy": True,
            }
            if lacking:
                prefs.update(self.LACKING[lacking])
            prefs.update(extra_prefs or {})
            if density != 1:
                prefs["layout.css.devPixelsPerPx"] = str(density)
            if touch:
                # A coarse pointer, as a touch screen's; touches come as pointers of type "touch".
                prefs["ui.primaryPointerCapabilities"] = 1
                prefs["ui.allPointerCapabilities"] = 1
                prefs["dom.w3c_touch_events.enabled"] = 1
            self.version = self._call("launch", shutil.which("firefox-esr") or shutil.which("firefox"),
                                      self.profile, prefs, self._x.display, self._x.home, 800 * density, 900 * density)
            # Firefox's pages have the keyboard only once its window has had
            # a click of the X server's own: one on its blank first page.
            subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--class", "firefox", "windowactivate",
                            "--sync", "mousemove", "--window", "%1", "400", "450", "click", "1"],
                           env=self._x.environment(), check=True, timeout=PATIENCE, stdout=subprocess.DEVNULL)
        except BaseException:
            self.quit()
            raise
        self.browser = self

    def _read(self):
        for line in self._bridge.stdout:
            self._replies.put(json.loads(line))
        self._replies.put(None)

    def _call(self, op, *arguments):
        self._calls += 1
        self._bridge.stdin.write(json.dumps({"id": self._calls, "op": op, "args": arguments}) + "\n")
        self._bridge.stdin.flush()
        try:
            reply = self._replies.get(timeout=2 * PATIENCE)
        except queue.Empty:
            raise AssertionError("Firefox's driver did not answer " + op) from None
        if reply is None:
            raise AssertionError("Firefox's driver ended")
        if "error" in reply:
            raise AssertionError("Firefox: %s failed: %s" % (op, reply["error"]))
        return reply["value"]

    def get(self, url):
        self._call("goto", url, self.page_load == "normal")

    def script(self, source, *arguments):
        return self._call("evaluate", "(function () { %s\n}).apply(null, %s)" % (source, json.dumps(arguments)))

    def async_script(self, source, *arguments):
        return self._call("evaluate", "new Promise(done => (function () { %s\n}).apply(null, %s.concat([done])))"
                          % (source, json.dumps(arguments)))

    def press(self, *keys):
        steps = []
        for key in keys:
            for one in ([key] if key in KEY_NAMES else list(key)):
                steps += [("down", one), ("up", one)]
        self.keys(*steps)

    def keys(self, *steps):
        self._call("keys", [[kind, KEY_NAMES.get(key, key)] for kind, key in steps])

    def click(self, selector):
        self._call("click", selector)

    def enter_frame(self, selector):
        self._call("frame", selector)

    def leave_frame(self):
        self._call("frame", None)

    def touch(self, kind, finger=0, x=0, y=0):
        self._call("touch", kind, finger, x, y)

    def wheel(self, selector, delta):
        self._call("wheel", selector, delta)

    def console(self):
        return self._call("console")

    def canvas_picture(self):
        return Image.open(io.BytesIO(base64.b64decode(self._call("screenshot", "#canvas")))).convert("RGB")

    def view_picture(self):
        return Image.open(io.BytesIO(base64.b64decode(self._call("screenshot", None)))).convert("RGB")

    def quit(self):
        bridge = getattr(self, "_bridge", None)
        if bridge:
            try:
                bridge.stdin.close()
                bridge.wait(timeout=PATIENCE)
            except (OSError, subprocess.TimeoutExpired):
                bridge.kill()
                bridge.wait()
            self._reader.join()  # to the end of what the bridge wrote
            bridge.stdout.close()
        self._x.close()
        shutil.rmtree(self.profile, ignore_errors=True)


_versions_told = set()


def open_engine(name, density=1, touch=False, gpu_process=False, lacking=None, page_load="normal"):
    """A browser of the engine `name` (one of ENGINES), started with the
    display's density and, with `touch`, a touch screen for its pointer;
    `gpu_process` keeps Chromium's GPU process (see Chromium); `lacking`
    ("webassembly" or "webgl") turns that off; `page_load` "none" makes
    opening a page return at once instead of once its load event has come."""
    engine = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}[name](
        density=density, touch=touch, gpu_process=gpu_process, lacking=lacking, page_load=page_load)
    if name not in _versions_told:
        _versions_told.add(name)
        print("\n%s: %s" % (name, engine.version), file=sys.stderr, flush=True)
    return engine


@contextlib.contextmanager
def slow_connection(browser, latency_ms, bytes_per_second):
    """In Chromium (Selenium's driver), through its DevTools protocol: every
    request of the page waits `latency_ms` and then comes at
    `bytes_per_second`, with nothing taken from the browser's cache or the
    page's service worker. A Server with a slow link does the same in any
    engine."""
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
    returns the tick it holds at. Module.resumeMainLoop() lets it go on.
    `browser` is Selenium's driver or an Engine."""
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
    """One browser for the class, and the page served; each test opens it.

    The browser is Chromium unless the class names another `engine` (see
    `in_every_engine`); `density` and `touch` start it with a display of
    that density and a touch screen. `self.driver` is the Engine;
    `self.browser` is Selenium's driver for Chromium and WebKitGTK."""

    engine = "chromium"
    density = 1
    touch = False
    gpu_process = False
    # A browser of its own for each test, where each emulates another device.
    browser_per_test = False

    @classmethod
    def setUpClass(cls):
        if cls.engine not in engines_run():
            raise unittest.SkipTest("QX_WEB_ENGINES leaves out " + cls.engine)
        cls.server = Server(page_dir())
        if not cls.browser_per_test:
            try:
                cls.start()
            except BaseException:
                cls.server.close()
                raise

    @classmethod
    def start(cls):
        cls.driver = open_engine(cls.engine, density=cls.density, touch=cls.touch, gpu_process=cls.gpu_process)
        cls.browser = cls.driver.browser

    @classmethod
    def tearDownClass(cls):
        if not cls.browser_per_test:
            cls.driver.quit()
        cls.server.close()

    def setUp(self):
        if self.browser_per_test:
            self.start()
            self.addCleanup(self.driver.quit)

    def needs(self, *engines, why):
        """Skips the test in the engines not named, saying why."""
        if self.engine not in engines:
            self.skipTest(why)

    @contextlib.contextmanager
    def browser_not_waiting_for_load(self):
        """The test's browser, while in the block, one of the same engine
        whose opening of a page returns at once: the page's load event
        comes only once its scripts are in, and a test may have to look
        before that."""
        kept = self.driver, self.browser
        self.driver = open_engine(self.engine, density=self.density, touch=self.touch,
                                  gpu_process=self.gpu_process, page_load="none")
        self.browser = self.driver.browser
        try:
            yield
        finally:
            self.driver.quit()
            self.driver, self.browser = kept

    def canvas_in_page(self):
        """Whether the document shown holds the canvas. While a browser that
        does not wait for the load event is still leaving the page before,
        a script may run in that page as it goes, and WebKitWebDriver then
        reports the frame gone: the game's page is not in yet."""
        try:
            return self.script("return !!document.getElementById('canvas')")
        except NoSuchFrameException:
            return False

    def open_page(self, url=None):
        """Opens the page, with the console read so far set aside; returns
        when loading began."""
        self.console()
        started = time.monotonic()
        self.driver.get(url or self.server.url)
        wait_for(self.canvas_in_page, "the canvas")
        if isinstance(self.browser, webdriver.Remote):
            self.canvas = self.browser.find_element("id", "canvas")
        return started

    def console(self):
        """What the console has shown since the last look."""
        return self.driver.console()

    def assert_console_clean(self):
        """No error in the console since the last look, nor a warning but
        the unavoidable; where the engine tells its driver no console line,
        the page's own record of what went wrong instead."""
        self.assertEqual(console_problems(self.console()), [])
        self.assertIsNone(self.script("return window.qxError === undefined ? null : String(window.qxError)"))

    def script(self, source, *arguments):
        return self.driver.script(source, *arguments)

    def async_script(self, source, *arguments):
        return self.driver.async_script(source, *arguments)

    def title(self):
        return self.script("return document.title")

    def text(self):
        """The page's text as shown, one line per line."""
        return self.script("return document.body.innerText")

    def shown(self, selector):
        """Whether the element takes room on the screen and is visible."""
        return self.script("""
            const element = document.querySelector(arguments[0]);
            if (!element) return false;
            const box = element.getBoundingClientRect(), style = getComputedStyle(element);
            return box.width > 0 && box.height > 0 && style.visibility !== "hidden" && style.display !== "none"
                && !element.closest("[hidden]");""", selector)

    def click(self, selector):
        self.driver.click(selector)

    def save(self, image, name):
        """Keeps a picture, named after the engine, where QX_WEB_PICTURES says."""
        folder = os.environ.get("QX_WEB_PICTURES")
        if folder:
            image.save(os.path.join(folder, "%s-%s" % (self.engine, name)))

    def save_view(self, name):
        """Keeps the browser's picture of the whole view where QX_WEB_PICTURES says."""
        self.save(self.driver.view_picture(), name)

    def cdp(self, command, **parameters):
        """A command of Chromium's DevTools protocol."""
        return self.browser.execute_cdp_cmd(command, parameters)

    def emulate(self, width, height, touch=False, ratio=2, mobile=None):
        """Chromium emulating a screen of `width` x `height` CSS pixels at
        `ratio` device pixels to one, with a touch screen or not, as a phone
        (by default where there is touch) or not, for the rest of the test."""
        self.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=ratio,
                 mobile=touch if mobile is None else mobile)
        self.cdp("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5)
        if not self.browser_per_test:
            self.addCleanup(self.cdp, "Emulation.setTouchEmulationEnabled", enabled=False)
            self.addCleanup(self.cdp, "Emulation.clearDeviceMetricsOverride")

    def before_the_page(self, source):
        """Runs `source` in every page Chromium opens from now on, before its
        own scripts; gives the script's identifier."""
        return self.cdp("Page.addScriptToEvaluateOnNewDocument", source=source)["identifier"]

    def ticks(self):
        return self.script("return " + TICKS)

    def status(self):
        return self.script("return document.getElementById('status').textContent")

    def picture(self):
        """The canvas as the player sees it, in the display's pixels."""
        return self.driver.canvas_picture()

    def frame(self):
        """What the canvas shows, brought to 600 x 600."""
        return View(scaled(self.picture()))

    def wait_for_frame(self, seen, what):
        return wait_for(lambda: (lambda view: view if seen(view) else None)(self.frame()), what)

    def wait_for_first_tick(self):
        wait_for(lambda: self.ticks() > 0, "the first tick")

    def press(self, key, times=1):
        self.driver.press(*[key] * times)

    def animation_frames(self, count):
        """Waits for `count` frames of the browser; returns the ticks played meanwhile."""
        return self.async_script("""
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


def in_every_engine(case, namespace):
    """Runs the test class `case` in every engine: it stands for Chromium,
    and beside it in `namespace` (a module's globals()) come its copies for
    the others, named after them (PageTest: PageTestFirefox, PageTestWebKit)."""
    for engine in ENGINES:
        if engine != case.engine:
            name = case.__name__ + {"firefox": "Firefox", "webkit": "WebKit", "chromium": "Chromium"}[engine]
            namespace[name] = type(name, (case,), {"engine": engine, "__module__": case.__module__,
                                                   "__qualname__": name})
