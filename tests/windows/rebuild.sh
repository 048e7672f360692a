#!/usr/bin/env bash
# The same sources give the same qx.exe: built again in another folder, the
# executable is byte for byte the one that ships (no time stamp, no path).
# rebuild.sh SOURCE_DIR TOOLKIT_DIR EXE
set -euo pipefail
source_dir=$1
toolkit=$2
exe=$3

again=$(mktemp -d)
trap 'rm -rf "$again"' EXIT
cmake -S "$source_dir" -B "$again" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_FIND_ROOT_PATH="$toolkit" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$again" --target qx >/dev/null
if cmp "$exe" "$again/qx.exe"; then
    echo "same bytes: $(stat -c %s "$exe") bytes"
else
    echo "qx.exe built again differs from $exe"
    exit 1
fi
