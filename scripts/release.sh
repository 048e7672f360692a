#!/usr/bin/env bash
# Makes the release into build/release/qx-VERSION/: the source tarball, the
# Debian source package and binary packages (scripts/package.sh), the
# Windows zip and installer (scripts/windows.sh) and the web zip
# (scripts/web.sh --zip), SHA256SUMS over all of them, and the Debian
# build's .buildinfo beside them as its record; prints what it made, with
# sizes. The Debian packages are built in a clean root file system
# (scripts/package.sh --clean-root), on this machine only when none can be
# made or QX_RELEASE_CLEAN_ROOT=no asks; build-record.txt says which.
# Everything is built from a copy of the files git tracks, as they are in
# the work tree, in build/release/tree/: a file git does not track never
# enters, and the release names those it left out.
#   scripts/release.sh                    makes the release;
#   scripts/release.sh --check            makes it and checks it: SHA256SUMS, a
#                                         second release from a copy of the tree
#                                         in another folder, at another date,
#                                         under another umask, locale and time
#                                         zone giving the same bytes for every
#                                         artefact, piuparts' install and purge
#                                         test and the package's autopkgtest in
#                                         a fresh Debian system;
#   scripts/release.sh --publish          makes it from HEAD, with no
#                                         uncommitted change, of a version
#                                         not kept before and released in
#                                         debian/changelog, and keeps its
#                                         SHA256SUMS, the commit and the
#                                         .buildinfo in docs/releases/VERSION/,
#                                         to be committed;
#   scripts/release.sh --verify [--signed] [VERSION]
#                                         checks the signature of the sums
#                                         kept in docs/releases/VERSION/ (by
#                                         default this tree's version), if
#                                         they carry one (with --signed, they
#                                         must), then makes the release again
#                                         from its commit, in a clean checkout,
#                                         and compares every artefact with the
#                                         kept SHA256SUMS.
# With QX_RELEASE_SIGNING_KEY set to an OpenPGP key of gpg's (GNUPGHOME's)
# keyring, a release signs its SHA256SUMS (SHA256SUMS.asc, kept with it);
# --verify checks a signature against the keys in docs/releases/keys.gpg and
# in the keyring QX_RELEASE_KEYRING names, if either is there.
# Each step's output goes to a log under build/release/logs/, shown when the
# step fails.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

usage() {
    echo "usage: scripts/release.sh [--check | --publish | --verify [--signed] [VERSION]]" >&2
    exit 2
}
mode=${1:-}
version=$QX_VERSION
require_signature=0
case $mode in
"" | --check | --publish) [ $# -le 1 ] || usage ;;
--verify)
    shift
    if [ "${1:-}" = --signed ]; then
        require_signature=1
        shift
    fi
    [ $# -le 1 ] || usage
    version=${1:-$QX_VERSION}
    ;;
*) usage ;;
esac

qx_require_packages "${QX_PACKAGE_PACKAGES[@]}"
[ "$mode" = --check ] && qx_require_packages "${QX_RELEASE_PACKAGES[@]}"
qx_reproducible_environment
release="$QX_ROOT/build/release"
logs="$release/logs"
record="$QX_ROOT/docs/releases/$version"

# What the platform scripts keep between runs and check before reusing:
# the Windows toolkit, noted with what made it, and the JavaScript
# optimiser, with the lock file it was installed from. A tree made for a
# release starts with this tree's, so that a release does not rebuild them.
# The copies are dated when they are made, as the build's own files are, so
# that none is newer than what is built from it, whatever the clock says.
caches=(windows/freeglut web-tools)
seed_caches() {  # TREE
    local cache
    for cache in "${caches[@]}"; do
        [ -d "$QX_ROOT/build/$cache" ] || continue
        mkdir -p "$(dirname "$1/build/$cache")"
        rm -rf "${1:?}/build/$cache"
        cp -R "$QX_ROOT/build/$cache" "$1/build/$cache"
    done
}

