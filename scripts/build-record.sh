#!/usr/bin/env bash
# Prints what made the release's artefacts beyond what the Debian build's
# .buildinfo records: for the Windows zip and installer and for the web zip,
# each tool and library that goes into their bytes and its version, one a
# line as "ARTEFACTS NAME VERSION" ("none" where it is not installed), the
# same on any machine with the same versions. scripts/release.sh keeps it
# beside the sums, and --verify names the lines a machine does not match.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# The version of a Debian package installed for this machine, or "none".
package_version() {  # PACKAGE [FIELD]
    local version
    # shellcheck disable=SC2016 # a field for dpkg-query, not for the shell
    version=$(qx_native_package_field "$1" "${2:-\${Version\}}")
    echo "${version:-none}"
}

for package in gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    mingw-w64-x86-64-dev nsis zip; do
    echo "windows $package $(package_version "$package")"
done
# The toolkit for Windows is built from freeglut's source package, of the
# version the Linux build links.
# shellcheck disable=SC2016 # a field for dpkg-query, not for the shell
echo "windows freeglut-source $(package_version libglut-dev '${source:Version}')"

for package in emscripten binaryen zip; do
    echo "web $package $(package_version "$package")"
done
# The optimiser runs on the machine's Node.js (Debian's or another's) and
# comes from the npm registry at the versions the lock file pins.
echo "web node $(command -v node >/dev/null && node --version || echo none)"
echo "web npm $(command -v npm >/dev/null && npm --version 2>/dev/null || echo none)"
echo "web web-tools-lock sha256:$(sha256sum <"$QX_ROOT/scripts/web-tools/package-lock.json" | cut -d' ' -f1)"
for package in cmake ninja-build; do
    echo "windows,web $package $(package_version "$package")"
done
