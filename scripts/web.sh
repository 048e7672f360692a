#!/usr/bin/env bash
# The web version: installs what it needs, builds the page with emscripten
# into build/web/ (the files cmake/web_files.cmake names), then
#   scripts/web.sh            stops there;
#   scripts/web.sh --serve    serves build/web/ on 127.0.0.1 and prints the address;
#   scripts/web.sh --zip      makes build/web/qx-VERSION-web.zip for game portals;
#   scripts/web.sh --bench    prints the page's bytes, paints, first frame,
#                             start-up and frame cost against a reference page
#                             (the game's drawing alone) and a bare page (clear
#                             and swap), built with the same options, in
#                             Chromium and Firefox: a Markdown table for each;
#                             more arguments go to bench/web/compare.py, e.g.
#                             --detail for where the main thread's time goes.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

usage() {
    echo "usage: scripts/web.sh [--serve | --zip | --bench [benchmark arguments]]" >&2
    exit 2
}
mode=${1:-}
shift || true
case $mode in
"" | --serve | --zip) [[ $# -eq 0 ]] || usage ;;
--bench) ;;
*) usage ;;
esac

qx_require_packages "${QX_WEB_PACKAGES[@]}"
# The benchmark loads the pages in the browsers the tests use.
[ "$mode" != --bench ] || qx_require_packages "${QX_WEB_TEST_PACKAGES[@]}"
qx_reproducible_environment
# npm comes with the machine's Node.js where that is not Debian's own.
command -v npm >/dev/null 2>&1 || qx_require_packages npm
# emscripten's optimiser runs on Node.js with Debian's node-acorn, which a
# Node.js from elsewhere does not look for where Debian keeps it.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# emscripten itself runs on Debian's python3 too.
export EMSDK_PYTHON=/usr/bin/python3

# The JavaScript optimiser, the tests' accessibility checker and their driver
# of Firefox (puppeteer-core, which fetches no browser) from the npm
# registry, at the versions pinned in scripts/web-tools/, installed under
# build/ only (the distribution's optimiser is too old for this emscripten),
# with no package's install scripts run.
tools="$QX_ROOT/build/web-tools"
closure="$tools/node_modules/.bin/google-closure-compiler"
if ! cmp -s "$QX_ROOT/scripts/web-tools/package-lock.json" "$tools/package-lock.json" || [ ! -x "$closure" ]; then
    mkdir -p "$tools"
    cp "$QX_ROOT/scripts/web-tools/package.json" "$QX_ROOT/scripts/web-tools/package-lock.json" "$tools/"
    echo "Installing the JavaScript tools with npm into build/web-tools (log: build/npm.log)" >&2
    # npm keeps its download cache under build/ too, not in the home folder.
    if ! (cd "$tools" && npm_config_cache="$QX_ROOT/build/npm-cache" npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) >"$QX_ROOT/build/npm.log" 2>&1; then
        tail -n 30 "$QX_ROOT/build/npm.log" >&2
        echo "Installing the JavaScript tools failed; the whole log is in build/npm.log" >&2
        exit 1
    fi
fi

page="$QX_ROOT/build/web"
build="$QX_ROOT/build/web-build"
emcmake cmake -S "$QX_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQX_WARNINGS_AS_ERRORS=ON \
    -DQX_WEB_OUTPUT_DIR="$page" -DQX_CLOSURE_COMPILER="$closure" >/dev/null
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
--zip)
    cmake --build "$build" --target qx_web_zip
    zip="$page/qx-$QX_VERSION-web.zip"
    echo "built $zip ($(stat -c %s "$zip") bytes)"
    ;;
--bench)
    cmake --build "$build" --target qx_reference_page qx_bare_page
    "$python" "$QX_ROOT/bench/web/compare.py" "page=$page/qx.html" \
        "reference=$build/reference-page/reference.html" "bare=$build/bare-page/bare.html" "$@"
    ;;
esac
