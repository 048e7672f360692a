#!/usr/bin/env bash
# Signing, and rebuilding the signed files without the key: with a throwaway
# certificate made here, scripts/windows.sh signs qx.exe, both
# uninstallers and the installer and keeps their detached signatures; built
# again in another copy of the tree with only those signatures, it gives the
# same bytes, which osslsigncode verifies against the certificate; and a
# build with neither gives the bytes of the build under test.
# signing.sh SOURCE_DIR BUILD_DIR (build/windows, whose toolkit and dist are
# taken)
set -euo pipefail
source_dir=$1
build=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "$1"; status=1; }

# A certificate for code signing, made for this test and thrown away.
openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Qx test signer" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/certificate.pem" 2>/dev/null

# The tree as committed plus the work tree's changes, with the toolkit built
# for it already.
copy() {  # FOLDER
    # shellcheck disable=SC2016 # the inner shell expands $f
    git -C "$source_dir" ls-files -z --cached | (cd "$source_dir" && xargs -0 sh -c \
        'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh | tar --null -T - -c) |
        (mkdir -p "$1" && tar -x -m -C "$1")
    mkdir -p "$1/build/windows"
    cp -R "$build/freeglut" "$1/build/windows/freeglut"
}

files=(dist/Qx-*-win64.zip dist/Qx-*-setup.exe)
copy "$work/signed"
QX_SIGNING_KEY="$work/key.pem" QX_SIGNING_CERT="$work/certificate.pem" \
    "$work/signed/scripts/windows.sh" >"$work/signed.log" 2>&1 || { tail -n 20 "$work/signed.log"; exit 1; }
signatures="$work/signed/build/windows/dist/signatures"
for name in qx.exe uninstall-all.exe uninstall-user.exe setup.exe; do
    [ -s "$signatures/$name.sig" ] || fail "no detached signature of $name"
done

copy "$work/attached"
QX_SIGNATURES="$signatures" "$work/attached/scripts/windows.sh" >"$work/attached.log" 2>&1 ||
    { tail -n 20 "$work/attached.log"; exit 1; }
for pattern in "${files[@]}" game/qx.exe; do
    for file in "$work/signed/build/windows/"$pattern; do
        name=${file#"$work/signed/build/windows/"}
        if cmp -s "$file" "$work/attached/build/windows/$name"; then
            echo "ok: $name rebuilt from its signature without the key, byte for byte"
        else
            fail "$name rebuilt from its signature differs from the signed one"
        fi
    done
done

# Each signed program verifies against the certificate: qx.exe as the zip
# holds it, the installer, and the uninstallers as the installer carries
# them (the build's own copies).
unzip -q -o "$work/attached/build/windows/dist/"Qx-*-win64.zip -d "$work/unpacked"
for exe in "$work/unpacked"/*/qx.exe "$work/attached/build/windows/dist/"Qx-*-setup.exe \
    "$work/attached/build/windows/game/uninstaller/all/uninstall.exe" \
    "$work/attached/build/windows/game/uninstaller/user/uninstall.exe"; do
    if osslsigncode verify -CAfile "$work/certificate.pem" -in "$exe" >"$work/verify.log" 2>&1; then
        echo "ok: $(basename "$exe") is signed and verifies"
    else
        sed 's/^/  | /' "$work/verify.log" | tail -n 8
        fail "$(basename "$exe") does not verify"
    fi
done
# The installer's qx.exe is the signed one.
if ! LC_ALL=C grep -q "Qx test signer" "$work/unpacked"/*/qx.exe; then
    fail "the zip's qx.exe holds no signature"
fi

# Without either setting, today's bytes.
for pattern in "${files[@]}"; do
    for file in "$build/"$pattern; do
        name=${file#"$build/"}
        if cmp -s "$file" "$work/signed/build/windows/$name"; then
            fail "$name is the same signed as unsigned"
        fi
    done
done
exit $status
