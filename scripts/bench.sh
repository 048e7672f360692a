#!/usr/bin/env bash
# Installs what the benchmarks need, builds them optimised and prints every
# figure: the rules per tick, the full tick against a frame that only clears
# and swaps, start-up time and peak memory against a bare toolkit window, and
# the heap allocations per frame. Needs no display.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

qx_require_packages "${QX_PLAY_PACKAGES[@]}" "${QX_TEST_PACKAGES[@]}"
build="$QX_ROOT/build/bench"
qx_build "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQX_BENCHMARKS=ON
# Mesa's shader cache, and whatever else the programs keep, in the build
# tree rather than the user's home.
export XDG_CACHE_HOME="$build/home/cache" XDG_CONFIG_HOME="$build/home/config" XDG_DATA_HOME="$build/home/data"
mkdir -p "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

echo "== machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores, $(uname -sr)"
echo
echo "== the rules, per tick (Google Benchmark)"
"$build/bench/qx_rules_bench" --benchmark_min_time=0.5 2>&1 | grep -v '^\*\*\*'
echo
echo "== the frame, against clearing and swapping (Mesa's software renderer, headless X server)"
"$build/bench/qx_frame_bench" 2>/dev/null
echo
echo "== start-up and memory, against a bare toolkit window"
"$build/bench/qx_startup_bench" 2>/dev/null
