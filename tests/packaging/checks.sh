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

# The installed packages that a dependency field brings (Depends' syntax,
# read on standard input: clauses separated by commas, alternatives by bars),
# one a line: each package it names and, again and again, what those depend
# on; of alternatives the first installed, of a virtual package its first
# installed provider. Versions, architectures and build profiles are left
# aside: the packages here are the ones the field was satisfied with.
dependency_closure() {
    local wanted
    wanted=$(cat)
    dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Provides}\t${Pre-Depends}, ${Depends}\n' |
        awk -F'\t' -v wanted="$wanted" '
            function bare(name) {
                gsub(/\([^)]*\)|\[[^]]*\]|<[^>]*>/, "", name)
                gsub(/[ \t\n]/, "", name)
                sub(/:.*/, "", name)
                return name
            }
            function resolve(name,  first) {
                if (name in installed) return name
                if (name in providers) { split(providers[name], first, " "); return first[1] }
                return ""
            }
            function take(field,  clauses, alternatives, c, a, found) {
                split(field, clauses, ",")
                for (c in clauses) {
                    split(clauses[c], alternatives, "|")
                    for (a = 1; a in alternatives; a++) {
                        found = resolve(bare(alternatives[a]))
                        if (found != "") {
                            if (!(found in seen)) { seen[found] = 1; queue[++last] = found }
                            break
                        }
                    }
                }
            }
            $1 ~ /^ii/ {
                installed[$2] = 1
                depends[$2] = $4
                n = split($3, provided, ",")
                for (i = 1; i <= n; i++) {
                    name = bare(provided[i])
                    if (name != "") providers[name] = providers[name] " " $2
                }
            }
            END {
                last = 0
                take(wanted)
                for (next_one = 1; next_one <= last; next_one++) take(depends[queue[next_one]])
                for (package in seen) print package
            }' | sort
}

# The packages every Debian system holds, the smallest one that a package
# is built or tested in among them: those marked Essential and those of
# priority required. As a dependency field.
base_packages() {
    dpkg-query -W -f='${db:Status-Abbrev} ${Essential} ${Priority} ${Package}\n' |
        awk '$1 ~ /^ii/ && ($2 == "yes" || $3 == "required") { printf "%s, ", $4 }'
}

# The field FIELD of the first stanza of a control file that has it, on one
# line: control_field FILE FIELD.
control_field() {
    awk -v field="$2" '
        tolower($0) ~ "^" tolower(field) ":" { on = 1; sub(/^[^:]*:/, ""); printf "%s ", $0; next }
        on && /^[ \t]/ { printf "%s ", $0; next }
        on { exit }
        { on = 0 }' "$1"
}

