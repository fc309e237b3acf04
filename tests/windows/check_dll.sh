#!/usr/bin/env bash
# Checks what the host sees of ZonePricer.dll: exactly the three exports with
# their ordinals and undecorated names, and imports from Windows' own DLLs
# only (no mingw runtime DLL that the host's folder would have to provide).
# Usage: check_dll.sh OBJDUMP ZonePricer.dll
set -euo pipefail
objdump="$1"
dll="$2"
dump="$("$objdump" -p "$dll")"
status=0

# Ordinal, RVA-table index and name as objdump lists them; the ordinal base
# must be 1 so that table index i is ordinal i+1.
base="$(sed -n 's/^Ordinal Base[[:space:]]*\([0-9]*\)/\1/p' <<<"$dump")"
names="$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
         sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] \(.*\)$/\1 \2/p' | sort -n)"
expected=$'0 CalcPrice\n1 SetParams\n2 Init'
if [ "$base" != 1 ] || [ "$names" != "$expected" ]; then
  echo "FAIL: exports (ordinal base ${base:-?}):"; echo "$names"
  echo "expected (table index from ordinal 1):"; echo "$expected"
  status=1
fi
count="$(sed -n 's/^[[:space:]]*Export Address Table[[:space:]]*\([0-9a-f]*\)$/\1/p' <<<"$dump" | head -1)"
if [ "$((16#${count:-0}))" -ne 3 ]; then
  echo "FAIL: ${count:-no} entries in the export address table, expected 3"; status=1
fi

allowed='^(KERNEL32|USER32|GDI32|COMCTL32|COMDLG32|ADVAPI32|SHELL32|OLE32|OLEAUT32|UXTHEME|MSVCRT|NTDLL|UCRTBASE|API-MS-WIN-CRT-[A-Z0-9-]+)\.DLL$'
imports="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")"
while read -r name; do
  [ -z "$name" ] && continue
  if ! tr '[:lower:]' '[:upper:]' <<<"$name" | grep -Eq "$allowed"; then
    echo "FAIL: imports $name, which is not a system DLL"; status=1
  fi
done <<<"$imports"

echo "exports:"; echo "$names"
echo "imports:"; echo "$imports"
exit "$status"
