#!/usr/bin/env bash
# Builds the game's Debian package for other architectures and plays it:
# scripts/cross.sh [ARCH...], arm64, armhf and i386 when none is named. Each
# architecture gets a root file system of its own, made by mmdebstrap under
# build/cross/ARCH/ with the cross toolchain and the package's
# Build-Depends for that architecture, so that the machine's own dpkg is
# never given a second architecture; the roots are removed when the script
# ends. In its root the package is cross-built with dpkg-buildpackage -a ARCH
# (the unit tests run in the build, under qemu's user-mode emulator for arm64
# and armhf), checked with lintian as the native package is, and the game it
# holds is played by the end-to-end harness, the table of cases every system
# shares (the label cross): under qemu for arm64 and armhf, natively through
# the root's own dynamic loader for i386. Prints each step's time.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

qx_require_packages "${QX_PLAY_PACKAGES[@]}" "${QX_TEST_PACKAGES[@]}" "${QX_PACKAGE_PACKAGES[@]}" \
    "${QX_PACKAGE_CHECK_PACKAGES[@]}" "${QX_CROSS_PACKAGES[@]}"
architectures=("$@")
[ ${#architectures[@]} -gt 0 ] || architectures=(arm64 armhf i386)
out="$QX_ROOT/build/cross"
logs="$out/logs"
version=$QX_VERSION
rm -rf "$out"
mkdir -p "$logs"
trap 'rm -rf "$out"/*/root' EXIT
qx_reproducible_environment

# The same source for every architecture: the tarball and debian/ as
# scripts/package.sh makes them.
qx_source_tarball "$out/qx_$version.orig.tar.gz" "$out"

# A root of the machine's own release.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
harness="$out/harness"
qx_step "$logs/harness.log" cmake -S "$QX_ROOT" -B "$harness" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQX_WARNINGS_AS_ERRORS=ON

for arch in "${architectures[@]}"; do
    case $arch in
    arm64) launcher="qemu-aarch64-static;-L;ROOT" environment="" ;;
    armhf) launcher="qemu-arm-static;-L;ROOT" environment="" ;;
    i386)
        launcher="ROOT/lib/ld-linux.so.2;--library-path;ROOT/usr/lib/i386-linux-gnu:ROOT/lib/i386-linux-gnu"
        environment="LIBGL_DRIVERS_PATH=ROOT/usr/lib/i386-linux-gnu/dri"
        ;;
    *) echo "no way to play $arch here: arm64, armhf or i386" >&2; exit 2 ;;
    esac
    root="$out/$arch/root"
    started=$SECONDS
    # The root: the build's tools, the cross toolchain, the Build-Depends
    # for ARCH (resolved from debian/control by apt in the root) and the
    # renderer the game draws with there.
    mkdir -p "$out/$arch"
    qx_step "$logs/$arch-root.log" mmdebstrap --variant=buildd --architectures="amd64,$arch" \
        --include="crossbuild-essential-$arch,libgl1-mesa-dri:$arch" \
        --customize-hook="mkdir -p \"\$1/build\" && tar -xzf '$out/qx_$version.orig.tar.gz' -C \"\$1/build\"" \
        --customize-hook="cp -a '$out/debian' \"\$1/build/qx-$version/\"" \
        --customize-hook="chroot \"\$1\" env DEBIAN_FRONTEND=noninteractive apt-get -q -y --no-install-recommends \
            -o APT::Get::Host-Architecture=$arch -P cross build-dep /build/qx-$version/" \
        "$codename" "$root"
    made=$SECONDS
    (cd "$root/build/qx-$version" &&
        qx_step "$logs/$arch-dpkg-buildpackage.log" chroot "$root" sh -c \
            "cd /build/qx-$version && dpkg-buildpackage -a $arch -Pcross -b --no-sign -J$(nproc)")
    built=$SECONDS
    changes="$root/build/qx_$version-1_$arch.changes"
    qx_step "$logs/$arch-lintian.log" "$QX_ROOT/tests/packaging/checks.sh" lintian "$changes"
    linted=$SECONDS

    # The packaged game, unpacked beside the root it runs against.
    dpkg-deb -x "$root/build/qx_$version-1_$arch.deb" "$out/$arch/package"
    qx_step "$logs/$arch-harness.log" cmake -S "$QX_ROOT" -B "$harness" \
        -DQX_CROSS_EXECUTABLE="$out/$arch/package/usr/games/qx" -DQX_CROSS_ARCHITECTURE="$arch" \
        -DQX_CROSS_LAUNCHER="${launcher//ROOT/$root}" -DQX_CROSS_ENVIRONMENT="${environment//ROOT/$root}"
    qx_step "$logs/$arch-harness-build.log" cmake --build "$harness" --target qx_cross_tests
    ctest --test-dir "$harness" --output-on-failure -L cross
    played=$SECONDS
    echo "== $arch: root $((made - started)) s, package build with its unit tests $((built - made)) s," \
        "lintian $((linted - built)) s, play $((played - linted)) s"
    rm -rf "$root"
done
