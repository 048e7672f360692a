#!/usr/bin/env bash
# Remakes the README's picture of the first frame from the real drawing: the
# drawing test saves the frame it reads back, which is converted to PNG.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

qx_require_packages "${QX_PLAY_PACKAGES[@]}" "${QX_TEST_PACKAGES[@]}" imagemagick
build="$QX_ROOT/build/test"
qx_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$build/tests" && ./qx_render_tests --gtest_filter=RenderTest.TheStartFrame >/dev/null)
convert "$build/tests/start_frame.ppm" "$QX_ROOT/docs/first-frame.png"
echo "wrote docs/first-frame.png"
