#!/usr/bin/env bash
# Remakes the icon's images from its SVG source, share/icons/APP_ID.svg: the
# PNG sizes the desktop takes, the web page's under share/web/icons/ (with a
# maskable one, the icon inside the safe zone that a launcher's mask keeps,
# on the page's background), and the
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

# The maskable icon: a launcher may cut it to any shape holding the circle of
# 80 % of its side about its centre; the icon's tile fits inside that circle
# (its corners, rounded, within a side of 66 %), on the page's background.
maskable=512
inner=$((maskable * 66 / 100))
rsvg-convert --width "$inner" --height "$inner" "$icons/$QX_APP_ID.svg" --output "$images/inner.png"
offset=$(((maskable - inner) / 2))
cat >"$images/maskable.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="$maskable" height="$maskable">
  <rect width="$maskable" height="$maskable" fill="#202020"/>
  <image x="$offset" y="$offset" width="$inner" height="$inner" xlink:href="file://$images/inner.png"/>
</svg>
SVG
rsvg-convert "$images/maskable.svg" --output "$QX_ROOT/share/web/icons/qx-maskable-$maskable.png"
echo "wrote share/web/icons/qx-maskable-$maskable.png"
largest=${QX_WINDOWS_ICON_SIZES[-1]}
bitmaps=()
for size in "${QX_WINDOWS_ICON_SIZES[@]}"; do
    rsvg-convert --width "$size" --height "$size" "$icons/$QX_APP_ID.svg" --output "$images/$size.png"
    [ "$size" = "$largest" ] || bitmaps+=("$images/$size.png")
done
mkdir -p "$QX_ROOT/share/windows"
icotool --create --output "$QX_ROOT/share/windows/qx.ico" "${bitmaps[@]}" --raw "$images/$largest.png"
echo "wrote share/windows/qx.ico"
