#!/usr/bin/env bash
# scripts/windows.sh leaves the machine's package sources as they are: it
# fetches the toolkit's source through an apt configuration of its own under
# build/, and the source list an earlier version of it added is gone.
# package_sources.sh SOURCES_DIR
set -euo pipefail
dir=$1

status=0
for file in "$dir"/*; do
    [ -e "$file" ] || continue
    case $(basename "$file") in
    qx-deb-src.sources) echo "$file: written by an earlier scripts/windows.sh"; status=1 ;;
    *) echo "ok: $file" ;;
    esac
done
exit $status
