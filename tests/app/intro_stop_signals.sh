#!/bin/sh
# e2e: SIGINT (Ctrl-C), SIGTERM and SIGHUP (the terminal closed) end the live intro the way Escape does:
# exit code 0 and nothing on stderr; and when its X server goes away the intro ends with one line and exit
# code 1, its audio thread and device stopped first (no abort from a thread met at exit).
# Usage: intro_stop_signals.sh INTRO
set -u
intro=$1
introLog=$(mktemp)
fail() {
    echo "FAIL: $*" >&2
    [ -s "$introLog" ] && sed 's/^/intro: /' "$introLog" >&2
    exit 1
}
. "$(dirname "$0")/live_intro.sh"

start_xvfb
# A live audio device and thread: SDL's disk driver writes the sound to a file in real time.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
for signal in INT TERM HUP; do
    start_intro --windowed
    wait_for_window
    sleep 1
    kill -s "$signal" "$intro_pid"
    wait_for_exit "SIG$signal"
    [ "$status" = 0 ] || fail "exit status $status after SIG$signal, not 0"
    [ ! -s "$introLog" ] || fail "stderr after SIG$signal is not empty"
done

start_intro --windowed
wait_for_window
sleep 1
kill "$xvfb"
wait "$xvfb" 2>/dev/null
xvfb=""
wait_for_exit "its X server was killed"
[ "$status" = 1 ] || fail "exit status $status after losing the display, not 1"
[ "$(wc -l <"$introLog")" = 1 ] || fail "not exactly one line on stderr after losing the display"
grep -q "lost the X display" "$introLog" || fail "the line does not say the display was lost"
rm -f "$introLog"
echo "ok: SIGINT, SIGTERM and SIGHUP end with 0; a lost display ends with one line and 1"
