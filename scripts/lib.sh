# shellcheck shell=bash
# The package lists are for the scripts that source this file.
# shellcheck disable=SC2034
# Shared by the project's scripts: installing Debian packages and building.
# Source it; it defines functions and changes nothing by itself.

QX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Packages to build and run the game.
QX_PLAY_PACKAGES=(g++ cmake ninja-build freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri libx11-dev python3)
# Packages the tests need on top of those (mutter and Xwayland for the Wayland
# session).
QX_TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb libx11-dev libxtst-dev valgrind shellcheck python3-yaml mutter
    xwayland dbus-daemon)

# Packages to make the Debian packages (debian/control's Build-Depends, the
# unit tests' among them, and the tools that build them) and to sign and
# check a release's sums.
QX_PACKAGE_PACKAGES=(build-essential debhelper cmake libgl-dev libglu1-mesa-dev libglut-dev libx11-dev python3
    libgtest-dev libxtst-dev dpkg-dev gpg gpgv)
# Packages to check them and what ships with them with the distribution's
# validators, run the package's smoke test and watch what it runs, and build
# them again at another time and compare.
QX_PACKAGE_CHECK_PACKAGES=(lintian desktop-file-utils appstream man-db mandoc xvfb xdotool x11-utils libgl1-mesa-dri
    strace faketime diffoscope-minimal)

# Packages scripts/cross.sh needs on top of the tests' and the packages': the
# root file systems for other architectures and qemu's user-mode emulator.
QX_CROSS_PACKAGES=(mmdebstrap qemu-user-static)

# Packages scripts/release.sh --check needs on top of the packages': the
# second release at another time and its comparison, the install and purge
# test in a fresh system and the Debian test runner.
QX_RELEASE_PACKAGES=(faketime diffoscope-minimal piuparts autopkgtest zip unzip)

# Packages to cross-build qx.exe, build the toolkit for it from source
# (dpkg-dev unpacks the source package), make the zip and the installer, and
# sign them where a key is given.
QX_WINDOWS_PACKAGES=(cmake ninja-build libglut-dev gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
    binutils-mingw-w64-x86-64 dpkg-dev nsis zip osslsigncode)
# Packages to test them: play them under wine, read the resources and the
# zip back, and sign with a certificate made on the spot.
QX_WINDOWS_TEST_PACKAGES=(wine64 unzip icoutils openssl)

# Packages to build the web version.
QX_WEB_PACKAGES=(cmake ninja-build zip emscripten binaryen)
# Packages to test it, and measure it, in real browsers: Chromium, Firefox
# and WebKitGTK (these two shown in a headless X server with a window
# manager).
QX_WEB_TEST_PACKAGES=(chromium chromium-driver python3-selenium python3-pil firefox-esr webkit2gtk-driver xvfb openbox
    x11-utils xdotool)

# The version, the application id and the icon sizes, shared with the build.
# shellcheck source=../cmake/project.env
source "$QX_ROOT/cmake/project.env"
read -r -a QX_ICON_SIZES <<<"$QX_ICON_SIZES"
read -r -a QX_WINDOWS_ICON_SIZES <<<"$QX_WINDOWS_ICON_SIZES"
read -r -a QX_WEB_ICON_SIZES <<<"$QX_WEB_ICON_SIZES"

# Runs a command as root: directly when this is root, else through sudo.
qx_as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# True when the package is on the system: installed, or unpacked with only
# its configuration or triggers still to run, which the package manager
# finishes by itself and which a reinstall would not mend.
qx_package_present() {
    local status
    # shellcheck disable=SC2016 # a field for dpkg-query, not for the shell
    status=$(qx_native_package_field "$1" '${Status}')
    case ${status##* } in
    installed | triggers-pending | triggers-awaited | half-configured) return 0 ;;
    *) return 1 ;;
    esac
}

