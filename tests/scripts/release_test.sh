#!/usr/bin/env bash
# scripts/release.sh against stand-ins for the platform scripts, in a git
# repository of its own holding the release script, the shared library and
# stand-in package.sh, windows.sh and web.sh, so that it runs in seconds and
# touches nothing on the machine. Each stand-in makes its artefacts from the
# files of the tree it runs in (their names and contents), so an artefact
# shows what went into it; STANDIN_SKIP names an artefact it does not make,
# STANDIN_FAIL a script that fails. A dpkg-query stand-in reports every
# package installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
failures=0
arch=$(dpkg --print-architecture)
version=$(. "$root/cmake/project.env" && echo "$QX_VERSION")
deb_version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)

fail() {
    echo "FAIL: $1" >&2
    [ ! -f "$case_dir/output" ] || sed 's/^/  | /' "$case_dir/output" | tail -n 20 >&2
    failures=$((failures + 1))
}

# Writes a stand-in platform script: standin NAME ARTEFACT...; each ARTEFACT
# is a path under build/, made from the tree unless STANDIN_SKIP names its
# file. A .buildinfo holds the time it was made, as the real one does, and
# the build it came from. package.sh's stand-in notes each call's arguments
# in build/package-calls and, as the real one does, builds in a clean root
# when asked with --clean-root (writing the root into build/package/build-root,
# "machine" otherwise), unless STANDIN_NO_ROOT names why it cannot make one:
# then it exits with status 75, having made nothing.
# shellcheck disable=SC2016 # the stand-in expands what it is given in quotes
standin() {
    local name=$1
    shift
    {
        echo '#!/bin/sh'
        echo 'set -eu'
        echo 'cd "$(dirname "$0")/.."'
        echo 'built=machine'
        if [ "$name" = package.sh ]; then
            echo 'mkdir -p build/package && echo "call: $*" >>build/package-calls'
            echo 'if [ "${1:-}" = --clean-root ]; then'
            echo '    [ -z "${STANDIN_NO_ROOT:-}" ] || { echo "package: no clean root to build in: $STANDIN_NO_ROOT" >&2; exit 75; }'
            echo '    built=clean:mmdebstrap-1:standin'
            echo 'fi'
            echo 'echo "$built" >build/package/build-root'
        fi
        echo "[ \"\${STANDIN_FAIL:-}\" != $name ] || { echo \"$name: planted failure\"; exit 3; }"
        echo 'made_of() { find . -path ./build -prune -o -path ./.git -prune -o -type f -print | sort | xargs sha256sum; }'
        local artefact
        for artefact in "$@"; do
            echo "mkdir -p \"\$(dirname 'build/$artefact')\""
            echo "if [ \"\${STANDIN_SKIP:-}\" != '$(basename "$artefact")' ]; then"
            case $artefact in
            *.buildinfo) echo "    { date +%s%N; echo \"built: \$built\"; } >'build/$artefact'" ;;
            *) echo "    { echo '$artefact'; made_of; } >'build/$artefact'" ;;
            esac
            echo "fi"
        done
    } >"$case_dir/project/scripts/$name"
    chmod +x "$case_dir/project/scripts/$name"
}

# A committed project with the release script and the stand-ins.
setUp() {
    case_dir=$(mktemp -d)
    local project="$case_dir/project"
    mkdir -p "$project/scripts" "$project/cmake" "$project/debian" "$case_dir/bin"
    cp "$root/scripts/lib.sh" "$root/scripts/release.sh" "$root/scripts/build-record.sh" "$project/scripts/"
    cp "$root/cmake/project.env" "$project/cmake/"
    cp "$root/debian/changelog" "$project/debian/"
    # A released version, whatever the tree's own changelog is at.
    sed -i '1s/) [A-Za-z-]*;/) unstable;/' "$project/debian/changelog"
    printf 'build/\n' >"$project/.gitignore"
    echo "notes" >"$project/notes.txt"
    standin package.sh "package/qx_$version.orig.tar.gz" "package/qx_$deb_version.dsc" \
        "package/qx_$deb_version.debian.tar.xz" "package/qx_${deb_version}_$arch.deb" \
        "package/qx-dbgsym_${deb_version}_$arch.deb" "package/qx_${deb_version}_$arch.buildinfo"
    standin windows.sh "windows/dist/Qx-$version-win64.zip" "windows/dist/Qx-$version-setup.exe"
    standin web.sh "web/qx-$version-web.zip"
    printf '#!/bin/sh\nprintf "all\\tinstall ok installed\\n"\n' >"$case_dir/bin/dpkg-query"
    chmod +x "$case_dir/bin/dpkg-query"
    git -C "$project" init --quiet
    commit -m "A project"
    buildinfo="qx_${deb_version}_$arch.buildinfo"
    out="$project/build/release/qx-$version"
}

