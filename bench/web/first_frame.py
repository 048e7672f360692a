"""The web page's cost against its floor: the bytes of the page (html, js
and wasm) and the time to its first frame in headless Chromium, beside a
bare page built with the same toolkit and options whose display callback
only clears and swaps. Then the first frame over a slow link, with the files
served as they are and compressed.

    first_frame.py PAGE_DIR BARE_DIR [ROUNDS]

Each load starts with the browser's cache and service workers out of the
way, so that every one fetches and compiles everything. The first frame is
drawn when the task of the first tick ends (its clearing of the canvas marks
that tick): the page's start-up, the game's and the toolkit's, and the
drawing of that frame, shader building and all.
"""

import gzip
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "tests", "web"))
from harness import Server, quit_browser, start_browser, wait_for  # noqa: E402

PAGE_FILES = ("qx.html", "qx.js", "qx.wasm")
BARE_FILES = ("bare.html", "bare.js", "bare.wasm")
SLOW_LINK_BITS = 1.5e6  # a slow mobile link, in bits a second
SLOW_ROUNDS = 5

# Marks the end of the task that first clears a WebGL canvas.
WATCH = """
(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function () {
        const context = getContext.apply(this, arguments);
        if (context && context.clear && !context.qxWatched) {
            context.qxWatched = true;
            const clear = context.clear;
            context.clear = function () {
                clear.apply(this, arguments);
                if (window.qxFirstClear === undefined) {
                    window.qxFirstClear = performance.now();
                    setTimeout(() => { window.qxFirstFrame = performance.now(); }, 0);
                }
            };
        }
        return context;
    };
})();
"""


def first_frame(browser, url):
    """When the first frame was drawn, in milliseconds from the start of loading."""
    browser.get("about:blank")
    browser.get(url)
    return wait_for(lambda: browser.execute_script("return window.qxFirstFrame"), "the first frame of " + url)


def size(folder, names):
    return sum(os.path.getsize(os.path.join(folder, name)) for name in names)


def compressed(folder, names):
    total = 0
    for name in names:
        with open(os.path.join(folder, name), "rb") as source:
            total += len(gzip.compress(source.read(), compresslevel=6, mtime=0))
    return total


def main():
    page, bare = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 11
    page_site, bare_site, gzip_site = Server(page), Server(bare), Server(page, compress=True)
    browser = start_browser()
    try:
        browser.execute_cdp_cmd("Network.enable", {})
        browser.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        browser.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": True})
        browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH})
        page_url, bare_url = page_site.origin + "/qx.html", bare_site.origin + "/bare.html"
        first_frame(browser, page_url)  # the browser's own start-up, not counted
        first_frame(browser, bare_url)
        page_times, bare_times = [], []
        for n in range(rounds):
            # Alternating, and in turn first, so that neither gains from order.
            order = ((page_url, page_times), (bare_url, bare_times))
            for url, times in order if n % 2 == 0 else reversed(order):
                times.append(first_frame(browser, url))

        page_bytes, bare_bytes = size(page, PAGE_FILES), size(bare, BARE_FILES)
        print("== the page against a bare page with the same toolkit and options (headless Chromium %s)"
              % browser.capabilities.get("browserVersion", "?"))
        print("%-34s %12s %12s %7s" % ("", "page", "bare page", "ratio"))
        for name, (mine, floor) in zip(("html", "js", "wasm"), zip(PAGE_FILES, BARE_FILES)):
            print("%-34s %12d %12d" % (name + " bytes", size(page, (mine,)), size(bare, (floor,))))
        print("%-34s %12d %12d %7.2f" % ("html + js + wasm bytes", page_bytes, bare_bytes, page_bytes / bare_bytes))
        print("%-34s %12d %12d %7.2f" % ("the same, gzip-compressed", compressed(page, PAGE_FILES),
                                          compressed(bare, BARE_FILES),
                                          compressed(page, PAGE_FILES) / compressed(bare, BARE_FILES)))
        page_median, bare_median = statistics.median(page_times), statistics.median(bare_times)
        print("%-34s %10.1f ms %9.1f ms %7.2f" % ("first frame, median of %d" % rounds, page_median, bare_median,
                                                  page_median / bare_median))
        print("%-34s %10.1f ms %9.1f ms" % ("first frame, fastest", min(page_times), min(bare_times)))

        # A slow link: the bytes on the wire decide.
        browser.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 0, "downloadThroughput": SLOW_LINK_BITS / 8, "uploadThroughput": -1})
        plain, packed = [], []
        for _ in range(SLOW_ROUNDS):
            plain.append(first_frame(browser, page_url))
            packed.append(first_frame(browser, gzip_site.origin + "/qx.html"))
        print()
        print("== the page's first frame over a %.1f Mbit/s link, median of %d" % (SLOW_LINK_BITS / 1e6, SLOW_ROUNDS))
        print("%-34s %10.2f s" % ("served as it is", statistics.median(plain) / 1000))
        print("%-34s %10.2f s" % ("served gzip-compressed", statistics.median(packed) / 1000))
    finally:
        quit_browser(browser)
        for site in (page_site, bare_site, gzip_site):
            site.close()


if __name__ == "__main__":
    main()
