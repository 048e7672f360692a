#!/usr/bin/env bash
# The distribution's own validators run over what ships with the game, and
# over the installed tree and the .deb: checks.sh CHECK [ARGS...]. Each
# check prints what it found and fails with a non-zero exit code.
set -euo pipefail
# shellcheck source=../../scripts/lib.sh
source "$(dirname "$0")/../../scripts/lib.sh"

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
manual)  # FILE: as lintian reads it, every warning of the formatter counts; and
    # mandoc's checker, every message of it counting too
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 quiet_stderr man --warnings -E UTF-8 -l -Tutf8 -Z "$1"
    lint=$(mandoc -Tlint "$1" 2>&1) || { echo "$lint"; exit 1; }
    [ -z "$lint" ] || { echo "$lint"; exit 1; }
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
install-tree)  # BUILD_DIR EXPECTED_LIST: a cmake install holds exactly the listed files
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    DESTDIR="$root" cmake --install "$1" --prefix /usr >/dev/null
    diff -u "$2" <(cd "$root" && find . -type f | sort)
    ;;
deb-tree)  # DEB EXPECTED_LIST [EXTRA_FILE...]: the .deb unpacks to the listed files
    # and the Debian-only ones, every entry owned by root with the usual modes
    deb=$1 list=$2
    shift 2
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    dpkg-deb --extract "$deb" "$root"
    diff -u <({ cat "$list"; printf '%s\n' "$@"; } | sort) <(cd "$root" && find . -type f | sort)
    odd=$(dpkg-deb --contents "$deb" | awk '$2 != "root/root" || $1 !~ /^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x)$/')
    [ -z "$odd" ] || { echo "entries with other owners or modes:"; echo "$odd"; exit 1; }
    ;;
desktop-in-deb)  # DEB SOURCE_DIR: the installed desktop entry's window class is the one
    # the game gives its window, and the icon it names is installed
    deb=$1 src=$2
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    dpkg-deb --extract "$deb" "$root"
    entry=$(ls "$root"/usr/share/applications/*.desktop)
    value() { sed -n "s/^$1=//p" "$entry"; }
    class=$(grep -rhoE 'kWindowClassName\[\] = "[^"]*"' "$src/src/platform" | sed 's/.*= "\(.*\)"/\1/' | sort -u)
    if [ -z "$class" ] || [ "$(wc -l <<<"$class")" -ne 1 ]; then
        echo "the platform code defines kWindowClassName not exactly once: '$class'"
        exit 1
    fi
    [ "$(value StartupWMClass)" = "$class" ] ||
        { echo "StartupWMClass is '$(value StartupWMClass)', the window's class is '$class'"; exit 1; }
    icon=$(value Icon)
    case $icon in
    /*) found=$(ls "$root$icon" 2>/dev/null || true) ;;
    *) found=$(cd "$root" && { ls usr/share/icons/*/*/apps/"$icon".{png,svg} usr/share/pixmaps/"$icon".{png,svg,xpm} 2>/dev/null || true; }) ;;
    esac
    [ -n "$found" ] || { echo "the entry names the icon '$icon', which the package does not install"; exit 1; }
    echo "window class $class; icon $icon installed as:" "${found//$'\n'/ }"
    ;;
lintian)  # CHANGES_OR_DEB: no tag at all, informational, pedantic and experimental ones too
    # (lintian's notes, N:, are not tags)
    status=0
    report=$(lintian --pedantic --display-experimental -I --fail-on error,warning,info,pedantic,experimental \
        "$1" 2> >(grep -v 'root privileges' >&2)) || status=$?
    [ -z "$report" ] || echo "$report"
    [ "$status" -eq 0 ] && ! grep -q '^[A-MO-Z]: ' <<<"$report"
    ;;
