#!/usr/bin/env bash
# The portable zip carries the licence notices of the code linked into
# qx.exe and its bill of materials, as the build wrote them from the facts
# in the source tree (the notices with Windows line ends); and the notices
# hold freeglut's copyright line as the toolkit's own source states it.
# (The installer's copies are checked where it installs, under wine.)
# notices.sh SOURCE_DIR DIST_DIR TOOLKIT_DIR BUILD_DIR (of qx.exe)
set -euo pipefail
source_dir=$1
dist=$2
toolkit=$3
build=$4

status=0
fail() { echo "$1"; status=1; }
notices="$build/THIRD-PARTY-NOTICES.txt"
spdx="$build/qx.spdx.json"

# What the facts give today, with the packages installed now.
# shellcheck source=../../scripts/lib.sh
source "$source_dir/scripts/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
SOURCE_DATE_EPOCH=$(qx_build_date) /usr/bin/python3 "$source_dir/cmake/notices.py" \
    "$source_dir/share/notices/windows.json" "$work/notices.txt" "$work/qx.spdx.json" --version="$QX_VERSION" \
    --licence="$source_dir/LICENSE"
for made in notices.txt qx.spdx.json; do
    built=$notices
    [ "$made" = notices.txt ] || built=$spdx
    if cmp -s "$work/$made" "$built"; then
        echo "ok: $(basename "$built") is what share/notices/windows.json gives"
    else
        fail "$built is not what share/notices/windows.json gives now"
    fi
done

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
        fail "$folder/THIRD-PARTY-NOTICES.txt in $(basename "$zip") is not the build's notices with CRLF"
    fi
else
    fail "$(basename "$zip") has no $folder/THIRD-PARTY-NOTICES.txt"
fi
if unzip -p "$zip" "$folder/qx.spdx.json" >"$work/shipped.spdx.json" && cmp -s "$work/shipped.spdx.json" "$spdx"; then
    echo "ok: $(basename "$zip") holds $folder/qx.spdx.json"
else
    fail "$(basename "$zip") does not hold the build's $folder/qx.spdx.json"
fi
exit $status
