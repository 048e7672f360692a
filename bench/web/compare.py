"""The web page's cost against two pages of the benchmark's own, built with
the same toolkit and the same compile and link options: the reference, which
makes the game's OpenGL calls per frame and nothing else, and the bare page,
which only clears and swaps. All are loaded alternately in one headless
Chromium, each in turn first, with the browser's cache and service workers
bypassed so that every load fetches and compiles everything. Prints one
Markdown table: the figures of each page and their ratios to the reference
and to the bare page.

    compare.py [--rounds N] [--frames N] [--frame-runs N] [--detail] [--pictures FOLDER] NAME=FOLDER/PAGE.html ...

Each page is served from its own folder with the .js and .wasm of its name
(and, for the game's page, its .css and -loader.js).
The pages named `reference` and `bare` are the two the others are measured
against; to compare two builds in one run, name the pages of one of them
`NAME:TAG`, and a `page:TAG` is measured against `reference:TAG`. `--detail`
also lists where each page's main thread spends its time before the first
tick, by trace event.

The figures, medians over the rounds:
- bytes of every file a visit loads before the first frame, as they are and
  gzip-compressed;
- first frame: the end of the task that first clears the canvas, which is the
  first tick, in ms from the start of navigation (fetches, the runtime's and
  the program's start-up, and that frame drawn, its shaders built and all);
- the same with the CPU throttled 4 times (Emulation.setCPUThrottlingRate);
- main-thread CPU before the first tick: the thread time of the renderer's
  main-thread tasks from the start of navigation to the first clear, from
  the browser's own trace (Tracing), and what it went to;
- main-thread ms per animation frame: the main thread's task time
  (Performance.getMetrics) over a run of animation frames once the first
  frame is drawn, divided by their number;
- the shader programs the page has linked by its first frame.
"""

import argparse
import base64
import gzip
import io
import json
import os
import socket
import statistics
import struct
import sys
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "tests", "web"))
from harness import Server, hold_first_ticks, quit_browser, start_browser, wait_for  # noqa: E402
from PIL import Image, ImageChops  # noqa: E402

THROTTLE = 4
SETTLE_FRAMES = 60

# In every page before its own scripts: marks the end of the task that first
# clears a WebGL canvas (window.qxFirstFrame, and the trace's qx-first-tick
# mark at the clear itself), and counts the shader programs linked by then.
WATCH = """
(() => {
    window.qxPrograms = 0;
    for (const kind of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
        if (!kind) continue;
        const link = kind.prototype.linkProgram;
        kind.prototype.linkProgram = function () {
            if (window.qxFirstFrame === undefined) window.qxPrograms++;
            return link.apply(this, arguments);
        };
        const clear = kind.prototype.clear;
        kind.prototype.clear = function () {
            clear.apply(this, arguments);
            if (window.qxFirstClear === undefined) {
                window.qxFirstClear = performance.now();
                performance.mark("qx-first-tick");
                setTimeout(() => { window.qxFirstFrame = performance.now(); }, 0);
            }
        };
    }
})();
"""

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


class DevTools:
    """The browser's own DevTools connection, beside the driver's: a
    WebSocket client enough for the tracing commands and their events."""

    def __init__(self, address):
        with urllib.request.urlopen("http://%s/json/version" % address) as reply:
            url = urllib.parse.urlsplit(json.load(reply)["webSocketDebuggerUrl"])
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

    def wait_for_event(self, method):
        while True:
            for n, message in enumerate(self.events):
                if message.get("method") == method:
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


class Program:
    def __init__(self, name, html):
        self.name = name
        self.folder, self.html = os.path.split(os.path.abspath(html))
        stem = os.path.splitext(self.html)[0]
        # The page, its style and loader where it has them, its script and
        # its WebAssembly: every file a visit loads before the first frame.
        self.files = tuple(name for name in (self.html, stem + ".css", stem + "-loader.js", stem + ".js", stem + ".wasm")
                           if os.path.exists(os.path.join(self.folder, name)))
        self.server = Server(self.folder)
        self.url = self.server.origin + "/" + self.html
        self.first_frames, self.throttled, self.before_tick, self.per_frame = [], [], [], []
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


def load(browser, program):
    """Loads the program from a blank page; returns its first frame, in ms
    from the start of navigation."""
    browser.get("about:blank")
    browser.get(program.url)
    return wait_for(lambda: browser.execute_script("return window.qxFirstFrame"), "the first frame of " + program.url)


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


def per_animation_frame(browser, frames):
    """The main thread's task time per animation frame over `frames` frames."""
    def task_time():
        metrics = browser.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
        return next(m["value"] for m in metrics if m["name"] == "TaskDuration")

    count = """
        const [count, done] = arguments;
        let frames = 0;
        (function frame() { if (++frames < count) requestAnimationFrame(frame); else done(); })();"""
    browser.execute_async_script(count, SETTLE_FRAMES)
    before = task_time()
    browser.execute_async_script(count, frames)
    return (task_time() - before) * 1000 / frames


def screenshot(browser):
    canvas = browser.find_element("tag name", "canvas")
    return Image.open(io.BytesIO(canvas.screenshot_as_png)).convert("RGB")


def differing_pixels(first, second):
    if first.size != second.size:
        return None
    difference = ImageChops.difference(first, second).convert("L")
    return sum(1 for value in difference.getdata() if value)


