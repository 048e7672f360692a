#!/usr/bin/env bash
# The Windows build: installs what it needs, builds the toolkit for Windows
# from the distribution's own source package of freeglut (once; it is kept
# under build/windows/), cross-builds qx.exe with mingw-w64 and makes the
# portable zip and the installer in build/windows/dist/ (the build's targets
# qx_windows_zip and qx_windows_installer, cmake/windows_dist.cmake). The
# windows tests (ctest -L windows, in a build configured with
# -DQX_WINDOWS_TESTS=ON) run it first and then play what it made under wine.
# Signing (Authenticode, with osslsigncode): with QX_SIGNING_KEY and
# QX_SIGNING_CERT (PEM files of a code-signing key and its certificate),
# qx.exe, both uninstallers and the installer are signed, dated
# SOURCE_DATE_EPOCH, and their detached signatures written to
# build/windows/dist/signatures/ with the certificate; with QX_SIGNATURES (such
# a folder) the kept signatures are attached instead, which gives the signed
# bytes without the key; with neither, nothing is signed.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

[ $# -eq 0 ] || { echo "usage: scripts/windows.sh" >&2; exit 2; }

qx_require_packages "${QX_WINDOWS_PACKAGES[@]}"
qx_reproducible_environment
build="$QX_ROOT/build/windows"
toolkit="$build/freeglut"
dist="$build/dist"
mkdir -p "$build"

# apt with a configuration of its own, all under build/windows/apt: a source
# list derived from the machine's binary entries, its own lists and cache.
# The machine's package sources and lists stay as they are.
apt_dir="$build/apt"
private_apt=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=$(id -un)")

# Writes the private source list: the machine's archives, suites and
# components, as deb-src.
write_source_entries() {
    rm -rf "$apt_dir"
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    : >"$apt_dir/sources.list"
    "$QX_ROOT/scripts/source-entries.sh" >"$apt_dir/sources.list.d/deb-src.sources"
}

# The toolkit is kept with a note of what made it: freeglut's version (the
# one the Linux build links), the toolchain file, the cross compilers and the
# hardening flags it is built with, as qx.exe is (cmake/windows.cmake). Any of
# them changed, it is built again.
toolkit_flags="-fstack-protector-strong -D_FORTIFY_SOURCE=2"
# shellcheck disable=SC2016 # fields for dpkg-query, not for the shell
freeglut_version=$(qx_native_package_field libglut-dev '${source:Version}')
[ -n "$freeglut_version" ] || { echo "libglut-dev is not installed for $(dpkg --print-architecture)" >&2; exit 1; }
# shellcheck disable=SC2016
toolkit_key=$(printf 'freeglut %s\ntoolchain %s\nflags %s\nkept COPYING source/\n' "$freeglut_version" \
        "$(sha256sum <"$QX_ROOT/cmake/mingw-w64-x86_64.cmake" | cut -d' ' -f1)" "$toolkit_flags"
    for package in gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
        mingw-w64-x86-64-dev; do
        echo "compiler $package $(qx_native_package_field "$package" '${Version}')"
    done)
if [ ! -f "$toolkit/lib/libglut.a" ] || [ "$(cat "$toolkit/made-by" 2>/dev/null)" != "$toolkit_key" ]; then
    echo "== the toolkit for Windows, from freeglut's source package"
    # The machine's package sources, as they are before.
    machine_sources() {
        local file
        for file in /etc/apt/sources.list /etc/apt/sources.list.d/*; do
            if [ -f "$file" ]; then sha256sum "$file"; fi
        done
    }
    sources_before=$(machine_sources)
    write_source_entries
    qx_step "$build/apt-update.log" apt-get "${private_apt[@]}" update -q
    rm -rf "$build/freeglut-source" "$build/freeglut-build"
    mkdir -p "$build/freeglut-source"
    (cd "$build/freeglut-source" &&
        qx_step "$build/freeglut-source.log" apt-get "${private_apt[@]}" source -q "freeglut=$freeglut_version")
    if [ "$(machine_sources)" != "$sources_before" ]; then
        echo "Fetching the toolkit's source changed the machine's package sources" >&2
        exit 1
    fi
    source_dir=$(find "$build/freeglut-source" -mindepth 1 -maxdepth 1 -type d -name 'freeglut-*')
    cmake -S "$source_dir" -B "$build/freeglut-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$QX_ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_BUILD_DEMOS=OFF \
        -DFREEGLUT_REPLACE_GLUT=ON -DCMAKE_INSTALL_PREFIX="$toolkit" -DCMAKE_C_FLAGS="$toolkit_flags" >/dev/null
    qx_step "$build/freeglut-build.log" cmake --build "$build/freeglut-build"
    rm -rf "$toolkit"
    cmake --install "$build/freeglut-build" >/dev/null
    # Its licence, whose notice goes with qx.exe, and the sources of what it
    # links, whose copyright lines and licences the notices must hold.
    cp "$source_dir/COPYING" "$toolkit/COPYING"
    mkdir -p "$toolkit/source"
    cp "$source_dir/COPYING" "$toolkit/source/COPYING"
    cp -R "$source_dir/src" "$toolkit/source/src"
    echo "$toolkit_key" >"$toolkit/made-by"
fi

if [ -n "${QX_SIGNATURES:-}${QX_SIGNING_KEY:-}" ]; then
    qx_require_packages osslsigncode
fi
if [ -n "${QX_SIGNING_KEY:-}" ] && [ -z "${QX_SIGNING_CERT:-}" ]; then
    echo "QX_SIGNING_KEY needs QX_SIGNING_CERT, the key's certificate" >&2
    exit 2
fi

echo "== qx.exe"
qx_build "$build/game" -DCMAKE_TOOLCHAIN_FILE="$QX_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_FIND_ROOT_PATH="$toolkit" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQX_WARNINGS_AS_ERRORS=ON \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DQX_WINDOWS_DIST_DIR="$dist" -DQX_SIGNING_KEY="${QX_SIGNING_KEY:-}" \
    -DQX_SIGNING_CERT="${QX_SIGNING_CERT:-}" -DQX_SIGNATURES="${QX_SIGNATURES:-}"
echo "built $build/game/qx.exe"

echo "== the portable zip and the installer"
# Made by the build (cmake/windows_dist.cmake), signed as the settings say.
cmake --build "$build/game" --target qx_windows_dist
