#!/usr/bin/env bash
# Remakes the web manifest's screenshots, share/web/screenshots/qx-narrow.png
# and qx-wide.png, from the page itself: built by scripts/web.sh, played in
# headless Chromium as a phone held upright (390 x 844) and sideways
# (844 x 390), with touch, at a density of 2, at its first ticks.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

"$QX_ROOT/scripts/web.sh"
QX_WEB_PAGE="$QX_ROOT/build/web" QX_SCREENSHOTS="$QX_ROOT/share/web/screenshots" \
    PYTHONPATH="$QX_ROOT/tests/web" /usr/bin/python3 - <<'PYTHON'
import os

import harness

server = harness.Server(harness.page_dir())
browser = harness.start_browser()
try:
    for name, width, height in (("narrow", 390, 844), ("wide", 844, 390)):
        browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                {"width": width, "height": height, "deviceScaleFactor": 2, "mobile": True})
        browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        browser.get(server.url)
        harness.hold_first_ticks(browser)
        harness.wait_for(lambda: browser.execute_script("return document.getElementById('status').textContent === ''"),
                         "the loading line gone")
        path = os.path.join(os.environ["QX_SCREENSHOTS"], "qx-%s.png" % name)
        browser.save_screenshot(path)
        print("wrote share/web/screenshots/qx-%s.png" % name)
finally:
    harness.quit_browser(browser)
    server.close()
PYTHON
