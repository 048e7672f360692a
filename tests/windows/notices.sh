#!/usr/bin/env bash
# The portable zip carries the licence notices of the code linked into
# qx.exe, as the source tree holds them, with Windows line ends; and they
# hold freeglut's copyright line as the toolkit's own source states it.
# (The installer's copy is checked where it installs, under wine.)
# notices.sh SOURCE_DIR DIST_DIR TOOLKIT_DIR
set -euo pipefail
source_dir=$1
dist=$2
toolkit=$3

status=0
fail() { echo "$1"; status=1; }
notices="$source_dir/share/notices/windows.txt"

# Each component linked in (see the link map of qx.exe), by name.
for component in freeglut mingw-w64 winpthreads libgcc libgcc_eh libssp libstdc++ \
    "GCC RUNTIME LIBRARY EXCEPTION"; do
    grep -qF -- "$component" "$notices" || fail "the notices do not name $component"
done

copyright=$(grep -m 1 -o 'Copyright (c) [0-9-]* Pawel W. Olszta\..*' "$toolkit/COPYING" || true)
if [ -z "$copyright" ]; then
    fail "no copyright line in the toolkit's $toolkit/COPYING"
elif grep -qF -- "$copyright" "$notices"; then
    echo "ok: the notices hold \"$copyright\""
else
    fail "the notices lack the toolkit's \"$copyright\""
fi

zip=$(find "$dist" -maxdepth 1 -name 'Qx-*-win64.zip' -print -quit)
[ -n "$zip" ] || { echo "no zip in $dist"; exit 1; }
folder=$(basename "$zip" -win64.zip)
if shipped=$(unzip -p "$zip" "$folder/THIRD-PARTY-NOTICES.txt"); then
    if [ "$shipped" = "$(sed 's/$/\r/' "$notices")" ]; then
        echo "ok: $(basename "$zip") holds $folder/THIRD-PARTY-NOTICES.txt"
    else
        fail "$folder/THIRD-PARTY-NOTICES.txt in $(basename "$zip") is not share/notices/windows.txt with CRLF"
    fi
else
    fail "$(basename "$zip") has no $folder/THIRD-PARTY-NOTICES.txt"
fi
exit $status
