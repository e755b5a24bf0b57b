#!/bin/sh
# The Windows programs as files: their import tables name only DLLs that ship with Windows (everything else
# is linked in), and no AVX move that needs 32-byte alignment touches the stack, which Win64 GCC leaves
# unaligned.
# Usage: binaries_check.sh OBJDUMP PROGRAM.exe...
set -u
objdump=$1
shift
shipped="ADVAPI32.dll DDRAW.dll GDI32.dll KERNEL32.dll msvcrt.dll ole32.dll SHELL32.dll USER32.dll WINMM.dll"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for program in "$@"; do
    imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
    [ -n "$imports" ] || fail "no import table read from $program"
    for dll in $imports; do
        echo " $shipped " | grep -qi " $dll " || fail "$(basename "$program") imports $dll, which Windows does not ship"
    done
    aligned=$("$objdump" -d --no-show-raw-insn "$program" | grep -E 'vmov(aps|apd|dqa) .*%ymm.*\(%r[sb]p\)|vmov(aps|apd|dqa) .*\(%r[sb]p\).*%ymm' | head -n 3)
    [ -z "$aligned" ] || fail "$(basename "$program") moves ymm registers to or from the stack aligned: $aligned"
    echo "ok: $(basename "$program") imports only" $imports
done
