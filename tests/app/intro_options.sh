#!/bin/sh
# e2e: --help prints the usage and exits 0; an unknown option prints it on stderr and exits 2.
set -u
intro=$1
help=$("$intro" --help 2>/dev/null)
[ $? = 0 ] || { echo "FAIL: --help did not exit 0" >&2; exit 1; }
echo "$help" | grep -q -- "--windowed" || { echo "FAIL: usage does not list --windowed" >&2; exit 1; }
errors=$("$intro" --no-such-option 2>&1 >/dev/null)
status=$?
[ "$status" = 2 ] || { echo "FAIL: unknown option exited $status, not 2" >&2; exit 1; }
echo "$errors" | grep -q "usage:" || { echo "FAIL: no usage on stderr for an unknown option" >&2; exit 1; }
echo ok
