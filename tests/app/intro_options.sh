#!/bin/sh
# e2e: --help prints the usage with every option and exits 0; an unknown option or a bad value prints the
# reason and the usage on stderr and exits 2.
set -u
intro=$1
help=$("$intro" --help 2>/dev/null)
[ $? = 0 ] || { echo "FAIL: --help did not exit 0" >&2; exit 1; }
for option in --windowed --mute --record --seconds; do
    echo "$help" | grep -q -- "$option" || { echo "FAIL: usage does not list $option" >&2; exit 1; }
done
refused() {
    errors=$("$intro" "$@" 2>&1 >/dev/null)
    status=$?
    [ "$status" = 2 ] || { echo "FAIL: '$*' exited $status, not 2" >&2; exit 1; }
    echo "$errors" | grep -q "usage:" || { echo "FAIL: no usage on stderr for '$*'" >&2; exit 1; }
}
refused --no-such-option
refused --record
refused --record ""
refused --record out --seconds 0
refused --record out --seconds 3601
refused --record out --seconds 2.5
refused --record out --seconds ten
refused --record out --seconds
refused --seconds 5
refused --record out --record other
# The soak is the soak program's alone.
refused --soak
[ ! -e out ] || { echo "FAIL: a refused command line made out" >&2; exit 1; }
echo ok
