#!/bin/sh
# e2e: with no display at all the intro prints one line on stderr, nothing on stdout, and exits non-zero.
set -u
intro=$1
stderrFile=$(mktemp)
stdoutFile=$(mktemp)
trap 'rm -f "$stderrFile" "$stdoutFile"' EXIT
env -u DISPLAY -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY "$intro" >"$stdoutFile" 2>"$stderrFile"
status=$?
cat "$stderrFile"
[ "$status" != 0 ] || { echo "FAIL: exit code 0 without a display" >&2; exit 1; }
[ "$(wc -l <"$stderrFile")" = 1 ] || { echo "FAIL: stderr is not exactly one line" >&2; exit 1; }
grep -q "display" "$stderrFile" || { echo "FAIL: stderr does not mention the display" >&2; exit 1; }
grep -q -- "--record" "$stderrFile" || { echo "FAIL: stderr does not suggest --record" >&2; exit 1; }
[ ! -s "$stdoutFile" ] || { echo "FAIL: something was written to stdout" >&2; exit 1; }
echo "ok: exit code $status"
