#!/usr/bin/env bash
# Makes the Debian packages as a distribution would: the source tarball (git
# archive, as qx_VERSION.orig.tar.gz), the source package from it and
# debian/, and with dpkg-buildpackage the binary package and its -dbgsym
# package, into build/package/. debhelper builds with the distribution's
# flags, strips, sets the files' modes and owners and honours
# SOURCE_DATE_EPOCH, so the same source gives the same bytes. Each step's
# output goes to a log under build/package/logs/, shown when the step fails.
# Prints the files it made.
#   scripts/package.sh                builds on this machine, with what it has
#                                     installed;
#   scripts/package.sh --clean-root   builds in a clean root file system made
#                                     for the build by mmdebstrap (root or
#                                     unshare mode, whichever this user can
#                                     use) from the machine's own release and
#                                     package sources, holding build-essential
#                                     and the package's Build-Depends alone,
#                                     so that the .buildinfo lists the build's
#                                     real environment; exits with status 75,
#                                     having built nothing, when no such root
#                                     can be made (no mmdebstrap, no package
#                                     archive).
# build/package/build-root names where the packages were built: "machine",
# or "clean:mmdebstrap-VERSION:RELEASE" for a clean root.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

clean_root=0
case ${1:-} in
"") ;;
--clean-root) clean_root=1 ;;
*) echo "usage: scripts/package.sh [--clean-root]" >&2; exit 2 ;;
esac
[ $# -le 1 ] || { echo "usage: scripts/package.sh [--clean-root]" >&2; exit 2; }

qx_require_packages "${QX_PACKAGE_PACKAGES[@]}"
qx_reproducible_environment
out="$QX_ROOT/build/package"
logs="$out/logs"
version=$QX_VERSION

# No clean root to build in: said on the last line, for the caller to name,
# with the status that tells this from a failed build.
no_clean_root() {  # REASON
    echo "package: no clean root to build in: $1" >&2
    exit 75
}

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
if [ "$clean_root" -eq 0 ]; then
    (cd "$out/qx-$version" && qx_step "$logs/dpkg-buildpackage.log" \
        dpkg-buildpackage --build=full --no-sign "${jobs[@]}")
    echo machine >"$out/build-root"
else
    qx_require_packages mmdebstrap || no_clean_root "mmdebstrap is not installed, and could not be installed"
    command -v mmdebstrap >/dev/null || no_clean_root "mmdebstrap is not installed"
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || no_clean_root "/etc/os-release names no release"
    mapfile -t sources < <(qx_release_sources "$codename")
    [ ${#sources[@]} -gt 0 ] || no_clean_root "no package source of the machine's lists serves $codename main"
    # The root: Debian's build-essential set (the buildd variant), without
    # merged /usr (a taint to dpkg; Debian's build daemons for bookworm are
    # not merged either), and the Build-Depends as apt resolves them from
    # debian/control there.
    # The build runs inside it, in /build (a path dpkg records as the
    # build's), as root of the root, with the reproducible environment and
    # nothing else of this one; the packages come out beside the tarball.
    # The line "== root made" tells a root that could not be made (the
    # archive out of reach, say) from a build that failed in it. The root,
    # in a temporary folder of mmdebstrap's own, goes when it ends.
    environment="PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/nonexistent LC_ALL=$LC_ALL TZ=$TZ"
    environment+=" SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
    [ -z "${DEB_BUILD_OPTIONS:-}" ] || environment+=" DEB_BUILD_OPTIONS='$DEB_BUILD_OPTIONS'"
    made="$out/clean-root"
    mkdir -p "$made"
    status=0
    # shellcheck disable=SC2016 # the hooks' shell expands $1, the root
    qx_step "$logs/dpkg-buildpackage.log" mmdebstrap --variant=buildd \
        --hook-dir=/usr/share/mmdebstrap/hooks/no-merged-usr \
        --customize-hook='mkdir -p "$1/build" "$1/made"' \
        --customize-hook="copy-in '$out/qx_$version.orig.tar.gz' '$out/qx-$version' /build" \
        --customize-hook="chroot \"\$1\" env DEBIAN_FRONTEND=noninteractive apt-get -q -y --no-install-recommends \
            build-dep /build/qx-$version/" \
        --customize-hook='echo "== root made"' \
        --customize-hook="chroot \"\$1\" env -i $environment sh -c \
            'umask 022 && cd /build/qx-$version && dpkg-buildpackage --build=full --no-sign ${jobs[*]}'" \
        --customize-hook='find "$1/build" -maxdepth 1 -type f ! -name "*.orig.tar.gz" -exec mv {} "$1/made/" ";"' \
        --customize-hook="sync-out /made '$made'" \
        "$codename" /dev/null "${sources[@]}" || status=$?
    if [ "$status" -ne 0 ]; then
        grep -qx '== root made' "$logs/dpkg-buildpackage.log" || no_clean_root "mmdebstrap could not make one"
        exit "$status"
    fi
    mv "$made"/* "$out/"
    rmdir "$made"
    # shellcheck disable=SC2016 # a field for dpkg-query, not for the shell
    echo "clean:mmdebstrap-$(qx_native_package_field mmdebstrap '${Version}'):$codename" >"$out/build-root"
fi
(cd "$out" && ls -1 ./*.dsc ./*.tar.* ./*.deb ./*.buildinfo ./*.changes) | sed "s|^\./|$out/|"