# One field of a package as dpkg knows it for this machine's own
# architecture (or for all of them), in dpkg-query's -f syntax:
# qx_native_package_field NAME FORMAT; nothing when dpkg has no such
# instance. A package installed for a second architecture too has one
# instance for each, and dpkg-query -W prints the format once per instance
# with nothing between them; a package of architecture all matches no
# NAME:ARCH, so the instance is picked by its Architecture field.
qx_native_package_field() {
    local native
    native=$(dpkg --print-architecture)
    dpkg-query -W -f="\${Architecture}\t$2\n" "$1" 2>/dev/null |
        while IFS=$'\t' read -r architecture value; do
            if [ "$architecture" = "$native" ] || [ "$architecture" = all ]; then
                printf '%s\n' "$value"
                break
            fi
        done
}

# How long to wait for another package manager to let go of its locks, and
# how often to look again meanwhile.
QX_PACKAGE_LOCK_WAIT_SECONDS=${QX_PACKAGE_LOCK_WAIT_SECONDS:-600}
QX_PACKAGE_LOCK_POLL_SECONDS=${QX_PACKAGE_LOCK_POLL_SECONDS:-5}

# Runs one apt-get command as root, its output appended to LOG, waiting (up
# to QX_PACKAGE_LOCK_WAIT_SECONDS) while another package manager holds the
# package lists or the package database: qx_apt LOG ARGS...
qx_apt() {
    local log=$1
    shift
    local started=$SECONDS waited=0 attempt
    while true; do
        attempt=$(mktemp)
        if qx_as_root env DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=10 "$@" >"$attempt" 2>&1; then
            cat "$attempt" >>"$log"
            rm -f "$attempt"
            return 0
        fi
        cat "$attempt" >>"$log"
        if ! grep -q 'Could not get lock' "$attempt" || [ $((SECONDS - started)) -ge "$QX_PACKAGE_LOCK_WAIT_SECONDS" ]; then
            rm -f "$attempt"
            return 1
        fi
        rm -f "$attempt"
        if [ "$waited" -eq 0 ]; then
            local bound="$QX_PACKAGE_LOCK_WAIT_SECONDS seconds"
            [ $((QX_PACKAGE_LOCK_WAIT_SECONDS % 60)) -ne 0 ] || bound="$((QX_PACKAGE_LOCK_WAIT_SECONDS / 60)) minutes"
            echo "Waiting for another package manager to finish (up to $bound)..." >&2
            waited=1
        fi
        sleep "$QX_PACKAGE_LOCK_POLL_SECONDS"
    done
}

# Installs whichever of the named Debian packages are missing: directly as
# root, through sudo where it is available, or else stops with the one
# command to run.
qx_require_packages() {
    local missing=() package
    for package in "$@"; do
        qx_package_present "$package" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
        echo "Missing packages. Run as root, then try again:" >&2
        echo "  apt-get install -y ${missing[*]}" >&2
        return 1
    fi

    # The package manager's own output goes to a log, shown only on failure.
    mkdir -p "$QX_ROOT/build"
    local log="$QX_ROOT/build/apt.log"
    : >"$log"
    echo "Installing ${#missing[@]} Debian packages: ${missing[*]} (log: build/apt.log)" >&2
    if ! { qx_apt "$log" update && qx_apt "$log" install "${missing[@]}"; }; then
        tail -n 30 "$log" >&2
        echo "Installing the packages failed; the whole log is in build/apt.log" >&2
        return 1
    fi
}

# The package sources of this machine's lists for a release of Debian and
# its updates and security suites, component main, as sources.list lines
# ("deb URI SUITE main"), so that a root file system made for a build comes
# from the archive the machine installs from: qx_release_sources CODENAME;
# nothing when the lists name none.
qx_release_sources() {
    # shellcheck disable=SC2016 # apt-get fills in the $(...) fields
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' 2>/dev/null |
        awk -v suite="$1" '($2 == suite || $2 == suite "-updates" || $2 == suite "-security") && $3 == "main" &&
            !seen[$1 " " $2]++ { print "deb " $1 " " $2 " main" }'
}

