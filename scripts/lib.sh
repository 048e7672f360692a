# Shared by the project's scripts: installing Debian packages and building.
# Source it; it defines functions and changes nothing by itself.

QX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Packages to build and run the game.
QX_PLAY_PACKAGES=(g++ cmake ninja-build freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri libx11-dev)
# Packages the tests need on top of those.
QX_TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb libx11-dev libxtst-dev valgrind)

# Packages to make the .deb and check it, and what ships with it.
QX_PACKAGE_PACKAGES=(dpkg-dev lintian desktop-file-utils appstream man-db)

# The icon's bitmap sizes, made from its SVG source.
QX_ICON_SIZES=(48 64 128 256)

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

    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -q -y) sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "Missing packages. Run as root, then try again:" >&2
            echo "  apt-get install -y ${missing[*]}" >&2
            return 1
        fi
        sudo=(sudo)
    fi

    # The package manager's own output goes to a log, shown only on failure.
    mkdir -p "$QX_ROOT/build"
    local log="$QX_ROOT/build/apt.log"
    echo "Installing ${#missing[@]} Debian packages: ${missing[*]} (log: build/apt.log)" >&2
    if ! { "${sudo[@]}" "${apt[@]}" update && "${sudo[@]}" "${apt[@]}" install "${missing[@]}"; } >"$log" 2>&1; then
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