# The artefacts of the release, in the order they are made; the Debian
# build's .buildinfo and the record of what made the other artefacts
# (scripts/build-record.sh) are kept beside them, out of SHA256SUMS.
deb_version=$(dpkg-parsechangelog -l "$QX_ROOT/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
buildinfo="qx_${deb_version}_$arch.buildinfo"
build_record=build-record.txt

# Checks the kept sums' signature, if they carry one, against the keyrings
# there are: the repository's and the one QX_RELEASE_KEYRING names. Sums
# signed with no keyring to check them by, or by a key of none, stop the
# verification; unsigned sums do only with --signed.
check_signature() {
    local keyrings=() keyring home status=0
    [ ! -f "$QX_ROOT/docs/releases/keys.gpg" ] || keyrings+=(--keyring "$QX_ROOT/docs/releases/keys.gpg")
    [ -z "${QX_RELEASE_KEYRING:-}" ] || keyrings+=(--keyring "$(realpath -m "$QX_RELEASE_KEYRING")")
    if [ ! -f "$record/SHA256SUMS.asc" ]; then
        if [ "$require_signature" -eq 1 ]; then
            echo "release $version NOT verified: its SHA256SUMS is not signed"
            exit 1
        fi
        echo "  SHA256SUMS of release $version is not signed"
        return 0
    fi
    if [ ${#keyrings[@]} -eq 0 ]; then
        echo "release $version NOT verified: its SHA256SUMS is signed, and there is no keyring to check it with" \
            "(docs/releases/keys.gpg, or QX_RELEASE_KEYRING)"
        exit 1
    fi
    # gpgv reads only the keyrings it is given; its home is a folder of its own.
    home=$(mktemp -d)
    GNUPGHOME="$home" gpgv "${keyrings[@]}" "$record/SHA256SUMS.asc" "$record/SHA256SUMS" \
        >"$logs/sums-signature.log" 2>&1 || status=$?
    rm -rf "$home"
    if [ "$status" -ne 0 ]; then
        sed 's/^/  | /' "$logs/sums-signature.log"
        echo "release $version NOT verified: its SHA256SUMS does not carry a good signature by a key of the keyring"
        exit 1
    fi
    keyring=$(sed -n 's/.*Good signature from \(.*\)$/\1/p' "$logs/sums-signature.log" | head -n 1)
    echo "  SHA256SUMS of release $version signed by $keyring"
}

if [ "$mode" = --verify ]; then
    if [ ! -f "$record/SHA256SUMS" ] || [ ! -f "$record/commit" ]; then
        echo "release: no release $version kept in docs/releases/$version/" >&2
        exit 1
    fi
    commit=$(cat "$record/commit")
    git -C "$QX_ROOT" cat-file -e "$commit^{commit}" 2>/dev/null ||
        { echo "release: the commit of release $version, $commit, is not in this repository" >&2; exit 1; }
    rm -rf "$release/verify" "$logs"
    mkdir -p "$logs"
    check_signature
    clean="$release/verify/qx"
    git clone --quiet --shared --no-checkout "$QX_ROOT" "$clean"
    git -C "$clean" checkout --quiet --detach "$commit"
    seed_caches "$clean"
    echo "== release $version again from its commit $commit, in a clean checkout (log: build/release/logs/verify.log)"
    # A signed release is made again with its kept signatures, without the
    # key (scripts/windows.sh attaches them).
    if [ -d "$record/signatures" ]; then
        qx_step "$logs/verify.log" env QX_SIGNATURES="$record/signatures" "$clean/scripts/release.sh"
    else
        qx_step "$logs/verify.log" "$clean/scripts/release.sh"
    fi
    made="$clean/build/release/qx-$version"
    failed=0
    if [ -d "$record/signatures" ]; then
        qx_require_packages osslsigncode unzip
        rm -rf "$release/verify/unpacked"
        unzip -q "$made/Qx-$version-win64.zip" -d "$release/verify/unpacked"
        for exe in "$made/Qx-$version-setup.exe" "$release/verify/unpacked/Qx-$version/qx.exe"; do
            if osslsigncode verify -CAfile "$record/signatures/certificate.pem" -in "$exe" >"$logs/signature.log" 2>&1
            then
                echo "  signed, and the signature verifies: ${exe##*/}"
            else
                echo "  the signature does not verify: ${exe##*/} (build/release/logs/signature.log)"
                failed=1
            fi
        done
    fi
    if ! diff <(awk '{ print $2 }' "$record/SHA256SUMS" | sed 's/^\*//' | sort) \
        <(cd "$made" && find . -maxdepth 1 -type f ! -name 'SHA256SUMS*' ! -name '*.buildinfo' \
            ! -name "$build_record" -printf '%P\n' | sort); then
        echo "the release made again holds other files than the kept SHA256SUMS lists"
        failed=1
    fi
    while read -r sum name; do
        name=${name#\*}
        if [ ! -f "$made/$name" ]; then
            continue
        elif [ "$(sha256sum <"$made/$name" | cut -d' ' -f1)" = "$sum" ]; then
            echo "  same bytes: $name"
        else
            echo "  differs: $name"
            failed=1
        fi
    done <"$record/SHA256SUMS"
    # What made the kept release and what made it here, where they differ:
    # the likely cause of any file that differs.
    if [ -f "$record/$build_record" ] && [ -f "$made/$build_record" ]; then
        kept_only=$(comm -23 <(sort "$record/$build_record") <(sort "$made/$build_record"))
        here_only=$(comm -13 <(sort "$record/$build_record") <(sort "$made/$build_record"))
        if [ -n "$kept_only$here_only" ]; then
            echo "  made with other tools here than the kept release (build-record.txt):"
            [ -z "$kept_only" ] || while IFS= read -r line; do echo "    kept: $line"; done <<<"$kept_only"
            [ -z "$here_only" ] || while IFS= read -r line; do echo "    here: $line"; done <<<"$here_only"
        else
            echo "  made with the tools the kept release was made with"
        fi
    fi
    if [ "$failed" -ne 0 ]; then
        echo "release $version NOT verified: its commit does not give the kept bytes"
        exit 1
    fi
    echo "release $version verified: its commit gives every kept artefact, byte for byte"
    exit 0
fi

# A published version names one set of bytes for good: it is never made
# again under the same version, and only a version the changelogs release
# is published.
if [ "$mode" = --publish ] && [ -e "$record" ]; then
    echo "release: $version is already kept in docs/releases/$version/ (of $(cat "$record/commit" 2>/dev/null))," \
        "and a published version is never made again; give the next release a version of its own" >&2
    exit 1
fi
if [ "$mode" = --publish ] &&
    [ "$(dpkg-parsechangelog -l "$QX_ROOT/debian/changelog" -S Distribution)" = UNRELEASED ]; then
    echo "release: debian/changelog's latest entry is UNRELEASED; name the distribution to release $version" >&2
    exit 1
fi
if [ "$mode" = --publish ] && ! git -C "$QX_ROOT" diff --quiet HEAD --; then
    echo "release: a published release is of a commit; commit or undo the changes to tracked files first:" >&2
    git -C "$QX_ROOT" diff --stat HEAD -- >&2
    exit 1
fi

out="$release/qx-$version"
tree="$release/tree/qx"
rm -rf "$out" "$logs" "$release/tree"
mkdir -p "$out" "$logs"

untracked=$(qx_untracked_files)
if [ -n "$untracked" ]; then
    echo "Left out of the release, as git does not track them:"
    while IFS= read -r file; do echo "  $file"; done <<<"$untracked"
fi
qx_work_tree_copy "$QX_ROOT" "$tree"
seed_caches "$tree"

# Takes an artefact a platform script has made into the release; one the
# script did not make ends the release as a failure.
take() {  # FILE
    [ -f "$1" ] || { echo "release: ${1#"$tree/"} was not made" >&2; exit 1; }
    cp "$1" "$out/"
}

# The Debian packages are built in a clean root file system that
# scripts/package.sh makes for them, so that the .buildinfo lists only what
# the build had; on this machine itself only when no such root can be made
# (package.sh's status 75), or when QX_RELEASE_CLEAN_ROOT=no asks for it.
# Either gives the same bytes; the record says which it was.
echo "== Debian packages and source tarball (log: build/release/logs/package.log)"
package="$tree/build/package"
started=$SECONDS
status=0
if [ "${QX_RELEASE_CLEAN_ROOT:-yes}" = no ]; then
    status=75
    reason="QX_RELEASE_CLEAN_ROOT=no asks for it"
else
    "$tree/scripts/package.sh" --clean-root >"$logs/package.log" 2>&1 || status=$?
    reason="no clean root could be made: $(sed -n 's/^package: no clean root to build in: //p' "$logs/package.log" |
        tail -n 1); build/release/logs/clean-root.log"
fi
case $status in
0)
    echo "  built in a clean root ($(cat "$package/build-root")) in $((SECONDS - started)) s:" \
        "the .buildinfo lists that root's packages alone"
    ;;
75)
    [ ! -f "$logs/package.log" ] || mv "$logs/package.log" "$logs/clean-root.log"
    echo "  built on this machine ($reason): the .buildinfo lists this machine's packages"
    qx_step "$logs/package.log" "$tree/scripts/package.sh"
    ;;
*)
    qx_step_failed "$logs/package.log" "$status" "$tree/scripts/package.sh"
    exit "$status"
    ;;
