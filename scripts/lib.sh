# shellcheck shell=bash
# The package lists are for the scripts that source this file.
# shellcheck disable=SC2034
# Shared by the project's scripts: installing Debian packages and building.
# Source it; it defines functions and changes nothing by itself.

QX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Packages to build and run the game.
QX_PLAY_PACKAGES=(g++ cmake ninja-build freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri libx11-dev)
# Packages the tests need on top of those.
QX_TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb libx11-dev libxtst-dev valgrind shellcheck)

# Packages to make the .deb and check it, and what ships with it.
QX_PACKAGE_PACKAGES=(dpkg-dev lintian desktop-file-utils appstream man-db)

# Packages to cross-build qx.exe, build the toolkit for it from source and
# play it under wine.
QX_WINDOWS_PACKAGES=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 dpkg-dev)

# Packages to build the web version and test it in a real browser.
QX_WEB_PACKAGES=(emscripten binaryen chromium chromium-driver python3-selenium python3-pil)

# The version, the application id and the icon sizes, shared with the build.
# shellcheck source=../cmake/project.env
source "$QX_ROOT/cmake/project.env"
read -r -a QX_ICON_SIZES <<<"$QX_ICON_SIZES"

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
    status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) || return 1
    case ${status##* } in
    installed | triggers-pending | triggers-awaited | half-configured) return 0 ;;
    *) return 1 ;;
    esac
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
            echo "Waiting for another package manager to finish (up to $((QX_PACKAGE_LOCK_WAIT_SECONDS / 60)) minutes)..." >&2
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

# Configures (once) and builds one build folder: qx_build DIR [CMAKE_ARGS...].
qx_build() {
    local dir=$1
    shift
    cmake -S "$QX_ROOT" -B "$dir" -G Ninja "$@" >/dev/null && cmake --build "$dir"
}