lintian-faults)  # DEB: each fault planted in a copy of the .deb makes the lintian check fail
    # with the tag that names it, an informational one among them
    deb=$1
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    # shellcheck disable=SC2317 # called by name from the table below
    plant_desktop() { sed -i 's/^Categories=.*/Categories=ArcadeGame;/' "$1"/usr/share/applications/*.desktop; }
    # shellcheck disable=SC2317
    plant_comment() {
        echo 'GCC: planted' >"$scratch/comment"
        objcopy --add-section .comment="$scratch/comment" --set-section-flags .comment=noload,readonly "$1/usr/games/qx"
    }
    failed=0
    while read -r fault tag; do
        rm -rf "$scratch/root"
        dpkg-deb --raw-extract "$deb" "$scratch/root"
        "plant_$fault" "$scratch/root"
        (cd "$scratch/root" && find usr -type f | sort | xargs md5sum >DEBIAN/md5sums)
        dpkg-deb --root-owner-group --build "$scratch/root" "$scratch/planted.deb" >/dev/null
        if report=$("$0" lintian "$scratch/planted.deb" 2>&1); then
            echo "planted $fault: the check passed"; failed=1
        elif ! grep -q "^[A-Z]: qx: $tag" <<<"$report"; then
            echo "planted $fault: the check failed without $tag:"; echo "$report"; failed=1
        else
            echo "planted $fault: failed with $(grep "^[A-Z]: qx: $tag" <<<"$report")"
        fi
    done <<'FAULTS'
desktop desktop-entry-lacks-main-category
comment binary-has-unneeded-section
FAULTS
    exit "$failed"
    ;;
versions)  # SOURCE_DIR: the Debian changelog, the upstream one and the metainfo name the
    # release's version
    cd "$1"
    source cmake/project.env
    debian=$(dpkg-parsechangelog -l debian/changelog -S Version)
    upstream=$(dpkg-parsechangelog -l share/doc/changelog -S Version)
    metainfo=$(grep -o '<release version="[^"]*"' share/metainfo/*.xml | head -n 1 | cut -d'"' -f2)
    echo "project $QX_VERSION; debian/changelog $debian; share/doc/changelog $upstream; metainfo $metainfo"
    [ "${debian%-*}" = "$QX_VERSION" ] && [ "$upstream" = "$QX_VERSION" ] && [ "$metainfo" = "$QX_VERSION" ]
    ;;
package-fields)  # DEB
    fields=$(dpkg-deb --field "$1" Package Section Priority Depends)
    echo "$fields"
    grep -qx 'Package: qx' <<<"$fields"
    grep -qx 'Section: games' <<<"$fields"
    grep -qx 'Priority: optional' <<<"$fields"
    grep -q 'libglut' <<<"$fields"
    ;;
smoke)  # DEB SOURCE_DIR: the package's own smoke test, run by hand on the unpacked .deb
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    dpkg-deb --extract "$1" "$root"
    cd "$2" && QX_INSTALL_ROOT="$root" debian/tests/smoke
    ;;
planted-compile-error)  # SOURCE_DIR: package.sh fails on it, the compiler's error on its output
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    qx_work_tree_copy "$1" "$scratch/qx"
    echo 'int planted = name_nobody_declared;' >>"$scratch/qx/src/game/main.cpp"
    status=0
    output=$("$scratch/qx/scripts/package.sh" 2>&1) || status=$?
    echo "$output" | tail -n 15
    [ "$status" -ne 0 ] || { echo "package.sh succeeded"; exit 1; }
    grep -q "error: .name_nobody_declared. was not declared" <<<"$output" ||
        { echo "package.sh failed without the compiler's error"; exit 1; }
    grep -q 'the whole log is build/package/logs/' <<<"$output" || { echo "no log path printed"; exit 1; }
    ;;
rebuild-identical)  # SOURCE_DIR PACKAGE_DIR: the same source built again in another folder,
    # at another time, under another umask, locale and time zone gives the same bytes
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    copy="$scratch/another/folder/for/qx"
    qx_work_tree_copy "$1" "$copy"
    (umask 002 && LC_ALL=C LANG=C TZ=Pacific/Kiritimati faketime -f '+400d' "$copy/scripts/package.sh") >/dev/null
    failed=0
    for file in "$2"/*.deb "$2"/*.dsc "$2"/*.tar.*; do
        name=$(basename "$file")
        if cmp -s "$file" "$copy/build/package/$name"; then
            echo "same bytes: $name"
        else
            echo "differs: $name"; failed=1
            command -v diffoscope >/dev/null && diffoscope "$file" "$copy/build/package/$name" | head -n 60
        fi
    done
    exit "$failed"
    ;;
*)
    echo "no check named $check" >&2
    exit 2
    ;;
esac
