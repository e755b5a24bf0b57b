#!/bin/sh
# e2e: what the live intro plays is its recording's sound, sample for sample after the ring's silent start.
# SDL's disk audio driver takes the place of the sound card: paced in real time, it writes to a file exactly
# what a device would play.
# Usage: intro_live_sound.sh INTRO SOUND_MATCH WORK_DIR
set -u
intro=$1
soundMatch=$2
work=$3/intro_live_sound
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
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/live.raw" start_intro --windowed
wait_for_window
sleep 3
xdotool key --window "$window" Escape
wait_for_exit "Escape"
[ "$status" = 0 ] || fail "exit status $status after Escape, not 0"

# The live run lasted about 3 s; a recording of 5 s covers it.
"$intro" --record "$work/recording" --seconds 5 2>"$introLog" || fail "--record exited $?"
# At least 1 s of sound (32000 frames of 2 samples) after the silent start: under the sanitizers the intro
# starts slowly and its live run holds less.
result=$("$soundMatch" "$work/live.raw" "$work/recording/intro.wav" 64000) || fail "live and recorded sound differ: $result"
rm -rf "$work"
echo "ok: $result"
