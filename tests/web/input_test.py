"""What reaches the game on the web and what does not, in headless
Chromium: keys held with Ctrl, Alt or Meta stay the browser's, a gamepad's
stick presses an arrow only past its dead zone, and "Click to play" is
offered only while the game plays."""

import os
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import hosts
from harness import PageCase, TICKS, wait_for

# The game's presses from the page's devices, recorded as they are made. The
# runtime may put the function anew on Module once it is first called: the
# recording stays in front of whichever it puts there.
RECORD_PRESSES = """
    window.qxPresses = [];
    for (const name of ["_qxPressKey", "_qxPressSpecialKey"]) {
        let press = Module[name];
        const recorded = code => { window.qxPresses.push(code); return press(code); };
        Object.defineProperty(Module, name, {get: () => recorded, set: given => { press = given; }});
    }"""

# A pad of the standard mapping, as the Gamepad API gives it, at rest.
PAD = """
    window.testPad = {index: 0, id: "Test pad", connected: true, mapping: "standard",
                      axes: [0, 0, 0, 0], timestamp: 0,
                      buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}))};
    navigator.getGamepads = () => [window.testPad];"""

# The game's codes of the arrows.
LEFT, UP, RIGHT, DOWN = 100, 101, 102, 103


class InputTest(PageCase):
    def test_keys_held_with_ctrl_alt_or_meta_do_not_reach_the_game(self):
        self.open_page()
        self.wait_for_first_tick()
        # With the loop paused, a key that reaches the game shows as a tick:
        # its handler asks for a frame.
        self.script("Module.pauseMainLoop()")
        self.record_keys()
        before = self.ticks()
        for modifier in (Keys.CONTROL, Keys.ALT, Keys.META):
            for key in (Keys.ARROW_RIGHT, Keys.ARROW_DOWN, Keys.ARROW_UP, Keys.SPACE):
                ActionChains(self.browser).key_down(modifier).send_keys(key).key_up(modifier).perform()
        self.animation_frames(10)
        self.assertEqual(self.ticks(), before, "a key held with a modifier reached the game")
        seen = [key for key, _, prevented in self.keys_seen() if key not in ("Control", "Alt", "Meta")]
        self.assertEqual(len(seen), 12)
        self.assertFalse(any(prevented for _, _, prevented in self.keys_seen()),
                         "a modified key was kept from the browser")
        # The same key alone does reach it.
        self.press(Keys.ARROW_RIGHT)
        wait_for(lambda: self.ticks() > before, "the tick a plain Right asks for")
        self.script("Module.resumeMainLoop()")

    def test_the_sticks_dead_zone(self):
        # The stick presses an arrow once it leans more than half its travel.
        identifier = self.browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": PAD})
        self.addCleanup(self.browser.execute_cdp_cmd, "Page.removeScriptToEvaluateOnNewDocument", identifier)
        self.open_page()
        self.wait_for_first_tick()
        wait_for(lambda: self.script("""
            window.dispatchEvent(new Event("gamepadconnected"));
            return !document.getElementById("qx-pad").hidden;"""), "the pad seen")
        self.script(RECORD_PRESSES)
        cases = (
            (0, 0.45, []), (0, 0.5, []), (0, 0.55, [RIGHT]), (0, -0.5, []), (0, -0.55, [LEFT]),
            (1, 0.45, []), (1, 0.5, []), (1, 0.55, [DOWN]), (1, -0.45, []), (1, -0.55, [UP]),
        )
        for axis, value, pressed in cases:
            with self.subTest(axis=axis, value=value):
                self.script("window.qxPresses = []; testPad.axes[arguments[0]] = arguments[1]", axis, value)
                # Well within the half second before a held arrow repeats.
                self.animation_frames(5)
                self.script("testPad.axes[arguments[0]] = 0", axis)
                self.animation_frames(2)
                self.assertEqual(self.script("return window.qxPresses"), pressed)

    def test_click_to_play_only_while_the_game_plays(self):
        overlay = lambda: self.browser.find_element("id", "overlay").is_displayed()

        def blur():
            self.script("document.activeElement.blur()")
            self.assertEqual(self.script("return document.activeElement"), self.browser.find_element("tag name", "body"))

        self.open_page()
        self.wait_for_first_tick()
        blur()
        self.assertTrue(overlay(), "no Click to play while the game plays without focus")
        ActionChains(self.browser).click(self.canvas).perform()
        self.assertFalse(overlay())

        # After Esc.
        self.press(Keys.ESCAPE)
        wait_for(lambda: self.script("return window.qxExitCode") is not None, "the game's end")
        blur()
        self.assertFalse(overlay(), "Click to play offered after the game's end")

        # After a failure line.
        server = hosts.changed_copy(self, lambda folder: os.remove(os.path.join(folder, "qx.wasm")))
        self.open_page(server.url)
        wait_for(lambda: self.script("return window.qxError"), "the failure line")
        blur()
        self.assertFalse(overlay(), "Click to play offered after a failure")
        self.assertEqual(self.script("return %s" % TICKS), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