tearDown() {
    rm -rf "$case_dir"
}

commit() {
    git -C "$case_dir/project" add -A
    git -C "$case_dir/project" -c user.name=qx -c user.email=qx@qx.invalid commit --quiet "$@"
}

# Runs the project's release script with ARGS, its output in
# $case_dir/output; prints the exit code.
release() {
    local code=0
    PATH="$case_dir/bin:$PATH" timeout 120 "$case_dir/project/scripts/release.sh" "$@" \
        >"$case_dir/output" 2>&1 || code=$?
    echo "$code"
}

# Every artefact made, listed in SHA256SUMS and matching it; the source
# tarball the orig tarball's bytes; the .buildinfo beside them, out of the
# sums; an untracked file named as left out and in no artefact, the work
# tree's change to a tracked file in every one.
setUp
echo "stray" >"$case_dir/project/stray.txt"
echo "changed notes" >"$case_dir/project/notes.txt"
code=$(release)
listed=$(awk '{ print $2 }' "$out/SHA256SUMS" 2>/dev/null | tr '\n' ' ')
expected="Qx-$version-setup.exe Qx-$version-win64.zip qx-$version-web.zip qx-$version.tar.gz qx-dbgsym_${deb_version}_$arch.deb qx_$deb_version.debian.tar.xz qx_$deb_version.dsc qx_${deb_version}_$arch.deb qx_$version.orig.tar.gz "
[ "$code" -eq 0 ] || fail "a release with every artefact failed (exit $code)"
[ "$listed" = "$expected" ] || fail "SHA256SUMS lists '$listed', not '$expected'"
(cd "$out" && sha256sum --check --strict --quiet SHA256SUMS) || fail "SHA256SUMS does not match the files"
cmp -s "$out/qx-$version.tar.gz" "$out/qx_$version.orig.tar.gz" || fail "the source tarball is not the orig tarball"
[ -f "$out/$buildinfo" ] || fail "the .buildinfo is not kept beside the artefacts"
grep -A 2 'Left out of the release' "$case_dir/output" | grep -q 'stray.txt' || fail "the untracked file is not named"
if grep -l 'stray.txt' "$out"/* >/dev/null 2>&1; then fail "the untracked file went into an artefact"; fi
for file in "$out"/*; do
    [ -f "$file" ] || continue
    case $file in *.buildinfo | */SHA256SUMS | */build-record.txt) continue ;; esac
    grep -q "$(echo "changed notes" | sha256sum | cut -d' ' -f1)  ./notes.txt" "$file" ||
        fail "$(basename "$file") was not made from the work tree's notes.txt"
done
tearDown

# A file renamed but not yet committed goes into the release under its new
# name alone.
setUp
git -C "$case_dir/project" mv notes.txt renamed-notes.txt
code=$(release)
[ "$code" -eq 0 ] || fail "a release with a file renamed failed (exit $code)"
for file in "$out"/*; do
    [ -f "$file" ] || continue
    case $file in *.buildinfo | */SHA256SUMS | */build-record.txt) continue ;; esac
    grep -q '  \./renamed-notes\.txt$' "$file" || fail "$(basename "$file") lacks the renamed file"
    if grep -q '  \./notes\.txt$' "$file"; then fail "$(basename "$file") holds the file under its old name"; fi
done
tearDown

