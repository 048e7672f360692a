#!/usr/bin/env bash
# scripts/source-entries.sh over an apt configuration of the test's own, in
# both of apt's forms, against the entries it must print.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
mkdir "$config/sources.list.d"

# One-line entries: a plain one, one with options (the key kept, the
# architecture left to apt), and lines that are no binary entry.
cat >"$config/sources.list" <<'EOF'
# deb http://commented.example/debian bookworm main
deb http://archive.example/debian bookworm main contrib
deb-src http://archive.example/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/extra.gpg] http://extra.example/debian bookworm-extra main non-free
EOF
# deb822 stanzas: one for binaries and sources, one for sources alone, one
# switched off, one with a comment among its fields.
cat >"$config/sources.list.d/debian.sources" <<'EOF'
Types: deb deb-src
URIs: http://deb.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://sources-only.example/debian
Suites: bookworm
Components: main

Types: deb
Enabled: no
URIs: http://disabled.example/debian
Suites: bookworm
Components: main

Types: deb
# the security archive
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main
EOF
# A file of neither form is not read.
echo "deb http://ignored.example/debian bookworm main" >"$config/sources.list.d/notes.txt"

expected='Types: deb-src
URIs: http://deb.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main

Types: deb-src
URIs: http://archive.example/debian
Suites: bookworm
Components: main contrib

Types: deb-src
URIs: http://extra.example/debian
Suites: bookworm-extra
Components: main non-free
Signed-By: /usr/share/keyrings/extra.gpg'
actual=$("$root/scripts/source-entries.sh" "$config")
if [ "$actual" != "$expected" ]; then
    echo "FAIL: the deb-src entries differ from those expected:" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    exit 1
fi
# A configuration with no entries gives none.
empty=$(mktemp -d)
actual=$("$root/scripts/source-entries.sh" "$empty")
rmdir "$empty"
[ -z "$actual" ] || { echo "FAIL: an empty configuration gave entries: $actual" >&2; exit 1; }
echo "source entries: all cases passed"
