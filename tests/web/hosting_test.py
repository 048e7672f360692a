"""The page as hosts and portals serve it, in headless Chromium: under a
strict security policy of the site's and under its own alone; each thing a
policy may refuse it named in its line; its service worker keeping to the
game's own files, each copy on a site to its own cache; its manifest and
head; and the page and the portal's zip served from a folder below the
site's root. In every engine: the page and the zip in a sandboxed frame of
another site, with and without the same origin and CORS, and the policy
the page ships as each engine enforces it."""

import json
import os
import re
import shutil
import subprocess
import time

from PIL import Image
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import harness
import hosts
from harness import PageCase, wait_for

# A careful host's policy: only the site's own files, and its WebAssembly.
STRICT = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self'; "
          "connect-src 'self'; worker-src 'self'; manifest-src 'self'; object-src 'none'; base-uri 'none'")
TRUSTED_TYPES = "; require-trusted-types-for 'script'"

# Every refusal of a policy, as the page hears of it, from the page's start.
WATCH_VIOLATIONS = """
    window.qxViolations = [];
    document.addEventListener("securitypolicyviolation",
        e => window.qxViolations.push(e.violatedDirective + " " + e.blockedURI));"""

STOPPED = "Qx stopped because something went wrong"


def policy(text):
    return lambda path: {"Content-Security-Policy": text}