# The package managers' manifests, read back: every field checked against
# the release's version, file names and sums.
setUp
code=$(QX_RELEASE_URL=https://downloads.invalid/qx release)
[ "$code" -eq 0 ] || fail "a release failed (exit $code)"
/usr/bin/python3 - "$out" "$version" <<'CHECK' || fail "the manifests do not match the release"
import hashlib, json, os, sys, yaml
out, version = sys.argv[1], sys.argv[2]
url = "https://downloads.invalid/qx"
def sha(name):
    with open(os.path.join(out, name), "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()
sums = dict(reversed(line.split()) for line in open(os.path.join(out, "SHA256SUMS")))
setup, portable = f"Qx-{version}-setup.exe", f"Qx-{version}-win64.zip"
assert sums[setup] == sha(setup) and sums[portable] == sha(portable)
winget = os.path.join(out, "manifests", "winget")
assert sorted(os.listdir(winget)) == ["TheQxDevelopers.Qx.installer.yaml", "TheQxDevelopers.Qx.locale.en-US.yaml",
                                      "TheQxDevelopers.Qx.yaml"], os.listdir(winget)
load = lambda name: yaml.safe_load(open(os.path.join(winget, name)))
v, l, i = (load("TheQxDevelopers.Qx" + s + ".yaml") for s in ("", ".locale.en-US", ".installer"))
for m, kind in ((v, "version"), (l, "defaultLocale"), (i, "installer")):
    assert m["PackageIdentifier"] == "TheQxDevelopers.Qx" and m["PackageVersion"] == version, m
    assert m["ManifestType"] == kind and m["ManifestVersion"] == "1.6.0", m
assert v["DefaultLocale"] == "en-US" and l["PackageLocale"] == "en-US"
assert l["PackageName"] == "Qx" and l["License"] == "MIT" and l["Publisher"] == "The Qx developers", l
codes = {c["InstallerReturnCode"]: c["ReturnResponse"] for c in i["ExpectedReturnCodes"]}
assert codes[2] == "packageInUse" and codes[4] == "downgrade" and codes[1] == "cancelledByUser", codes
nullsoft = {x["Scope"]: x for x in i["Installers"] if x["InstallerType"] == "nullsoft"}
assert sorted(nullsoft) == ["machine", "user"], nullsoft
for scope, switches in (("machine", "/S"), ("user", "/S /CURRENTUSER")):
    x = nullsoft[scope]
    assert x["Architecture"] == "x64" and x["InstallerUrl"] == f"{url}/{setup}", x
    assert x["InstallerSha256"] == sums[setup].upper(), x
    assert x["InstallerSwitches"] == {"Silent": switches, "SilentWithProgress": switches}, x
assert nullsoft["machine"]["ElevationRequirement"] == "elevationRequired"
(z,) = [x for x in i["Installers"] if x["InstallerType"] == "zip"]
assert z["NestedInstallerType"] == "portable" and z["InstallerUrl"] == f"{url}/{portable}", z
assert z["InstallerSha256"] == sums[portable].upper(), z
assert z["NestedInstallerFiles"] == [{"RelativeFilePath": f"Qx-{version}\\qx.exe", "PortableCommandAlias": "qx"}], z
scoop = json.load(open(os.path.join(out, "manifests", "scoop", "qx.json")))
assert scoop["version"] == version and scoop["license"] == "MIT", scoop
assert scoop["architecture"] == {"64bit": {"url": f"{url}/{portable}", "hash": sums[portable]}}, scoop
assert scoop["extract_dir"] == f"Qx-{version}" and scoop["bin"] == "qx.exe", scoop
CHECK
tearDown

# Signed: the detached signatures the Windows build keeps go beside the
# sums, are kept by --publish, and --verify hands them to the release made
# again (the stand-in writes what it was given into its artefacts).
setUp
cat >>"$case_dir/project/scripts/windows.sh" <<'EOF'
if [ -n "${QX_SIGNING_KEY:-}" ]; then mkdir -p build/windows/dist/signatures && echo sig >build/windows/dist/signatures/setup.exe.sig; fi
if [ -n "${QX_SIGNATURES:-}" ]; then cat "$QX_SIGNATURES/setup.exe.sig" >/dev/null && echo "attached" >&2; fi
EOF
commit -m "A signing stand-in"
code=$(QX_SIGNING_KEY=key QX_SIGNING_CERT=cert release --publish)
[ "$code" -eq 0 ] || fail "a signed release failed (exit $code)"
[ -f "$out/signatures/setup.exe.sig" ] || fail "the signatures are not beside the sums"
[ -f "$case_dir/project/docs/releases/$version/signatures/setup.exe.sig" ] || fail "the signatures are not kept"
tearDown

# An artefact its platform script did not make, or a script that fails,
# ends the release as a failure before any SHA256SUMS.
while read -r skip failing expected; do
    setUp
    code=$(STANDIN_SKIP=${skip#-} STANDIN_FAIL=${failing#-} release)
    { [ "$code" -ne 0 ] && grep -q -- "$expected" "$case_dir/output" && [ ! -e "$out/SHA256SUMS" ]; } ||
        fail "skipping '$skip', failing '$failing': no failure saying '$expected' (exit $code)"
    tearDown
done <<CASES
Qx-$version-setup.exe - build/windows/dist/Qx-$version-setup.exe was not made
Qx-$version-win64.zip - build/windows/dist/Qx-$version-win64.zip was not made
qx-$version-web.zip - build/web/qx-$version-web.zip was not made
qx_${deb_version}_$arch.deb - build/package/qx_${deb_version}_$arch.deb was not made
qx_$deb_version.dsc - build/package/qx_$deb_version.dsc was not made
- web.sh web.sh: planted failure
- windows.sh failed with exit status 3
CASES

# Where the Debian packages are built: in a clean root when package.sh can
# make one, on the machine when it cannot (its status 75, the reason named)
# or when QX_RELEASE_CLEAN_ROOT=no asks. Each case: the setting (- for
# none), why no root can be made (- for a root that can), then package.sh's
# calls, the build-root line of the kept build-record.txt and what the
# release prints of it.
while IFS='|' read -r setting no_root calls expected_root printed; do
    setUp
    code=$(QX_RELEASE_CLEAN_ROOT=${setting#-} STANDIN_NO_ROOT=${no_root#-} release --publish)
    record="$case_dir/project/docs/releases/$version"
    seen_calls=$(sed 's/^call: //' "$case_dir/project/build/release/tree/qx/build/package-calls" 2>/dev/null |
        paste -sd ';')
    about="with the setting '$setting' and no root for '$no_root'"
    [ "$seen_calls" = "$calls" ] || fail "$about, package.sh was called with '$seen_calls', not '$calls'"
    grep -qF -- "$printed" "$case_dir/output" || fail "$about, the release did not print '$printed'"
    [ "$code" -eq 0 ] || fail "$about, the release failed (exit $code)"
    grep -qx "debian build-root $expected_root" "$record/build-record.txt" 2>/dev/null ||
        fail "$about, the kept build-record.txt does not say 'debian build-root $expected_root'"
    grep -qx "built: $expected_root" "$record/$buildinfo" 2>/dev/null ||
        fail "$about, the kept .buildinfo is not the one of the build in '$expected_root'"
    if grep -q build-root "$record/SHA256SUMS"; then fail "$about, the build's root is in SHA256SUMS"; fi
    tearDown
done <<CASES
-|-|--clean-root|clean:mmdebstrap-1:standin|built in a clean root (clean:mmdebstrap-1:standin)
-|mmdebstrap is not installed|--clean-root;|machine|built on this machine (no clean root could be made: mmdebstrap is not installed; build/release/logs/clean-root.log)
yes|no package source serves bookworm main|--clean-root;|machine|no clean root could be made: no package source serves bookworm main
no|-||machine|built on this machine (QX_RELEASE_CLEAN_ROOT=no asks for it)
CASES
# A build that fails in the clean root fails the release, and is not made
# again on the machine.
setUp
code=$(STANDIN_FAIL=package.sh release)
seen_calls=$(sed 's/^call: //' "$case_dir/project/build/release/tree/qx/build/package-calls" 2>/dev/null | paste -sd ';')
{ [ "$code" -ne 0 ] && [ "$seen_calls" = --clean-root ] && grep -q "failed with exit status 3" "$case_dir/output" &&
    [ ! -e "$out/SHA256SUMS" ]; } ||
    fail "a build failing in the clean root did not fail the release alone (exit $code, calls '$seen_calls')"
tearDown

# A published release is of a commit: refused with uncommitted changes;
# otherwise its sums, its commit and its .buildinfo kept in docs/releases/.
# Verified, once committed, from its commit in a clean checkout, also after
# later commits; a kept sum that the commit does not give fails it, naming
# the file.
setUp
echo "changed notes" >"$case_dir/project/notes.txt"
code=$(release --publish)
{ [ "$code" -ne 0 ] && [ ! -e "$case_dir/project/docs/releases" ]; } ||
    fail "a release with uncommitted changes was published (exit $code)"
git -C "$case_dir/project" checkout --quiet -- notes.txt
code=$(release --publish)
record="$case_dir/project/docs/releases/$version"
[ "$code" -eq 0 ] || fail "publishing failed (exit $code)"
[ "$(cat "$record/commit" 2>/dev/null)" = "$(git -C "$case_dir/project" rev-parse HEAD)" ] ||
    fail "the kept commit is not HEAD"
cmp -s "$record/SHA256SUMS" "$out/SHA256SUMS" || fail "the kept SHA256SUMS is not the release's"
[ -f "$record/$buildinfo" ] || fail "the .buildinfo is not kept"
grep -q '^web emscripten ' "$record/build-record.txt" 2>/dev/null || fail "the record of the build's tools is not kept"
if grep -q build-record "$record/SHA256SUMS"; then fail "the record of the build's tools is in SHA256SUMS"; fi
commit -m "Release $version kept"
echo "later notes" >"$case_dir/project/notes.txt"
commit -m "Later work"
# A kept version is never published again: refused, the record untouched.
kept_record=$(cd "$record" && sha256sum ./*)
code=$(release --publish)
{ [ "$code" -ne 0 ] && grep -q "already kept" "$case_dir/output" &&
    [ "$(cd "$record" && sha256sum ./*)" = "$kept_record" ]; } ||
    fail "a kept version was published again (exit $code)"
code=$(release --verify)
{ [ "$code" -eq 0 ] && grep -q "release $version verified" "$case_dir/output" &&
    grep -q "made with the tools the kept release was made with" "$case_dir/output"; } ||
    fail "the kept release did not verify with the tools it was made with (exit $code)"
# Another version of a tool here is named, kept and here, and the bytes still
# decide.
kept_tools=$(cat "$record/build-record.txt")
sed -i 's/^web binaryen .*/web binaryen 1-kept/' "$record/build-record.txt"
commit -m "Another binaryen kept"
code=$(release --verify)
{ [ "$code" -eq 0 ] && grep -q "kept: web binaryen 1-kept" "$case_dir/output" &&
    grep -q "here: web binaryen " "$case_dir/output"; } ||
    fail "another tool than the kept one was not named, or failed the verification (exit $code)"
echo "$kept_tools" >"$record/build-record.txt"
commit -m "The kept tools again"
kept_sums=$(cat "$record/SHA256SUMS")
sed -i "s/^[0-9a-f]*\(  Qx-$version-setup.exe\)$/$(printf '0%.0s' $(seq 64))\1/" "$record/SHA256SUMS"
commit -m "A kept sum spoiled"
code=$(release --verify)
{ [ "$code" -ne 0 ] && grep -q "differs: Qx-$version-setup.exe" "$case_dir/output" &&
    [ "$(grep -c differs: "$case_dir/output")" -eq 1 ]; } ||
    fail "a spoiled kept sum did not fail the verification on that file alone (exit $code)"
# The release made again with one file fewer or one more than the kept sums
# list (here: the kept list with one more or one fewer) fails too, although
# every file both hold has the kept bytes.
for change in "one file more" "one file fewer"; do
    case $change in
    "one file more") { echo "$kept_sums"; echo "$(printf '0%.0s' $(seq 64))  Qx-$version-extra.zip"; } ;;
    "one file fewer") grep -v "  qx-$version-web.zip$" <<<"$kept_sums" ;;
    esac >"$record/SHA256SUMS"
    commit -m "The kept sums with $change"
    code=$(release --verify)
    { [ "$code" -ne 0 ] && grep -q "holds other files than the kept SHA256SUMS lists" "$case_dir/output" &&
        ! grep -q differs: "$case_dir/output"; } ||
        fail "kept sums with $change than the release made again did not fail the verification (exit $code)"
done
tearDown

# Signed sums: two throwaway keys made here, in a keyring of the test's own,
# and the first one's public key as the keyring a verification trusts. Each
# case: the key the release is signed with (- for none), the keyring the
# verification is given (- for none), what is done to the kept sums, the
# verification's arguments and how it ends.
export GNUPGHOME
GNUPGHOME=$(mktemp -d)
for name in trusted other; do
    gpg --batch --quiet --passphrase '' --quick-gen-key "Qx $name <$name@qx.invalid>" ed25519 sign never 2>/dev/null
done
trusted_keyring="$GNUPGHOME/trusted.gpg"
gpg --batch --quiet --export trusted@qx.invalid >"$trusted_keyring"
while read -r key keyring change arguments expected; do
    setUp
    code=$(QX_RELEASE_SIGNING_KEY=${key#-} release --publish)
    [ "$code" -eq 0 ] || { fail "publishing signed by '$key' failed (exit $code)"; tearDown; continue; }
    record="$case_dir/project/docs/releases/$version"
    if [ "$key" != - ] && [ ! -f "$record/SHA256SUMS.asc" ]; then fail "the signature is not kept"; fi
    if [ "$change" = spoiled ]; then
        sed -i "1s/^./$(head -c 1 "$record/SHA256SUMS" | tr '0-9a-f' '1-9a-f0')/" "$record/SHA256SUMS"
    fi
    commit -m "Release $version kept"
    [ "$arguments" != - ] || arguments=
    # shellcheck disable=SC2086 # the arguments are words
    code=$(QX_RELEASE_KEYRING=${keyring#-} release --verify $arguments)
    case $expected in
    verified) { [ "$code" -eq 0 ] && grep -q 'signed by "Qx trusted' "$case_dir/output"; } ||
        fail "sums signed by $key, keyring $keyring: not verified (exit $code)" ;;
    unsigned) { [ "$code" -eq 0 ] && grep -q "is not signed" "$case_dir/output"; } ||
        fail "unsigned sums with '$arguments': not verified as unsigned (exit $code)" ;;
    *) { [ "$code" -ne 0 ] && grep -q "$(tr _ ' ' <<<"$expected")" "$case_dir/output" &&
        ! grep -q "== release $version again" "$case_dir/output"; } ||
        fail "sums signed by $key, keyring $keyring, $change, '$arguments': not refused before the rebuild (exit $code)" ;;
    esac
    tearDown
done <<CASES
trusted@qx.invalid $trusted_keyring kept - verified
trusted@qx.invalid $trusted_keyring spoiled - not_carry_a_good_signature
other@qx.invalid $trusted_keyring kept - not_carry_a_good_signature
trusted@qx.invalid - kept - no_keyring_to_check
- - kept - unsigned
- - kept --signed is_not_signed
CASES
gpgconf --kill all 2>/dev/null || true
rm -rf "$GNUPGHOME"
unset GNUPGHOME

# A version the changelog has not released is not published.
setUp
sed -i '1s/) [A-Za-z-]*;/) UNRELEASED;/' "$case_dir/project/debian/changelog"
commit -m "Work towards the next version"
code=$(release --publish)
{ [ "$code" -ne 0 ] && grep -q "UNRELEASED" "$case_dir/output" && [ ! -e "$case_dir/project/docs/releases" ]; } ||
    fail "an UNRELEASED version was published (exit $code)"
tearDown

# The build's date is the one dpkg reads from debian/changelog.
date_from_lib=$(bash -c 'source "$0/scripts/lib.sh" && qx_build_date' "$root")
date_from_dpkg=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Timestamp)
[ "$date_from_lib" = "$date_from_dpkg" ] ||
    { case_dir=; fail "qx_build_date gives $date_from_lib, dpkg-parsechangelog $date_from_dpkg"; }

[ "$failures" -eq 0 ] && echo "release script: all cases passed"
exit "$failures"
