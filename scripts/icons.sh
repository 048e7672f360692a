#!/usr/bin/env bash
# Remakes the icon's PNG sizes from its SVG source, share/icons/APP_ID.svg.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

qx_require_packages librsvg2-bin
icons="$QX_ROOT/share/icons"
for size in "${QX_ICON_SIZES[@]}"; do
    mkdir -p "$icons/${size}x${size}"
    rsvg-convert --width "$size" --height "$size" "$icons/$QX_APP_ID.svg" \
        --output "$icons/${size}x${size}/$QX_APP_ID.png"
    echo "wrote share/icons/${size}x${size}/$QX_APP_ID.png"
done
