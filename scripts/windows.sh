#!/usr/bin/env bash
# The Windows build: installs what it needs, builds the toolkit for Windows
# from the distribution's own source package of freeglut (once; it is kept
# under build/windows/), cross-builds qx.exe with mingw-w64 and plays it
# under wine in a headless X server with the end-to-end harness.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

qx_require_packages "${QX_PLAY_PACKAGES[@]}" "${QX_TEST_PACKAGES[@]}" "${QX_WINDOWS_PACKAGES[@]}"
build="$QX_ROOT/build/windows"
toolkit="$build/freeglut"
mkdir -p "$build"

# Source entries derived from the machine's binary ones: the same archives,
# suites and components, as deb-src. Only where the machine has none.
ensure_source_entries() {
    # apt's own placeholder, not the shell's.
    # shellcheck disable=SC2016
    if apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -q '^Sources$'; then
        return 0
    fi
    local entries=/etc/apt/sources.list.d/qx-deb-src.sources
    echo "Adding package source entries for 'apt-get source', derived from the binary ones, in $entries" >&2
    {
        # deb822 files: every enabled stanza of type deb, again as deb-src.
        for file in /etc/apt/sources.list.d/*.sources; do
            [ -e "$file" ] || continue
            awk 'BEGIN { RS = ""; FS = "\n" }
                 { out = ""; deb = 0; enabled = 1
                   for (i = 1; i <= NF; i++) {
                       if ($i ~ /^#/) continue
                       if ($i ~ /^Enabled:[ \t]*no/) enabled = 0
                       if ($i ~ /^Types:/) { if ($i ~ /[ \t]deb([ \t]|$)/) deb = 1; $i = "Types: deb-src" }
                       out = out $i "\n"
                   }
                   if (deb && enabled) printf "%s\n", out }' "$file"
        done
        # One-line entries: each "deb" line as a stanza, keeping the key it
        # is signed by.
        for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [ -e "$file" ] || continue
            awk '$1 == "deb" {
                     line = $0; options = ""
                     if (match(line, /\[[^]]*\]/)) {
                         options = substr(line, RSTART + 1, RLENGTH - 2)
                         line = substr(line, 1, RSTART - 1) substr(line, RSTART + RLENGTH)
                     }
                     n = split(line, word, " ")
                     printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", word[2], word[3]
                     for (j = 4; j <= n; j++) printf " %s", word[j]
                     printf "\n"
                     m = split(options, option, " ")
                     for (j = 1; j <= m; j++) {
                         if (option[j] ~ /^signed-by=/) printf "Signed-By: %s\n", substr(option[j], 11)
                     }
                     printf "\n" }' "$file"
        done
    } | qx_as_root tee "$entries" >/dev/null
    qx_as_root apt-get update -q >"$QX_ROOT/build/apt.log" 2>&1
}

if [ ! -f "$toolkit/lib/libglut.a" ]; then
    ensure_source_entries
    echo "== the toolkit for Windows, from freeglut's source package"
    rm -rf "$build/freeglut-source" "$build/freeglut-build"
    mkdir -p "$build/freeglut-source"
    (cd "$build/freeglut-source" && apt-get source -q freeglut >"$build/freeglut-source.log" 2>&1) ||
        { tail -n 20 "$build/freeglut-source.log" >&2; exit 1; }
    source_dir=$(find "$build/freeglut-source" -mindepth 1 -maxdepth 1 -type d -name 'freeglut-*')
    cmake -S "$source_dir" -B "$build/freeglut-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$QX_ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_BUILD_DEMOS=OFF \
        -DFREEGLUT_REPLACE_GLUT=ON -DCMAKE_INSTALL_PREFIX="$toolkit" >/dev/null
    cmake --build "$build/freeglut-build" >"$build/freeglut-build.log" 2>&1 ||
        { tail -n 20 "$build/freeglut-build.log" >&2; exit 1; }
    cmake --install "$build/freeglut-build" >/dev/null
fi

echo "== qx.exe"
qx_build "$build/game" -DCMAKE_TOOLCHAIN_FILE="$QX_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_FIND_ROOT_PATH="$toolkit" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQX_WARNINGS_AS_ERRORS=ON
echo "built $build/game/qx.exe"

echo "== qx.exe played under wine"
harness="$build/harness"
cmake -S "$QX_ROOT" -B "$harness" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_WARNINGS_AS_ERRORS=ON \
    -DQX_WINDOWS_EXECUTABLE="$build/game/qx.exe" -DQX_WINE_PREFIX="$build/wine" >/dev/null
cmake --build "$harness" --target qx_windows_tests
ctest --test-dir "$harness" -L windows --output-on-failure