def table(programs, frames, detail):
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
    print("| figure | " + " | ".join(p.name for p in programs) + " | " + " | ".join(ratio_titles) + " |")
    print("|---" * (1 + len(programs) + len(ratio_titles)) + "|")

    def row(title, value, form, ratios=True):
        values = [value(p) for p in programs]
        cells = [form(v) if v is not None else "" for v in values]
        for s, f in pairs:
            mine, baseline = value(s), value(f)
            cells.append("%.2f" % (mine / baseline) if ratios and mine is not None and baseline else "")
        print("| " + title + " | " + " | ".join(cells) + " |")

    rounds = len(programs[0].first_frames)
    print("| bytes of each file: html / (css / loader) / js / wasm | " + " | ".join(" / ".join("{:,}".format(p.bytes(name)) for name in p.files)
                                                    for p in programs) + " |" + " |" * len(ratio_titles))
    row("bytes of all its files", lambda p: sum(p.bytes(n) for n in p.files), "{:,}".format)
    row("the same, gzip-compressed", lambda p: p.gzipped(), "{:,}".format)
    row("first frame, ms from navigation (median of %d)" % rounds,
        lambda p: statistics.median(p.first_frames), "{:.1f}".format)
    row("the same, CPU throttled %d × (median of %d)" % (THROTTLE, len(programs[0].throttled)),
        lambda p: statistics.median(p.throttled), "{:.1f}".format)
    row("main-thread CPU before the first tick, ms (traced, median of %d)" % len(programs[0].before_tick),
        lambda p: statistics.median(p.before_tick), "{:.1f}".format)
    for title, _, _ in GROUPS + ((THE_REST, (), ()),):
        row("of its tasks' time: %s, ms" % title,
            lambda p, t=title: statistics.median(g[t] for g in p.groups), "{:.1f}".format)
    row("main-thread ms per animation frame (median of %d runs of %d frames)" % (len(programs[0].per_frame), frames),
        lambda p: statistics.median(p.per_frame), "{:.2f}".format)
    row("shader programs linked by the first frame", lambda p: p.programs, "{:d}".format, ratios=False)
    reference = next((p for p in programs if p.name == "reference"), None)
    if reference is not None and reference.picture is not None:
        row("pixels of the first frame that differ from the reference's",
            lambda p: differing_pixels(p.picture, reference.picture) if p.picture else None,
            "{:,}".format, ratios=False)

    if detail:
        for p in programs:
            print()
            print("%s: the main thread's time before the first tick by trace event (self time, ms, median)" % p.name)
            names = sorted(p.detail, key=lambda n: -statistics.median(p.detail[n]))
            for name in names[:15]:
                print("  %8.2f  %s" % (statistics.median(p.detail[name]), name))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=15, help="loads of each page per figure")
    parser.add_argument("--frames", type=int, default=600, help="animation frames per run of the frame figure")
    parser.add_argument("--frame-runs", type=int, default=5, help="runs of the frame figure per page")
    parser.add_argument("--detail", action="store_true", help="list the main thread's time by trace event")
    parser.add_argument("--pictures", metavar="FOLDER", help="save each page's first frame there as NAME.png")
    parser.add_argument("pages", nargs="+", metavar="NAME=PAGE.html")
    arguments = parser.parse_args()
    programs = [Program(*page.split("=", 1)) for page in arguments.pages]

    browser = start_browser()
    devtools = DevTools(browser.capabilities["goog:chromeOptions"]["debuggerAddress"])
    try:
        browser.execute_cdp_cmd("Network.enable", {})
        browser.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        browser.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": True})
        browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH})
        browser.execute_cdp_cmd("Performance.enable", {})
        for program in programs:  # the browser's own start-up, not counted
            load(browser, program)

        # The pictures, at the first ticks (the game held there), and the
        # shader programs linked by the first frame.
        for program in programs:
            load(browser, program)
            program.programs = browser.execute_script("return window.qxPrograms")
            if browser.execute_script("return typeof Module === 'object' && !!Module._qxTickCount"):
                hold_first_ticks(browser)
            program.picture = screenshot(browser)
            if arguments.pictures:
                os.makedirs(arguments.pictures, exist_ok=True)
                program.picture.save(os.path.join(arguments.pictures, program.name.replace(":", "-") + ".png"))

        alternately(programs, arguments.rounds, lambda p: p.first_frames.append(load(browser, p)))

        browser.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": THROTTLE})
        try:
            alternately(programs, arguments.rounds, lambda p: p.throttled.append(load(browser, p)))
        finally:
            browser.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})

        def traced(program):
            browser.get("about:blank")
            events = devtools.trace(lambda: load(browser, program))
            cpu, selves = main_thread_before_first_tick(events, program.url,
                                                        browser.execute_script("return window.qxFirstClear"))
            program.before_tick.append(cpu)
            program.groups.append(grouped(selves))
            for name, value in selves.items():
                program.detail.setdefault(name, []).append(value)
        alternately(programs, arguments.rounds, traced)
        for program in programs:  # a name missing from a load counts as none
            for values in program.detail.values():
                values.extend([0.0] * (len(program.before_tick) - len(values)))

        def frames(program):
            load(browser, program)
            program.per_frame.append(per_animation_frame(browser, arguments.frames))
        alternately(programs, arguments.frame_runs, frames)

        print("Headless Chromium %s, SwiftShader's WebGL; each page loaded alternately, cache and service"
              " workers bypassed." % browser.capabilities.get("browserVersion", "?"))
        print()
        table(programs, arguments.frames, arguments.detail)
    finally:
        devtools.close()
        quit_browser(browser)
        for program in programs:
            program.server.close()


if __name__ == "__main__":
    main()
