#!/usr/bin/env bash
# Installs what packaging needs, builds the game optimised with the
# distribution's hardening flags, makes the .deb with CPack and prints its
# path.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

qx_require_packages "${QX_PLAY_PACKAGES[@]}" "${QX_PACKAGE_PACKAGES[@]}"
build="$QX_ROOT/build/package"

# The flags the distribution builds its own packages with, every hardening
# feature on (fortify, stack protector, relro, bind now, PIE).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS

qx_build "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
    -DQX_BENCHMARKS=OFF -DQX_PACKAGING_TESTS=ON >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
echo "$build/$(cd "$build" && ls qx_*.deb)"
