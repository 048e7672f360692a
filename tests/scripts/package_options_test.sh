#!/usr/bin/env bash
# What of the caller's build settings scripts/package.sh hands to
# dpkg-buildpackage: run in a git repository of its own holding the script,
# the shared library and a changelog, with stand-ins for dpkg-query (every
# package installed) and dpkg-buildpackage (which writes down its arguments
# and the settings it was given), so that it runs in seconds and touches
# nothing on the machine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
failures=0
jobs=$(nproc)

case_dir=$(mktemp -d)
trap 'rm -rf "$case_dir"' EXIT
project="$case_dir/project"
mkdir -p "$project/scripts" "$project/cmake" "$project/debian" "$case_dir/bin"
cp "$root/scripts/lib.sh" "$root/scripts/package.sh" "$project/scripts/"
cp "$root/cmake/project.env" "$project/cmake/"
cp "$root/debian/changelog" "$project/debian/"
printf 'build/\n' >"$project/.gitignore"
git -C "$project" init --quiet
git -C "$project" add -A
git -C "$project" -c user.name=qx -c user.email=qx@qx.invalid commit --quiet -m "A project"
printf '#!/bin/sh\nprintf "all\\tinstall ok installed\\n"\n' >"$case_dir/bin/dpkg-query"
# shellcheck disable=SC2016 # the stand-in expands its own variables
{
    echo '#!/bin/sh'
    echo '{ echo "arguments: $*"; echo "options: ${DEB_BUILD_OPTIONS-(unset)}"'
    echo '  echo "profiles: ${DEB_BUILD_PROFILES-(unset)}"; echo "flags: ${CFLAGS-(unset)} ${CXXFLAGS-(unset)}"'
    echo "} >'$case_dir/seen'"
    echo 'for made in dsc debian.tar.xz deb buildinfo changes; do : >"../qx.$made"; done'
} >"$case_dir/bin/dpkg-buildpackage"
chmod +x "$case_dir/bin/"*

# Each case: the caller's DEB_BUILD_OPTIONS, then what reaches
# dpkg-buildpackage and whether package.sh asks for as many jobs as there
# are processors. nocheck and parallel=N change no byte of what is built and
# are kept; the others would, and are dropped.
while IFS='|' read -r given expected asks_jobs; do
    rm -f "$case_dir/seen"
    code=0
    env PATH="$case_dir/bin:$PATH" DEB_BUILD_OPTIONS="$given" DEB_BUILD_PROFILES=noudeb CFLAGS=-O0 CXXFLAGS=-O0 \
        timeout 120 "$project/scripts/package.sh" >"$case_dir/output" 2>&1 || code=$?
    if [ "$code" -ne 0 ] || [ ! -f "$case_dir/seen" ]; then
        echo "FAIL: with '$given', package.sh failed (exit $code) or never ran dpkg-buildpackage" >&2
        sed 's/^/  | /' "$case_dir/output" >&2
        failures=$((failures + 1))
        continue
    fi
    seen=$(cat "$case_dir/seen")
    grep -qxF "options: $expected" <<<"$seen" ||
        { echo "FAIL: with '$given', dpkg-buildpackage was given: $seen" >&2; failures=$((failures + 1)); }
    if ! grep -qxF "profiles: (unset)" <<<"$seen" || ! grep -qxF "flags: (unset) (unset)" <<<"$seen"; then
        echo "FAIL: the caller's profiles or flags reached the build: $seen" >&2; failures=$((failures + 1))
    fi
    if [ "$asks_jobs" = yes ] && ! grep -q -- "-J$jobs\b" <<<"$seen"; then
        echo "FAIL: with '$given', package.sh did not ask for $jobs jobs: $seen" >&2; failures=$((failures + 1))
    elif [ "$asks_jobs" = no ] && grep -q -- "-J" <<<"$seen"; then
        echo "FAIL: with '$given', package.sh overrode the caller's jobs: $seen" >&2; failures=$((failures + 1))
    fi
done <<'CASES'
|(unset)|yes
nocheck|nocheck|yes
nocheck parallel=2|nocheck parallel=2|no
parallel=3|parallel=3|no
noopt nostrip nocheck debug|nocheck|yes
  terse   nodoc  |(unset)|yes
parallel=0 parallel=x|(unset)|yes
CASES

[ "$failures" -eq 0 ] && echo "package options: all cases passed"
exit "$failures"
