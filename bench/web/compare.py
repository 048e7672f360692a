"""The web page's cost against two pages of the benchmark's own, built with
the same toolkit and the same compile and link options: the reference, which
makes the game's OpenGL calls per frame and nothing else, and the bare page,
which only clears and swaps. All are loaded alternately, each in turn first,
in headless Chromium and in Firefox ESR (in a headless X server of its own:
headless Firefox draws no WebGL), with the browser's cache and service
workers out of the way so that every load fetches and compiles everything.
Prints one Markdown table per engine: the figures of each page, with their
spread, and their ratios to the reference and to the bare page.

    compare.py [--rounds N] [--frames N] [--frame-runs N] [--engines LIST] [--detail] [--pictures FOLDER]
               NAME=FOLDER/PAGE.html ...

Each page is served from its own folder, every file of it held in memory by
a threaded server that answers with those bytes at once, never from the
disk; the table's heading gives its time per answer. The pages named
`reference` and `bare` are the two the others are measured against; to
compare two builds in one run, name the pages of one of them `NAME:TAG`, and
a `page:TAG` is measured against `reference:TAG`. `--detail` also lists
where each page's main thread spends its time before the first tick, by
trace event (Chromium).

The driver never polls the page while it loads: a script run in every page
before its own records the figures there, and hands them to the driver once
the game's first frame is presented (Chromium: a DevTools binding; Firefox:
puppeteer's exposed function over WebDriver BiDi). The figures, medians over
the rounds with their lowest and highest:
- bytes of every file a visit loads before the first frame, as they are and
  gzip-compressed;
- first paint and first contentful paint, by the browser's paint timing, in
  ms from the start of navigation;
- the game's first frame presented: the first animation frame that begins
  after the one whose tick first cleared the canvas (fetches, the runtime's
  and the program's start-up, and that frame drawn, its shaders built and
  handed to the compositor);
- the same three with the CPU throttled 4 times (Chromium's
  Emulation.setCPUThrottlingRate; Firefox has no such setting);
- main-thread CPU before the first tick: the thread time of the renderer's
  main-thread tasks from the start of navigation to the first clear, from
  Chromium's own trace (Tracing), and what it went to;
- main-thread ms per animation frame (Chromium): the main thread's task time
  (Performance.getMetrics) over a run of animation frames once the first
  frame is drawn, divided by their number;
- the shader programs the page has linked by its first frame.
"""

import argparse
import base64
import gzip
import http.server
import io
import json
import mimetypes
import os
import socket
import statistics
import struct
import sys
import threading
import time
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "tests", "web"))
import harness  # noqa: E402
from harness import hold_first_ticks, quit_browser, start_browser  # noqa: E402
from PIL import Image, ImageChops  # noqa: E402

THROTTLE = 4
SETTLE_FRAMES = 60

# In every page before its own scripts: notes the first clearing of a WebGL
# canvas (window.qxFirstClear, and the trace's qx-first-tick mark at the
# clear itself) and the start of the animation frame after the one that drew
# it (qxPresented), counts the shader programs linked by then, and hands
# these with the paint timing's entries to the driver's function REPORT once
# the first contentful paint is known too (or a few seconds after the frame,
# where the browser gives none).
REPORT = "qxBenchReport"
WATCH = """
(() => {
    window.qxPrograms = 0;
    // Whether a clear comes inside an animation frame's callbacks: the frame
    // that shows it is then this one, else the next.
    let inFrame = 0;
    const frame = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = function (callback) {
        return frame(function (time) {
            inFrame++;
            try { return callback(time); } finally { inFrame--; }
        });
    };
    let sent = false;
    function send() {
        if (sent) return;
        const paints = {};
        for (const entry of performance.getEntriesByType("paint")) paints[entry.name] = entry.startTime;
        if (!("first-contentful-paint" in paints) && performance.now() - window.qxPresented < 3000) return;
        sent = true;
        window.%(report)s(JSON.stringify({firstClear: window.qxFirstClear, presented: window.qxPresented,
                                          programs: window.qxPrograms, paints: paints}));
    }
    function presented() {
        window.qxPresented = performance.now();
        send();
        if (!sent) {
            new PerformanceObserver(send).observe({type: "paint", buffered: true});
            setTimeout(send, 3000);
        }
    }
    for (const kind of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
        if (!kind) continue;
        const link = kind.prototype.linkProgram;
        kind.prototype.linkProgram = function () {
            if (window.qxPresented === undefined) window.qxPrograms++;
            return link.apply(this, arguments);
        };
        const clear = kind.prototype.clear;
        kind.prototype.clear = function () {
            clear.apply(this, arguments);
            if (window.qxFirstClear === undefined) {
                window.qxFirstClear = performance.now();
                performance.mark("qx-first-tick");
                if (inFrame) frame(presented);
                else frame(() => frame(presented));
            }
        };
    }
})();
""" % {"report": REPORT}