# Fixes what a build may otherwise take from the machine or the person
# running it, so that every artefact rebuilds to the same bytes: the file
# mode mask, the locale, the time zone, the build flags, profiles and
# options a caller may have set, and SOURCE_DATE_EPOCH, which the tools use
# for every time they record. Of DEB_BUILD_OPTIONS it keeps the two that
# change no byte of what is built: nocheck (skip the unit tests) and
# parallel=N (the number of jobs). Every script that makes an artefact calls
# it before building, so an artefact comes out the same whichever script
# makes it.
qx_reproducible_environment() {
    umask 022
    export LC_ALL=C.UTF-8 TZ=UTC0
    local option options kept=()
    read -r -a options <<<"${DEB_BUILD_OPTIONS:-}"
    for option in "${options[@]}"; do
        if [ "$option" = nocheck ] || [[ $option =~ ^parallel=[1-9][0-9]*$ ]]; then
            kept+=("$option")
        fi
    done
    unset LANGUAGE LANG DEB_BUILD_OPTIONS DEB_BUILD_PROFILES CFLAGS CXXFLAGS CPPFLAGS LDFLAGS MAKEFLAGS
    [ ${#kept[@]} -eq 0 ] || export DEB_BUILD_OPTIONS="${kept[*]}"
    SOURCE_DATE_EPOCH=$(qx_build_date)
    export SOURCE_DATE_EPOCH
}

# The build's date, in seconds since 1970: the time of the latest entry of
# debian/changelog, the date dpkg-parsechangelog gives and debhelper would
# use. Read from the entry's trailer line with date(1), so that the scripts
# that need no Debian tool do not need dpkg-dev for it.
qx_build_date() {
    local trailer
    trailer=$(sed -n 's/^ -- .*>  \(.*\)$/\1/p; T; q' "$QX_ROOT/debian/changelog")
    [ -n "$trailer" ] || { echo "debian/changelog has no entry with a date" >&2; return 1; }
    date -d "$trailer" +%s
}

# Runs one build step with all its output in LOG: qx_step LOG COMMAND...
# On failure it prints the first errors the log holds, its last lines and its
# path, and returns the step's exit status.
qx_step() {
    local log=$1 status=0
    shift
    mkdir -p "$(dirname "$log")"
    "$@" >"$log" 2>&1 || status=$?
    [ "$status" -eq 0 ] && return 0
    qx_step_failed "$log" "$status" "$1"
    return "$status"
}

# What qx_step prints of a step that failed: qx_step_failed LOG STATUS
# COMMAND.
qx_step_failed() {
    local log=$1 status=$2
    local shown=${log#"$QX_ROOT/"}
    if grep -q -m 1 'error:' "$log"; then
        echo "--- first errors in $shown:" >&2
        grep -m 10 -A 3 'error:' "$log" >&2
    fi
    echo "--- last lines of $shown:" >&2
    tail -n 25 "$log" >&2
    echo "--- $3 failed with exit status $status; the whole log is $shown" >&2
}

# The files of the work tree that git neither tracks nor ignores, one a
# line: what the release and the source tarball leave out.
qx_untracked_files() {
    git -C "$QX_ROOT" ls-files --others --exclude-standard
}

# Writes the source tarball, qx-VERSION/ in a gzipped tar made by git
# archive: qx_source_tarball OUT [DEBIAN_DEST]; with DEBIAN_DEST it also
# writes debian/ of the same files into that folder. The tarball holds the
# files that git tracks, less debian/, which the Debian source package adds,
# and never a file git does not track (it names those it leaves out): with no
# uncommitted change, the tarball of HEAD; otherwise of a commit of the
# tracked files as they are in the work tree, made in a scratch object store
# so that nothing in the repository changes. Its times are HEAD's commit
# time, its modes 0644 and 0755 whatever the configuration or the umask of
# whoever unpacks it, and gzip leaves out the name and time, so the same
# commit gives the same bytes.
qx_source_tarball() {
    local out=$1 debian_dest=${2:-} version=$QX_VERSION
    git -C "$QX_ROOT" rev-parse --verify -q HEAD >/dev/null ||
        { echo "the source tarball is made from a git checkout; $QX_ROOT is none" >&2; return 1; }
    (
        set -euo pipefail
        cd "$QX_ROOT"
        untracked=$(qx_untracked_files)
        if [ -n "$untracked" ]; then
            echo "Note: left out of the source tarball, as git does not track them:" >&2
            while IFS= read -r file; do echo "  $file"; done <<<"$untracked" >&2
        fi
        commit=HEAD
        if ! git diff --quiet HEAD --; then
            echo "Note: the source tarball holds uncommitted changes" >&2
            scratch=$(mktemp -d)
            trap 'rm -rf "$scratch"' EXIT
            # The index's files (a new file added but not committed among
            # them) with their contents in the work tree.
            index=$(git rev-parse --path-format=absolute --git-path index)
            GIT_ALTERNATE_OBJECT_DIRECTORIES="$(git rev-parse --path-format=absolute --git-common-dir)/objects"
            export GIT_INDEX_FILE="$scratch/index" GIT_OBJECT_DIRECTORY="$scratch/objects" GIT_ALTERNATE_OBJECT_DIRECTORIES
            mkdir "$GIT_OBJECT_DIRECTORY"
            cp "$index" "$GIT_INDEX_FILE"
            git add -u
            time="@$(git log -1 --format=%ct HEAD) +0000"
            export GIT_AUTHOR_NAME=qx GIT_AUTHOR_EMAIL=qx@qx.invalid GIT_AUTHOR_DATE="$time"
            export GIT_COMMITTER_NAME=qx GIT_COMMITTER_EMAIL=qx@qx.invalid GIT_COMMITTER_DATE="$time"
            commit=$(git commit-tree -p HEAD -m 'Work tree' "$(git write-tree)")
        fi
        git -c tar.umask=0022 archive --format=tar --prefix="qx-$version/" "$commit" -- ':(exclude)debian' |
            gzip -9n >"$out"
        if [ -n "$debian_dest" ]; then
            # debian/ goes into the source package with the modes it has on
            # disk: 0644 and 0755 from the archive, kept as they are by
            # root's tar and by anyone else's under the umask of 022.
            mkdir -p "$debian_dest"
            git -c tar.umask=0022 archive --format=tar "$commit" debian | (umask 022 && tar -x --no-same-permissions -C "$debian_dest")
        fi
    )
}

# Copies the files git tracks, as they are in the work tree (HEAD with the
# index's additions and the work tree's changes and deletions), into DEST, a
# git checkout of its own whose index holds the same files; a file git does
# not track is not copied. The copies are dated when they are made, as a
# checkout's files are, whatever the clock of the copy's source says (under
# faketime, a source file's date read back is moved ahead too):
# qx_work_tree_copy SOURCE_DIR DEST.
qx_work_tree_copy() {
    git clone --quiet --shared "$1" "$2"
    git -C "$2" checkout --quiet --detach "$(git -C "$1" rev-parse HEAD)"
    # shellcheck disable=SC2016 # the inner shell expands $f
    (cd "$1" && git ls-files -z --cached |
        xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\\0" "$f"; done' sh |
        tar --null -T - -c) | tar -x -m -C "$2"
    (cd "$1" && git diff -z --no-renames --name-only --diff-filter=D HEAD) | (cd "$2" && xargs -0 -r rm -f --)
    git -C "$2" add -A
}

# Configures one build folder (again, with the options given) and builds it:
# qx_build DIR [CMAKE_ARGS...].
qx_build() {
    local dir=$1
    shift
    cmake -S "$QX_ROOT" -B "$dir" -G Ninja "$@" >/dev/null && cmake --build "$dir"
}
