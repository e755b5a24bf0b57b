#!/bin/sh
# e2e: when the audio device goes away mid-run the live intro says so in one line and goes on without
# sound until Escape, which still ends it with exit code 0. SDL's disk audio driver stands in for the
# device: a file-size limit makes its writes fail after half a second of sound, and SDL then reports the
# device lost as it does an unplugged one.
# Usage: intro_audio_lost.sh INTRO WORK_DIR
set -u
intro=$1
work=$2/intro_audio_lost
introLog=$work/intro.stderr
fail() {
    echo "FAIL: $*" >&2
    [ -s "$introLog" ] && sed 's/^/intro: /' "$introLog" >&2
    exit 1
}
rm -rf "$work"
mkdir -p "$work" || fail "cannot make $work"
. "$(dirname "$0")/live_intro.sh"

start_xvfb
# 64 KiB: half a second of 16-bit stereo at 32000 Hz. Past the limit a write fails instead of the signal
# ending the process.
trap '' XFSZ
ulimit -f 64
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw"
start_intro --windowed
wait_for_window
for _ in $(seq 1 50); do
    [ -s "$introLog" ] && break
    sleep 0.1
done
grep -q "audio device went away" "$introLog" || fail "no line about the lost audio device within 5 s"
sleep 1
kill -0 "$intro_pid" 2>/dev/null || fail "the intro ended after losing its audio device"
xdotool key --window "$window" Escape
wait_for_exit "Escape"
[ "$status" = 0 ] || fail "exit status $status after Escape, not 0"
[ "$(wc -l <"$introLog")" = 1 ] || fail "not exactly one line on stderr"
rm -rf "$work"
echo "ok: the lost device was told in one line, the intro went on and ended with 0 on Escape"
