#!/usr/bin/env bash
# qx.exe stands alone: a GUI program that imports only DLLs Windows ships.
# imports.sh OBJDUMP EXE
set -euo pipefail
objdump=$1
exe=$2

headers=$("$objdump" -p "$exe")
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || { echo "not a Windows GUI program"; exit 1; }

status=0
while read -r dll; do
    case ${dll,,} in
    kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | msvcrt.dll | opengl32.dll | glu32.dll | winmm.dll) echo "ok: $dll" ;;
    *) echo "not a Windows system DLL: $dll"; status=1 ;;
    esac
done < <(sed -n 's/^\tDLL Name: //p' <<<"$headers")
exit $status
