#!/usr/bin/env bash
# qx.exe is built hardened and ships stripped: every source of the game and
# the toolkit compiled with stack canaries and the checked string and memory
# functions, the optimiser on; the run-time checks that serve them linked in;
# ASLR with high-entropy addresses, DEP and Remote Desktop awareness on; no
# symbols, no debug sections.
# hardening.sh OBJDUMP EXE COMPILE_COMMANDS TOOLKIT_DIR
set -euo pipefail
objdump=$1
exe=$2
commands=$3
toolkit=$4

status=0
fail() { echo "$1"; status=1; }

# The game's compilations, one command a line.
compiles=$(sed -n 's/^ *"command": "\(.*\)",\{0,1\}$/\1/p' "$commands" | grep -- ' -c ')
[ -n "$compiles" ] || fail "no compile commands in $commands"
while read -r command; do
    source=${command##* -c }
    for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2; do
        # The flag, and nothing after it that takes it back.
        case " $command " in
        *" $flag "*) ;;
        *) fail "$source: compiled without $flag" ;;
        esac
    done
    case " $command " in
    *" -fno-stack-protector "* | *" -U_FORTIFY_SOURCE "* | *" -D_FORTIFY_SOURCE=0 "*) fail "$source: hardening taken back" ;;
    esac
    # Fortification works only with the optimiser on: the last -O counts.
    level=$(grep -o -- ' -O[0-9sgz]*' <<<"$command" | tail -n 1 || true)
    case $level in
    " -O1" | " -O2" | " -O3" | " -Os" | " -Oz") ;;
    *) fail "$source: compiled without the optimiser (${level:- no -O})" ;;
    esac
done <<<"$compiles"
[ "$status" -ne 0 ] || echo "ok: $(wc -l <<<"$compiles") sources compiled hardened and optimised"

toolkit_flags=$(sed -n 's/^flags //p' "$toolkit/made-by" 2>/dev/null || true)
for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2; do
    case " $toolkit_flags " in
    *" $flag "*) ;;
    *) fail "the toolkit was built without $flag" ;;
    esac
done

# The failure paths of the canaries and of the checked functions are in the
# binary only when compiled code calls them.
for message in "*** stack smashing detected ***" "*** buffer overflow detected ***"; do
    if LC_ALL=C grep -qaF "$message" "$exe"; then
        echo "ok: holds \"$message\""
    else
        fail "no \"$message\": the checks are not linked in"
    fi
done

headers=$("$objdump" -p "$exe")
for characteristic in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT TERMINAL_SERVICE_AWARE; do
    if grep -qw "$characteristic" <<<"$headers"; then
        echo "ok: $characteristic"
    else
        fail "not $characteristic"
    fi
done

if "$objdump" -t "$exe" | grep -qx 'no symbols'; then
    echo "ok: no symbols"
else
    fail "not stripped: it has a symbol table"
fi
if "$objdump" -h "$exe" | grep -q ' \.debug'; then
    fail "not stripped: it has debug sections"
fi
exit $status
