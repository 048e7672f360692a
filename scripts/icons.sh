#!/usr/bin/env bash
# Remakes the icon's PNG sizes from its SVG source, share/icons/org.qx_game.qx.svg.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

qx_require_packages librsvg2-bin
icons="$QX_ROOT/share/icons"
for size in "${QX_ICON_SIZES[@]}"; do
    mkdir -p "$icons/${size}x${size}"
    rsvg-convert --width "$size" --height "$size" "$icons/org.qx_game.qx.svg" \
        --output "$icons/${size}x${size}/org.qx_game.qx.png"
    echo "wrote share/icons/${size}x${size}/org.qx_game.qx.png"
done
