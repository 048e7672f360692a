"""The page checked by axe-core (the version pinned in scripts/web-tools/,
installed under build/web-tools/ by scripts/web.sh) in headless Chromium, in
each state a player meets: loading, the first frame with focus and without
it (the overlay), after Esc, a phone's screen with touch, held upright and
sideways, and a failure line. No rule may be broken, those in axe's
experimental set that bear on the page's buttons included."""

import os

from selenium.webdriver.common.keys import Keys

import harness
import hosts
from harness import PageCase, wait_for

AXE = os.path.join(harness.REPO, "build", "web-tools", "node_modules", "axe-core", "axe.min.js")

# Beside axe's default rules: a button's accessible name holds its visible label.
EXTRA_RULES = {"label-content-name-mismatch": {"enabled": True}}


class AccessibilityTest(PageCase):
    def violations(self):
        with open(AXE) as axe:
            self.script(axe.read())
        found = self.browser.execute_async_script("""
            const [rules, done] = arguments;
            axe.run(document, {rules: rules}).then(
                results => done(results.violations.map(v => [v.id, v.help, v.nodes.map(n => n.target.join(" "))])),
                problem => done([["axe failed", String(problem), []]]));""", EXTRA_RULES)
        return found

    def assert_no_violation(self, state):
        found = self.violations()
        self.assertEqual(found, [], state)
        print("\naxe-core: no violation %s" % state)

    def test_loading(self):
        with self.browser_not_waiting_for_load(), \
                harness.slow_connection(self.browser, latency_ms=1000, bytes_per_second=20 * 1024):
            self.open_page()
            wait_for(lambda: self.browser.find_elements("id", "status") and self.status().startswith("Loading"),
                     "the loading line")
            self.assert_no_violation("while loading")

    def test_playing_with_and_without_focus_and_after_esc(self):
        self.open_page()
        self.wait_for_first_tick()
        self.assert_no_violation("at the first frame, the canvas with focus")
        self.script("document.activeElement.blur()")
        self.assertTrue(self.browser.find_element("id", "overlay").is_displayed())
        self.assert_no_violation("without focus, the overlay shown")
        self.canvas.click()
        self.press(Keys.ESCAPE)
        wait_for(lambda: self.script("return window.qxExitCode") is not None, "the game's end")
        self.assert_no_violation("after Esc")

    def test_phone_screens_with_touch(self):
        for width, height in ((360, 640), (844, 390)):
            with self.subTest(width=width, height=height):
                self.emulate(width, height, True)
                self.open_page()
                self.wait_for_first_tick()
                self.assertTrue(self.browser.find_element("id", "qx-touch").is_displayed())
                self.assert_no_violation("at %d x %d with touch" % (width, height))

    def test_a_failure_line(self):
        server = hosts.changed_copy(self, lambda folder: os.remove(os.path.join(folder, "qx.wasm")))
        self.open_page(server.url)
        wait_for(lambda: self.script("return window.qxError"), "the failure line")
        self.assert_no_violation("with a failure line")


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
