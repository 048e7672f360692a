#!/usr/bin/env bash
# Prints the machine's package sources as deb-src entries, in deb822 form,
# for an apt of the caller's own that fetches source packages from the same
# archives, suites and components as the machine installs binaries from:
# scripts/source-entries.sh [APT_CONFIG_DIR] (by default /etc/apt). Every
# enabled deb822 stanza of type deb comes again as deb-src, its other fields
# kept; every one-line "deb" entry comes as a stanza, with the key it is
# signed by. Reads the files only; changes nothing.
set -euo pipefail
apt_config=${1:-/etc/apt}

for file in "$apt_config"/sources.list.d/*.sources; do
    [ -e "$file" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
         { out = ""; deb = 0; enabled = 1
           for (i = 1; i <= NF; i++) {
               if ($i ~ /^#/) continue
               if ($i ~ /^Enabled:[ \t]*no/) enabled = 0
               if ($i ~ /^Types:/) { if ($i ~ /[ \t]deb([ \t]|$)/) deb = 1; $i = "Types: deb-src" }
               out = out $i "\n"
           }
           if (deb && enabled) printf "%s\n", out }' "$file"
done
for file in "$apt_config/sources.list" "$apt_config"/sources.list.d/*.list; do
    [ -e "$file" ] || continue
    awk '$1 == "deb" {
             line = $0; options = ""
             if (match(line, /\[[^]]*\]/)) {
                 options = substr(line, RSTART + 1, RLENGTH - 2)
                 line = substr(line, 1, RSTART - 1) substr(line, RSTART + RLENGTH)
             }
             n = split(line, word, " ")
             printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", word[2], word[3]
             for (j = 4; j <= n; j++) printf " %s", word[j]
             printf "\n"
             m = split(options, option, " ")
             for (j = 1; j <= m; j++) {
                 if (option[j] ~ /^signed-by=/) printf "Signed-By: %s\n", substr(option[j], 11)
             }
             printf "\n" }' "$file"
done
