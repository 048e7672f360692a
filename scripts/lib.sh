# Shared by the project's scripts: installing Debian packages and building.
# Source it; it defines functions and changes nothing by itself.

QX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Packages to build and run the game.
QX_PLAY_PACKAGES=(g++ cmake ninja-build freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri)
# Packages the tests need on top of those.
QX_TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb libx11-dev libxtst-dev valgrind)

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

    echo "Installing ${missing[*]}" >&2
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
    if [ "$(id -u)" -eq 0 ]; then
        "${apt[@]}" update -qq && "${apt[@]}" install -y -qq "${missing[@]}"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "${apt[@]}" update -qq && sudo "${apt[@]}" install -y -qq "${missing[@]}"
    else
        echo "Missing packages. Run as root, then try again:" >&2
        echo "  apt-get install -y ${missing[*]}" >&2
        return 1
    fi
}

# Configures (once) and builds one build folder: qx_build DIR [CMAKE_ARGS...].
qx_build() {
    local dir=$1
    shift
    cmake -S "$QX_ROOT" -B "$dir" -G Ninja "$@" >/dev/null && cmake --build "$dir"
}