# The packages that hold the files named on standard input, one a line;
# a file no package holds is printed as "none: FILE". A path through a
# merged-/usr alias (/usr/bin/sh for /bin/sh) is looked up both ways, and one
# through the alternatives' links (/usr/bin/awk) by where it leads. One
# query of the package database for all of them.
packages_of_files() {
    local -a files
    local -A owners=()
    local file candidate line
    mapfile -t files
    [ ${#files[@]} -gt 0 ] || return 0
    while IFS= read -r line; do
        owners[${line#*: }]=${line%%: *}
    done < <(for file in "${files[@]}"; do
            printf '%s\n' "$file" "${file#/usr}"
            realpath -e "$file" 2>/dev/null || true
        done | sort -u | xargs -r -d '\n' dpkg-query -S 2>/dev/null | grep -v '^diversion by' || true)
    for file in "${files[@]}"; do
        for candidate in "$file" "${file#/usr}" "$(realpath -e "$file" 2>/dev/null)"; do
            [ -n "$candidate" ] && [ -n "${owners[$candidate]:-}" ] && break
            candidate=
        done
        if [ -n "$candidate" ]; then
            tr -d ' ' <<<"${owners[$candidate]}" | tr ',' '\n' | sed 's/:.*//'
        else
            echo "none: $file"
        fi
    done | sort -u
}

# Fails, naming them, when packages of NEEDED (one a line, sorted) are not
# among ALLOWED (likewise), which come from BROUGHT_BY.
all_covered() {
    local uncovered
    uncovered=$(comm -23 <(echo "$1") <(echo "$2"))
    if [ -n "$uncovered" ]; then
        echo "not brought by $3:"
        echo "$uncovered"
        exit 1
    fi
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
documented-install)  # SOURCE_DIR: the install commands of docs/packaging.md, as written,
    # in a folder that links the sources (and the packages made): sudo's
    # installs go to a scratch root, apt's is simulated. Then the same with
    # the other place for the game that the page names.
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    for entry in "$1"/* "$1"/.[!.]*; do
        [ -e "$entry" ] && [ "$(basename "$entry")" != build ] && ln -s "$entry" "$work/"
    done
    mkdir -p "$work/build" "$work/root"
    ln -s "$1/build/package" "$work/build/package"
    mapfile -t commands < <(sed -n 's/^    \(\(sudo \)\?\(cmake\|apt\) .*\)$/\1/p' "$1/docs/packaging.md")
    [ ${#commands[@]} -ge 4 ] || { echo "docs/packaging.md names ${#commands[@]} install commands"; exit 1; }
    # shellcheck disable=SC2068 # the page's words expanded as a shell would
    run() {  # COMMAND: one line of the page, with its comment
        local line=${1%%#*} shown=${1#*# }
        read -r -a words <<<"$line"
        case ${words[0]}:${words[1]} in
        # The package's file is named by a pattern, found as the shell reading
        # the page finds it.
        sudo:apt) (cd "$work" && shopt -s failglob && apt-get install --simulate ${words[@]:3} >/dev/null) ;;
        sudo:*) (cd "$work" && DESTDIR="$work/root" "${words[@]:1}" >/dev/null) ;;
        *) (cd "$work" && "${words[@]}" >/dev/null) ;;
        esac || { echo "failed: $1"; exit 1; }
        # A comment naming an installed path: it is there.
        if [ "$shown" != "$1" ] && [ "${shown#/}" != "$shown" ] && [ ! -e "$work/root$shown" ]; then
            echo "$1: no $shown"
            exit 1
        fi
    }
    for command in "${commands[@]}"; do
        run "$command"
    done
    grep -q -- '-DQX_INSTALL_GAMESDIR=bin' "$1/docs/packaging.md" || { echo "the page names no other place"; exit 1; }
    rm -rf "$work/root"
    run "cmake -S . -B build/local -DQX_INSTALL_GAMESDIR=bin"
    run "sudo cmake --install build/local    # /usr/local/bin/qx"
    [ ! -e "$work/root/usr/local/games/qx" ] || { echo "installed to games/ as well"; exit 1; }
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
desktop-in-deb)  # DEB: the installed desktop entry's window class is the one the
    # packaged game gives its window, and the icon it names is installed
    deb=$1
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    dpkg-deb --extract "$deb" "$root"
    entry=$(ls "$root"/usr/share/applications/*.desktop)
    value() { sed -n "s/^$1=//p" "$entry"; }
    # The class of the window the packaged game opens, found by its process
    # id (_NET_WM_PID) in a headless X server and read from WM_CLASS, whose
    # second string is the class.
    # shellcheck disable=SC2016 # the inner shell expands the variables
    wm_class=$(QX_GAME="$root/usr/games/qx" sh "$QX_ROOT/tests/support/with_x_server.sh" sh -eu -c '
        "$QX_GAME" &
        game=$!
        window=$(timeout 60 xdotool search --sync --pid "$game" | head -n 1) || true
        [ -z "$window" ] || xprop -id "$window" WM_CLASS
        kill "$game" 2>/dev/null || true
        wait "$game" 2>/dev/null || true')
    class=$(sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p' <<<"$wm_class")
    [ -n "$class" ] || { echo "no window of the packaged game with a class within 60 seconds: '$wm_class'"; exit 1; }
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
build-depends)  # SOURCE_DIR: every package holding a header the package build
    # included or a library it linked, its tests' too, comes with the
    # Build-Depends (or build-essential, or the packages every system
    # holds), so that
    # the build needs nothing the machine just happens to hold
    src=$(cd "$1" && pwd)
    obj=$(find "$src" -maxdepth 1 -type d -name 'obj-*' | head -n 1)
    [ -n "$obj" ] || { echo "no package build folder (obj-*) in $src"; exit 1; }
    # The compiler's lists of the files each object was made from, and the
    # libraries on each link line.
    used=$(
        {
            find "$obj" -name '*.o.d' -exec cat {} + | tr ' \\:' '\n'
            find "$obj" -name link.txt -exec cat {} + | tr ' ' '\n' | grep -E '\.(so|a)(\.[0-9]+)*$'
        } | grep -E '^/' | xargs -r realpath -s -m | grep -v "^$src/" | sort -u)
    [ -n "$used" ] || { echo "the build's dependency files name no header or library"; exit 1; }
    needed=$(packages_of_files <<<"$used")
    allowed=$({ base_packages; echo "build-essential, "; control_field "$src/debian/control" Build-Depends; } |
        dependency_closure)
    echo "the build used files of: $(echo "$needed" | tr '\n' ' ')"
    all_covered "$needed" "$allowed" "the Build-Depends, build-essential or the packages every system holds"
    ;;
build-log)  # LOG: the package build ran the unit tests, every one passing
    # (the CTest run over the unit label and its summary in the
    # dpkg-buildpackage log)
    log=$1
    grep -q 'ctest .*-L unit' "$log" || { echo "the package build ran no CTest over the unit tests"; exit 1; }
    summary=$(sed -n '/ctest .*-L unit/,$ s/^\([0-9]*% tests passed, [0-9]* tests failed out of [0-9]*\)$/\1/p' "$log")
    echo "the package build's unit tests: ${summary:-no summary}"
    [[ $summary =~ ^100%\ tests\ passed,\ 0\ tests\ failed\ out\ of\ [1-9][0-9]*$ ]] ||
        { echo "the package build did not pass a run of at least one unit test"; exit 1; }
    ;;
source-modes)  # PACKAGE_DIR: the source tarballs' entries owned by root, files 0644
    # or 0755, folders 0755, whoever made them and under any umask
    failed=0
    for tarball in "$1"/*.orig.tar.* "$1"/*.debian.tar.*; do
        odd=$(tar -tvf "$tarball" | awk '$2 != "root/root" && $2 != "0/0" || $1 !~ /^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x)$/')
        if [ -n "$odd" ]; then
            echo "$(basename "$tarball"): entries with other owners or modes:"; echo "$odd"; failed=1
        else
            echo "$(basename "$tarball"): $(tar -tf "$tarball" | wc -l) entries, root's, 0644, 0755"
        fi
    done
    exit "$failed"
    ;;
lintian)  # CHANGES_OR_DEB: no tag at all, informational, pedantic and experimental ones too
    # (lintian's notes, N:, are not tags); between releases the changelog's
    # UNRELEASED, which says the build is not for the archive, is the one
    # expected
    status=0
    between_releases=()
    if [[ $1 == *.changes ]] && grep -qx 'Distribution: UNRELEASED' "$1"; then
        between_releases=(--suppress-tags unreleased-changes)
    fi
    report=$(lintian --pedantic --display-experimental -I --fail-on error,warning,info,pedantic,experimental \
        "${between_releases[@]}" "$1" 2> >(grep -v 'root privileges' >&2)) || status=$?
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
shared-libraries)  # DEB: the game links its libraries as shared objects, so that
    # the package carries no copy of their code (and owes no notice beyond its
    # own copyright file): the toolkit, GLU and OpenGL are needed at run time
    # and none of their functions is defined in the binary
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    dpkg-deb --extract "$1" "$root"
    game="$root/usr/games/qx"
    needed=$(readelf --dynamic "$game" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
    echo "needed: $(echo "$needed" | tr '\n' ' ')"
    for library in libglut.so libGLU.so libOpenGL.so; do
        grep -q "^$library" <<<"$needed" || { echo "the game does not need $library" >&2; exit 1; }
    done
    # Read whole before the search: grep -q leaving at its first match would
    # cut nm off mid-write, and pipefail would take that for a failure.
    imported=$(nm --dynamic --undefined-only "$game")
    grep -qw glutInit <<<"$imported" || { echo "glutInit is not imported" >&2; exit 1; }
    defined=$(nm --dynamic --defined-only "$game" | awk '{print $3}' | grep -E '^(glut|glu|gl)[A-Z]' || true)
    [ -z "$defined" ] || { echo "the binary defines library functions itself: $defined" >&2; exit 1; }
    ;;
smoke)  # DEB SOURCE_DIR: the package's own smoke test, run by hand on the unpacked
    # .deb, every program it runs coming from a package its test's Depends
    # bring (the game's own package through "@", or one that every system
    # holds), so that it runs in the fresh system autopkgtest gives it
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    dpkg-deb --extract "$1" "$root"
    cd "$2"
    # One trace file a process, so that no call is split across lines.
    mkdir "$root/.programs"
    PATH=/usr/sbin:/usr/bin:/sbin:/bin QX_INSTALL_ROOT="$root" \
        strace -f -ff -qq -e trace=execve -e signal=none -o "$root/.programs/trace" debian/tests/smoke
    ran=$(cat "$root/.programs"/trace.* | sed -n 's/^execve("\(\/[^"]*\)".* = 0$/\1/p' | sort -u)
    # A program under the unpacked root is the package's own.
    package=$(dpkg-deb --field "$1" Package)
    needed=$({
        packages_of_files < <(grep -v "^$root/" <<<"$ran" || true)
        ! grep -q "^$root/" <<<"$ran" || echo "$package"
    } | sort -u)
    depends=$(control_field debian/tests/control Depends)
    # "@" is the package itself, which the machine need not have installed.
    allowed=$({
        { base_packages; echo "$depends"; } | dependency_closure
        [[ $depends != *@* ]] || echo "$package"
    } | sort -u)
    echo "the smoke test ran programs of: $(echo "$needed" | tr '\n' ' ')"
    all_covered "$needed" "$allowed" "debian/tests/control's Depends or the packages every system holds"
    ;;
planted-compile-error)  # SOURCE_DIR: package.sh fails on it, the compiler's first
    # error on its output although more than the printed tail of the log
    # follows it, and the log's path
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    qx_work_tree_copy "$1" "$scratch/qx"
    # Forty more errors after the first, in the same file: the compiler
    # reports them in the order of the lines, so its own output puts well
    # over the printed tail after the first error, however many other jobs
    # the build runs beside it.
    {
        echo 'int planted = name_nobody_declared;'
        for n in $(seq 1 40); do echo "int planted_$n = later_undeclared_$n;"; done
    } >>"$scratch/qx/src/game/main.cpp"
    status=0
    output=$("$scratch/qx/scripts/package.sh" 2>&1) || status=$?
    echo "$output" | tail -n 15
    [ "$status" -ne 0 ] || { echo "package.sh succeeded"; exit 1; }
    log="$scratch/qx/build/package/logs/dpkg-buildpackage.log"
    if tail -n 25 "$log" | grep -q name_nobody_declared; then
        echo "the planted error is among the log's last lines, which are printed anyway"; exit 1
    fi
    grep -q "error: .name_nobody_declared. was not declared" <<<"$output" ||
        { echo "package.sh failed without the compiler's error"; exit 1; }
    grep -q 'the whole log is build/package/logs/' <<<"$output" || { echo "no log path printed"; exit 1; }
    ;;
rebuild-identical)  # SOURCE_DIR PACKAGE_DIR: the same source built again in another folder,
    # by another user (an unprivileged one when the first build was root's),
    # at another time, under another umask, locale and time zone gives the
    # same bytes, in files of the same modes
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    copy="$scratch/another/folder/for/qx"
    qx_work_tree_copy "$1" "$copy"
    as_builder=()
    if [ "$(id -u)" -eq 0 ]; then
        # The second build belongs to nobody, in a folder it owns, with a
        # home of its own there.
        mkdir "$scratch/home"
        chmod 0755 "$scratch"
        chown -R nobody:nogroup "$scratch"
        as_builder=(setpriv --reuid=nobody --regid=nogroup --clear-groups
            env HOME="$scratch/home" USER=nobody LOGNAME=nobody)
        echo "first build by root, the second by nobody"
    else
        echo "both builds by $(id -un): root's build is compared when the tests run as root"
    fi
    # shellcheck disable=SC2016 # the inner shell expands $1
    "${as_builder[@]}" sh -c 'umask 002 && LC_ALL=C LANG=C TZ=Pacific/Kiritimati exec faketime -f +400d "$1"' \
        sh "$copy/scripts/package.sh" >"$scratch/package.out" 2>&1 ||
        { tail -n 30 "$scratch/package.out"; echo "the second build failed"; exit 1; }
    failed=0
    # What the second build wrote beside the packages is 0644 as the
    # packages' own files are, although it ran under a umask of 002.
    for file in "$copy/build/package"/*.deb "$copy/build/package"/*.dsc "$copy/build/package"/*.tar.* \
        "$copy/build/package"/*.changes "$copy/build/package"/*.buildinfo; do
        mode=$(stat -c %a "$file")
        [ "$mode" = 644 ] || { echo "mode $mode: $(basename "$file")"; failed=1; }
    done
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