esac
build_root=$(cat "$package/build-root" 2>/dev/null || echo unknown)
built_in="from a clean root"
[ "$build_root" != machine ] || built_in="from this machine's own build"
take "$package/qx_$version.orig.tar.gz"
cp "$out/qx_$version.orig.tar.gz" "$out/qx-$version.tar.gz"
take "$package/qx_$deb_version.dsc"
take "$package/qx_$deb_version.debian.tar.xz"
take "$package/qx_${deb_version}_$arch.deb"
take "$package/qx-dbgsym_${deb_version}_$arch.deb"
take "$package/$buildinfo"

echo "== Windows (log: build/release/logs/windows.log)"
qx_step "$logs/windows.log" "$tree/scripts/windows.sh"
take "$tree/build/windows/dist/Qx-$version-win64.zip"
take "$tree/build/windows/dist/Qx-$version-setup.exe"
# Signed (QX_SIGNING_KEY and QX_SIGNING_CERT, see scripts/windows.sh): the
# detached signatures and the certificate, beside the sums.
if [ -d "$tree/build/windows/dist/signatures" ]; then
    cp -R "$tree/build/windows/dist/signatures" "$out/signatures"
fi

echo "== web (log: build/release/logs/web.log)"
qx_step "$logs/web.log" "$tree/scripts/web.sh" --zip
take "$tree/build/web/qx-$version-web.zip"

