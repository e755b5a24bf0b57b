#!/bin/sh
# e2e: with a display but no usable audio device (and no --mute) the intro prints one line on stderr that
# gives the device's reason and names --mute and --record, and exits non-zero after its shut-down.
set -u
intro=$1
stderrFile=$(mktemp)
trap 'rm -f "$stderrFile"' EXIT
# SDL's dummy video driver is a display without a screen; an audio driver that does not exist is a
# machine without sound, whatever this machine has.
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=no-such-audio-driver "$intro" 2>"$stderrFile"
status=$?
cat "$stderrFile"
[ "$status" != 0 ] || { echo "FAIL: exit code 0 without an audio device" >&2; exit 1; }
[ "$(wc -l <"$stderrFile")" = 1 ] || { echo "FAIL: stderr is not exactly one line" >&2; exit 1; }
grep -q "^intro: cannot open an audio device: .*no-such-audio-driver" "$stderrFile" ||
  { echo "FAIL: stderr does not give the audio driver's reason" >&2; exit 1; }
grep -q -- "--mute" "$stderrFile" || { echo "FAIL: stderr does not suggest --mute" >&2; exit 1; }
grep -q -- "--record" "$stderrFile" || { echo "FAIL: stderr does not suggest --record" >&2; exit 1; }
echo "ok: exit code $status"
