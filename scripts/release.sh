#!/usr/bin/env bash
# Makes the release into build/release/qx-VERSION/: the source tarball, the
# Debian source package and binary packages (scripts/package.sh), the
# Windows zip and installer (scripts/windows.sh) and the web zip
# (scripts/web.sh --zip), and SHA256SUMS over everything; prints what it
# made, with sizes.
#   scripts/release.sh           makes the release;
#   scripts/release.sh --check   makes it and checks it: SHA256SUMS, a second
#                                release from a copy of the tree in another
#                                folder, at another date, under another umask,
#                                locale and time zone giving the same bytes for
#                                every artefact, piuparts' install and purge
#                                test and the package's autopkgtest in a fresh
#                                Debian system.
# Each step's output goes to a log under build/release/logs/, shown when the
# step fails.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

mode=${1:-}
case $mode in
"" | --check) ;;
*) echo "usage: scripts/release.sh [--check]" >&2; exit 2 ;;
esac

qx_require_packages "${QX_PACKAGE_PACKAGES[@]}"
[ "$mode" = --check ] && qx_require_packages "${QX_RELEASE_PACKAGES[@]}"
qx_reproducible_environment
version=$QX_VERSION
release="$QX_ROOT/build/release"
out="$release/qx-$version"
logs="$release/logs"
rm -rf "$out" "$logs"
mkdir -p "$out" "$logs"

# Takes an artefact a platform script has made into the release; one the
# script did not make ends the release as a failure.
take() {  # FILE
    [ -f "$1" ] || { echo "release: ${1#"$QX_ROOT/"} was not made" >&2; exit 1; }
    cp "$1" "$out/"
}

echo "== Debian packages and source tarball (log: build/release/logs/package.log)"
qx_step "$logs/package.log" "$QX_ROOT/scripts/package.sh"
package="$QX_ROOT/build/package"
cp "$package/qx_$version.orig.tar.gz" "$out/qx-$version.tar.gz"
cp "$package"/*.dsc "$package"/*.orig.tar.* "$package"/*.debian.tar.* "$package"/*.deb "$out/"

windows_dist="$QX_ROOT/build/windows/dist"
echo "== Windows (log: build/release/logs/windows.log)"
rm -rf "$windows_dist"
qx_step "$logs/windows.log" "$QX_ROOT/scripts/windows.sh" --build
take "$windows_dist/Qx-$version-win64.zip"
take "$windows_dist/Qx-$version-setup.exe"

web_zip="$QX_ROOT/build/web/qx-$version-web.zip"
echo "== web (log: build/release/logs/web.log)"
rm -f "$web_zip"
qx_step "$logs/web.log" "$QX_ROOT/scripts/web.sh" --zip
take "$web_zip"

sums=$(cd "$out" && find . -maxdepth 1 -type f -printf '%P\n' | sort | xargs sha256sum)
echo "$sums" >"$out/SHA256SUMS"

echo "build/release/qx-$version/:"
(cd "$out" && find . -maxdepth 1 -type f -printf '%s %P\n' | sort -k 2) |
    while read -r size name; do
        printf '  %10s bytes  %6s  %s\n' "$size" "$(numfmt --to=iec "$size")" "$name"
    done

[ "$mode" = --check ] || exit 0

failed=0
check="$release/check"
rm -rf "$check"
mkdir -p "$check"

echo "== SHA256SUMS"
if ! (cd "$out" && sha256sum --check --strict --quiet SHA256SUMS); then
    echo "SHA256SUMS does not match the files"
    failed=1
fi

echo "== the same release again, from a copy in another folder (log: build/release/logs/second-release.log)"
copy="$check/another/folder/for/qx"
qx_work_tree_copy "$QX_ROOT" "$copy"
# The toolkit for Windows, built from the distribution's source package, is
# a build input like the system's libraries, and comes from the first run:
# dpkg-source cannot unpack a source package with the clock moved ahead.
mkdir -p "$copy/build/windows"
cp -a "$QX_ROOT/build/windows/freeglut" "$copy/build/windows/"
second="$copy/build/release/qx-$version"
# A year and more later, files writable by the group, the plain C locale and
# the time zone fourteen hours ahead of UTC; started from another directory.
# shellcheck disable=SC2016 # the inner shell expands $1
qx_step "$logs/second-release.log" sh -c 'cd / && umask 002 && exec env LC_ALL=C LANG=C TZ=Pacific/Kiritimati faketime -f +400d "$1"' \
    sh "$copy/scripts/release.sh"
if ! diff <(cd "$out" && ls) <(cd "$second" && ls); then
    echo "the second release holds other files"
    failed=1
fi
for file in "$out"/*; do
    name=$(basename "$file")
    [ -f "$second/$name" ] || continue
    if cmp -s "$file" "$second/$name"; then
        echo "  same bytes: $name"
    else
        echo "  differs: $name (diffoscope: build/release/logs/diffoscope-$name.txt)"
        diffoscope --text "$logs/diffoscope-$name.txt" "$file" "$second/$name" >/dev/null 2>&1 || true
        head -n 40 "$logs/diffoscope-$name.txt"
        failed=1
    fi
done

# A fresh system of the machine's own release, from the archive it installs
# packages from.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
# shellcheck disable=SC2016 # apt-get fills in the $(...) fields
mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
    awk -v suite="$codename" '$2 == suite && $3 == "main" { print $1; exit }')
[ -n "$mirror" ] || { echo "no package source for $codename main to build a fresh system from" >&2; exit 1; }

echo "== piuparts: install and purge in a fresh $codename (log: build/release/logs/piuparts.log)"
deb="$out/qx_$(dpkg-parsechangelog -l "$QX_ROOT/debian/changelog" -S Version)_$(dpkg --print-architecture).deb"
mkdir -p "$check/piuparts"
if ! qx_step "$logs/piuparts.log" piuparts --distribution "$codename" --mirror "$mirror main" --no-upgrade-test \
    --tmpdir "$check/piuparts" --save "$check/base.tgz" "$deb"; then
    failed=1
fi

echo "== autopkgtest: the package's tests in a fresh $codename (log: build/release/logs/autopkgtest.log)"
if [ -f "$check/base.tgz" ]; then
    mkdir -p "$check/chroot"
    tar -xzf "$check/base.tgz" -C "$check/chroot"
    changes=$(ls "$package"/*.changes)
    qx_step "$logs/autopkgtest.log" autopkgtest "$changes" -- chroot "$check/chroot" || failed=1
    grep -E '^[a-z-]+ +(PASS|FAIL|SKIP)' "$logs/autopkgtest.log" | sort -u || true
    rm -rf "$check/chroot"
else
    echo "no fresh system to run it in: piuparts made none"
    failed=1
fi
rm -rf "$check"

if [ "$failed" -ne 0 ]; then
    echo "release check FAILED"
    exit 1
fi
echo "release check passed"