TRACE_CATEGORIES = ["toplevel", "devtools.timeline", "disabled-by-default-devtools.timeline", "blink.user_timing",
                    "loading", "v8", "v8.execute", "disabled-by-default-v8.compile"]

# Trace events by what they are, for the breakdown of the main thread's time:
# each group's names, and the beginnings of names that belong to it.
GROUPS = (
    ("script run", ("EvaluateScript", "FunctionCall", "v8.run", "v8.callFunction", "V8.Execute", "TimerFire",
                    "FireAnimationFrame", "EventDispatch", "RunMicrotasks", "v8.evaluateModule"), ()),
    ("parse and compile", (), ("V8.Parse", "V8.PreParse", "V8.Compile", "V8.Deserialize", "V8.Scan", "v8.compile",
                               "v8.parse", "v8.produce", "v8.wasm", "wasm.", "CompileScript")),
    ("style and layout", ("UpdateLayoutTree", "Layout", "RecalculateStyles", "ScheduleStyleRecalculation",
                          "InvalidateLayout", "UpdateLayerTree", "HitTest"), ()),
    ("html", ("ParseHTML", "ParseAuthorStyleSheet"), ()),
    ("paint and commit", ("Paint", "PrePaint", "Layerize", "Commit", "CompositeLayers", "UpdateLayer",
                          "PaintImage", "Screenshot"), ()),
    ("garbage collection", ("MinorGC", "MajorGC", "BlinkGC.AtomicPhase"), ("V8.GC", "BlinkGC")),
)
THE_REST = "the rest"


def group_of(name):
    for title, names, beginnings in GROUPS:
        if name in names or name.startswith(beginnings):
            return title
    return THE_REST


class MemoryServer:
    """Serves the files of a folder on 127.0.0.1 from memory: each read once
    at the start, then answered by a thread of its own with its bytes at
    once, over connections kept alive, marked as not to be kept by the
    browser. Notes how long each answer took, from its request read to its
    last byte written."""

    def __init__(self, folder):
        files = {}
        for name in os.listdir(folder):
            path = os.path.join(folder, name)
            if os.path.isfile(path):
                with open(path, "rb") as source:
                    kind = "application/wasm" if name.endswith(".wasm") else \
                        (mimetypes.guess_type(name)[0] or "application/octet-stream")
                    files["/" + name] = (kind, source.read())
        self.answer_times, self.asked = [], []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def answer(self, body):
                began = time.perf_counter()
                server.asked.append(self.command + " " + self.path)
                found = files.get(self.path.split("?")[0])
                if found is None:
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                self.send_response(200)
                self.send_header("Content-Type", found[0])
                self.send_header("Content-Length", str(len(found[1])))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                if body:
                    self.wfile.write(found[1])
                self.wfile.flush()
                server.answer_times.append((time.perf_counter() - began) * 1000)

            def do_GET(self):
                self.answer(True)

            def do_HEAD(self):
                self.answer(False)

        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._httpd.daemon_threads = True
        self.origin = "http://127.0.0.1:%d" % self._httpd.server_address[1]
        threading.Thread(target=self._httpd.serve_forever, daemon=True).start()

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()


