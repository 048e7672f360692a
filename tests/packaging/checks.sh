#!/usr/bin/env bash
# The distribution's own validators run over what ships with the game, and
# over the installed tree and the .deb: checks.sh CHECK [ARGS...]. Each
# check prints what it found and fails with a non-zero exit code.
set -euo pipefail

check=$1
shift

# Fails when a command wrote anything to standard error.
quiet_stderr() {
    local errors
    errors=$("$@" 2>&1 >/dev/null) || { echo "$errors"; return 1; }
    [ -z "$errors" ] || { echo "$errors"; return 1; }
}

# The size a PNG file declares, as WIDTHxHEIGHT.
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d\n", $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }'
}

case $check in
desktop-entry)  # FILE
    desktop-file-validate "$1"
    ;;
metainfo)  # FILE
    appstreamcli validate --no-net --pedantic --explain "$1"
    ;;
manual)  # FILE: as lintian reads it, every warning of the formatter counts
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 quiet_stderr man --warnings -E UTF-8 -l -Tutf8 -Z "$1"
    ;;
icons)  # SOURCE_DIR APP_ID SIZE...
    dir=$1
    id=$2
    shift 2
    for size in "$@"; do
        found=$(png_size "$dir/${size}x${size}/$id.png")
        [ "$found" = "${size}x${size}" ] || { echo "the ${size}px icon is $found"; exit 1; }
    done
    grep -q '<svg' "$dir/$id.svg"
    ;;
install-tree)  # BUILD_DIR EXPECTED_LIST: an install holds exactly the listed files
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    DESTDIR="$root" cmake --install "$1" --prefix /usr >/dev/null
    diff -u "$2" <(cd "$root" && find . -type f | sort)
    ;;
package)  # BUILD_DIR OUT_DIR: makes the .deb, as scripts/package.sh does
    rm -rf "$2"
    (cd "$1" && cpack -G DEB -B "$2" >/dev/null)
    ls "$2"/qx_*.deb
    ;;
lintian)  # DEB: no tag at all, down to the pedantic ones
    lintian --pedantic --display-experimental --fail-on error,warning,info,pedantic "$1" 2> >(grep -v 'root privileges' >&2)
    ;;
package-fields)  # DEB
    fields=$(dpkg-deb --field "$1" Package Section Priority Depends)
    echo "$fields"
    grep -qx 'Package: qx' <<<"$fields"
    grep -qx 'Section: games' <<<"$fields"
    grep -qx 'Priority: optional' <<<"$fields"
    grep -q 'libglut' <<<"$fields"
    ;;
*)
    echo "no check named $check" >&2
    exit 2
    ;;
esac
