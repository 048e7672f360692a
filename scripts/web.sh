#!/usr/bin/env bash
# The web version: installs what it needs, builds the game with emscripten
# into build/web/ (qx.html, qx.js, qx.wasm), then
#   scripts/web.sh            stops there;
#   scripts/web.sh --serve    serves build/web/ on 127.0.0.1 and prints the address;
#   scripts/web.sh --test     runs the page's tests (tests/web/*_test.py) in headless
#                             Chromium; more arguments go to Python's unittest,
#                             e.g. -k escape for the tests whose names hold "escape".
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

usage() {
    echo "usage: scripts/web.sh [--serve | --test [unittest arguments]]" >&2
    exit 2
}
mode=${1:-}
shift || true
case $mode in
"" | --serve) [[ $# -eq 0 ]] || usage ;;
--test) ;;
*) usage ;;
esac

qx_require_packages cmake ninja-build "${QX_WEB_PACKAGES[@]}"
# emscripten's optimiser runs on Node.js with Debian's node-acorn, which a
# Node.js from elsewhere does not look for where Debian keeps it.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# emscripten itself runs on Debian's python3 too.
export EMSDK_PYTHON=/usr/bin/python3
page="$QX_ROOT/build/web"
build="$QX_ROOT/build/web-build"
emcmake cmake -S "$QX_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQX_WARNINGS_AS_ERRORS=ON \
    -DQX_WEB_OUTPUT_DIR="$page" >/dev/null
cmake --build "$build"
echo "built $page/qx.html"

# Debian's own python3, which has Debian's Selenium, whatever comes first on PATH.
python=/usr/bin/python3
case $mode in
--serve)
    port=${QX_WEB_PORT:-8600}
    echo "Open http://127.0.0.1:$port/qx.html (Ctrl+C stops the server)"
    exec "$python" -m http.server --bind 127.0.0.1 --directory "$page" "$port"
    ;;
--test)
    QX_WEB_PAGE="$page" "$python" -m unittest discover --start-directory "$QX_ROOT/tests/web" \
        --pattern '*_test.py' --verbose "$@"
    ;;
esac
