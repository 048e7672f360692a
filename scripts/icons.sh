#!/usr/bin/env bash
# Remakes the icon's images from its SVG source, share/icons/APP_ID.svg: the
# PNG sizes the desktop takes, the web page's under share/web/icons/, and the
# Windows icon, share/windows/qx.ico, whose largest image is stored as PNG and
# the others as bitmaps.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

qx_require_packages librsvg2-bin icoutils
icons="$QX_ROOT/share/icons"
for size in "${QX_ICON_SIZES[@]}"; do
    mkdir -p "$icons/${size}x${size}"
    rsvg-convert --width "$size" --height "$size" "$icons/$QX_APP_ID.svg" \
        --output "$icons/${size}x${size}/$QX_APP_ID.png"
    echo "wrote share/icons/${size}x${size}/$QX_APP_ID.png"
done
for size in "${QX_WEB_ICON_SIZES[@]}"; do
    rsvg-convert --width "$size" --height "$size" "$icons/$QX_APP_ID.svg" \
        --output "$QX_ROOT/share/web/icons/qx-$size.png"
    echo "wrote share/web/icons/qx-$size.png"
done

images=$(mktemp -d)
trap 'rm -rf "$images"' EXIT
largest=${QX_WINDOWS_ICON_SIZES[-1]}
bitmaps=()
for size in "${QX_WINDOWS_ICON_SIZES[@]}"; do
    rsvg-convert --width "$size" --height "$size" "$icons/$QX_APP_ID.svg" --output "$images/$size.png"
    [ "$size" = "$largest" ] || bitmaps+=("$images/$size.png")
done
mkdir -p "$QX_ROOT/share/windows"
icotool --create --output "$QX_ROOT/share/windows/qx.ico" "${bitmaps[@]}" --raw "$images/$largest.png"
echo "wrote share/windows/qx.ico"
