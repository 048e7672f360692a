#!/usr/bin/env bash
# Installs what the tests need, builds the game and its tests, and runs every
# test. Needs no display: the tests start their own headless X server.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

qx_require_packages "${QX_PLAY_PACKAGES[@]}" "${QX_TEST_PACKAGES[@]}"
jobs=$(nproc)

build="$QX_ROOT/build/test"
qx_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_WARNINGS_AS_ERRORS=ON
ctest --test-dir "$build" --output-on-failure -j "$jobs"
