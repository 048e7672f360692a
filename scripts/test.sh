#!/usr/bin/env bash
# Installs what the tests need and runs them all, each suite through CTest
# (docs/testing.md): in a plain build with the benchmarks (which run once
# briefly as a smoke test), the scripts' checks, the Linux suites and then
# the Debian packages made and checked with the distribution's validators;
# the Linux suites again in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer; the package for arm64, armhf and i386, each
# built and played in a root file system of its own (scripts/cross.sh); then
# the Windows suites (qx.exe cross-built and played under wine) and last the
# web suites (the page built with emscripten and played in Chromium, Firefox
# and WebKitGTK). Needs no display: the tests start their own headless X
# servers and browsers.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

qx_require_packages "${QX_PLAY_PACKAGES[@]}" "${QX_TEST_PACKAGES[@]}" "${QX_PACKAGE_PACKAGES[@]}" \
    "${QX_PACKAGE_CHECK_PACKAGES[@]}" "${QX_CROSS_PACKAGES[@]}" "${QX_WINDOWS_PACKAGES[@]}" \
    "${QX_WINDOWS_TEST_PACKAGES[@]}" "${QX_WEB_PACKAGES[@]}" "${QX_WEB_TEST_PACKAGES[@]}"
jobs=$(nproc)

plain="$QX_ROOT/build/test"
echo "== plain build"
qx_build "$plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_WARNINGS_AS_ERRORS=ON -DQX_BENCHMARKS=ON -DQX_PACKAGING_TESTS=ON \
    -DQX_CROSS_TESTS=ON -DQX_WINDOWS_TESTS=ON -DQX_WEB_TESTS=ON
echo "== scripts"
ctest --test-dir "$plain" --output-on-failure -j "$jobs" -L scripts
echo "== Linux suites"
ctest --test-dir "$plain" --output-on-failure -j "$jobs" -LE 'scripts|packaging|cross|windows|web'

echo "== sanitizer build"
qx_build "$QX_ROOT/build/sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_WARNINGS_AS_ERRORS=ON -DQX_SANITIZE=ON
ctest --test-dir "$QX_ROOT/build/sanitize" --output-on-failure -j "$jobs" -LE scripts

echo "== package"
ctest --test-dir "$plain" --output-on-failure -j "$jobs" -L packaging

echo "== other architectures"
ctest --test-dir "$plain" --output-on-failure -L cross

# One wine prefix for all the Windows tests, and one browser at a time.
echo "== Windows"
ctest --test-dir "$plain" --output-on-failure -L windows

echo "== web"
ctest --test-dir "$plain" --output-on-failure -j "$jobs" -L web