class HostingTest(PageCase):
    def setUp(self):
        self.watch = self.browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                                  {"source": WATCH_VIOLATIONS})["identifier"]
        self.addCleanup(self.browser.execute_cdp_cmd, "Page.removeScriptToEvaluateOnNewDocument",
                        {"identifier": self.watch})

    def violations(self):
        return self.script("return window.qxViolations")

    def plays(self, what):
        """The game on the canvas in view (of the page or its frame) takes
        ten Rights and shows the ball moved by them."""
        wait_for(lambda: self.ticks() > 2, "the first ticks " + what)
        self.wait_for_frame(lambda v: v.ball_at(0.0, 1.0, 0.6), "the ball at the start " + what)
        ActionChains(self.browser).click(self.canvas).perform()
        self.press(Keys.ARROW_RIGHT, 10)
        self.wait_for_frame(lambda v: v.ball_at(1.0, 1.0, 0.6), "the ball moved right " + what)

    def failure_line(self):
        return wait_for(lambda: self.script("return window.qxError") and self.status(), "a failure line")

    def worker_in_charge(self):
        wait_for(lambda: self.script("return !!navigator.serviceWorker.controller"), "the service worker in charge")

    def test_the_page_and_the_zip_play_under_a_strict_policy(self):
        _, site = hosts.site_folder(self)
        _, portal = hosts.portal_folder(self)
        cases = (
            ("the page under the site's policy", site, "/qx.html", STRICT),
            ("the page under the site's policy with Trusted Types", site, "/qx.html", STRICT + TRUSTED_TYPES),
            ("the page under its own policy alone", site, "/qx.html", None),
            ("the zip under the site's policy", portal, "/index.html", STRICT + TRUSTED_TYPES),
        )
        for what, folder, page, text in cases:
            with self.subTest(what):
                served = hosts.host(self, folder, policy(text) if text else None)
                self.open_page(served.origin + page)
                self.plays(what)
                # Kept for playing offline: the worker's registration passes
                # the policy too, Trusted Types and all.
                self.worker_in_charge()
                self.assertEqual(self.violations(), [])
                self.assertIsNone(self.script("return window.qxError"))
                self.assertEqual(self.status(), "")
                self.assertEqual([entry for entry in self.console() if entry["level"] == "SEVERE"], [])

    def test_the_page_ships_a_policy_as_strict_as_it_plays_under(self):
        with open(os.path.join(harness.page_dir(), "qx.html")) as page:
            html = page.read()
        # No inline style, event handler or script.
        self.assertNotIn("<style", html)
        self.assertIsNone(re.search(r"<[^>]*\s(style|on[a-z]+)\s*=", html))
        self.assertEqual(html.count("<script"), html.count("<script src="))
        # The policy in two parts: the markup's, and the sources the loader
        # adds before it fetches anything.
        meta = html.split('http-equiv="Content-Security-Policy" content="')[1].split('"')[0]
        with open(os.path.join(harness.page_dir(), "qx-loader.js")) as loader:
            sources = re.search(r'"(default-src [^"]*)"', loader.read()).group(1)
        directives = dict((part.split()[0], part.split()[1:]) for part in (meta + "; " + sources).split("; "))
        self.assertEqual(sorted(directives), sorted(["default-src", "script-src", "style-src", "img-src", "connect-src",
                                                     "worker-src", "manifest-src", "base-uri", "form-action",
                                                     "require-trusted-types-for", "trusted-types"]))
        self.assertEqual(directives["default-src"], ["'none'"])
        self.assertEqual(directives["script-src"], ["'self'", "'wasm-unsafe-eval'"])
        self.assertEqual(directives["require-trusted-types-for"], ["'script'"])
        for name, sources in directives.items():
            for source in sources:
                self.assertNotIn(source, ("'unsafe-inline'", "'unsafe-eval'", "*", "data:", "blob:"), name)

    def test_each_thing_a_policy_blocks_is_named(self):
        # Each case's policy is the strict one with one thing taken away.
        def without(directive, sources):
            parts = [part for part in STRICT.split("; ") if not part.startswith(directive + " ")]
            return "; ".join(parts + [directive + " " + sources])

        cases = (
            ("the WebAssembly's compiling", lambda origin: without("script-src", "'self'"),
             ("security policy", "WebAssembly"), True),
            ("the WebAssembly's fetch", lambda origin: without("connect-src", "'none'"),
             ("security policy", "qx.wasm"), True),
            ("the script", lambda origin: without("script-src", "'wasm-unsafe-eval' %s/qx-loader.js" % origin),
             ("security policy", "qx.js"), True),
            ("the worker", lambda origin: without("worker-src", "'none'"),
             ("security policy", "offline"), False),
            ("the worker's trusted address", lambda origin: STRICT + TRUSTED_TYPES + "; trusted-types other",
             ("security policy", "offline"), False),
        )
        _, folder = hosts.site_folder(self)
        for what, text, words, fatal in cases:
            with self.subTest(what):
                served = hosts.host(self, folder)
                served.headers = policy(text(served.origin))
                self.open_page(served.origin + "/qx.html")
                if fatal:
                    status = self.failure_line()
                    self.assertEqual(self.browser.find_element("id", "status").get_attribute("class"), "error")
                    self.assertEqual(self.ticks(), 0)
                    self.assertFalse(self.browser.find_element("id", "overlay").is_displayed())
                else:
                    # The game plays on without what was refused, and says so.
                    status = wait_for(lambda: "offline" in self.status() and self.status(), "the line on the worker")
                    self.plays(what)
                    self.assertIsNone(self.script("return window.qxError"))
                    self.assertEqual(self.browser.find_element("id", "status").get_attribute("class"), "")
                self.assertEqual(len(status.splitlines()), 1, status)
                for word in words:
                    self.assertIn(word, status)
                for word in ("damaged", "connection", "went wrong"):
                    self.assertNotIn(word, status)

    def test_the_worker_answers_only_for_the_games_files(self):
        _, folder = hosts.site_folder(self)
        other = os.path.join(folder, "other.html")
        notes = os.path.join(folder, "notes.txt")

        def write(path, text):
            # Each version a minute newer than the last, so that the server
            # does not answer "not modified" to a browser that asks.
            stamp = os.path.getmtime(path) + 60 if os.path.exists(path) else time.time()
            with open(path, "w") as out:
                out.write(text)
            os.utime(path, (stamp, stamp))
        write(other, "<!doctype html><title>Other</title><p id=version>1</p>")
        write(notes, "first")
        # The browser asks the server again each time, so that what comes
        # stale can only have come from the worker.
        served = hosts.host(self, folder, lambda path: {"Cache-Control": "no-cache"})
        self.open_page(served.origin + "/qx.html")
        wait_for(lambda: self.ticks() > 2, "the first ticks")
        self.worker_in_charge()

        def fetched(path):
            return self.browser.execute_async_script(
                "fetch(arguments[0]).then(r => r.text()).then(arguments[1])", path)

        # Another page and another file of the folder, changed on the
        # server, come fresh; so does one of the game's files with a query.
        self.browser.get(served.origin + "/other.html")
        self.assertEqual(self.browser.find_element("id", "version").text, "1")
        write(other, "<!doctype html><title>Other</title><p id=version>2</p>")
        asked = len(served.asked_for("/other.html"))
        self.browser.get(served.origin + "/other.html")
        self.assertEqual(self.browser.find_element("id", "version").text, "2")
        self.assertEqual(len(served.asked_for("/other.html")), asked + 1)
        self.assertEqual(fetched("notes.txt"), "first")
        write(notes, "second")
        self.assertEqual(fetched("notes.txt"), "second")
        asked = len(served.asked_for("/qx.js"))
        fetched("qx.js?fresh=1")
        self.assertEqual(len(served.asked_for("/qx.js")), asked + 1)

        # The game's page and its files come from the cache, the page with a
        # query too.
        served.requests.clear()
        self.open_page(served.origin + "/qx.html?from=portal")
        wait_for(lambda: self.ticks() > 2, "the first ticks from the cache")
        for name in ("qx.html", "qx.css", "qx-loader.js", "qx.js", "qx.wasm"):
            self.assertEqual(served.asked_for("/" + name), [], name)

    def test_the_manifest_and_the_head(self):
        served = hosts.host(self, hosts.site_folder(self)[1])
        self.open_page(served.origin + "/qx.html")
        wait_for(lambda: self.ticks() > 2, "the first ticks")
        self.worker_in_charge()
        self.assertEqual(self.browser.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"], [])
        self.assertEqual(self.browser.execute_cdp_cmd("Page.getAppManifest", {})["errors"], [])
        description = self.script("return document.querySelector('meta[name=description]').content")
        self.assertGreater(len(description), 40)
        self.assertEqual(self.script("return [...document.querySelectorAll('h1')].map(h => h.textContent)"), ["Qx"])

        with open(os.path.join(harness.page_dir(), "qx.webmanifest")) as site_file:
            site = json.load(site_file)
        portal_folder = hosts.portal_folder(self)[1]
        with open(os.path.join(portal_folder, "qx.webmanifest")) as portal_file:
            portal = json.load(portal_file)
        for manifest, page, folder in ((site, "qx.html", harness.page_dir()), (portal, "index.html", portal_folder)):
            with self.subTest(page=page):
                self.assertEqual(manifest["start_url"], page)
                self.assertEqual(manifest["scope"], "./")
                self.assertEqual(manifest["categories"], ["games"])
                self.assertGreater(len(manifest["description"]), 40)
                self.assertNotIn("orientation", manifest)
                maskable = [icon for icon in manifest["icons"] if icon["purpose"] == "maskable"]
                self.assertEqual(len(maskable), 1)
                self.assertEqual(self.image_size(folder, maskable[0]), (512, 512))
                self.assertEqual(sorted(shot["form_factor"] for shot in manifest["screenshots"]), ["narrow", "wide"])
                for image in manifest["icons"] + manifest["screenshots"]:
                    width, height = self.image_size(folder, image)
                    self.assertEqual(image["sizes"], "%dx%d" % (width, height), image["src"])
                    wide = width > height
                    self.assertEqual(wide, image.get("form_factor") == "wide", image["src"])
        # No id: each copy is the app its start_url names, the page's folder
        # with it, so that two copies on one site are two apps.
        self.assertNotIn("id", site)
        self.assertNotIn("id", portal)
        self.assertEqual({key: value for key, value in site.items() if key != "start_url"},
                         {key: value for key, value in portal.items() if key != "start_url"})

        # The maskable icon's corners are the page's background, and the
        # icon's own tile lies within the safe circle, 40 % of the side
        # about the centre.
        icon = Image.open(os.path.join(harness.page_dir(), maskable[0]["src"])).convert("RGB")
        pixels = icon.load()
        background = pixels[0, 0]
        self.assertEqual(background, (0x20, 0x20, 0x20))
        for y in range(0, 512, 4):
            for x in range(0, 512, 4):
                if pixels[x, y] != background:
                    self.assertLessEqual(((x - 255.5) ** 2 + (y - 255.5) ** 2) ** 0.5, 0.4 * 512, (x, y))

    def image_size(self, folder, image):
        with Image.open(os.path.join(folder, image["src"])) as picture:
            return picture.size

    def test_the_page_and_the_zip_play_from_a_folder_below_the_sites_root(self):
        cases = (("the page", hosts.site_folder, "qx.html"), ("the zip", hosts.portal_folder, "index.html"))
        for what, unpack, page in cases:
            with self.subTest(what):
                root, _ = unpack(self, "games/qx")
                served = hosts.host(self, root)
                self.open_page(served.origin + "/games/qx/" + page)
                self.plays("from the folder")
                self.worker_in_charge()
                scope = self.browser.execute_async_script(
                    "navigator.serviceWorker.ready.then(r => arguments[0](r.scope))")
                self.assertEqual(scope, served.origin + "/games/qx/")
                start = self.browser.execute_async_script("""
                    const done = arguments[0];
                    const link = document.querySelector("link[rel=manifest]").href;
                    fetch(link).then(r => r.json()).then(m => done(new URL(m.start_url, link).href));""")
                self.assertEqual(start, served.origin + "/games/qx/" + page)
                outside = [path for _, path, _ in served.requests if not path.startswith("/games/qx/")]
                self.assertEqual(outside, [], "asked for outside the game's folder")


class CopiesTest(PageCase):
    """Copies of the game on one site and a full storage, in Chromium with
    its GPU process: without it, Chromium never finishes updating a worker,
    and a copy's new build could never take over."""

    gpu_process = True

    def worker_in_charge(self):
        wait_for(lambda: self.script("return !!navigator.serviceWorker.controller"), "the service worker in charge")

    def test_each_copy_on_a_site_keeps_its_own_cache(self):
        # The page at /a/qx.html and the zip at /b/index.html on one site.
        root, folder_a = hosts.site_folder(self, "a")
        folder_b = os.path.join(root, "b")
        shutil.copytree(hosts.portal_folder(self)[1], folder_b)
        served = hosts.host(self, root)

        def caches():
            return self.browser.execute_async_script("caches.keys().then(names => arguments[0](names.sort()))")

        self.open_page(served.origin + "/a/qx.html")
        wait_for(lambda: self.ticks() > 2, "the first ticks of /a/")
        self.worker_in_charge()
        first = wait_for(caches, "the cache of /a/")
        self.open_page(served.origin + "/b/index.html")
        wait_for(lambda: self.ticks() > 2, "the first ticks of /b/")
        self.worker_in_charge()
        both = wait_for(lambda: (lambda names: names if len(names) == 2 else None)(caches()), "the two caches")
        self.assertTrue(set(first) < set(both))
        # A new build of /b/ takes over its own cache and leaves /a/'s.
        with open(os.path.join(folder_b, "index.html")) as page:
            html = page.read()
        with open(os.path.join(folder_b, "index.html"), "w") as page:
            page.write(html.replace("</title>", '</title>\n<meta name="qx-rebuilt" content="yes">', 1))
        subprocess.run(["cmake", "-DPAGE_DIR=" + folder_b, "-DPAGE=index.html",
                        "-DSOURCE_DIR=" + os.path.join(harness.REPO, "share/web"),
                        "-P", os.path.join(harness.REPO, "cmake/web_offline.cmake")], check=True)
        # Dated a minute on, so that the server, whose dates are of the
        # second, does not answer "not modified" for a file rewritten within
        # the second it was first served.
        for name in ("index.html", "qx-sw.js", "qx.webmanifest"):
            stamp = os.path.getmtime(os.path.join(folder_b, name)) + 60
            os.utime(os.path.join(folder_b, name), (stamp, stamp))
        self.open_page(served.origin + "/b/index.html")
        wait_for(lambda: (lambda names: len(names) == 2 and names != both)(caches()), "the new build's cache of /b/")
        self.assertTrue(set(first) < set(caches()))
        self.open_page(served.origin + "/a/qx.html")
        wait_for(lambda: self.ticks() > 2, "the first ticks of /a/ again")
        self.assertEqual(served.asked_for("/a/qx.wasm")[1:], [], "/a/ was not kept")

    def test_a_full_storage_leaves_no_cache_and_no_word(self):
        served = hosts.host(self, hosts.site_folder(self)[1])
        self.browser.execute_cdp_cmd("Storage.overrideQuotaForOrigin", {"origin": served.origin, "quotaSize": 1000})
        self.addCleanup(self.browser.execute_cdp_cmd, "Storage.overrideQuotaForOrigin", {"origin": served.origin})
        self.open_page(served.origin + "/qx.html")
        wait_for(lambda: self.ticks() > 2, "the first ticks")
        # The worker's install fails on the quota and leaves nothing behind:
        # once its script has been asked for, its registration goes with it.
        wait_for(lambda: any(path == "/qx-sw.js" for _, path, _ in served.requests), "the worker asked for")
        wait_for(lambda: self.browser.execute_async_script("""
            const done = arguments[0];
            navigator.serviceWorker.getRegistration().then(r => done(!r));"""), "the failed worker gone")
        self.assertEqual(self.browser.execute_async_script("caches.keys().then(arguments[0])"), [])
        self.assertEqual(self.status(), "")
        self.assertIsNone(self.script("return window.qxError"))


class FramedTest(PageCase):
    """The page and the zip in another site's frames, and the page's own
    policy as the engine enforces it; in every engine."""

    def plays(self, what):
        # WebKit gives a frame the focus only on a click in it: the game is
        # clicked first, so that no "Click to play" dims it.
        wait_for(lambda: self.ticks() > 2, "the first ticks " + what)
        self.click("#canvas")
        self.wait_for_frame(lambda v: v.ball_at(0.0, 1.0, 0.6), "the ball at the start " + what)
        self.press(Keys.ARROW_RIGHT, 10)
        self.wait_for_frame(lambda v: v.ball_at(1.0, 1.0, 0.6), "the ball moved right " + what)

    def framed(self, game, page, attributes):
        """Opens a page of another site holding `page` of the `game` server in
        a frame with `attributes`, and enters the frame."""
        frame_page = hosts.site_folder(self)[0]
        with open(os.path.join(frame_page, "portal.html"), "w") as host:
            host.write('<!doctype html><title>Portal</title><link rel="icon" href="data:,"><p>A portal</p>'
                       '<iframe id="game" src="%s/%s" width="640" height="780" %s></iframe>'
                       % (game.origin, page, attributes))
        site = hosts.host(self, frame_page)
        self.console()
        self.driver.get(site.origin + "/portal.html")
        wait_for(lambda: self.script("return !!document.getElementById('game')"), "the frame")
        self.driver.enter_frame("#game")
        self.addCleanup(self.driver.leave_frame)
        wait_for(self.canvas_in_page, "the canvas in the frame")

    def test_a_sandboxed_frame_plays_or_says_why(self):
        copies = (("the page", hosts.site_folder, "qx.html"), ("the zip", hosts.portal_folder, "index.html"))
        cases = (
            ("allow-scripts", False, "says"),
            ("allow-scripts", True, "plays"),
            ("allow-scripts allow-same-origin", False, "plays"),
            ("allow-scripts allow-same-origin", True, "plays"),
        )
        for what, unpack, page in copies:
            folder = unpack(self)[1]
            for sandbox, cors, outcome in cases:
                with self.subTest(what, sandbox=sandbox, cors=cors):
                    game = hosts.host(self, folder,
                                      (lambda path: {"Access-Control-Allow-Origin": "*"}) if cors else None)
                    self.framed(game, page, 'sandbox="%s"' % sandbox)
                    try:
                        if outcome == "plays":
                            self.plays("in the frame")
                            # Past the ticks where a worker refused would have
                            # shown up, the game still plays and nothing failed.
                            wait_for(lambda: self.ticks() > 200, "200 ticks in the frame")
                            self.assertEqual(self.status(), "")
                            self.save(self.driver.view_picture(), "framed-%s-%s%s.png" % (
                                page.split(".")[0], sandbox.replace(" ", "-"), "-cors" if cors else ""))
                            # In another site's frame the game is not kept for
                            # offline play: no worker, so no storage to refuse.
                            self.assertIsNone(self.script("""
                                try { return navigator.serviceWorker.controller; } catch (e) { return null; }"""))
                            self.assertEqual(self.async_script("""
                                const done = arguments[0];
                                try { navigator.serviceWorker.getRegistrations().then(r => done(r.length), () => done(0)); }
                                catch (e) { done(0); }"""), 0)
                            self.assert_console_clean()
                        else:
                            status = wait_for(lambda: self.script("return window.qxError") and self.status(),
                                              "a failure line")
                            for word in ("frame", "same origin", "CORS"):
                                self.assertIn(word, status)
                            self.assertNotIn("connection failed", status)
                    finally:
                        self.driver.leave_frame()

    def test_the_policy_the_page_ships_is_enforced(self):
        # Each thing the page's own policy refuses, tried once the game
        # plays, with no policy of the site's: what the engine refused, by
        # the directive it names (the -elem of some engines' names left out).
        self.open_page()
        self.wait_for_first_tick()
        refused = self.async_script("""
            const done = arguments[0];
            const seen = new Set();
            document.addEventListener("securitypolicyviolation",
                e => seen.add((e.effectiveDirective || e.violatedDirective).split(" ")[0].replace(/-elem$/, "")));
            const other = "http://localhost:1";
            const tries = [
                () => { const l = document.createElement("link"); l.rel = "stylesheet"; l.href = other + "/x.css";
                        document.head.append(l); },
                () => { const i = new Image(); i.src = other + "/x.png"; },
                () => { fetch(other + "/x").catch(() => {}); },
                () => { new FontFace("Other", "url(" + other + "/x.woff)").load().catch(() => {}); },
                () => { const b = document.createElement("base"); b.href = other + "/"; document.head.append(b); },
                () => { const s = document.createElement("script"); s.src = other + "/x.js"; document.body.append(s); },
            ];
            tries.forEach(t => { try { t(); } catch (e) {} });
            // The reports come as tasks after each refusal.
            const until = performance.now() + 5000;
            (function wait() {
                if (seen.size >= tries.length || performance.now() > until) done([...seen].sort());
                else setTimeout(wait, 50);
            })();""")
        print("\n%s: the page's own policy refused %s" % (self.engine, ", ".join(refused)))
        self.assertEqual(refused, sorted(["style-src", "img-src", "connect-src", "font-src", "base-uri",
                                          "require-trusted-types-for"]))
        # The game plays on: nothing failed.
        self.assertIsNone(self.script("return window.qxError === undefined ? null : String(window.qxError)"))


harness.in_every_engine(FramedTest, globals())


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