# The caches as the release's tree left them, for the next run.
for cache in "${caches[@]}"; do
    [ -d "$tree/build/$cache" ] || continue
    rm -rf "${QX_ROOT:?}/build/$cache"
    mkdir -p "$(dirname "$QX_ROOT/build/$cache")"
    cp -R "$tree/build/$cache" "$QX_ROOT/build/$cache"
done

# What made the other artefacts, and where the Debian packages were built.
{
    "$tree/scripts/build-record.sh"
    echo "debian build-root $build_root"
} >"$out/$build_record"
sums=$(cd "$out" && find . -maxdepth 1 -type f ! -name '*.buildinfo' ! -name "$build_record" -printf '%P\n' | sort |
    xargs sha256sum)
echo "$sums" >"$out/SHA256SUMS"
if [ -n "${QX_RELEASE_SIGNING_KEY:-}" ]; then
    gpg --batch --yes --quiet --local-user "$QX_RELEASE_SIGNING_KEY" --armor --detach-sign \
        --output "$out/SHA256SUMS.asc" "$out/SHA256SUMS"
fi

# The package managers' manifests, from the release's own facts: its
# version, its files' names and their sums (manifests/, out of the sums).
# QX_RELEASE_URL says where the release's files are downloaded from; the
# project has no site of its own, so without it the manifests name an
# address of the reserved domain .invalid, which never resolves, and are
# for reading, not for publishing.
release_url=${QX_RELEASE_URL:-https://qx.invalid/releases/$version}
sum_of() { awk -v name="$1" '$2 == name || $2 == "*" name { print $1 }' "$out/SHA256SUMS"; }
setup="Qx-$version-setup.exe"
portable="Qx-$version-win64.zip"
setup_sum=$(sum_of "$setup" | tr 'a-f' 'A-F')
portable_sum=$(sum_of "$portable" | tr 'a-f' 'A-F')
package_id="TheQxDevelopers.Qx"
winget="$out/manifests/winget"
mkdir -p "$winget" "$out/manifests/scoop"
cat >"$winget/$package_id.yaml" <<EOF
# Made by scripts/release.sh for Qx $version.
PackageIdentifier: $package_id
PackageVersion: "$version"
DefaultLocale: en-US
ManifestType: version
ManifestVersion: 1.6.0
EOF
cat >"$winget/$package_id.locale.en-US.yaml" <<EOF
# Made by scripts/release.sh for Qx $version.
PackageIdentifier: $package_id
PackageVersion: "$version"
PackageLocale: en-US
Publisher: $QX_PUBLISHER
PackageName: Qx
License: MIT
ShortDescription: A small 3D target game for one player.
ManifestType: defaultLocale
ManifestVersion: 1.6.0
EOF
cat >"$winget/$package_id.installer.yaml" <<EOF
# Made by scripts/release.sh for Qx $version: the installer for all users
# (elevated) or for the current user (/CURRENTUSER), and the portable zip.
PackageIdentifier: $package_id
PackageVersion: "$version"
MinimumOSVersion: 10.0.0.0
InstallModes:
  - interactive
  - silent
  - silentWithProgress
UpgradeBehavior: install
ExpectedReturnCodes:
  - InstallerReturnCode: 1
    ReturnResponse: cancelledByUser
  - InstallerReturnCode: 2
    ReturnResponse: packageInUse
  - InstallerReturnCode: 4
    ReturnResponse: downgrade
  - InstallerReturnCode: 5
    ReturnResponse: blockedByPolicy
Installers:
  - Architecture: x64
    InstallerType: nullsoft
    Scope: machine
    ElevationRequirement: elevationRequired
    InstallerUrl: $release_url/$setup
    InstallerSha256: $setup_sum
    InstallerSwitches:
      Silent: /S
      SilentWithProgress: /S
  - Architecture: x64
    InstallerType: nullsoft
    Scope: user
    InstallerUrl: $release_url/$setup
    InstallerSha256: $setup_sum
    InstallerSwitches:
      Silent: /S /CURRENTUSER
      SilentWithProgress: /S /CURRENTUSER
  - Architecture: x64
    InstallerType: zip
    NestedInstallerType: portable
    NestedInstallerFiles:
      - RelativeFilePath: Qx-$version\qx.exe
        PortableCommandAlias: qx
    InstallerUrl: $release_url/$portable
    InstallerSha256: $portable_sum
ManifestType: installer
ManifestVersion: 1.6.0
EOF
cat >"$out/manifests/scoop/qx.json" <<EOF
{
    "version": "$version",
    "description": "A small 3D target game for one player.",
    "homepage": "$release_url",
    "license": "MIT",
    "architecture": {
        "64bit": {
            "url": "$release_url/$portable",
            "hash": "$(sum_of "$portable")"
        }
    },
    "extract_dir": "Qx-$version",
    "bin": "qx.exe",
    "shortcuts": [["qx.exe", "Qx"]]
}
EOF

echo "build/release/qx-$version/:"
(cd "$out" && find . -maxdepth 1 -type f -printf '%s %P\n' | sort -k 2) |
    while read -r size name; do
        note=
        [ "$name" != "$buildinfo" ] || note="  (the Debian build's record, $built_in, not in SHA256SUMS)"
        [ "$name" != "$build_record" ] || note="  (what made the other files, not in SHA256SUMS)"
        [ "$name" != SHA256SUMS.asc ] || note="  (the sums' signature)"
        printf '  %10s bytes  %6s  %s%s\n' "$size" "$(numfmt --to=iec "$size")" "$name" "$note"
    done

if [ "$mode" = --publish ]; then
    rm -rf "$record"
    mkdir -p "$record"
    cp "$out/SHA256SUMS" "$out/$buildinfo" "$out/$build_record" "$record/"
    [ ! -f "$out/SHA256SUMS.asc" ] || cp "$out/SHA256SUMS.asc" "$record/"
    if [ -d "$out/signatures" ]; then
        cp -R "$out/signatures" "$record/signatures"
    fi
    git -C "$QX_ROOT" rev-parse HEAD >"$record/commit"
    echo "Kept release $version of $(cat "$record/commit") in docs/releases/$version/; commit it."
    exit 0
fi
[ "$mode" = --check ] || exit 0

failed=0
check="$release/check"
rm -rf "$check"
mkdir -p "$check"

echo "== SHA256SUMS"
if ! (cd "$out" && sha256sum --check --strict --quiet SHA256SUMS); then
    echo "SHA256SUMS does not match the files"
    failed=1
fi

echo "== the same release again, from a copy in another folder (log: build/release/logs/second-release.log)"
copy="$check/another/folder/for/qx"
qx_work_tree_copy "$QX_ROOT" "$copy"
# The toolkit for Windows, built from the distribution's source package, is
# a build input like the system's libraries, and comes from the first run:
# dpkg-source cannot unpack a source package with the clock moved ahead.
seed_caches "$copy"
second="$copy/build/release/qx-$version"
# A year and more later, files writable by the group, the plain C locale and
# the time zone fourteen hours ahead of UTC; started from another directory.
# Its Debian packages are built on this machine, so that a first release
# built in a clean root is compared with the machine's own build (and a
# clean root with the clock moved ahead would find the archive's lists
# expired).
# shellcheck disable=SC2016 # the inner shell expands $1
qx_step "$logs/second-release.log" sh -c 'cd / && umask 002 && exec env LC_ALL=C LANG=C TZ=Pacific/Kiritimati \
    QX_RELEASE_CLEAN_ROOT=no faketime -f +400d "$1"' sh "$copy/scripts/release.sh"
if ! diff <(cd "$out" && ls) <(cd "$second" && ls); then
    echo "the second release holds other files"
    failed=1
fi
for file in "$out"/*; do
    name=$(basename "$file")
    [ -f "$second/$name" ] || continue
    if [ "$name" = "$buildinfo" ] || [ "$name" = SHA256SUMS.asc ]; then
        echo "  a record of its own time: $name"
    elif [ "$name" = "$build_record" ] &&
        cmp -s <(grep -v '^debian build-root ' "$file") <(grep -v '^debian build-root ' "$second/$name"); then
        echo "  the same tools: $name (the Debian build's root: $(sed -n 's/^debian build-root //p' "$file")" \
            "first, the machine second)"
    elif cmp -s "$file" "$second/$name"; then
        echo "  same bytes: $name"
    else
        echo "  differs: $name (diffoscope: build/release/logs/diffoscope-$name.txt)"
        diffoscope --text "$logs/diffoscope-$name.txt" "$file" "$second/$name" >/dev/null 2>&1 || true
        head -n 40 "$logs/diffoscope-$name.txt"
        failed=1
    fi
done

# A fresh system of the machine's own release, from the archive it installs
# packages from.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
# shellcheck disable=SC2016 # apt-get fills in the $(...) fields
mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
    awk -v suite="$codename" '$2 == suite && $3 == "main" { print $1; exit }')
[ -n "$mirror" ] || { echo "no package source for $codename main to build a fresh system from" >&2; exit 1; }

echo "== piuparts: install and purge in a fresh $codename (log: build/release/logs/piuparts.log)"
deb="$out/qx_${deb_version}_$arch.deb"
mkdir -p "$check/piuparts"
if ! qx_step "$logs/piuparts.log" piuparts --distribution "$codename" --mirror "$mirror main" --no-upgrade-test \
    --tmpdir "$check/piuparts" --save "$check/base.tgz" "$deb"; then
    failed=1
fi

echo "== autopkgtest: the package's tests in a fresh $codename (log: build/release/logs/autopkgtest.log)"
if [ -f "$check/base.tgz" ]; then
    mkdir -p "$check/chroot"
    tar -xzf "$check/base.tgz" -C "$check/chroot"
    changes=$(ls "$package"/*.changes)
    qx_step "$logs/autopkgtest.log" autopkgtest "$changes" -- chroot "$check/chroot" || failed=1
    grep -E '^[a-z-]+ +(PASS|FAIL|SKIP)' "$logs/autopkgtest.log" | sort -u || true
    rm -rf "$check/chroot"
else
    echo "no fresh system to run it in: piuparts made none"
    failed=1
fi
rm -rf "$check"

if [ "$failed" -ne 0 ]; then
    echo "release check FAILED"
    exit 1
fi
echo "release check passed"