class DevTools:
    """A DevTools connection of the benchmark's own, beside the driver's:
    the browser's (tracing) or one page's (navigation, emulation, the
    page's binding): a WebSocket client enough for commands and events."""

    def __init__(self, address, page=False):
        if page:
            with urllib.request.urlopen("http://%s/json/list" % address) as reply:
                url = next(t["webSocketDebuggerUrl"] for t in json.load(reply) if t["type"] == "page")
        else:
            with urllib.request.urlopen("http://%s/json/version" % address) as reply:
                url = json.load(reply)["webSocketDebuggerUrl"]
        url = urllib.parse.urlsplit(url)
        self._socket = socket.create_connection((url.hostname, url.port))
        key = base64.b64encode(os.urandom(16)).decode()
        self._socket.sendall(("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n"
                              % (url.path, url.hostname, url.port, key)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self._socket.recv(1)
            if not chunk:
                raise ConnectionError("DevTools closed the connection")
            head += chunk
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise ConnectionError("DevTools refused the connection: %r" % head)
        self._next_id = 0
        self.events = []

    def _exactly(self, count):
        data = b""
        while len(data) < count:
            chunk = self._socket.recv(count - len(data))
            if not chunk:
                raise ConnectionError("DevTools closed the connection")
            data += chunk
        return data

    def _send(self, opcode, payload):
        mask = os.urandom(4)
        head = bytes([0x80 | opcode])
        if len(payload) < 126:
            head += bytes([0x80 | len(payload)])
        elif len(payload) < 1 << 16:
            head += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", len(payload))
        self._socket.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def _receive(self):
        message = b""
        while True:
            first, second = self._exactly(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._exactly(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._exactly(8))[0]
            payload = self._exactly(length)
            opcode = first & 0x0F
            if opcode == 0x9:
                self._send(0xA, payload)
                continue
            if opcode in (0x0, 0x1, 0x2):
                message += payload
                if first & 0x80:
                    return json.loads(message)

    def call(self, method, params=None):
        self._next_id += 1
        self._send(0x1, json.dumps({"id": self._next_id, "method": method, "params": params or {}}).encode())
        while True:
            message = self._receive()
            if message.get("id") == self._next_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self.events.append(message)

    def wait_for_event(self, method, test=lambda params: True):
        """The next event `method` whose parameters pass `test`, read from
        the connection as it comes (no command sent meanwhile)."""
        while True:
            for n, message in enumerate(self.events):
                if message.get("method") == method and test(message.get("params", {})):
                    del self.events[:n + 1]
                    return message
            self.events.append(self._receive())

    def trace(self, run):
        """The trace events of the browser while `run()` runs."""
        self.events = []
        self.call("Tracing.start", {"transferMode": "ReportEvents",
                                    "traceConfig": {"includedCategories": TRACE_CATEGORIES,
                                                    "recordMode": "recordAsMuchAsPossible"}})
        run()
        self.call("Tracing.end")
        collected = []
        while True:
            message = self.events.pop(0) if self.events else self._receive()
            if message.get("method") == "Tracing.dataCollected":
                collected.extend(message["params"]["value"])
            elif message.get("method") == "Tracing.tracingComplete":
                return collected

    def close(self):
        self._socket.close()


PAINTS = (("first paint", "first-paint"), ("first contentful paint", "first-contentful-paint"))
# Each load's figures: the paint timing's and the first frame's, by title.
LOAD_FIGURES = tuple(title for title, _ in PAINTS) + ("first frame presented",)


class Program:
    def __init__(self, name, html):
        self.name = name
        self.folder, self.html = os.path.split(os.path.abspath(html))
        stem = os.path.splitext(self.html)[0]
        # The page, its style and loader where it has them, its script and
        # its WebAssembly: every file a visit loads before the first frame.
        self.files = tuple(name for name in (self.html, stem + ".css", stem + "-loader.js", stem + ".js", stem + ".wasm")
                           if os.path.exists(os.path.join(self.folder, name)))
        self.server = MemoryServer(self.folder)
        self.url = self.server.origin + "/" + self.html
        # Per engine and throttling: a list of each load's figures.
        self.loads = {}
        self.before_tick, self.per_frame = [], []
        self.groups, self.detail = [], {}
        self.programs = self.picture = None

    def bytes(self, name):
        return os.path.getsize(os.path.join(self.folder, name))

    def gzipped(self):
        total = 0
        for name in self.files:
            with open(os.path.join(self.folder, name), "rb") as source:
                total += len(gzip.compress(source.read(), compresslevel=9, mtime=0))
        return total

    def note(self, key, reported):
        """Keeps one load's figures, as the page's watch reported them."""
        figures = json.loads(reported)
        values = {title: figures["paints"].get(entry) for title, entry in PAINTS}
        values["first frame presented"] = figures["presented"]
        self.loads.setdefault(key, []).append(values)
        return figures


class ChromiumLoads:
    """Loads pages in a tab of Chromium through a DevTools connection of
    the benchmark's own to that tab: navigates, and waits for the page's
    binding to be called, sending the page nothing meanwhile."""

    def __init__(self, browser):
        self.browser = browser
        self.tab = DevTools(browser.capabilities["goog:chromeOptions"]["debuggerAddress"], page=True)
        self.tab.call("Network.enable")
        self.tab.call("Network.setCacheDisabled", {"cacheDisabled": True})
        self.tab.call("Network.setBypassServiceWorker", {"bypass": True})
        self.tab.call("Page.enable")
        self.tab.call("Runtime.enable")
        self.tab.call("Runtime.addBinding", {"name": REPORT})
        self.tab.call("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH})
        self.tab.call("Performance.enable")

    def throttle(self, rate):
        self.tab.call("Emulation.setCPUThrottlingRate", {"rate": rate})

    def load(self, program):
        """Loads the program from a blank page; gives what its watch reported."""
        self.tab.call("Page.navigate", {"url": "about:blank"})
        self.tab.events = []
        self.tab.call("Page.navigate", {"url": program.url})
        return self.tab.wait_for_event("Runtime.bindingCalled", lambda p: p["name"] == REPORT)["params"]["payload"]

    def evaluate(self, expression):
        return self.tab.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                  "returnByValue": True})["result"].get("value")

    def close(self):
        self.tab.close()


class FirefoxLoads:
    """Loads pages in Firefox ESR, through the tests' bridge (puppeteer-core
    over WebDriver BiDi), in a headless X server of its own: the page's
    watch hands its figures to a function the bridge exposes. Service
    workers are off, so that every load fetches everything."""

    def __init__(self):
        self.engine = harness.Firefox(prefs={"dom.serviceWorkers.enabled": False,
                                             "browser.cache.disk.enable": False,
                                             "browser.cache.memory.enable": False})
        self.engine._call("watch", WATCH, REPORT)

    def load(self, program):
        return self.engine._call("measure", program.url)

    def close(self):
        self.engine.quit()


def alternately(programs, rounds, measure):
    for n in range(rounds):
        shift = n % len(programs)
        for program in programs[shift:] + programs[:shift]:
            measure(program)


def main_thread_before_first_tick(events, url, first_clear):
    """The thread time of the main thread's tasks from the start of the
    navigation to `url` to the first clear, `first_clear` ms after it, in
    ms, and the wall time of what they did by trace event name, in ms."""
    mark = next(e for e in events if e.get("name") == "qx-first-tick")
    pid, tid, end = mark["pid"], mark["tid"], mark["ts"]
    starts = [e["ts"] for e in events
              if e.get("name") == "navigationStart" and e["pid"] == pid and e["ts"] <= end
              and e.get("args", {}).get("data", {}).get("documentLoaderURL") == url]
    start = max(starts) if starts else end - first_clear * 1000
    spans = sorted((e for e in events if e.get("ph") == "X" and e["pid"] == pid and e["tid"] == tid
                    and "dur" in e and e["ts"] < end and e["ts"] + e["dur"] > start),
                   key=lambda e: (e["ts"], -e["dur"]))

    # Outermost tasks, clipped to the window; their thread time in the
    # window's share of their wall time.
    cpu, reach = 0.0, -1
    for event in spans:
        if event.get("name") not in ("ThreadControllerImpl::RunTask", "RunTask") or event["ts"] < reach:
            continue
        reach = event["ts"] + event["dur"]
        inside = min(reach, end) - max(event["ts"], start)
        if event["dur"] > 0:
            cpu += event.get("tdur", event["dur"]) * inside / event["dur"]

    # Self time by name: each event's wall time in the window less that of
    # the events nested in it.
    selves, stack = {}, []
    for event in spans:
        begin, finish = max(event["ts"], start), min(event["ts"] + event["dur"], end)
        while stack and stack[-1][1] <= event["ts"]:
            stack.pop()
        if stack:
            selves[stack[-1][0]] = selves.get(stack[-1][0], 0.0) - (finish - begin)
        name = event.get("name")
        selves[name] = selves.get(name, 0.0) + (finish - begin)
        stack.append((name, event["ts"] + event["dur"]))
    return cpu / 1000, {name: value / 1000 for name, value in selves.items()}


def grouped(selves):
    groups = {title: 0.0 for title, _, _ in GROUPS + ((THE_REST, (), ()),)}
    for name, value in selves.items():
        groups[group_of(name)] += value
    return groups


def per_animation_frame(chromium, frames):
    """The main thread's task time per animation frame over `frames` frames."""
    def task_time():
        metrics = chromium.tab.call("Performance.getMetrics")["metrics"]
        return next(m["value"] for m in metrics if m["name"] == "TaskDuration")

    count = """new Promise(done => {
        let frames = 0;
        (function frame() { if (++frames < %d) requestAnimationFrame(frame); else done(); })();
    })"""
    chromium.evaluate(count % SETTLE_FRAMES)
    before = task_time()
    chromium.evaluate(count % frames)
    return (task_time() - before) * 1000 / frames


def screenshot(browser):
    canvas = browser.find_element("tag name", "canvas")
    return Image.open(io.BytesIO(canvas.screenshot_as_png)).convert("RGB")


def differing_pixels(first, second):
    if first.size != second.size:
        return None
    difference = ImageChops.difference(first, second).convert("L")
    return sum(1 for value in difference.getdata() if value)


def spread(values, form):
    """The median and, in brackets, the lowest and the highest."""
    values = [v for v in values if v is not None]
    if not values:
        return None, ""
    median = statistics.median(values)
    return median, "%s (%s–%s)" % (form.format(median), form.format(min(values)), form.format(max(values)))


def table(programs, engine, frames, detail, serving):
    # Each page against the reference of its own build where there is one
    # (`page:TAG` against `reference:TAG`), otherwise against `reference`,
    # and against the bare page.
    by_name = {p.name: p for p in programs}
    baselines_of = {}
    for p in programs:
        if p.name.split(":")[0] not in ("reference", "bare"):
            tag = p.name.partition(":")[2]
            reference = by_name.get("reference:" + tag) if tag else None
            baselines_of[p] = [f for f in (reference or by_name.get("reference"), by_name.get("bare")) if f]
    pairs = [(s, f) for s in programs if s in baselines_of for f in baselines_of[s]]
    ratio_titles = ["%s / %s" % (s.name, f.name) for s, f in pairs]
    print(serving)
    print()
    print("| figure | " + " | ".join(p.name for p in programs) + " | " + " | ".join(ratio_titles) + " |")
    print("|---" * (1 + len(programs) + len(ratio_titles)) + "|")

    def row(title, values, form, ratios=True):
        # `values` gives a program's list of values, or one value.
        cells, medians = [], {}
        for p in programs:
            got = values(p)
            if isinstance(got, list):
                medians[p], cell = spread(got, form)
            else:
                medians[p], cell = got, (form.format(got) if got is not None else "")
            cells.append(cell)
        for s, f in pairs:
            mine, baseline = medians[s], medians[f]
            cells.append("%.2f" % (mine / baseline) if ratios and mine is not None and baseline else "")
        print("| " + title + " | " + " | ".join(cells) + " |")

    if engine == "chromium":
        print("| bytes of each file: html / (css / loader) / js / wasm | "
              + " | ".join(" / ".join("{:,}".format(p.bytes(name)) for name in p.files) for p in programs)
              + " |" + " |" * len(ratio_titles))
        row("bytes of all its files", lambda p: sum(p.bytes(n) for n in p.files), "{:,}")
        row("the same, gzip-compressed", lambda p: p.gzipped(), "{:,}")
    for rate in (1, THROTTLE):
        key = (engine, rate)
        if key not in programs[0].loads:
            continue
        for title in LOAD_FIGURES:
            rounds = len(programs[0].loads[key])
            row("%s, ms from navigation%s (median of %d, lowest–highest)"
                % (title, ", CPU %d × slower" % rate if rate != 1 else "", rounds),
                lambda p, t=title: [load[t] for load in p.loads[key]], "{:.1f}")
    if engine != "chromium":
        return
    row("main-thread CPU before the first tick, ms (traced, median of %d)" % len(programs[0].before_tick),
        lambda p: list(p.before_tick), "{:.1f}")
    for title, _, _ in GROUPS + ((THE_REST, (), ()),):
        row("of its tasks' time: %s, ms" % title,
            lambda p, t=title: statistics.median(g[t] for g in p.groups), "{:.1f}")
    row("main-thread ms per animation frame (median of %d runs of %d frames)" % (len(programs[0].per_frame), frames),
        lambda p: list(p.per_frame), "{:.2f}")
    row("shader programs linked by the first frame", lambda p: p.programs, "{:d}", ratios=False)
    reference = next((p for p in programs if p.name == "reference"), None)
    if reference is not None and reference.picture is not None:
        row("pixels of the first frame that differ from the reference's",
            lambda p: differing_pixels(p.picture, reference.picture) if p.picture else None,
            "{:,}", ratios=False)

    if detail:
        for p in programs:
            print()
            print("%s: the main thread's time before the first tick by trace event (self time, ms, median)" % p.name)
            names = sorted(p.detail, key=lambda n: -statistics.median(p.detail[n]))
            for name in names[:15]:
                print("  %8.2f  %s" % (statistics.median(p.detail[name]), name))


def serving_line(programs):
    times = sorted(t for p in programs for t in p.server.answer_times)
    if not times:
        return ""
    return ("Served from memory by a threaded server: %d answers, median %.3f ms, 99th percentile %.3f ms, "
            "longest %.3f ms from the request read to the last byte written."
            % (len(times), statistics.median(times), times[int(0.99 * (len(times) - 1))], times[-1]))


def measure_chromium(programs, arguments):
    browser = start_browser()
    chromium = ChromiumLoads(browser)
    devtools = DevTools(browser.capabilities["goog:chromeOptions"]["debuggerAddress"])
    try:
        for program in programs:  # the browser's own start-up, not counted
            chromium.load(program)

        # The pictures, at the first ticks (the game held there), and the
        # shader programs linked by the first frame.
        for program in programs:
            program.programs = json.loads(chromium.load(program))["programs"]
            if chromium.evaluate("typeof Module === 'object' && !!Module._qxTickCount"):
                hold_first_ticks(browser)
            program.picture = screenshot(browser)
            if arguments.pictures:
                os.makedirs(arguments.pictures, exist_ok=True)
                program.picture.save(os.path.join(arguments.pictures, program.name.replace(":", "-") + ".png"))

        for program in programs:
            program.server.answer_times.clear()
        for rate in (1, THROTTLE):
            chromium.throttle(rate)
            try:
                alternately(programs, arguments.rounds,
                            lambda p: p.note(("chromium", rate), chromium.load(p)))
            finally:
                chromium.throttle(1)
        serving = serving_line(programs)

        def traced(program):
            figures = {}
            events = devtools.trace(lambda: figures.update(json.loads(chromium.load(program))))
            cpu, selves = main_thread_before_first_tick(events, program.url, figures["firstClear"])
            program.before_tick.append(cpu)
            program.groups.append(grouped(selves))
            for name, value in selves.items():
                program.detail.setdefault(name, []).append(value)
        alternately(programs, arguments.rounds, traced)
        for program in programs:  # a name missing from a load counts as none
            for values in program.detail.values():
                values.extend([0.0] * (len(program.before_tick) - len(values)))

        def frames(program):
            chromium.load(program)
            program.per_frame.append(per_animation_frame(chromium, arguments.frames))
        alternately(programs, arguments.frame_runs, frames)

        print("Headless Chromium %s, SwiftShader's WebGL; each page loaded alternately, cache and service"
              " workers bypassed." % browser.capabilities.get("browserVersion", "?"))
        print()
        table(programs, "chromium", arguments.frames, arguments.detail, serving)
    finally:
        devtools.close()
        chromium.close()
        quit_browser(browser)


def measure_firefox(programs, arguments):
    firefox = FirefoxLoads()
    try:
        for program in programs:  # the browser's own start-up, not counted
            firefox.load(program)
        for program in programs:
            program.server.answer_times.clear()
        alternately(programs, arguments.rounds, lambda p: p.note(("firefox", 1), firefox.load(p)))
        print("Firefox %s in a headless X server, Mesa's llvmpipe for WebGL; each page loaded alternately, cache"
              " and service workers off; no CPU throttling (Firefox has none)." % firefox.engine.version)
        print()
        table(programs, "firefox", arguments.frames, False, serving_line(programs))
    finally:
        firefox.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=15, help="loads of each page per figure")
    parser.add_argument("--frames", type=int, default=600, help="animation frames per run of the frame figure")
    parser.add_argument("--frame-runs", type=int, default=5, help="runs of the frame figure per page")
    parser.add_argument("--engines", default="chromium,firefox", help="the engines to measure in, by name")
    parser.add_argument("--detail", action="store_true", help="list the main thread's time by trace event")
    parser.add_argument("--pictures", metavar="FOLDER", help="save each page's first frame there as NAME.png")
    parser.add_argument("pages", nargs="+", metavar="NAME=PAGE.html")
    arguments = parser.parse_args()
    programs = [Program(*page.split("=", 1)) for page in arguments.pages]
    try:
        engines = arguments.engines.replace(",", " ").split()
        for n, engine in enumerate(engines):
            if n:
                print()
            {"chromium": measure_chromium, "firefox": measure_firefox}[engine](programs, arguments)
            sys.stdout.flush()
    finally:
        for program in programs:
            program.server.close()


if __name__ == "__main__":
    main()
