#!/usr/bin/env bash
# Makes the Debian packages as a distribution would: the source tarball (git
# archive, as qx_VERSION.orig.tar.gz), the source package from it and
# debian/, and with dpkg-buildpackage the binary package and its -dbgsym
# package, into build/package/. debhelper builds with the distribution's
# flags, strips, sets the files' modes and owners and honours
# SOURCE_DATE_EPOCH, so the same source gives the same bytes. Each step's
# output goes to a log under build/package/logs/, shown when the step fails.
# Prints the files it made.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

qx_require_packages "${QX_PACKAGE_PACKAGES[@]}"
qx_reproducible_environment
out="$QX_ROOT/build/package"
logs="$out/logs"
version=$QX_VERSION

rm -rf "$out"
mkdir -p "$logs"
# The upstream tarball, unpacked, with debian/ beside its files.
qx_source_tarball "$out/qx_$version.orig.tar.gz" "$out/qx-$version"
qx_step "$logs/unpack.log" tar -xzf "$out/qx_$version.orig.tar.gz" -C "$out"
# Source and binary packages, unsigned; the build runs inside the unpacked
# source, so that its paths are mapped away from the binaries. As many jobs
# as processors, unless the caller's parallel=N says otherwise (dpkg's own
# jobs option would override it).
jobs=(-J"$(nproc)")
[[ " ${DEB_BUILD_OPTIONS:-} " != *" parallel="* ]] || jobs=()
(cd "$out/qx-$version" && qx_step "$logs/dpkg-buildpackage.log" \
    dpkg-buildpackage --build=full --no-sign "${jobs[@]}")
(cd "$out" && ls -1 ./*.dsc ./*.tar.* ./*.deb ./*.buildinfo ./*.changes) | sed "s|^\./|$out/|"
