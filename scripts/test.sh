#!/usr/bin/env bash
# Installs what the tests need, checks the scripts (shellcheck, the package
# step against a stand-in package manager and the release script against
# stand-in platform scripts), builds
# the game and its tests twice (a plain build with the benchmarks, which run
# once briefly as a smoke test, and one with AddressSanitizer and
# UndefinedBehaviorSanitizer), and runs every test in both; then makes the
# Debian packages with scripts/package.sh and runs the distribution's
# validators over them and over what ships with the game, the package's smoke
# test, a planted compile error and a second build that must give the same
# bytes; and the Windows stage
# (scripts/windows.sh): qx.exe cross-built and played under wine; and last
# the web stage (scripts/web.sh --test): the page built with emscripten and
# played in Chromium, Firefox and WebKitGTK. Needs no display: the tests
# start their own headless X servers and browsers.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

qx_require_packages "${QX_PLAY_PACKAGES[@]}" "${QX_TEST_PACKAGES[@]}" "${QX_PACKAGE_PACKAGES[@]}"
jobs=$(nproc)

echo "== scripts"
(cd "$QX_ROOT" && shellcheck -x scripts/*.sh .ci/run tests/*/*.sh debian/tests/smoke)
"$QX_ROOT/tests/scripts/package_install_test.sh"
"$QX_ROOT/tests/scripts/package_options_test.sh"
"$QX_ROOT/tests/scripts/release_test.sh"

echo "== plain build"
qx_build "$QX_ROOT/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_WARNINGS_AS_ERRORS=ON -DQX_BENCHMARKS=ON
ctest --test-dir "$QX_ROOT/build/test" --output-on-failure -j "$jobs"

echo "== sanitizer build"
qx_build "$QX_ROOT/build/sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_WARNINGS_AS_ERRORS=ON -DQX_SANITIZE=ON
ctest --test-dir "$QX_ROOT/build/sanitize" --output-on-failure -j "$jobs"

echo "== package"
"$QX_ROOT/scripts/package.sh"
qx_build "$QX_ROOT/build/package-checks" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQX_PACKAGING_TESTS=ON \
    -DQX_PACKAGE_DIR="$QX_ROOT/build/package"
ctest --test-dir "$QX_ROOT/build/package-checks" --output-on-failure -j "$jobs"

echo "== Windows"
"$QX_ROOT/scripts/windows.sh"

echo "== web"
"$QX_ROOT/scripts/web.sh" --test
