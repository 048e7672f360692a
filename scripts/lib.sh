# Shared by the project's scripts: installing Debian packages and building.
# Source it; it defines functions and changes nothing by itself.

QX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Packages to build and run the game.
QX_PLAY_PACKAGES=(g++ cmake ninja-build freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri libx11-dev)
# Packages the tests need on top of those.
QX_TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb libx11-dev libxtst-dev valgrind)

# Packages to make the .deb and check it, and what ships with it.
QX_PACKAGE_PACKAGES=(dpkg-dev lintian desktop-file-utils appstream man-db)

# Packages to cross-build qx.exe, build the toolkit for it from source and
# play it under wine.
QX_WINDOWS_PACKAGES=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 dpkg-dev)

# Packages to build the web version and test it in a real browser.
QX_WEB_PACKAGES=(emscripten binaryen chromium chromium-driver python3-selenium python3-pil)

# The icon's bitmap sizes, made from its SVG source.
QX_ICON_SIZES=(48 64 128 256)

# Runs a command as root: directly when this is root, else through sudo.
qx_as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# Installs whichever of the named Debian packages are missing: directly as
# root, through sudo where it is available, or else stops with the one
# command to run.
qx_require_packages() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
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
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -q -y)
    echo "Installing ${#missing[@]} Debian packages: ${missing[*]} (log: build/apt.log)" >&2
    if ! { qx_as_root "${apt[@]}" update && qx_as_root "${apt[@]}" install "${missing[@]}"; } >"$log" 2>&1; then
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
