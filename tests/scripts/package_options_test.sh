#!/usr/bin/env bash
# What of the caller's build settings scripts/package.sh hands to
# dpkg-buildpackage: run in a git repository of its own holding the script,
# the shared library and a changelog, with stand-ins for dpkg-query (every
# package installed) and dpkg-buildpackage (which writes down its arguments
# and the settings it was given), and, for the build in a clean root, for
# mmdebstrap and apt-get's lists, so that it runs in seconds and touches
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

# --clean-root, against stand-ins for mmdebstrap and for apt-get's lists
# of package sources: each case how mmdebstrap ends (made: the root made and
# the packages built, into the folder its sync-out hook names; no-root: it
# cannot make the root; build-fails: the root made, the build failing in
# it) and whether the lists name any source of the machine's release, then
# package.sh's status, what its output says and the build-root it writes (-
# for none). The sources given to mmdebstrap are the release's own and its
# updates', component main, from the lists; no other.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
cat >"$case_dir/bin/apt-get" <<STUB
#!/bin/sh
[ "\$1" = indextargets ] && [ -z "\${STANDIN_NO_SOURCES:-}" ] || exit 0
echo 'http://archive.invalid/debian/ $codename main'
echo 'http://contrib.invalid/debian/ $codename contrib'
echo 'http://archive.invalid/debian/ $codename-updates main'
echo 'http://archive.invalid/debian/ older main'
STUB
cat >"$case_dir/bin/mmdebstrap" <<'STUB'
#!/bin/bash
printf '%s\n' "$@" >"$(dirname "$0")/../mmdebstrap-arguments"
[ "$STANDIN_MMDEBSTRAP" != no-root ] || { echo "E: the archive is out of reach"; exit 1; }
echo "== root made"
[ "$STANDIN_MMDEBSTRAP" != build-fails ] || { echo "error: the build failed"; exit 2; }
for argument; do
    case $argument in "--customize-hook=sync-out /made "*) made=${argument#*sync-out /made }; made=${made//\'/} ;; esac
done
for file in qx_1-1.dsc qx_1-1.debian.tar.xz qx_1-1_amd64.deb qx_1-1_amd64.buildinfo qx_1-1_amd64.changes; do echo made >"$made/$file"; done
STUB
chmod +x "$case_dir/bin/"*
while IFS='|' read -r mmdebstrap no_sources expected_code expected_output expected_root; do
    rm -f "$case_dir/mmdebstrap-arguments"
    code=0
    env PATH="$case_dir/bin:$PATH" STANDIN_MMDEBSTRAP="$mmdebstrap" STANDIN_NO_SOURCES="${no_sources#-}" \
        timeout 120 "$project/scripts/package.sh" --clean-root >"$case_dir/output" 2>&1 || code=$?
    about="with mmdebstrap ending '$mmdebstrap' and no sources '$no_sources'"
    root=$(cat "$project/build/package/build-root" 2>/dev/null || echo -)
    # shellcheck disable=SC2053 # the expected root is a pattern
    if [ "$code" -ne "$expected_code" ] || ! grep -qF -- "$expected_output" "$case_dir/output" ||
        [[ $root != $expected_root ]]; then
        echo "FAIL: $about, package.sh exited $code with the build-root '$root'" >&2
        sed 's/^/  | /' "$case_dir/output" >&2
        failures=$((failures + 1))
    fi
    if [ "$expected_root" != - ] && [ ! -f "$project/build/package/qx_1-1_amd64.buildinfo" ]; then
        echo "FAIL: $about, the packages built in the root are not in build/package/" >&2; failures=$((failures + 1))
    fi
    if [ -f "$case_dir/mmdebstrap-arguments" ]; then
        given=$(grep '^deb ' "$case_dir/mmdebstrap-arguments" | paste -sd ';')
        wanted="deb http://archive.invalid/debian/ $codename main;deb http://archive.invalid/debian/ $codename-updates main"
        [ "$given" = "$wanted" ] ||
            { echo "FAIL: $about, mmdebstrap was given the sources '$given'" >&2; failures=$((failures + 1)); }
        grep -qx -- --variant=buildd "$case_dir/mmdebstrap-arguments" ||
            { echo "FAIL: $about, the root is not of the buildd variant" >&2; failures=$((failures + 1)); }
    fi
done <<CASES
made|-|0|build/package/qx_1-1_amd64.buildinfo|clean:mmdebstrap-*:$codename
no-root|-|75|package: no clean root to build in: mmdebstrap could not make one|-
build-fails|-|2|error: the build failed|-
made|yes|75|package: no clean root to build in: no package source|-
CASES

[ "$failures" -eq 0 ] && echo "package options: all cases passed"
exit "$failures"
