#!/bin/sh
# e2e: ten seconds of soak pass every check, compose the frames a recording of that length has and write
# nothing, not even in the folder the soak runs in.
set -u
soak=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty"
(cd "$work/empty" && "$soak" --seconds 10 >"$work/out" 2>"$work/err")
status=$?
cat "$work/out"
[ "$status" = 0 ] || { echo "FAIL: soak exited $status" >&2; exit 1; }
grep -qx PASS "$work/out" || { echo "FAIL: no PASS line" >&2; exit 1; }
# A frame every 26 ms of the 10000.
grep -q "^soak: 10 s of intro time in .*, 384 frames" "$work/out" || { echo "FAIL: not 384 frames" >&2; exit 1; }
[ -z "$(ls -A "$work/empty")" ] || { echo "FAIL: the soak wrote $(ls -A "$work/empty")" >&2; exit 1; }
echo ok
