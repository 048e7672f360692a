#!/usr/bin/env bash
# Installs what the game needs, builds it and starts it. Arguments go to the
# game, which hands them to the toolkit (for example -display :1).
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

qx_require_packages "${QX_PLAY_PACKAGES[@]}"
build="$QX_ROOT/build/play"
qx_build "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQX_BENCHMARKS=OFF
exec "$build/qx" "$@"
